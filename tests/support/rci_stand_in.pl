#!/usr/bin/perl
# A stand-in for the monitor's remote control, for the tests of its clients (velmora): written from the
# wire format alone, apart from the C++ code, it listens on the port given on 127.0.0.1, takes one
# operator's login (name and password as given) and answers each request as a script says, byte for byte
# and in the sends the script chooses, so that a test can give a client what a misbehaving or merely
# unlucky peer gives it.
#
# Usage: rci_stand_in.pl port script-file log-file name password full-name
# The test chooses the port below the kernel's range for outgoing connections: a flood of connections by
# another test can leave no free port in that range.
# Connections are served one after another, each from its login to its end. A correct login is answered "200\nHello <full-name>\n\r" in the
# clear, a wrong one "602\nInvalid user name or password\n\r", and its connection closed. Every request
# after the login takes the next line of the script (one queue over all connections; once it is empty a
# request is answered "200\nok\n\r"), made of these words:
#   text:<hex>   the text's frame, enciphered under the session key, added to the bytes of the answer
#   length:<n>   a length field of n (u32, little-endian) added to them, nothing behind it
#   send:<n>     the first n bytes of the answer written now, in one write
#   pause:<ms>   a pause of that many milliseconds
#   carry        the bytes of the answer not written yet are kept and written first in the next answer
#   stream:<mb>  up to mb MB of zero bytes written in blocks of 64 KB, until a write fails (the client has
#                closed the connection)
#   close        the connection closed
# At the end of a line the bytes not written yet (and not carried) are written in one write.
# The log file gets a line per event: "LOGIN <name>", "REFUSED <name>", "REQUEST <hex of the text>",
# "STREAM <bytes written> ENDED" (a write failed) or "STREAM <bytes> DONE", "CLOSED" (by the script) and
# "GONE" (the client closed its side), each written at once.
use strict;
use warnings;
use FindBin;
use lib $FindBin::Bin;
use IO::Handle;
use IO::Socket::INET;
use Socket qw(IPPROTO_TCP TCP_NODELAY);
use Digest::MD5 qw(md5);
use Time::HiRes qw(usleep);
use NvCfb8 qw(cfb8);
use NvRciFrame qw(read_frame frame);

my ($port, $script_file, $log_file, $user, $password, $full_name) = @ARGV;
die "usage: rci_stand_in.pl port script-file log-file name password full-name\n"
    unless defined $full_name;
$SIG{PIPE} = 'IGNORE';

open(my $script_in, '<', $script_file) or die "script: $!";
my @script = map { chomp; $_ } <$script_in>;
close $script_in;
open(my $log, '>>', $log_file) or die "log: $!";
$log->autoflush(1);

my $listener = IO::Socket::INET->new(LocalAddr => '127.0.0.1', LocalPort => $port, Proto => 'tcp', Listen => 8,
                                     ReuseAddr => 1) or die "listen: $!";

# Writes all of bytes; false when a write fails.
sub write_all {
    my ($sock, $bytes) = @_;
    while (length $bytes) {
        my $n = syswrite($sock, $bytes);
        return 0 unless defined $n && $n > 0;
        substr($bytes, 0, $n) = '';
    }
    return 1;
}

# The fields of a login message (marker 00 03 12, then three fields behind u16 lengths), or nothing.
sub parse_login {
    my ($payload) = @_;
    return () unless length($payload) >= 9 && substr($payload, 0, 3) eq "\x00\x03\x12";
    my $at = 3;
    my @fields;
    for (1 .. 3) {
        return () if length($payload) < $at + 2;
        my $n = unpack('v', substr($payload, $at, 2));
        $at += 2;
        return () if length($payload) < $at + $n;
        push @fields, substr($payload, $at, $n);
        $at += $n;
    }
    return @fields;
}

my $carried = '';
for (;;) {
    my $sock = $listener->accept or next;
    setsockopt($sock, IPPROTO_TCP, TCP_NODELAY, 1);
    $carried = '';
    my $login = read_frame($sock, 65536);  # no request of these tests is longer
    if (!defined $login) { print $log "GONE\n"; close $sock; next; }
    my ($name, $digest, $enc_key) = parse_login($login);
    my $want = length($password) ? md5($password) : '';
    if (!defined $name || $name ne $user || $digest ne $want) {
        print $log 'REFUSED ', ($name // ''), "\n";
        write_all($sock, frame("602\nInvalid user name or password\n\r"));
        close $sock;
        next;
    }
    my $key = cfb8(1, $password, $enc_key);
    print $log "LOGIN $name\n";
    write_all($sock, frame("200\nHello $full_name\n\r"));
  REQUEST:
    for (;;) {
        my $request = read_frame($sock, 65536);
        if (!defined $request) { print $log "GONE\n"; last; }
        print $log 'REQUEST ', unpack('H*', cfb8(1, $key, $request)), "\n";
        my $line = @script ? shift @script : 'text:' . unpack('H*', "200\nok\n\r");
        my $bytes = $carried;
        $carried = '';
        my $carry = 0;
        for my $word (split ' ', $line) {
            if ($word =~ /^text:([0-9a-f]*)\z/) {
                $bytes .= frame(cfb8(0, $key, pack('H*', $1)));
            } elsif ($word =~ /^length:(\d+)\z/) {
                $bytes .= pack('V', $1);
            } elsif ($word =~ /^send:(\d+)\z/) {
                write_all($sock, substr($bytes, 0, $1));
                substr($bytes, 0, $1) = '';
            } elsif ($word =~ /^pause:(\d+)\z/) {
                usleep($1 * 1000);
            } elsif ($word eq 'carry') {
                $carry = 1;
            } elsif ($word =~ /^stream:(\d+)\z/) {
                write_all($sock, $bytes);
                $bytes = '';
                my $block = "\0" x 65536;
                my $sent = 0;
                my $ended = 0;
                while ($sent < $1 * 1048576) {
                    my $n = syswrite($sock, $block);
                    if (!defined $n || $n <= 0) { $ended = 1; last; }
                    $sent += $n;
                }
                print $log "STREAM $sent ", ($ended ? 'ENDED' : 'DONE'), "\n";
                last REQUEST if $ended;
            } elsif ($word eq 'close') {
                write_all($sock, $bytes);
                print $log "CLOSED\n";
                last REQUEST;
            } else {
                die "script: unknown word $word\n";
            }
        }
        if ($carry) { $carried = $bytes; } else { write_all($sock, $bytes); }
    }
    close $sock;
}
