#!/usr/bin/perl
# The password held in oxa.ini's Data2, recovered apart from the C++ code: the hex text read back to
# front, each byte unmasked with the scrambler's pinned table, then the cipher (NvCfb8.pm) opened with
# the agent's key. Prints the password.
#
#   oxa_ini_password.pl DATA2
use strict;
use warnings;
use FindBin;
use lib $FindBin::Bin;
use NvCfb8 qw(cfb8);

my @table = (0x5A, 0xC3, 0x17, 0x8E, 0x21, 0xF4, 0x69, 0xB0, 0x3D, 0x92, 0x4C);
my $hex = shift // die "usage: oxa_ini_password.pl DATA2\n";
die "not hexadecimal\n" unless $hex =~ /^(?:[0-9A-Fa-f]{2})*$/;
my @bytes = reverse unpack('C*', pack('H*', $hex));
my $cipher = join '', map { chr($bytes[$_] ^ $table[($_ + 1) % @table]) } 0 .. $#bytes;
print cfb8(1, 'm8tyqzgnrw3jkfpalvcu2', $cipher);
