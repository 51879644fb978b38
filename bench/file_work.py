#!/usr/bin/env python3
"""The file work of one run of the command, from an strace log of it: the
floor's plan (bench/floor).

    bench/file_work.py TRACE SOURCE TEMP-FOLDER OUTPUT > PLAN

TRACE is what `strace -f -y -e trace=openat,read,write -o TRACE` wrote over
one native run of the command on SOURCE with TMP set to TEMP-FOLDER. Prints
"source N" (the bytes read from the source), one "temporary N" per file
created under TEMP-FOLDER (the bytes written to it) and "output N" (the size
of OUTPUT, the document the run saved). Fails when the trace shows no read
of the source. Standard library only.
"""

import os
import re
import sys

# [pid] call(fd<path>, ..., size) = result, or openat(dirfd, "path", flags...
CALL = re.compile(r'^(?:\d+ +)?(openat|read|write)\((.*)\) += (-?\d+)')
FD_PATH = re.compile(r'^\d+<(.*?)>, ')
OPENAT = re.compile(r'^[^,]*, "((?:[^"\\]|\\.)*)", ([A-Z_|]+)')


def plan(trace, source, temp_folder):
    source = os.path.realpath(source)
    temp_folder = os.path.realpath(temp_folder) + os.sep
    source_bytes = 0
    temporaries = []
    for line in trace:
        match = CALL.match(line)
        if not match:
            continue
        call, arguments, result = match.group(1), match.group(2), int(match.group(3))
        if result < 0:
            continue
        if call == "openat":
            opened = OPENAT.match(arguments)
            if (opened and "O_CREAT" in opened.group(2)
                    and os.path.realpath(opened.group(1)).startswith(temp_folder)):
                temporaries.append(0)
            continue
        fd = FD_PATH.match(arguments)
        if not fd:
            continue
        path = fd.group(1)
        if call == "read" and path == source:
            source_bytes += result
        elif call == "write" and path.startswith(temp_folder) and temporaries:
            temporaries[-1] += result
    return source_bytes, temporaries


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    trace, source, temp_folder, output = argv[1:]
    with open(trace, encoding="utf-8", errors="replace") as file:
        source_bytes, temporaries = plan(file, source, temp_folder)
    if source_bytes == 0:
        print(f"file_work: no read of {source} in {trace}", file=sys.stderr)
        return 1
    print(f"source {source_bytes}")
    for size in temporaries:
        print(f"temporary {size}")
    print(f"output {os.path.getsize(output)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
