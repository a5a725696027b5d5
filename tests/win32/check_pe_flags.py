#!/usr/bin/python3
"""Checks that Windows programs and DLLs we build are hardened and carry no link time.

    /usr/bin/python3 tests/win32/check_pe_flags.py PROGRAM.exe|LIBRARY.dll ...

Each file must let Windows place it anywhere in the 64-bit address space (DYNAMIC_BASE,
HIGH_ENTROPY_VA) and keep its data from running as code (NX_COMPAT); no section may be both
writable and executable, which would undo that; and its header (and export table, for a DLL) must
carry no time stamp, so that the same sources give the same bytes. Reads the headers as
x86_64-w64-mingw32-objdump prints them (-p, -h) and fails naming each file and what it lacks.
"""
import os
import re
import subprocess
import sys

REQUIRED = ("DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT")
# IMAGE_FILE_HEADER's TimeDateStamp of 0, as objdump prints it (in UTC).
NO_TIME = "Thu Jan  1 00:00:00 1970"


def objdump(option, path):
    return subprocess.run(["x86_64-w64-mingw32-objdump", option, path], check=True,
                          capture_output=True, text=True, env=dict(os.environ, TZ="UTC", LC_ALL="C")).stdout


def characteristics(headers):
    """The names objdump lists under DllCharacteristics (one per indented line)."""
    match = re.search(r"^DllCharacteristics\s+[0-9a-fA-F]+\n((?:\t+\S+\n)*)", headers, re.M)
    if not match:
        return None
    return set(match.group(1).split())


def writable_code(sections):
    """Sections objdump shows as code without READONLY: writable and executable at once."""
    found = []
    lines = sections.splitlines()
    for index, line in enumerate(lines):
        header = re.match(r"^\s*\d+\s+(\S+)\s+[0-9a-f]+\s", line)
        if not header or index + 1 >= len(lines):
            continue
        flags = {flag.strip() for flag in lines[index + 1].split(",")}
        if "CODE" in flags and "READONLY" not in flags:
            found.append(header.group(1))
    return found


def faults(path):
    headers = objdump("-p", path)
    problems = []
    names = characteristics(headers)
    if names is None:
        return ["no DllCharacteristics in its header (not a PE image?)"]
    missing = [name for name in REQUIRED if name not in names]
    if missing:
        problems.append(f"DllCharacteristics lacks {', '.join(missing)}")
    both = writable_code(objdump("-h", path))
    if both:
        problems.append(f"writable and executable sections: {', '.join(both)}")
    stamp = re.search(r"^Time/Date\s+(.+)$", headers, re.M)
    if stamp and stamp.group(1).strip() != NO_TIME:
        problems.append(f"a link time stamp in its header ({stamp.group(1).strip()})")
    export_stamp = re.search(r"^Time/Date stamp\s+([0-9a-fA-F]+)$", headers, re.M)
    if export_stamp and int(export_stamp.group(1), 16) != 0:
        problems.append(f"a time stamp in its export table ({export_stamp.group(1)})")
    return problems


def main(paths):
    status = 0
    for path in paths:
        problems = faults(path)
        if problems:
            status = 1
            for problem in problems:
                print(f"{path}: {problem}")
        else:
            print(f"{path}: {', '.join(REQUIRED)}, no writable code, no time stamp")
    return status


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
