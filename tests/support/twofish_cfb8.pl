#!/usr/bin/perl
# Reference for the stored-password and remote-control cipher and the remote-control frames, written
# apart from the C++ code (the cipher itself is NvCfb8.pm beside this script, shared with oxa_golden.pl).
# Frames are a little-endian u32 length followed by the payload.
#
# Usage: twofish_cfb8.pl enc|dec|frame KEYHEX DATAHEX [KEYHEX DATAHEX ...]
#        twofish_cfb8.pl login NAMEHEX PASSWORDHEX SESSIONKEYHEX [...]
# enc and dec print the cipher or plain text; frame prints the frame of the enciphered data; login
# prints the complete login frame (marker 00 03 12, name, MD5 of the password or nothing for an empty
# one, session key enciphered under the password; u16 lengths). One line of hexadecimal output per
# group of arguments. An empty argument is empty data or key. With "-" as the only argument after the
# mode, the arguments are read from standard input, one per line (for data too long for a command line).
use strict;
use warnings;
use Digest::MD5 qw(md5);
use FindBin;
use lib $FindBin::Bin;
use NvCfb8 qw(cfb8);

sub u16field { my ($s) = @_; return pack('v', length $s) . $s; }

sub login {
    my ($name, $password, $sessionkey) = @_;
    my $digest = length($password) ? md5($password) : '';
    my $body = "\x00\x03\x12" . u16field($name) . u16field($digest) . u16field(cfb8(0, $password, $sessionkey));
    return pack('V', length $body) . $body;
}

my $mode = shift @ARGV;
die "mode must be enc, dec, frame or login\n" unless defined $mode && $mode =~ /^(enc|dec|frame|login)$/;
if (@ARGV == 1 && $ARGV[0] eq '-') {
    @ARGV = map { chomp; $_ } <STDIN>;
}
my $group = $mode eq 'login' ? 3 : 2;
die "arguments come in groups of $group\n" if @ARGV % $group;
while (@ARGV) {
    my @args = map { pack('H*', $_) } splice(@ARGV, 0, $group);
    my $out;
    if ($mode eq 'login') {
        $out = login(@args);
    } elsif ($mode eq 'frame') {
        my $c = cfb8(0, @args);
        $out = pack('V', length $c) . $c;
    } else {
        $out = cfb8($mode eq 'dec', @args);
    }
    print unpack('H*', $out), "\n";
}
