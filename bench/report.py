#!/usr/bin/env python3
"""The benchmark's results as Markdown, or as plain text for a terminal:
what hyperfine's own exports do not give. The times are hyperfine's Markdown tables as they are; this adds the
ratios of the best runs and the goals, the peak memory, the profile and the
chart's data. Called by bench/run.sh; with --update DOC the text replaces
what stands between the two result markers of DOC.

Only file names reach the text, never a folder of the machine that ran it.
Standard library only.
"""

import argparse
import csv
import datetime
import json
import os
import platform
import re
import statistics
import subprocess
import sys
import textwrap

BEGIN = "<!-- results: written by bench/run.sh --update-docs; do not edit by hand -->"
END = "<!-- end of results -->"
MB = 1e6
FLOOR_PAGES = (10000, 100000)
LARGE = 100000
def best_runs(path):
    """{command name: (min, median)} of a hyperfine JSON export, in seconds.

    A command given more than once (in rounds, taking turns with another)
    counts all its runs together."""
    with open(path, encoding="utf-8") as file:
        results = json.load(file)["results"]
    runs = {}
    for result in results:
        runs.setdefault(result["command"], []).extend(result["times"])
    return {command: (min(times), statistics.median(times))
            for command, times in runs.items()}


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


class Run:
    """What bench/run.sh left in its results folder."""

    def __init__(self, folder, sizes, wine_sizes):
        self.folder = folder
        self.sizes = sizes
        self.wine_sizes = wine_sizes
        self.native = {pages: best_runs(self.path(f"native-{pages}.json")) for pages in sizes}
        self.wine = {pages: best_runs(self.path(f"wine-{pages}.json")) for pages in wine_sizes}
        with open(self.path("memory.tsv"), newline="", encoding="utf-8") as file:
            self.memory = {int(row["pages"]): row
                           for row in csv.DictReader(file, delimiter="\t")}

    def path(self, name):
        return os.path.join(self.folder, name)

    def best(self, pages, command):
        return self.native[pages][command][0]

    def floor_ratio(self, pages):
        return self.best(pages, "limesifter run") / self.best(pages, "floor")

    def jq_ratio(self, pages):
        return self.best(pages, "limesifter run") / self.best(pages, "jq")

    def wine_floor_ratio(self, pages):
        runs = self.wine[pages]
        return runs["limesifter.exe run"][0] / runs["bench_floor.exe"][0]

    def scaling(self, pages):
        if pages // 10 not in self.native:
            return None
        return self.best(pages, "limesifter run") / self.best(pages // 10, "limesifter run")

    def hyperfine_table(self, name):
        with open(self.path(name), encoding="utf-8") as file:
            return file.read().strip().splitlines()


def ratios_table(run):
    """The ratios of the best runs, a size a line; Wine's beside them when run."""
    wine = bool(run.wine)
    lines = [
        "| pages | file (MB) | limesifter / floor | limesifter / jq "
        + ("| Wine: limesifter.exe / bench_floor.exe " if wine else "")
        + "| t(n) / t(n/10) |",
        "|---:|---:|---:|---:|" + ("---:|" if wine else "") + "---:|",
    ]
    for pages in run.sizes:
        size = int(run.memory[pages]["bytes"]) / MB
        cells = [f"{pages:,}", f"{size:.1f}", times(run.floor_ratio(pages)),
                 times(run.jq_ratio(pages))]
        if wine:
            cells.append(times(run.wine_floor_ratio(pages)) if pages in run.wine else "–")
        scaling = run.scaling(pages)
        cells.append("–" if scaling is None else f"{scaling:.1f}")
        lines.append("| " + " | ".join(cells) + " |")
    return lines


def memory_table(run):
    lines = ["| pages | file (MB) | peak RSS (MB) | RSS / file | jq peak RSS (MB) |",
             "|---:|---:|---:|---:|---:|"]
    for pages in run.sizes:
        row = run.memory[pages]
        size = int(row["bytes"]) / MB
        rss = int(row["ls_rss_kib"]) * 1024 / MB
        jq_rss = int(row["jq_rss_kib"]) * 1024 / MB
        lines.append(f"| {pages:,} | {size:.1f} | {rss:.1f} | {rss / size:.2f} "
                     f"| {jq_rss:.1f} |")
    return lines


MODULE_SHARE_GOAL = 1.0  # per cent of a run's instructions


def goals(module_share, calls):
    """The goals, which are on what ships: the module's own share of a run's
    instructions, and its document-library calls against the extraction
    steps. Both come from --profile."""
    if module_share is None:
        share = "not measured (no --profile)"
    else:
        share = f"{module_share:.2f} %, {verdict(module_share, MODULE_SHARE_GOAL)}"
    lines = [f"- the module's own instructions ≤ {MODULE_SHARE_GOAL:g} % of a run: {share}"]
    if calls is None:
        lines.append("- the document-library calls as prescribed: "
                     "not measured (no --profile)")
    else:
        for line in calls:
            option, _, said = line.partition(": ")
            met = said.startswith("calls: as prescribed")
            lines.append(f"- the document-library calls as prescribed, {option}: "
                         f"{'met' if met else '**not met**'}")
    return lines


def information(run):
    """What is measured beside the goals, without a goal of its own: the time
    against the floor and jq, the scaling and the peak memory."""
    lines = []
    for label, measured, ratio in (
            ("limesifter", run.native, run.floor_ratio),
            ("limesifter.exe under Wine", run.wine, run.wine_floor_ratio)):
        for pages in FLOOR_PAGES:
            if pages in measured:
                lines.append(f"- {label} against the floor ({pages:,} pages): "
                             f"{times(ratio(pages))}")
    if LARGE in run.native:
        lines.append(f"- limesifter against jq ({LARGE:,} pages): "
                     f"{times(run.jq_ratio(LARGE))}")
        scaling = run.scaling(LARGE)
        if scaling is not None:
            lines.append(f"- t({LARGE:,}) / t({LARGE // 10:,}): {scaling:.1f}")
        # Where the document outweighs the process's own few megabytes.
        row = run.memory[LARGE]
        share = int(row["ls_rss_kib"]) * 1024 / int(row["bytes"])
        lines.append(f"- peak RSS against the file ({LARGE:,} pages): {times(share)}")
    else:
        lines.append(f"- at {LARGE:,} pages (against jq, scaling, peak RSS): "
                     "not measured (a quick run)")
    return lines


def chart_data(run, path):
    with open(path, "w", encoding="utf-8") as file:
        file.write("pages\tlimesifter\tfloor\tjq\n")
        for pages in run.sizes:
            file.write(f"{pages}\t{run.best(pages, 'limesifter run')}\t"
                       f"{run.best(pages, 'floor')}\t{run.best(pages, 'jq')}\n")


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


def report(args, run):
    module_share = None
    profile = []
    if args.objects:
        objects, module_share = objects_table(args.objects)
        profile += ["", f"### Where the instructions go ({int(args.profile_pages):,} pages, callgrind)",
                    "", "Each object file's own instructions (Ir):", ""] + objects
        if args.functions:
            profile += ["", "The functions with the most instructions of their own:", "", "```"]
            profile += functions_list(args.functions) + ["```"]
    calls = None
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
        "The machine is shared with other work and noisy: the ratios are of the "
        "best runs of one hyperfine run each, its commands side by side.",
        "",
    ]
    text += ratios_table(run)
    text += ["", "Goals, on what ships (the calls counted against what the "
             "extraction steps prescribe):", ""] + goals(module_share, calls)
    text += ["", "Beside them, as information (the stand-in library does most "
             "of the work timed):", ""] + information(run)
    text += ["", "### Times of the native build (hyperfine)", "",
             "hyperfine's own tables; its *Relative* column compares the means "
             "with the fastest command's."]
    for pages in run.sizes:
        text += ["", f"{pages:,} pages:", ""] + run.hyperfine_table(f"native-{pages}.md")
    if run.wine:
        text += ["", "### The Windows build under Wine (hyperfine)", "",
                 "The two commands took turns, a line per round; the ratios "
                 "above take each command's best run of all its rounds."]
        for pages in run.wine_sizes:
            text += ["", f"{pages:,} pages:", ""] + run.hyperfine_table(f"wine-{pages}.md")
    text += ["", "### Peak memory", "", "Peak resident set of the native run, "
             "the best of a few (GNU time's `%M`):", ""] + memory_table(run)
    text += profile
    text += ["", "![time against pages, log-log](performance.png)", END]
    return "\n".join(text) + "\n"


