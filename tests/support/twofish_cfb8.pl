#!/usr/bin/perl
# Reference for the stored-password and remote-control cipher, written apart from the C++ code:
# Twofish keyed with SHA-1(key text) zero-padded to 24 bytes, 8-bit cipher feedback, initial register =
# sixteen 0xFF bytes enciphered once, a fresh register for every message.
#
# Usage: twofish_cfb8.pl enc|dec KEYHEX DATAHEX [KEYHEX DATAHEX ...]
# Prints one line of hexadecimal output per KEYHEX DATAHEX pair. An empty argument is empty data or key.
use strict;
use warnings;
use Crypt::Twofish;
use Digest::SHA qw(sha1);

sub cfb8 {
    my ($decrypt, $keytext, $data) = @_;
    my $cipher = Crypt::Twofish->new(sha1($keytext) . ("\0" x 4));
    my $reg = $cipher->encrypt("\xFF" x 16);
    my $out = '';
    for my $i (0 .. length($data) - 1) {
        my $in = substr($data, $i, 1);
        my $o = substr($cipher->encrypt($reg), 0, 1) ^ $in;
        $out .= $o;
        $reg = substr($reg, 1) . ($decrypt ? $in : $o);
    }
    return $out;
}

my $mode = shift @ARGV;
die "mode must be enc or dec\n" unless defined $mode && ($mode eq 'enc' || $mode eq 'dec');
die "arguments come in KEYHEX DATAHEX pairs\n" if @ARGV % 2;
while (@ARGV) {
    my ($key, $data) = (pack('H*', shift @ARGV), pack('H*', shift @ARGV));
    print unpack('H*', cfb8($mode eq 'dec', $key, $data)), "\n";
}
