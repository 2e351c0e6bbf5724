#!/usr/bin/env python3
"""What makes up the Windows program, from the linker's map (-Wl,-Map=<file>):

    windows-size-table.py <program.map>

Prints a Markdown table of the bytes each part of the program puts into the image's code (.text),
read-only data (.rdata), unwind tables (.eh_frame) and data (.data), largest first. Sections the
linker dropped are not counted.
"""
import collections
import re
import sys

COUNTED = (".text", ".rdata", ".eh_frame", ".data")
PARTS = [  # the first pattern that matches an input file names its part
    (r"libwayloft_skinkit|skinkit", "skinkit (window toolkit, Win32 backend)"),
    (r"libwayloft_(download|net)", "download engine and HTTP layer"),
    (r"libwayloft_(telemetry|web_log)", "telemetry and web-log component"),
    (r"libwayloft_", "the installer's other code"),
    (r"windows_main", "entry"),
    (r"libcurl", "libcurl (Schannel)"),
    (r"libtinyxml2", "tinyxml2"),
    (r"libjsoncpp", "jsoncpp"),
    (r"libminizip|libz\.a", "minizip and zlib"),
    (r"libstdc\+\+|libsupc\+\+", "libstdc++"),
    (r"s\d{5}\.o\)|libuuid|libwindowscodecs", "system DLL import stubs and GUIDs"),
    (r"libgcc|libwinpthread|libmingw|libmsvcrt|crt2|crtbegin|crtend|libmoldname|dllcrt", "C runtime, libgcc, winpthreads"),
]
ENTRY = re.compile(r"^ (\.[\w$.]+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")


def part_of(path):
    for pattern, name in PARTS:
        if re.search(pattern, path):
            return name
    return "other: " + path.rsplit("/", 1)[-1]


def main(map_file):
    sizes = collections.defaultdict(lambda: collections.Counter())
    output = None
    pending = None
    in_map = False
    with open(map_file, errors="replace") as lines:
        for line in lines:
            if line.startswith("Linker script and memory map"):
                in_map = True
                continue
            if not in_map:
                continue
            head = re.match(r"^(\.[\w$.]+)\s", line)
            if head:
                output = head.group(1)
                continue
            alone = re.match(r"^ (\.[\w$.]+)\s*$", line)
            if alone:
                pending = alone.group(1)
                continue
            entry = ENTRY.match(line)
            if entry and output in COUNTED and (entry.group(1) or pending):
                size = int(entry.group(3), 16)
                if size:
                    sizes[part_of(entry.group(4))][output] += size
            pending = None
    rows = sorted(sizes.items(), key=lambda item: -sum(item[1].values()))
    print("| Part | code | read-only data | unwind tables | data | together |")
    print("|---|---:|---:|---:|---:|---:|")
    totals = collections.Counter()
    for name, counts in rows:
        totals.update(counts)
        print("| %s | %s | %s | %s | %s | %s |" % (name, *("{:,}".format(counts[s]) for s in COUNTED),
                                                  "{:,}".format(sum(counts.values()))))
    print("| **all** | %s | %s | %s | %s | %s |" % (*("{:,}".format(totals[s]) for s in COUNTED),
                                                   "{:,}".format(sum(totals.values()))))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: windows-size-table.py <program.map>")
    main(sys.argv[1])