SEPARATOR_CELL = re.compile(r"^:?-+:?$")
WIDTH = 79  # a terminal's columns, less one
IMAGE = re.compile(r"^!\[(.*)\]\((.*)\)$")


def without_marks(text):
    """A line of Markdown as plain text: no emphasis, no code marks."""
    text = text.replace("**", "").replace("`", "")
    return re.sub(r"(?<![\w*])\*(\S[^*]*?)\*(?![\w*])", r"\1", text)


def table_lines(rows):
    """Markdown table rows laid out in columns, aligned as the separator says."""
    cells = [[without_marks(cell.strip()) for cell in row.strip().strip("|").split("|")]
             for row in rows]
    right = []
    body = []
    for row in cells:
        if all(SEPARATOR_CELL.match(cell) for cell in row):
            right = [cell.endswith(":") for cell in row]
        else:
            body.append(row)
    columns = max(len(row) for row in body)
    widths = [max(len(row[i]) for row in body if i < len(row)) for i in range(columns)]
    lines = []
    for row in body:
        shown = [(cell.rjust(widths[i]) if i < len(right) and right[i] else cell.ljust(widths[i]))
                 for i, cell in enumerate(row)]
        lines.append("  ".join(shown).rstrip())
    return lines


def plain(markdown):
    """The report for a terminal: tables in columns, headings underlined,
    no Markdown marks, no result markers."""
    out, rows = [], []
    for line in markdown.splitlines() + [""]:
        if line.startswith("|"):
            rows.append(line)
            continue
        if rows:
            out += table_lines(rows)
            rows = []
        if line in (BEGIN, END) or line.startswith("```"):
            continue
        image = IMAGE.match(line)
        if image:
            out.append(f"The chart: {image.group(2)} ({image.group(1)})")
        elif line.startswith("#"):
            heading = without_marks(line.lstrip("#").strip())
            out += [heading, "-" * len(heading)]
        elif line.startswith("- "):
            out += textwrap.wrap(without_marks(line), WIDTH, subsequent_indent="  ")
        else:
            out += textwrap.wrap(without_marks(line), WIDTH) or [""]
    while out and not out[-1]:
        out.pop()
    return "\n".join(out) + "\n"


