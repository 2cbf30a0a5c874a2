# Reads a chart's axes from its pixels alone (any image Pillow opens: the report's GIF, a PNG):
# the horizontal and vertical grid lines, the axis labels as groups of text-coloured pixels, and the top
# row of each bar. Usage: chart_axes.py IMAGE GRID TEXT BAR (colours as rrggbb). Prints one line each:
#   size W H
#   hlines y1 y2 ...            rows that are mostly grid colour, top to bottom
#   vlines x1 x2 ...            columns between the top and bottom line that are mostly grid colour
#   ylabel x0 y0 x1 y1 KEY      each label left of the lines (ink box; KEY: a digest of its pixels)
#   xlabel x0 y0 x1 y1 KEY      each label below the lowest line
#   bar x0 x1 top               each run of columns holding bar colour, and its highest bar pixel
import hashlib
import sys

from PIL import Image


def colour(text):
    v = int(text, 16)
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255)


im = Image.open(sys.argv[1]).convert("RGB")
grid, text, bar = colour(sys.argv[2]), colour(sys.argv[3]), colour(sys.argv[4])
w, h = im.size
px = im.load()
print("size", w, h)

# A grid line runs under the bars: it is a row or column whose pixels, apart from those of bars, are
# mostly grid colour.
def is_line(pixels, share):
    rest = [p for p in pixels if p != bar]
    lines = sum(1 for p in rest if p == grid)
    return lines >= 10 and lines >= share * len(rest)


hlines = [y for y in range(h) if is_line([px[x, y] for x in range(w)], 0.5)]
print("hlines", *hlines)
if not hlines:
    sys.exit(0)
top, bottom = hlines[0], hlines[-1]
plot_left = min(x for x in range(w) if px[x, bottom] == grid)
vlines = [x for x in range(w) if is_line([px[x, y] for y in range(top, bottom + 1)], 0.9)]
print("vlines", *vlines)

# Text pixels in 8-connected pieces; pieces side by side (a gap of a few pixels, overlapping rows) are
# one label: the digits of a number, the colon of a time, the words of a date and time.
seen = set()
pieces = []
for y0 in range(h):
    for x0 in range(w):
        if px[x0, y0] != text or (x0, y0) in seen:
            continue
        stack, pts = [(x0, y0)], []
        seen.add((x0, y0))
        while stack:
            x, y = stack.pop()
            pts.append((x, y))
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    q = (x + dx, y + dy)
                    if 0 <= q[0] < w and 0 <= q[1] < h and q not in seen and px[q] == text:
                        seen.add(q)
                        stack.append(q)
        pieces.append(pts)


def box(pts):
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return [min(xs), min(ys), max(xs), max(ys)]


labels = [[box(p), p] for p in pieces]
merged = True
while merged:
    merged = False
    for i in range(len(labels)):
        for j in range(i + 1, len(labels)):
            a, b = labels[i][0], labels[j][0]
            gap = max(a[0], b[0]) - min(a[2], b[2])
            rows = min(a[3], b[3]) - max(a[1], b[1])
            if gap <= 6 and rows >= 0:
                pts = labels[i][1] + labels[j][1]
                labels[i] = [box(pts), pts]
                del labels[j]
                merged = True
                break
        if merged:
            break


def key(b, pts):
    bits = sorted((x - b[0], y - b[1]) for x, y in pts)
    return hashlib.sha1(repr(bits).encode()).hexdigest()[:12]


for b, pts in sorted(labels, key=lambda l: (l[0][1], l[0][0])):
    if b[2] < plot_left and top - 8 <= b[3] and b[1] <= bottom:
        print("ylabel", *b, key(b, pts))
for b, pts in sorted(labels, key=lambda l: l[0][0]):
    if b[1] > bottom:
        print("xlabel", *b, key(b, pts))

cols = [x for x in range(w) if any(px[x, y] == bar for y in range(h))]
runs = []
for x in cols:
    if runs and runs[-1][1] == x - 1:
        runs[-1][1] = x
    else:
        runs.append([x, x])
for x0, x1 in runs:
    top_row = min(y for x in range(x0, x1 + 1) for y in range(h) if px[x, y] == bar)
    print("bar", x0, x1, top_row)
