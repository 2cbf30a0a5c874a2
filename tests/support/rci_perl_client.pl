#!/usr/bin/perl
# An independent remote-control client, written from the wire format alone: it logs in, sends each
# request and prints every reply as hex, one line each ("LOGIN <hex>", then "REPLY <hex>"; "CLOSED" when
# the server ended the connection). Usage: rci_perl_client.pl host port name password request-hex...
# Each request is given as the hex of its text (command, LF, parameters each followed by LF, CR); a "-"
# in its place sends nothing and reads the next frame the server sends on its own; "+" followed by the hex
# of a file's path sends nothing, reads nothing and prints nothing: it waits (60 s at most) until that
# file exists, so a session can stay open while something else happens in the program; "@" followed by the
# hex of a file's path sends that file's bytes as the request's text (one too long for a command line).
# Options before the host change how the bytes are written, as scripts do: -t writes the login and every
# request in one write, -p writes the requests in one write once the login is answered, -s<ms> writes each
# frame one byte at a time with <ms> milliseconds between the bytes, and -h closes the sending side (a
# half-close) right after the last request (or the login, when there is none) is written, before any answer
# to it is read, and reads on after the last answer until the server ends the connection. With -t or -p the
# replies are read after the one write, in order.
# With -d before the host, the binary bodies of the folder and test list replies are also decoded, one
# line per record after the reply's line (texts as hex, numbers in decimal, times with 17 digits):
#   BODY <version> <count>
#   FOLDER <name> <comment> <id> <parent id> <counts valid> <good> <bad> <unknown>
#   TEST <title> <comment> <method text> <interval> <disabled> <id> <folder id> <status> <reply> <tests performed>
#        <schedule> <action profile>
use strict;
use warnings;
use FindBin;
use lib $FindBin::Bin;
use IO::Socket::INET;
use Digest::MD5 qw(md5);
use NvCfb8 qw(cfb8);
use NvRciFrame qw(read_frame frame);

my ($decode, $together, $pipelined, $half, $split) = ('', 0, 0, 0, undef);
while (@ARGV && $ARGV[0] =~ /^-([dtph]|s(\d+))\z/) {
    shift @ARGV;
    if ($1 eq 'd') { $decode = 1 }
    elsif ($1 eq 't') { $together = 1 }
    elsif ($1 eq 'p') { $pipelined = 1 }
    elsif ($1 eq 'h') { $half = 1 }
    else { $split = $2 }
}
my ($host, $port, $name, $password, @requests) = @ARGV;
my $sock = IO::Socket::INET->new(PeerAddr => $host, PeerPort => $port, Proto => 'tcp', Timeout => 5)
    or die "connect: $!";
$sock->autoflush(1);

