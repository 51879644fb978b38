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
generator of its own (splitmix64). The file is compact JSON, one page a line,
as a large document exported by some other tool might be (the document
library's own saves are indented, which adds only blanks).

The document is written by the stand-in library's standin_generate, through
the same writer as every other stand-in document; this script builds it in
the native build folder (--build, default build/bench, configured with the
native preset when it is not yet) and runs it.
"""

import argparse
import pathlib
import subprocess
import sys
from fractions import Fraction

REPO = pathlib.Path(__file__).resolve().parent.parent
PROGRAM = "standin_generate"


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


def seed_argument(text):
    """A seed from -2^63 to 2^64-1: what 64 bits hold."""
    value = int(text)
    if not -(1 << 63) <= value < (1 << 64):
        raise argparse.ArgumentTypeError(f"seed {text!r} does not fit 64 bits")
    return value


def built_program(build):
    """The program in the build folder, configured and built when needed."""
    steps = []
    if not (build / "CMakeCache.txt").exists():
        steps.append(["cmake", "--preset", "native", "-B", str(build)])
    steps.append(["cmake", "--build", str(build), "--target", PROGRAM])
    for step in steps:
        done = subprocess.run(step, cwd=REPO, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            sys.stderr.write(done.stdout)
            sys.exit(f"generate: {' '.join(step)} failed")
    return build / PROGRAM


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pages", type=positive_int, required=True)
    parser.add_argument("--marked", type=share_argument, default=Fraction(1, 10),
                        help="share of pages marked: 10%%, 0.1 or 1/10 (default 10%%)")
    parser.add_argument("--max-other", type=int, choices=range(0, 4), default=3,
                        metavar="{0..3}",
                        help="other annotations per page: 0 to this many (default 3)")
    parser.add_argument("--seed", type=seed_argument, default=1)
    parser.add_argument("--out", help="file to write (default: standard output)")
    parser.add_argument("--build", type=pathlib.Path, default=REPO / "build/bench",
                        help="native build folder (default: build/bench)")
    args = parser.parse_args(argv)

    program = built_program(args.build.resolve())
    command = [str(program), "--pages", str(args.pages),
               "--marked", f"{args.marked.numerator}/{args.marked.denominator}",
               "--max-other", str(args.max_other), "--seed", str(args.seed)]
    if args.out is not None:
        command += ["--out", args.out]
    return subprocess.run(command).returncode


if __name__ == "__main__":
    sys.exit(main())
