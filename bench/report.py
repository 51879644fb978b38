#!/usr/bin/env python3
"""The benchmark's results as Markdown: the table, the goals, the profile and
the Wine comparison. Called by bench/run.sh; with --update DOC the text
replaces what stands between the two result markers of DOC.

Only file names reach the text, never a folder of the machine that ran it.
Standard library only.
"""

import argparse
import csv
import datetime
import os
import platform
import re
import subprocess
import sys

BEGIN = "<!-- results: written by bench/run.sh --update-docs; do not edit by hand -->"
END = "<!-- end of results -->"
MB = 1e6


def rows(path):
    with open(path, newline="", encoding="utf-8") as file:
        return list(csv.DictReader(file, delimiter="\t"))


def seconds(value):
    value = float(value)
    return f"{value:.3f}" if value < 10 else f"{value:.1f}"


def times(value):
    return f"{value:.2f} ×" if value < 10 else f"{value:.1f} ×"


def verdict(value, goal):
    return "met" if value <= goal else "**not met**"


def machine():
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as file:
            for line in file:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} logical CPUs"


def version(command):
    try:
        answer = subprocess.run(command, capture_output=True, text=True, check=False)
        return answer.stdout.strip().splitlines()[0]
    except (OSError, IndexError):
        return "unknown"


