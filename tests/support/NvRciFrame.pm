package NvRciFrame;
# The remote control's framing for the Perl peers of the tests, written from the wire format apart from
# the C++ code: each message is a u32 little-endian length and that many bytes.
use strict;
use warnings;
use Exporter 'import';
our @EXPORT_OK = qw(read_exact read_frame frame);

# Exactly n bytes from the socket, or undef when it ends or fails first.
sub read_exact {
    my ($sock, $n) = @_;
    my $buf = '';
    while (length($buf) < $n) {
        my $got = sysread($sock, my $chunk, $n - length($buf));
        return undef unless $got;
        $buf .= $chunk;
    }
    return $buf;
}

# The bytes of the next frame, or undef when the socket ends first or the length is above max (if given).
sub read_frame {
    my ($sock, $max) = @_;
    my $head = read_exact($sock, 4);
    return undef unless defined $head;
    my $len = unpack('V', $head);
    return undef if defined $max && $len > $max;
    return read_exact($sock, $len);
}

# The frame of bytes.
sub frame { my ($bytes) = @_; return pack('V', length $bytes) . $bytes; }

1;
