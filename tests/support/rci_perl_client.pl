#!/usr/bin/perl
# An independent remote-control client, written from the wire format alone: it logs in, sends each
# request and prints every reply as hex, one line each ("LOGIN <hex>", then "REPLY <hex>"; "CLOSED" when
# the server ended the connection). Usage: rci_perl_client.pl host port name password request-hex...
# Each request is given as the hex of its text (command, LF, parameters each followed by LF, CR).
use strict;
use warnings;
use FindBin;
use lib $FindBin::Bin;
use IO::Socket::INET;
use Digest::MD5 qw(md5);
use NvCfb8 qw(cfb8);

my ($host, $port, $name, $password, @requests) = @ARGV;
my $sock = IO::Socket::INET->new(PeerAddr => $host, PeerPort => $port, Proto => 'tcp', Timeout => 5)
    or die "connect: $!";
$sock->autoflush(1);

sub read_exact {
    my ($n) = @_;
    my $buf = '';
    while (length($buf) < $n) {
        my $got = sysread($sock, my $chunk, $n - length($buf));
        return undef unless $got;
        $buf .= $chunk;
    }
    return $buf;
}

sub read_frame {
    my $head = read_exact(4);
    return undef unless defined $head;
    my $len = unpack('V', $head);
    return read_exact($len);
}

my $key = join('', map { chr(int(rand(255))) } 1 .. 16);
my $digest = length($password) ? md5($password) : '';
my $enc_key = cfb8(0, $password, $key);
my $body = "\x00\x03\x12" . pack('v', length $name) . $name . pack('v', length $digest) . $digest
    . pack('v', length $enc_key) . $enc_key;
print $sock pack('V', length $body) . $body;
my $login = read_frame();
if (!defined $login) { print "CLOSED\n"; exit 0; }
print 'LOGIN ', unpack('H*', $login), "\n";
for my $hex (@requests) {
    my $cipher = cfb8(0, $key, pack('H*', $hex));
    print $sock pack('V', length $cipher) . $cipher;
    my $reply = read_frame();
    if (!defined $reply) { print "CLOSED\n"; exit 0; }
    print 'REPLY ', unpack('H*', cfb8(1, $key, $reply)), "\n";
}
