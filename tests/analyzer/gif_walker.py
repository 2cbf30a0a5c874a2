# Walks the blocks of a GIF file on its own and prints what it finds, for the GIF tests:
#   sig=<signature> screen=<w>x<h> global=<0|1> size=<size code> bg=<index>
#   ext <label hex> <body hex>      (each extension, its sub-blocks joined)
#   image <l>,<t> <w>x<h> local=<0|1> interlace=<0|1> lzw=<minimum code size> data=<bytes of coded data>
#   simple bits=<bits per pixel> pixels=<indices>   (after an uncompressed image, minimum code size 0)
#   end
import sys

d = open(sys.argv[1], "rb").read()
p = 0
def take(n):
    global p
    b = d[p:p + n]
    if len(b) < n:
        raise SystemExit("truncated")
    p += n
    return b
def blocks():
    out = b""
    while True:
        n = take(1)[0]
        if n == 0:
            return out
        out += take(n)
sig = take(6).decode("latin-1")
w, h = int.from_bytes(take(2), "little"), int.from_bytes(take(2), "little")
packed, bg, _aspect = take(3)
gct = packed >> 7
print("sig=%s screen=%dx%d global=%d size=%d bg=%d" % (sig, w, h, gct, packed & 7, bg))
if gct:
    take(3 * (2 << (packed & 7)))
while True:
    b = take(1)[0]
    if b == 0x3B:
        print("end")
        break
    if b == 0x21:
        label = take(1)[0]
        print("ext %02x %s" % (label, blocks().hex()))
    elif b == 0x2C:
        l, t, iw, ih = (int.from_bytes(take(2), "little") for _ in range(4))
        ip = take(1)[0]
        if ip & 0x80:
            take(3 * (2 << (ip & 7)))
        lzw = take(1)[0]
        data = blocks()
        print("image %d,%d %dx%d local=%d interlace=%d lzw=%d data=%d" % (l, t, iw, ih, ip >> 7, (ip >> 6) & 1, lzw, len(data)))
        if lzw == 0:
            # Uncompressed: the bits per pixel, then each index in that many bits, least significant first,
            # rows in their interlace passes when interlaced. Printed as hex, two digits a pixel, row by row.
            bits = data[0]
            acc = int.from_bytes(data[1:], "little")
            order = list(range(ih))
            if ip & 0x40:
                order = list(range(0, ih, 8)) + list(range(4, ih, 8)) + list(range(2, ih, 4)) + list(range(1, ih, 2))
            rows = {}
            for n, r in enumerate(order):
                rows[r] = [(acc >> ((n * iw + x) * bits)) & ((1 << bits) - 1) for x in range(iw)]
            print("simple bits=%d pixels=%s" % (bits, "".join("%02x" % v for r in range(ih) for v in rows[r])))
    else:
        raise SystemExit("unknown block %02x" % b)