def update(doc, text):
    with open(doc, encoding="utf-8") as file:
        old = file.read()
    begin, end = old.find(BEGIN), old.find(END)
    if begin < 0 or end < begin:
        sys.exit(f"report: {doc} has no result markers")
    with open(doc, "w", encoding="utf-8") as file:
        file.write(old[:begin] + text.rstrip("\n") + old[end + len(END):])


def sizes(text):
    return [int(pages) for pages in text.split()]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--run", required=True, help="bench/run.sh's results folder")
    parser.add_argument("--sizes", type=sizes, required=True)
    parser.add_argument("--wine-sizes", type=sizes, default=[])
    parser.add_argument("--objects")
    parser.add_argument("--functions")
    parser.add_argument("--calls")
    parser.add_argument("--profile-pages", default="10000")
    parser.add_argument("--commit", default="unknown")
    parser.add_argument("--quick", default="false")
    parser.add_argument("--chart-data", metavar="FILE")
    parser.add_argument("--update", metavar="DOC")
    parser.add_argument("--markdown", metavar="FILE",
                        help="also write the Markdown into FILE")
    parser.add_argument("--plain", action="store_true",
                        help="print plain text (for a terminal), not Markdown")
    args = parser.parse_args(argv)
    run = Run(args.run, args.sizes, args.wine_sizes)
    text = report(args, run)
    print(plain(text) if args.plain else text, end="")
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as file:
            file.write(text)
    if args.chart_data:
        chart_data(run, args.chart_data)
    if args.update:
        update(args.update, text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
