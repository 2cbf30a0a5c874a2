# Reads a mail the test receiver accepted (argv[1]: <n>.eml, argv[2]: <n>.json) with Python's email
# package and prints one "key: value" line per item, values as Python reprs.
import email, email.policy, json, sys
env = json.load(open(sys.argv[2]))
msg = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
print('envelope-from:', repr(env['from']))
print('envelope-to:', repr(env['to']))
print('mechanism:', repr(env['mechanism']))
for h in ('From', 'To', 'Subject', 'Bcc'):
    print(h + ':', repr(str(msg[h]) if msg[h] is not None else None))
print('has-date:', msg['Date'] is not None and msg['Date'].datetime is not None)
print('has-message-id:', bool(msg['Message-ID']))
body = msg.get_body(('plain',))
print('charset:', repr(body.get_content_charset()))
print('body:', repr(body.get_content()))
for part in msg.iter_attachments():
    print('attachment:', repr(part.get_filename()), repr(part.get_content()))
