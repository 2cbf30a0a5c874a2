#!/usr/bin/perl
# Reference for the agent protocol packets, written apart from the C++ code, so that a fault shared by our
# client and our stand-in agent still shows.
#
#   request PASSWORDHEX SESSIONKEYHEX TEXTHEX  -> the request packet (hex)
#   open    PASSWORDHEX PACKETHEX              -> the fields of a request packet, one "name=hex" a line:
#                                                 kind, digest, key (session key decrypted with the
#                                                 password), text (request decrypted with that key)
#   reply   SESSIONKEYHEX TEXTHEX              -> the reply packet (hex)
#   unreply SESSIONKEYHEX PACKETHEX            -> the reply text (hex) of a whole reply packet
# Every argument is hexadecimal; an empty argument is empty. A packet whose lengths do not add up dies.
use strict;
use warnings;
use FindBin;
use lib $FindBin::Bin;
use Digest::MD5 qw(md5);
use NvCfb8 qw(cfb8);

sub enc { my ($key, $text) = @_; return cfb8(0, $key, $text); }
sub dec { my ($key, $data) = @_; return cfb8(1, $key, $data); }

# Takes $n bytes off the front of the buffer; dies when there are fewer.
sub take {
    my ($buf, $n, $what) = @_;
    die "packet ends inside $what\n" if length($$buf) < $n;
    my $part = substr($$buf, 0, $n);
    substr($$buf, 0, $n) = '';
    return $part;
}

my ($cmd, @args) = @ARGV;
die "usage: oxa_golden.pl request|open|reply|unreply ARGS\n" unless defined $cmd;
my @bin = map { pack('H*', $_) } @args;

if ($cmd eq 'request') {
    my ($password, $key, $text) = @bin;
    my $digest = length($password) ? md5($password) : '';
    my $body = "\x03\x12" . pack('v', length $digest) . $digest
             . pack('v', length $key) . enc($password, $key)
             . pack('V', length $text) . enc($key, $text);
    print unpack('H*', pack('V', length $body) . $body), "\n";
} elsif ($cmd eq 'open') {
    my ($password, $packet) = @bin;
    my $len = unpack('V', take(\$packet, 4, 'the outer length'));
    die "outer length $len, but " . length($packet) . " bytes follow\n" if $len != length $packet;
    my $kind = take(\$packet, 2, 'the kind');
    my $digest = take(\$packet, unpack('v', take(\$packet, 2, 'the digest length')), 'the digest');
    my $key = dec($password, take(\$packet, unpack('v', take(\$packet, 2, 'the key length')), 'the key'));
    my $text = dec($key, take(\$packet, unpack('V', take(\$packet, 4, 'the text length')), 'the text'));
    die length($packet) . " bytes left over\n" if length $packet;
    print "kind=", unpack('H*', $kind), "\ndigest=", unpack('H*', $digest), "\nkey=", unpack('H*', $key),
          "\ntext=", unpack('H*', $text), "\n";
} elsif ($cmd eq 'reply') {
    my ($key, $text) = @bin;
    print unpack('H*', pack('V', length $text) . enc($key, $text)), "\n";
} elsif ($cmd eq 'unreply') {
    my ($key, $packet) = @bin;
    my $len = unpack('V', take(\$packet, 4, 'the reply length'));
    die "reply length $len, but " . length($packet) . " bytes follow\n" if $len != length $packet;
    print unpack('H*', dec($key, $packet)), "\n";
} else {
    die "unknown command $cmd\n";
}
