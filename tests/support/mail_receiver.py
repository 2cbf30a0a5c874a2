# An SMTP receiver for the mail tests on 127.0.0.1 (aiosmtpd): AUTH PLAIN and LOGIN through an
# authenticator and CRAM-MD5 as a handler method checked with Python's hmac, all without TLS. Every mail
# it accepts is written to <folder>/<n>.eml, with <n>.json holding the envelope and the mechanism the
# client logged in with. With a POP3 port, a POP3 responder after RFC 1939 runs too and appends each
# login ("user password ok|refused") to <folder>/pop3.log. Prints "ready" when both listen.
# argv: smtp port, folder, user, password, pop3 port (0: none)
import asyncio, base64, hmac, json, os, signal, socket, sys, threading
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

port, folder, user, password, pop_port = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
state = {'mechanism': None, 'count': 0}

def authenticator(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login == user.encode() and auth_data.password == password.encode()
    if ok:
        state['mechanism'] = mechanism
    return AuthResult(success=ok)

class Handler:
    async def auth_CRAM__MD5(self, server, args):
        challenge = b'<1896.697170952@norvane.test>'
        response = await server.challenge_auth(challenge)
        try:
            name, digest = response.decode().rsplit(' ', 1)
        except Exception:
            return AuthResult(success=False, handled=False)
        want = hmac.new(password.encode(), challenge, 'md5').hexdigest()
        ok = name == user and hmac.compare_digest(digest, want)
        if ok:
            state['mechanism'] = 'CRAM-MD5'
        return AuthResult(success=ok, handled=False, auth_data=name)

    async def handle_DATA(self, server, session, envelope):
        state['count'] += 1
        n = state['count']
        with open(os.path.join(folder, '%d.eml' % n), 'wb') as f:
            f.write(envelope.original_content)
        with open(os.path.join(folder, '%d.json' % n), 'w') as f:
            json.dump({'from': envelope.mail_from, 'to': envelope.rcpt_tos,
                       'mechanism': state['mechanism'] if session.authenticated else None}, f)
        state['mechanism'] = None
        return '250 Message accepted'

def pop3():
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(('127.0.0.1', pop_port))
    srv.listen(5)
    while True:
        conn, _ = srv.accept()
        with conn:
            f = conn.makefile('rb')
            conn.sendall(b'+OK POP3 ready\r\n')
            name = ''
            for raw in f:
                cmd, _, arg = raw.decode('latin-1').rstrip('\r\n').partition(' ')
                cmd = cmd.upper()
                if cmd == 'USER':
                    name = arg
                    conn.sendall(b'+OK\r\n')
                elif cmd == 'PASS':
                    ok = name == user and arg == password
                    with open(os.path.join(folder, 'pop3.log'), 'a') as log:
                        log.write('%s %s %s\n' % (name, arg, 'ok' if ok else 'refused'))
                    conn.sendall(b'+OK logged in\r\n' if ok else b'-ERR invalid login\r\n')
                elif cmd == 'QUIT':
                    conn.sendall(b'+OK bye\r\n')
                    break
                else:
                    conn.sendall(b'-ERR unknown command\r\n')

if pop_port:
    threading.Thread(target=pop3, daemon=True).start()
c = Controller(Handler(), hostname='127.0.0.1', port=port, authenticator=authenticator,
               auth_require_tls=False, auth_required=False)
c.start()
print('ready', flush=True)
done = threading.Event()
signal.signal(signal.SIGTERM, lambda *a: done.set())
done.wait()
c.stop()