# Writes bytes in one write, or one byte at a time with -s.
sub write_bytes {
    my ($bytes) = @_;
    my @parts = defined $split ? split(//, $bytes) : ($bytes);
    for my $i (0 .. $#parts) {
        select(undef, undef, undef, $split / 1000) if defined $split && $i > 0;
        my $left = $parts[$i];
        while (length $left) {
            my $n = syswrite($sock, $left);
            die "write: $!" unless defined $n;
            substr($left, 0, $n) = '';
        }
    }
}

my $key = join('', map { chr(int(rand(255))) } 1 .. 16);
my $digest = length($password) ? md5($password) : '';
my $enc_key = cfb8(0, $password, $key);
my $body = "\x00\x03\x12" . pack('v', length $name) . $name . pack('v', length $digest) . $digest
    . pack('v', length $enc_key) . $enc_key;
my $login_frame = frame($body);
# A request's text: from the hex given, or from the file it names ("@<hex of the path>").
sub request_text {
    my ($hex) = @_;
    return pack('H*', $hex) unless $hex =~ /^\@([0-9a-f]*)\z/;
    my $path = pack('H*', $1);
    open(my $in, '<:raw', $path) or die "open $path: $!";
    local $/;
    my $text = <$in>;
    close $in;
    return $text;
}
my @sent;  # the requests written before their answers are read (-t, -p)
if ($together || $pipelined) {
    my $frames = '';
    for my $hex (@requests) {
        my $cipher = cfb8(0, $key, request_text($hex));
        $frames .= frame($cipher);
    }
    @sent = @requests;
    @requests = ();
    if ($together) {
        write_bytes($login_frame . $frames);
        shutdown($sock, 1) if $half;
    } else {
        write_bytes($login_frame);
        my $answer = read_frame($sock);
        if (!defined $answer) { print "CLOSED\n"; exit 0; }
        print 'LOGIN ', unpack('H*', $answer), "\n";
        write_bytes($frames);
        shutdown($sock, 1) if $half;
    }
} else {
    write_bytes($login_frame);
    shutdown($sock, 1) if $half && !@requests;
}
my $login = $pipelined ? undef : read_frame($sock);
if (!$pipelined) {
    if (!defined $login) { print "CLOSED\n"; exit 0; }
    print 'LOGIN ', unpack('H*', $login), "\n";
}
for my $hex (@sent) {
    my $reply = read_frame($sock);
    if (!defined $reply) { print "CLOSED\n"; exit 0; }
    my $text = cfb8(1, $key, $reply);
    print 'REPLY ', unpack('H*', $text), "\n";
    decode_body(pack('H*', $hex), $text) if $decode;
}
for my $i (0 .. $#requests) {
    my $hex = $requests[$i];
    if ($hex =~ /^\+([0-9a-f]*)\z/) {
        my $path = pack('H*', $1);
        for (1 .. 600) { last if -e $path; select(undef, undef, undef, 0.1); }
        next;
    }
    if ($hex ne '-') {
        my $cipher = cfb8(0, $key, request_text($hex));
        write_bytes(frame($cipher));
        shutdown($sock, 1) if $half && $i == $#requests;
    }
    my $reply = read_frame($sock);
    if (!defined $reply) { print "CLOSED\n"; exit 0; }
    my $text = cfb8(1, $key, $reply);
    print 'REPLY ', unpack('H*', $text), "\n";
    decode_body(pack('H*', $hex), $text) if $decode && $hex ne '-';
}
# After a half-close the answers end with the end of the connection: "CLOSED" when it comes, "OPEN" when
# the server keeps it open 10 s past the last answer.
if ($half) {
    local $SIG{ALRM} = sub { print "OPEN\n"; exit 0 };
    alarm 10;
    my $more = read_frame($sock);
    alarm 0;
    print defined $more ? 'REPLY ' . unpack('H*', cfb8(1, $key, $more)) . "\n" : "CLOSED\n";
}

# A reader over one body: each call takes the next field off the front.
sub take {
    my ($body, $n) = @_;
    die "body ends early\n" if length($$body) < $n;
    my $bytes = substr($$body, 0, $n);
    substr($$body, 0, $n) = '';
    return $bytes;
}
sub u8  { unpack('C',  take($_[0], 1)) }
sub u16 { unpack('v',  take($_[0], 2)) }
sub u32 { unpack('V',  take($_[0], 4)) }
sub i32 { unpack('l<', take($_[0], 4)) }
sub i64 { unpack('q<', take($_[0], 8)) }
sub f64 { sprintf('%.17g', unpack('d<', take($_[0], 8))) }
sub str {
    my $n = i32($_[0]);
    die "negative string length\n" if $n < 0;
    return unpack('H*', take($_[0], $n));
}

sub decode_body {
    my ($request, $text) = @_;
    my ($command) = $request =~ /^([^\n\r]*)/;
    return unless $command eq 'folderlist' || $command eq 'testlist';
    return unless $text =~ /^200\n(.*)\n\r\z/s;
    my $body = $1;
    my $version = u16(\$body);
    my $count = u32(\$body);
    print "BODY $version $count\n";
    for (1 .. $count) {
        if ($command eq 'folderlist') {
            my @f = (str(\$body), str(\$body), i32(\$body), i32(\$body), u8(\$body), i32(\$body), i32(\$body),
                     i32(\$body));
            str(\$body); str(\$body); take(\$body, 16);
            print join(' ', 'FOLDER', @f), "\n";
            next;
        }
        my ($title, $comment) = (str(\$body), str(\$body));
        my ($schedule, $profile) = (str(\$body), str(\$body));
        str(\$body) for 1 .. 2;                     # URL, private log
        my $method = str(\$body);
        u8(\$body) for 1 .. 2;                      # unknown is bad, reverse alert
        str(\$body);                                # master test
        u8(\$body) for 1 .. 4;                      # synchronise counters and alerts, common and private log
        my $interval = f64(\$body);
        f64(\$body);                                # saved interval
        my $disabled = u8(\$body);
        u16(\$body);                                # excluded from reports
        my ($id, $folder) = (i32(\$body), i32(\$body));
        f64(\$body) for 1 .. 2;                     # created, modified
        u8(\$body) for 1 .. 3;                      # schedule mode, weekly, monthly
        i32(\$body) for 1 .. 2;                     # day of the week, of the month
        f64(\$body) for 1 .. 2;                     # weekly and monthly time
        my $status = u8(\$body);
        my $reply = str(\$body);
        str(\$body);                                # last reply
        f64(\$body); i32(\$body); u8(\$body);     # previous status time, recurrences, previous status
        f64(\$body) for 1 .. 2;                     # last test, statistics start
        my $performed = i32(\$body);
        f64(\$body);                                # total time
        i32(\$body) for 1 .. 3;                     # failed, passed, unknown
        f64(\$body) for 1 .. 4;                     # alive, dead, unknown time, status changed at
        i32(\$body) for 1 .. 2;                     # status changes, replies counted
        f64(\$body);                                # average reply
        i64(\$body) for 1 .. 2;                     # minimum and maximum reply
        str(\$body) for 1 .. 2;
        take(\$body, 56);
        print join(' ', 'TEST', $title, $comment, $method, $interval, $disabled, $id, $folder, $status, $reply,
                   $performed, $schedule, $profile), "\n";
    }
    die "bytes left after the last record\n" if length $body;
}
