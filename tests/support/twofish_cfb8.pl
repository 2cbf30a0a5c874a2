#!/usr/bin/perl
# Reference for the stored-password and remote-control cipher (NvCfb8.pm beside this script).
#
# Usage: twofish_cfb8.pl enc|dec KEYHEX DATAHEX [KEYHEX DATAHEX ...]
# Prints one line of hexadecimal output per KEYHEX DATAHEX pair. An empty argument is empty data or key.
use strict;
use warnings;
use FindBin;
use lib $FindBin::Bin;
use NvCfb8 qw(cfb8);

my $mode = shift @ARGV;
die "mode must be enc or dec\n" unless defined $mode && ($mode eq 'enc' || $mode eq 'dec');
die "arguments come in KEYHEX DATAHEX pairs\n" if @ARGV % 2;
while (@ARGV) {
    my ($key, $data) = (pack('H*', shift @ARGV), pack('H*', shift @ARGV));
    print unpack('H*', cfb8($mode eq 'dec', $key, $data)), "\n";
}
