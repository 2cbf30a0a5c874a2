package NvCfb8;
# Reference for the system cipher, written apart from the C++ code: Twofish keyed with SHA-1(key text)
# zero-padded to 24 bytes, 8-bit cipher feedback, initial register = sixteen 0xFF bytes enciphered once,
# a fresh register for every message.
use strict;
use warnings;
use Crypt::Twofish;
use Digest::SHA qw(sha1);
use Exporter 'import';
our @EXPORT_OK = qw(cfb8);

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

1;