def results_table(results):
    lines = [
        "| pages | file (MB) | limesifter (s) best / median | jq (s) best / median "
        "| limesifter / jq | t(n) / t(n/10) | peak RSS (MB) | RSS / file | jq peak RSS (MB) |",
        "|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    best = {}
    for row in results:
        pages = int(row["pages"])
        size = int(row["bytes"]) / MB
        ours, theirs = float(row["ls_min"]), float(row["jq_min"])
        best[pages] = ours
        scaling = (f"{ours / best[pages // 10]:.1f}" if pages // 10 in best else "–")
        rss = int(row["ls_rss_kib"]) * 1024 / MB
        jq_rss = int(row["jq_rss_kib"]) * 1024 / MB
        lines.append(
            f"| {pages:,} | {size:.1f} | {seconds(ours)} / {seconds(row['ls_median'])} "
            f"| {seconds(theirs)} / {seconds(row['jq_median'])} | {times(ours / theirs)} "
            f"| {scaling} | {rss:.1f} | {rss / size:.2f} | {jq_rss:.1f} |")
    return lines


def goals(results, module_share, wine):
    """The goals hold for a large document, 100,000 pages: in a smaller one
    the program's own start-up time and memory weigh too much."""
    by_pages = {int(row["pages"]): row for row in results}
    lines = []
    if 100000 in by_pages:
        row = by_pages[100000]
        ratio = float(row["ls_min"]) / float(row["jq_min"])
        lines.append(f"- limesifter ≤ 1.0 × jq at 100,000 pages (aim 0.5 ×): "
                     f"{times(ratio)}, {verdict(ratio, 1.0)}"
                     + (", aim reached" if ratio <= 0.5 else ""))
        if 10000 in by_pages:
            scaling = float(row["ls_min"]) / float(by_pages[10000]["ls_min"])
            lines.append(f"- t(100,000) / t(10,000) ≤ 10.5: {scaling:.1f}, "
                         f"{verdict(scaling, 10.5)}")
        rss_share = int(row["ls_rss_kib"]) * 1024 / int(row["bytes"])
        lines.append(f"- peak RSS ≤ 2 × the file at 100,000 pages: "
                     f"{times(rss_share)}, {verdict(rss_share, 2.0)}")
    else:
        lines.append("- the goals at 100,000 pages (time against jq, scaling, "
                     "peak memory): not measured (a quick run)")
    if module_share is not None:
        lines.append(f"- the module's own instructions ≤ 2 %: {module_share:.2f} %, "
                     f"{verdict(module_share, 2.0)}")
    for row in wine:
        ratio = float(row["wine_min"]) / float(row["native_min"])
        lines.append(f"- Wine ≤ 2 × native ({int(row['pages']):,} pages): "
                     f"{times(ratio)}, {verdict(ratio, 2.0)}")
    return lines


OBJECT_LINE = re.compile(r"^\s*([\d,]+)\s+([\d.]+) %\s+(.*)$")
FUNCTION_LINE = re.compile(r"^\s*([\d,]+) \(\s*([\d.]+)%\)\s+[^:]*:(.*?)(?: \[(.*)\])?$")


def objects_table(path):
    """The lines of callgrind_objects.py as a table of file names; the module's share."""
    lines = ["| object | instructions | share |", "|---|---:|---:|"]
    module_share = 0.0
    with open(path, encoding="utf-8") as file:
        for line in file:
            match = OBJECT_LINE.match(line)
            if not match:
                continue
            count, share, name = match.groups()
            if not name.startswith("("):
                name = os.path.basename(name.split(" (")[0])
            if name == "LimeSifter.so":
                module_share = float(share)
            lines.append(f"| {name} | {count} | {share} % |")
    return lines, module_share


def without_template_arguments(name):
    """lexer<basic_json<...>, ...>::scan() as lexer<…>::scan()."""
    kept, depth = [], 0
    for char in name:
        if char == "<":
            if depth == 0:
                kept.append("<…")
            depth += 1
        elif char == ">" and depth:
            depth -= 1
            if depth == 0:
                kept.append(">")
        elif depth == 0:
            kept.append(char)
    return "".join(kept)


def functions_list(path, count=10, width=110):
    """The top functions of a callgrind_annotate listing, by their own share.

    callgrind_annotate splits a function's cost by the source file each part
    came from (inlined code); the parts are added up again here."""
    shares, objects = {}, {}
    with open(path, encoding="utf-8", errors="replace") as file:
        for line in file:
            match = FUNCTION_LINE.match(line)
            if not match:
                continue
            _, share, function, obj = match.groups()
            shares[function] = shares.get(function, 0.0) + float(share)
            if obj:
                objects.setdefault(function, os.path.basename(obj))
    lines = []
    for function in sorted(shares, key=shares.get, reverse=True)[:count]:
        shown = without_template_arguments(function)
        shown = shown if len(shown) <= width else shown[:width - 1] + "…"
        lines.append(f"{shares[function]:5.2f} %  {objects.get(function, '?'):<16} {shown}")
    return lines


def wine_table(wine):
    lines = ["| pages | native (s) best / median | Wine (s) best / median | Wine / native |",
             "|---:|---:|---:|---:|"]
    for row in wine:
        ratio = float(row["wine_min"]) / float(row["native_min"])
        lines.append(f"| {int(row['pages']):,} | {seconds(row['native_min'])} / "
                     f"{seconds(row['native_median'])} | {seconds(row['wine_min'])} / "
                     f"{seconds(row['wine_median'])} | {times(ratio)} |")
    return lines


def report(args):
    results = rows(args.results)
    wine = rows(args.wine) if args.wine else []
    module_share = None
    profile = []
    if args.objects:
        objects, module_share = objects_table(args.objects)
        profile += ["", f"### Where the instructions go ({int(args.profile_pages):,} pages, callgrind)",
                    "", "Each object file's own instructions (Ir):", ""] + objects
        if args.functions:
            profile += ["", "The functions with the most instructions of their own:", "", "```"]
            profile += functions_list(args.functions) + ["```"]
    if args.calls:
        with open(args.calls, encoding="utf-8") as file:
            calls = [line.strip() for line in file if line.strip()]
        profile += ["", "Document-library calls of one run, counted from "
                    "`LIMESIFTER_STANDIN_TRACE` against the extraction steps:", ""]
        profile += [f"- {line}" for line in calls]

    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    kind = "quick run (`--quick`)" if args.quick == "true" else "full run"
    text = [
        BEGIN,
        f"{kind.capitalize()} of {when} on {machine()}; commit {args.commit}; "
        f"{version(['hyperfine', '--version'])}, {version(['jq', '--version'])}. "
        "The machine is shared with other work and noisy: each figure is the best "
        "(and median) of a few runs, each ratio comes from one run of the benchmark.",
        "",
    ]
    text += results_table(results)
    text += ["", "Goals:", ""] + goals(results, module_share, wine)
    text += profile
    if wine:
        text += ["", "### The Windows build under Wine", ""] + wine_table(wine)
    text += ["", "![time against pages, log-log](performance.png)", END]
    return "\n".join(text) + "\n"


def update(doc, text):
    with open(doc, encoding="utf-8") as file:
        old = file.read()
    begin, end = old.find(BEGIN), old.find(END)
    if begin < 0 or end < begin:
        sys.exit(f"report: {doc} has no result markers")
    with open(doc, "w", encoding="utf-8") as file:
        file.write(old[:begin] + text.rstrip("\n") + old[end + len(END):])


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--results", required=True)
    parser.add_argument("--objects")
    parser.add_argument("--functions")
    parser.add_argument("--calls")
    parser.add_argument("--profile-pages", default="10000")
    parser.add_argument("--wine")
    parser.add_argument("--commit", default="unknown")
    parser.add_argument("--quick", default="false")
    parser.add_argument("--update", metavar="DOC")
    args = parser.parse_args(argv)
    text = report(args)
    print(text, end="")
    if args.update:
        update(args.update, text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
