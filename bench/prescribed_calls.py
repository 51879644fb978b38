#!/usr/bin/env python3
"""Counts the document-library calls that one run of the command must make on
a document, from the extraction steps, and compares them with a trace.

    bench/prescribed_calls.py [--omit-markers] DOCUMENT TRACE

TRACE is the file written through LIMESIFTER_STANDIN_TRACE by one run of the
command over DOCUMENT (and nothing else). Prints "calls: as prescribed" and
exits 0, or prints each operation whose count differs and exits 1.

The run opens the source and reads its page count once; for every page it
reads the page information, then the top-level annotations one by one until
the first lime marker (all of them on a page without one), reading the fill
colour of each sticky note met on the way. The first marked page is
extracted to the output, which is opened; every later one is extracted to
the temporary document and inserted. The output is saved, both documents
closed. With --omit-markers the output's page count is read again and every
page of it is scanned once more per marker: up to the first marker, which is
removed, then from the top again, until a pass finds none.
"""

import argparse
import collections
import json
import sys

STICKY_NOTE = 32794
LIME = 12779421

OPERATIONS = (
    "DwOpenDocument", "DwGetDocumentInfo", "DwGetPageInfo",
    "DwGetAnnotationInfo", "DwGetAnnotationAttribute", "DwExtractPage",
    "DwInsertDocument", "DwRemoveAnnotation", "DwSaveDocument",
    "DwCloseDocument", "open-at-exit",
)


def is_sticky(annotation):
    return annotation["type"] == STICKY_NOTE


def is_marker(annotation):
    return (is_sticky(annotation)
            and annotation["attributes"].get("%FillColor") == LIME)


def scan_until_marker(annotations, calls):
    """One pass over a page's top level; the index of its first marker or None."""
    for index, annotation in enumerate(annotations):
        calls["DwGetAnnotationInfo"] += 1
        if is_sticky(annotation):
            calls["DwGetAnnotationAttribute"] += 1
            if is_marker(annotation):
                return index
    return None


def prescribed(document, omit_markers):
    calls = collections.Counter({name: 0 for name in OPERATIONS})
    calls["DwOpenDocument"] += 1
    calls["DwGetDocumentInfo"] += 1
    marked = []
    for page in document["pages"]:
        calls["DwGetPageInfo"] += 1
        if scan_until_marker(page["annotations"], calls) is not None:
            marked.append(page)
    if marked:
        calls["DwExtractPage"] += len(marked)
        calls["DwOpenDocument"] += 1
        calls["DwInsertDocument"] += len(marked) - 1
        if omit_markers:
            calls["DwGetDocumentInfo"] += 1
            for page in marked:
                remaining = list(page["annotations"])
                while True:
                    calls["DwGetPageInfo"] += 1
                    index = scan_until_marker(remaining, calls)
                    if index is None:
                        break
                    calls["DwRemoveAnnotation"] += 1
                    del remaining[index]
        calls["DwSaveDocument"] += 1
        calls["DwCloseDocument"] += 1
    calls["DwCloseDocument"] += 1
    return calls


def traced(trace_lines):
    calls = collections.Counter({name: 0 for name in OPERATIONS})
    for line in trace_lines:
        if line.strip():
            calls[line.split(" ", 1)[0]] += 1
    return calls


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--omit-markers", action="store_true",
                        help="the command's option to remove the markers is set")
    parser.add_argument("document")
    parser.add_argument("trace")
    args = parser.parse_args(argv)

    with open(args.document, encoding="utf-8") as file:
        expected = prescribed(json.load(file), args.omit_markers)
    with open(args.trace, encoding="utf-8", errors="replace") as file:
        seen = traced(file)

    differences = [(name, expected[name], seen[name])
                   for name in sorted(set(expected) | set(seen))
                   if expected[name] != seen[name]]
    summary = ", ".join(f"{name} {expected[name]}" for name in OPERATIONS
                        if expected[name])
    if not differences:
        print(f"calls: as prescribed ({summary})")
        return 0
    print("calls: NOT as prescribed")
    for name, want, got in differences:
        print(f"  {name}: prescribed {want}, made {got} ({got - want:+d})")
    return 1


if __name__ == "__main__":
    sys.exit(main())
