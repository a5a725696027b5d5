#!/usr/bin/python3
"""Checks that Windows programs import only DLLs of Windows itself.

    /usr/bin/python3 tests/win32/check_imports.py PROGRAM.exe|LIBRARY.dll ...

A player's system has nothing else: every other library is linked statically or, where its
licence asks for a replaceable library, loaded at run time from the program's folder. Lists each
file's imports (x86_64-w64-mingw32-objdump -p) and fails naming any DLL outside the list below.
"""
import re
import subprocess
import sys

# DLLs every supported Windows (10 and later) has in System32. msvcrt.dll is Windows' own C
# runtime, which mingw-w64 builds on.
SYSTEM_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "dwmapi.dll",
    "gdi32.dll", "imm32.dll", "iphlpapi.dll", "kernel32.dll", "msvcrt.dll", "normaliz.dll", "ntdll.dll",
    "ole32.dll", "oleaut32.dll", "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "userenv.dll", "uxtheme.dll", "version.dll", "winmm.dll", "ws2_32.dll",
}


def imports(path):
    text = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], check=True,
                          capture_output=True, text=True).stdout
    return sorted({name.lower() for name in re.findall(r"^\s*DLL Name: (\S+)", text, re.M)})


def main(paths):
    status = 0
    for path in paths:
        names = imports(path)
        foreign = [name for name in names
                   if name not in SYSTEM_DLLS and not name.startswith("api-ms-win-")]
        print(f"{path}: imports {', '.join(names)}")
        if foreign:
            print(f"{path}: imports DLLs that are not part of Windows: {', '.join(foreign)}")
            status = 1
    return status


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
