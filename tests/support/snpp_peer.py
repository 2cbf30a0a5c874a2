# An SNPP peer after RFC 1861 (level 1, with LOGI and DATA of level 2) on 127.0.0.1: prints its port, then
# serves connections one after the other, appending every line it receives to the record file (argv[1]) as
# the hex of its bytes with the line end, so a test sees exactly what went over the wire. Pager id "bad"
# is refused with 550, a LOGI with password "wrong" with 421.
import socket, sys

record = open(sys.argv[1], 'ab', buffering=0)
srv = socket.socket()
srv.bind(('127.0.0.1', 0))
srv.listen(5)
print(srv.getsockname()[1], flush=True)

def lines(conn):
    buf = b''
    while True:
        while b'\n' not in buf:
            chunk = conn.recv(4096)
            if not chunk:
                return
            buf += chunk
        line, buf = buf.split(b'\n', 1)
        yield line + b'\n'

while True:
    conn, _ = srv.accept()
    with conn:
        conn.sendall(b'220 SNPP peer ready\r\n')
        in_data = False
        for raw in lines(conn):
            record.write(raw.hex().encode() + b'\n')
            text = raw.rstrip(b'\r\n').decode('latin-1')
            if in_data:
                if text == '.':
                    in_data = False
                    conn.sendall(b'250 Message OK\r\n')
                continue
            verb, _, arg = text.partition(' ')
            verb = verb.upper()
            if verb == 'PAGE':
                conn.sendall(b'550 Error, Invalid Pager ID\r\n' if arg == 'bad' else b'250 Pager ID Accepted\r\n')
            elif verb == 'LOGI':
                conn.sendall(b'421 Login refused\r\n' if arg.endswith(' wrong') else b'250 Login Accepted\r\n')
            elif verb == 'MESS':
                conn.sendall(b'250 Message OK\r\n')
            elif verb == 'DATA':
                in_data = True
                conn.sendall(b"354 Begin Input; End with <CRLF>'.'<CRLF>\r\n")
            elif verb == 'SEND':
                conn.sendall(b'250 Message Sent Successfully\r\n')
            elif verb == 'QUIT':
                conn.sendall(b'221 OK, Goodbye\r\n')
                break
            else:
                conn.sendall(b'500 Command Not Implemented\r\n')
