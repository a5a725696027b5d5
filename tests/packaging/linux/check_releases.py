#!/usr/bin/python3
"""Checks that a package's AppStream releases are its changelog's entries.

    /usr/bin/python3 tests/packaging/linux/check_releases.py TREE

TREE is an extracted package (dpkg-deb -x). Every entry of usr/share/doc/velkaris/changelog.gz,
newest first, must be a <release> of the metainfo with the same version, the day of the entry's
trailer and each of its items as a list element; and nothing else may be. scripts/package deb
runs it.
"""
import email.utils
import glob
import gzip
import os
import re
import sys
import xml.etree.ElementTree as ElementTree


def changelog_entries(path):
    """(version, YYYY-MM-DD, [item, ...]) for each entry, as written."""
    entries = []
    items = None
    with gzip.open(path, "rt", encoding="utf-8") as file:
        for line in file:
            line = line.rstrip("\n")
            header = re.match(r"^\S+ \(([^)]+)\) ", line)
            if header:
                version, items = header.group(1), []
            elif line.startswith("  * "):
                items.append(line[4:])
            elif line.startswith("    ") and items:
                items[-1] += " " + line.strip()
            elif line.startswith(" -- "):
                day = email.utils.parsedate_to_datetime(line.split("  ", 1)[1])
                entries.append((version, day.strftime("%Y-%m-%d"), items))
    return entries


def metainfo_releases(path):
    releases = []
    for release in ElementTree.parse(path).getroot().iterfind("releases/release"):
        items = ["".join(item.itertext()) for item in release.iterfind("description/ul/li")]
        releases.append((release.get("version"), release.get("date"), items))
    return releases


def main(tree):
    changelog = os.path.join(tree, "usr/share/doc/velkaris/changelog.gz")
    metainfo = glob.glob(os.path.join(tree, "usr/share/metainfo/*.metainfo.xml"))
    if len(metainfo) != 1:
        return f"{tree}: no single metainfo file"
    entries, releases = changelog_entries(changelog), metainfo_releases(metainfo[0])
    if not entries:
        return f"{changelog}: no entry"
    if entries != releases:
        return (f"{metainfo[0]}'s releases are not the changelog's entries:\n"
                f"  changelog: {entries}\n  metainfo:  {releases}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
