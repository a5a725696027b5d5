#!/usr/bin/python3
"""Reads the resources back from a built velkaris.exe and fails on any difference from what the
program must carry: version resource, manifest, icon group, language, subsystem and imports.

    /usr/bin/python3 tests/win32/check_resources.py build/win32/src/client/velkaris.exe icons/icon.ico

The version it must carry is the project's, read from the CMakeCache.txt of the build folder
that holds the program. Needs Debian's python3-pefile (hence /usr/bin/python3) and icoutils' wrestool.
"""
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import pefile

from check_imports import SYSTEM_DLLS

PRODUCT = "Velkaris"
ICON_GROUP = 32512
ICON_SIZES = [16, 24, 32, 48, 64, 256]
MANIFEST_IDENTITY = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "*",
    "publicKeyToken": "6595b64144ccf1df",
    "language": "*",
}
# Windows 7, 8, 8.1, and 10 and 11.
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}
ASM = "{urn:schemas-microsoft-com:asm.v1}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
# Per-monitor DPI awareness, v2 where the system knows it (Windows 10 1703 on), else v1.
DPI_SETTINGS = {
    "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware": "true/pm",
    "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness": "PerMonitorV2, PerMonitor",
}
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def resources(pe):
    """(type id, name id, language) -> data for every resource."""
    found = {}
    for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in rtype.directory.entries:
            for lang in name.directory.entries:
                rva, size = lang.data.struct.OffsetToData, lang.data.struct.Size
                key = (rtype.id, name.id if name.id is not None else str(name.name), lang.id)
                found[key] = pe.get_data(rva, size)
    return found


def project_version(exe):
    """The version the program was built as: CMAKE_PROJECT_VERSION in the CMakeCache.txt of the
    build folder holding `exe` (project() in the top-level CMakeLists.txt is its only source)."""
    folder = os.path.dirname(os.path.abspath(exe))
    while True:
        cache = os.path.join(folder, "CMakeCache.txt")
        if os.path.exists(cache):
            with open(cache, encoding="utf-8") as f:
                for line in f:
                    if line.startswith("CMAKE_PROJECT_VERSION:"):
                        return line.split("=", 1)[1].strip()
            sys.exit(f"no CMAKE_PROJECT_VERSION in {cache}")
        parent = os.path.dirname(folder)
        if parent == folder:
            sys.exit(f"{exe} is not inside a CMake build folder")
        folder = parent


def check_version(pe, version):
    if not hasattr(pe, "VS_FIXEDFILEINFO") or not hasattr(pe, "FileInfo"):
        check(False, "no version resource")
        return
    fixed_version = tuple(int(n) for n in version.split(".")) + (0,)
    fixed = pe.VS_FIXEDFILEINFO[0]
    as_tuple = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    check(as_tuple(fixed.FileVersionMS, fixed.FileVersionLS) == fixed_version,
          f"fixed file version is {as_tuple(fixed.FileVersionMS, fixed.FileVersionLS)}")
    check(as_tuple(fixed.ProductVersionMS, fixed.ProductVersionLS) == fixed_version,
          f"fixed product version is {as_tuple(fixed.ProductVersionMS, fixed.ProductVersionLS)}")
    tables = {}
    translations = []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables[table.LangID] = {k.decode(): v.decode() for k, v in table.entries.items()}
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                translations += list(var.entry.values())
    check(list(tables) == [b"000004b0"], f"string tables are {list(tables)}, want 000004b0 only")
    want = {"ProductName": PRODUCT, "FileDescription": PRODUCT,
            "FileVersion": version, "ProductVersion": version}
    for strings in tables.values():
        check(strings == want, f"version strings are {strings}, want {want}")
    check(translations == ["0x0000 0x04b0"], f"translations are {translations}")


def check_manifest(data):
    root = ET.fromstring(data)
    check(root.tag == ASM + "assembly", f"manifest root is {root.tag}")
    tags = [c.tag for c in root]
    check(tags.count(ASM + "dependency") == 1, f"manifest holds {tags}, want one dependency")
    identities = root.findall(f"{ASM}dependency/{ASM}dependentAssembly/{ASM}assemblyIdentity")
    check(len(identities) == 1, f"manifest has {len(identities)} assembly identities")
    if identities:
        check(identities[0].attrib == MANIFEST_IDENTITY,
              f"manifest dependency is {identities[0].attrib}")
    settings = {s.tag: (s.text or "").strip()
                for s in root.findall(f"{ASM3}application/{ASM3}windowsSettings/*")}
    check(settings == DPI_SETTINGS, f"manifest's window settings are {settings}")
    levels = root.findall(f"{ASM3}trustInfo/{ASM3}security/{ASM3}requestedPrivileges/"
                          f"{ASM3}requestedExecutionLevel")
    check([level.get("level") for level in levels] == ["asInvoker"],
          f"requested execution levels are {[level.attrib for level in levels]}")
    systems = {system.get("Id").lower() for system in
               root.findall(f"{COMPATIBILITY}compatibility/{COMPATIBILITY}application/"
                            f"{COMPATIBILITY}supportedOS")}
    check(systems == SUPPORTED_OS, f"supported systems are {sorted(systems)}")


def icon_images(ico):
    """[(width, height, bit count, image bytes)] of an .ico file."""
    _, kind, count = struct.unpack_from("<HHH", ico, 0)
    assert kind == 1, "not an icon file"
    images = []
    for i in range(count):
        w, h, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        images.append((w or 256, h or 256, bits, ico[offset:offset + size]))
    return images


def check_icons(exe, source_ico):
    with tempfile.NamedTemporaryFile(suffix=".ico") as extracted:
        subprocess.run(["wrestool", "-x", "--type=group_icon", f"--name={ICON_GROUP}",
                        "-o", extracted.name, exe], check=True)
        data = open(extracted.name, "rb").read()
    if not data:
        check(False, f"no icon group {ICON_GROUP}")
        return
    built = icon_images(data)
    source = icon_images(open(source_ico, "rb").read())
    check(sorted(w for w, _, _, _ in built) == ICON_SIZES,
          f"icon group {ICON_GROUP} sizes are {[w for w, _, _, _ in built]}")
    check(all(w == h and bits == 32 for w, h, bits, _ in built), "icons are not square 32-bit")
    check(built == source, "icon group differs from icons/icon.ico")


def main():
    exe, source_ico = sys.argv[1], sys.argv[2]
    pe = pefile.PE(exe)
    found = resources(pe)
    rt = pefile.RESOURCE_TYPE
    check(all(lang == 0 for _, _, lang in found), "resources are not all language neutral")
    check({(t, n) for t, n, _ in found if t != rt["RT_ICON"]} ==
          {(rt["RT_GROUP_ICON"], ICON_GROUP), (rt["RT_VERSION"], 1), (rt["RT_MANIFEST"], 1)},
          f"unexpected resources: {sorted(k for k in found if k[0] != rt['RT_ICON'])[:8]}")
    manifests = [data for (t, _, _), data in found.items() if t == rt["RT_MANIFEST"]]
    check(len(manifests) == 1, f"{len(manifests)} manifests")
    if manifests:
        check_manifest(manifests[0])
    check_version(pe, project_version(exe))
    check_icons(exe, source_ico)
    check(pe.OPTIONAL_HEADER.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"],
          "not a GUI-subsystem program")
    imports = {entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT}
    check(imports <= SYSTEM_DLLS, f"imports DLLs that are not the system's: {imports - SYSTEM_DLLS}")

    for failure in failures:
        print("FAIL:", failure)
    print(f"resource check of {exe}: {'ok' if not failures else f'{len(failures)} difference(s)'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
