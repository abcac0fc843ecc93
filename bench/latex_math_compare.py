"""Compares glyph positions of KVEL's formulas with LaTeX's (see latex_math.sh)."""
import re
import sys

EM = 655360.0  # 10pt in DVI units (scaled points)
# LaTeX's fonts and KVEL's font numbers, by design size (KVEL's 7 and 5 point faces are
# those of math mode's script sizes).
FONTS = {"cmr10": 1, "cmmi10": 9, "cmsy10": 10, "cmex10": 11, "cmr7": 15, "cmmi7": 16,
         "cmsy7": 17, "cmr5": 18, "cmmi5": 19, "cmsy5": 20}
SYMBOL_FONTS = (10, 11, 17, 20)  # their glyph of code 0 sits at 128


def latex_pages(path):
    """Each page's items: (kind, font, code, x, y) in DVI units, y downwards."""
    pages, items = [], None
    h = v = 0
    font = None
    fonts = {}
    stack = []
    for line in open(path):
        line = line.strip()
        if re.match(r"\d+: beginning of page", line):
            items, h, v, stack = [], 0, 0, []
            continue
        if re.match(r"\d+: eop", line):
            pages.append(items)
            continue
        m = re.match(r"\d+: fntdef\d+ (\d+): (\w+)", line)
        if m:
            fonts[m.group(1)] = m.group(2)
        m = re.search(r"current font is (\w+)", line)
        if m:
            font = m.group(1)
        m = re.match(r"level \d+:\(h=(-?\d+),v=(-?\d+)", line)
        if m:
            h, v = int(m.group(1)), int(m.group(2))
            continue
        m = re.match(r"\d+: set(?:char)?(\d+) h:=(-?\d+)", line)
        if m and items is not None:
            items.append(("char", font, int(m.group(1)), h, v))
        m = re.match(r"\d+: (put|set)rule height (-?\d+), width (-?\d+)", line)
        if m and items is not None:
            items.append(("rule", None, (int(m.group(3)), int(m.group(2))), h, v))
        m = re.search(r"\bh:=[^=]*=(-?\d+)", line)
        if m:
            h = int(m.group(1))
        m = re.search(r"\bv:=[^=]*=(-?\d+)", line)
        if m:
            v = int(m.group(1))
    return pages


def kvel_items(path):
    """Items of a velrun --typeset listing: (kind, font, code, x, y) in em, y upwards."""
    items, x, y = [], 0.0, 0.0
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] == "char":
            items.append(("char", int(w[1]), int(w[2]), x, y))
            x += float(w[3])
        elif w[0] == "rule":
            items.append(("rule", None, (float(w[1]), float(w[2])), x, y))
        elif w[0] == "move":
            x += float(w[1])
            y += float(w[2])
        elif w[0] in ("glue", "setglue"):
            x += float(w[1])
    return items


def latex_font(name):
    return FONTS.get(name)


def main():
    formulas = [l.rstrip("\n") for l in open(sys.argv[1])]
    pages = latex_pages(sys.argv[2])
    work = sys.argv[3]
    worst_all = 0.0
    print("%-34s %6s %6s  %s" % ("formula", "items", "max em", "worst item"))
    for i, formula in enumerate(formulas):
        ours = kvel_items("%s/k%d.txt" % (work, i + 1))
        theirs = pages[i] if i < len(pages) else []
        # Glyphs are paired by font and code, rules with rules: the first of LaTeX's with the
        # first of ours gives the origin, then each of LaTeX's with the nearest one of ours.
        def same(kind, font, code, item):
            k2, f2, c2 = item[0], item[1], item[2]
            if k2 != kind:
                return False
            if kind == "rule":
                return True
            c_ours = 0 if c2 == 128 and f2 in SYMBOL_FONTS else c2
            return f2 == latex_font(font) and c_ours == code

        used = [False] * len(ours)
        pairs = []
        origin = None
        for kind, font, code, h, v in theirs:
            candidates = [j for j, item in enumerate(ours) if not used[j] and same(kind, font, code, item)]
            if not candidates:
                continue
            if origin is None:
                j = candidates[0]
                origin = ((h, v), (ours[j][3], ours[j][4]))
            else:
                (h0, v0), (x0, y0) = origin
                tx, ty = (h - h0) / EM, -(v - v0) / EM
                j = min(candidates, key=lambda c: abs(ours[c][3] - x0 - tx) + abs(ours[c][4] - y0 - ty))
            used[j] = True
            pairs.append(((h, v), (ours[j][3], ours[j][4]), "%s %s" % (font or "rule", code)))
        if not pairs:
            print("%-34s no items paired" % formula)
            continue
        (h0, v0), (x0, y0), _ = pairs[0]
        worst, what = 0.0, ""
        for (h, v), (x, y), name in pairs:
            dx = (h - h0) / EM - (x - x0)
            dy = -(v - v0) / EM - (y - y0)
            d = max(abs(dx), abs(dy))
            if d > worst:
                worst, what = d, "%s (dx %+.3f, dy %+.3f)" % (name, dx, dy)
        unpaired = len(theirs) - len(pairs)
        note = "" if unpaired == 0 else "  [%d of LaTeX's items not paired]" % unpaired
        print("%-34s %6d %6.3f  %s%s" % (formula[:34], len(pairs), worst, what, note))
        worst_all = max(worst_all, worst)
    print("largest difference: %.3f em" % worst_all)


main()
