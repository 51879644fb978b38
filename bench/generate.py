#!/usr/bin/env python3
"""Writes a large stand-in document for the benchmark.

    bench/generate.py --pages 100000 --out big.xdw
    bench/generate.py --pages 1000 --marked 25% --max-other 2 --seed 7 --out a.xdw

Every page has content of a realistic size (a title, a paragraph, a table of
figures, about 400 bytes per page as written) and 0 to --max-other annotations
that are not markers: yellow and uncoloured sticky notes, lime annotations of
another type, text notes and groups whose children may hold a lime sticky
note (nested, so it marks nothing). The marked pages are spread evenly: with
the default 10 % every tenth page carries a lime marker (a top-level sticky
note, type 32794, %FillColor 12779421) at a random place among the others,
one marked page in five carries two.

The same parameters always give the same bytes: the randomness is a
generator of its own (splitmix64), not Python's. The file is compact JSON,
one page a line, as a large document exported by some other tool might be
(the document library's own saves are indented, which adds only blanks).
Standard library only.
"""

import argparse
import json
import math
import sys
from fractions import Fraction

STICKY_NOTE = 32794
LIME = 12779421
YELLOW = 8454143
SKY_BLUE = 16763904
TEXT_NOTE = 32775
GROUP = 32790
MARKER_TYPE_NOT_STICKY = 32773

WORDS = (
    "sales region quarter forecast budget review margin customer order "
    "supplier invoice delivery schedule revenue target growth contract "
    "meeting summary approval staff project risk cost estimate plan result"
).split()
JAPANESE_WORDS = "売上 地域 予算 計画 会議 報告 承認 顧客 契約 納期 見積 結果".split()
AUTHORS = ("Sato", "Suzuki", "Takahashi", "Tanaka", "Watanabe", "Ito")


class SplitMix64:
    """A small generator, defined here in full: the same seed, the same numbers."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def below(self, n):
        """0 <= result < n (the tiny modulo bias does not matter here)."""
        return self.next() % n

    def pick(self, items):
        return items[self.below(len(items))]


def share_argument(text):
    """'10%', '0.1' or '1/10' as an exact fraction between 0 and 1."""
    try:
        share = (Fraction(text[:-1]) / 100 if text.endswith("%")
                 else Fraction(text))
    except (ValueError, ZeroDivisionError):
        raise argparse.ArgumentTypeError(f"not a share: {text!r}")
    if not 0 <= share <= 1:
        raise argparse.ArgumentTypeError(f"share {text!r} is not within 0..1")
    return share


def positive_int(text):
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError(f"{text!r} is not 1 or more")
    return value


def is_marked(page_number, share):
    """Evenly spread: page p is marked when floor(p * share) steps up at p."""
    return math.floor(page_number * share) != math.floor((page_number - 1) * share)


def sentence(rng, words):
    return " ".join(rng.pick(WORDS) for _ in range(words)).capitalize() + "."


def page_content(rng, number):
    content = {
        "title": f"Page {number}: {rng.pick(WORDS)} {rng.pick(WORDS)}",
        "text": " ".join(sentence(rng, 6 + rng.below(5)) for _ in range(2)),
        "figures": [rng.below(100000) for _ in range(3 + rng.below(2))],
    }
    if rng.below(4) == 0:
        content["note"] = "、".join(rng.pick(JAPANESE_WORDS) for _ in range(4)) + "。"
    return content


def marker(rng):
    return {"type": STICKY_NOTE,
            "attributes": {"%FillColor": LIME,
                           "%Text": f"Take this page ({rng.pick(AUTHORS)})"}}


def other_annotation(rng):
    """An annotation that does not mark its page."""
    kind = rng.below(6)
    if kind == 0:
        return {"type": STICKY_NOTE,
                "attributes": {"%FillColor": rng.pick((YELLOW, SKY_BLUE)),
                               "%Text": sentence(rng, 2)}}
    if kind == 1:
        return {"type": STICKY_NOTE, "attributes": {"%Text": sentence(rng, 1)}}
    if kind == 2:
        return {"type": MARKER_TYPE_NOT_STICKY,
                "attributes": {"%FillColor": LIME}}
    if kind == 3:
        return {"type": TEXT_NOTE,
                "attributes": {"%Text": sentence(rng, 2)},
                "author": rng.pick(AUTHORS)}
    children = [{"type": TEXT_NOTE, "attributes": {"%Text": sentence(rng, 1)}}]
    if kind == 4:
        # A lime sticky note inside a group: nested, so not a marker.
        children.insert(rng.below(2), marker(rng))
    return {"type": GROUP, "attributes": {"%Name": f"Group {rng.below(100)}"},
            "children": children}


def page(rng, number, marked, max_other):
    annotations = [other_annotation(rng) for _ in range(rng.below(max_other + 1))]
    if marked:
        for _ in range(2 if rng.below(5) == 0 else 1):
            annotations.insert(rng.below(len(annotations) + 1), marker(rng))
    return {"content": page_content(rng, number), "annotations": annotations}


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def write_document(out, pages, share, max_other, seed):
    rng = SplitMix64(seed)
    head = {"standin-document": 1,
            "title": f"Benchmark document, {pages} pages",
            "generator": {"pages": pages, "marked": str(share),
                          "max-other": max_other, "seed": seed}}
    out.write("{\n")
    for name, value in head.items():
        out.write(f"{compact(name)}:{compact(value)},\n")
    out.write('"pages":[\n')
    for number in range(1, pages + 1):
        out.write(compact(page(rng, number, is_marked(number, share), max_other)))
        out.write(",\n" if number < pages else "\n")
    out.write("]}\n")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pages", type=positive_int, required=True)
    parser.add_argument("--marked", type=share_argument, default=Fraction(1, 10),
                        help="share of pages marked: 10%%, 0.1 or 1/10 (default 10%%)")
    parser.add_argument("--max-other", type=int, choices=range(0, 4), default=3,
                        metavar="{0..3}",
                        help="other annotations per page: 0 to this many (default 3)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", help="file to write (default: standard output)")
    args = parser.parse_args(argv)

    if args.out is None:
        sys.stdout.reconfigure(encoding="utf-8", newline="\n")
        write_document(sys.stdout, args.pages, args.marked, args.max_other, args.seed)
        return 0
    with open(args.out, "w", encoding="utf-8", newline="\n") as out:
        write_document(out, args.pages, args.marked, args.max_other, args.seed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
