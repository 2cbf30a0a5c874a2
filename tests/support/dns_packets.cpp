/*
 * Has Python's dnspython build DNS answers and read DNS queries, so that the C++ code is tested
 * against an encoder and decoder that share nothing with it. Messages cross between the two
 * languages as hexadecimal text, since wire bytes may hold zeros and line breaks. DnsAnswers turns
 * the printed lines of one script into a map, and DecodeDnsQuery hands a query to the other script
 * and returns what it prints.
 */
#include "tests/support/dns_packets.h"

#include <sstream>

#include "tests/support/loopback_servers.h"
#include "tests/support/run_tool.h"

namespace nvtest {

namespace {

// Prints one line per case, key and hex with a blank between, so a key must not hold a blank. The
// ID is set on the query and make_response copies it. The numeric types 3, 4, 7, 8, 9 and 14 are
// built as generic records whose data is the names in wire form, one after the other and
// uncompressed: "md.example.test" takes 1+2+1+7+1+4+1 = 17 bytes. Some cases are odd on purpose:
// 'a_other_owner' answers for a name nobody asked, 'soa_authority' has an empty answer section,
// and 'qr0' has the response flag cleared.
const char* const kAnswerScript = R"PY(
import dns.message, dns.rrset, dns.rdata, dns.rdataclass, dns.rdatatype, dns.name, dns.flags

def absolute(name):
    return name if name.endswith('.') else name + '.'

def response(qname, qtype, answer=(), authority=(), generic=(), qr=True):
    q = dns.message.make_query(qname, qtype)
    q.id = 0x1234
    r = dns.message.make_response(q)
    for owner, rtype, text in answer:
        r.answer.append(dns.rrset.from_text(absolute(owner), 300, 'IN', rtype, text))
    for owner, rtype, text in authority:
        r.authority.append(dns.rrset.from_text(absolute(owner), 300, 'IN', rtype, text))
    for owner, rtype, names in generic:
        data = b''.join(dns.name.from_text(absolute(n)).to_wire() for n in names)
        rr = dns.rrset.RRset(dns.name.from_text(absolute(owner)), dns.rdataclass.IN, rtype)
        rr.add(dns.rdata.GenericRdata(dns.rdataclass.IN, rtype, data), 300)
        r.answer.append(rr)
    if not qr:
        r.flags &= ~dns.flags.QR
    return r.to_wire()

cases = {
    'a': response('www.example.test', 'A', [('www.example.test', 'A', '192.0.2.10')]),
    'a_two': response('multi.example.test', 'A', [('multi.example.test', 'A', '192.0.2.21'),
                                                  ('multi.example.test', 'A', '192.0.2.22')]),
    'a_other_owner': response('www.example.test', 'A', [('elsewhere.example.test', 'A', '192.0.2.99')]),
    'cname': response('alias.example.test', 'A', [('alias.example.test', 'CNAME', 'www.example.test.'),
                                                  ('www.example.test', 'A', '192.0.2.10')]),
    'cname_chain': response('chain.example.test', 'A', [('chain.example.test', 'CNAME', 'alias.example.test.'),
                                                        ('alias.example.test', 'CNAME', 'www.example.test.'),
                                                        ('www.example.test', 'A', '192.0.2.10')]),
    'soa_authority': response('nope.example.test', 'A', authority=[
        ('example.test', 'SOA', 'ns1.example.test. admin.example.test. 1 3600 600 86400 300')]),
    'qr0': response('www.example.test', 'A', [('www.example.test', 'A', '192.0.2.10')], qr=False),
    'ns': response('example.test', 'NS', [('example.test', 'NS', 'ns1.example.test.')]),
    'soa': response('example.test', 'SOA', [
        ('example.test', 'SOA', 'ns1.example.test. admin.example.test. 1 3600 600 86400 300')]),
    'ptr': response('10.2.0.192.in-addr.arpa', 'PTR', [('10.2.0.192.in-addr.arpa', 'PTR', 'www.example.test.')]),
    'hinfo': response('box.example.test', 'HINFO', [('box.example.test', 'HINFO', '"INTEL-386" "UNIX"')]),
    'mx': response('example.test', 'MX', [('example.test', 'MX', '10 mail.example.test.')]),
    'txt': response('text.example.test', 'TXT', [('text.example.test', 'TXT', '"hello world" "second"')]),
    'aaaa': response('v6.example.test', 'AAAA', [('v6.example.test', 'AAAA', '2001:db8::1')]),
    'md': response('old.example.test', 3, generic=[('old.example.test', 3, ['md.example.test'])]),
    'mf': response('old.example.test', 4, generic=[('old.example.test', 4, ['mf.example.test'])]),
    'mb': response('old.example.test', 7, generic=[('old.example.test', 7, ['mb.example.test'])]),
    'mg': response('old.example.test', 8, generic=[('old.example.test', 8, ['mg.example.test'])]),
    'mr': response('old.example.test', 9, generic=[('old.example.test', 9, ['mr.example.test'])]),
    'minfo': response('old.example.test', 14, generic=[('old.example.test', 14,
                                                       ['owner.example.test', 'errors.example.test'])]),
}
for key, wire in cases.items():
    print(key, wire.hex())
)PY";

const char* const kQueryScript = R"PY(
import sys, dns.message, dns.flags, dns.rdatatype, dns.rdataclass
m = dns.message.from_wire(bytes.fromhex(sys.stdin.read().strip()))
q = m.question[0]
print('id=%d flags=%s qd=%d an=%d ns=%d ar=%d q=%s %s %s' % (
    m.id, dns.flags.to_text(m.flags) or '-', len(m.question), len(m.answer), len(m.authority),
    len(m.additional), q.name.to_text(), dns.rdatatype.to_text(q.rdtype), dns.rdataclass.to_text(q.rdclass)))
)PY";

}  // namespace

// Runs the script anew at each call, so a test that needs several answers does better to keep the
// map. Reading stops at the first incomplete pair, and output without a pair gives an empty map.
std::map<std::string, std::string> DnsAnswers() {
    std::map<std::string, std::string> out;
    std::istringstream lines(RunPython(kAnswerScript));
    std::string key, hex;
    while (lines >> key >> hex) out[key] = FromHex(hex);
    return out;
}

std::string DecodeDnsQuery(const std::string& wire) { return RunPython(kQueryScript, {}, ToHex(wire)); }

}  // namespace nvtest
