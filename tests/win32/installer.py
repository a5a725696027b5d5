#!/usr/bin/python3
"""The Windows installer under Wine and Xvfb, as a player goes through it.

    /usr/bin/python3 tests/win32/installer.py BUILD_DIR [SIGNER_CERTIFICATE]

BUILD_DIR is a win32 tree whose `installer` target is built (tests/win32/run.sh builds it):
velkaris-<version>-x64-setup.exe, the NSIS script it was made from
(packaging/windows/installer.nsi), the files of ours it packs (packaging/windows/payload/) and
the stand-in runtime's engine (stub/engine/EmbeddedBrowserWebView.dll). An earlier release is
stood in for by the same script made with an older version, so an upgrade can be seen in the
uninstall entry. With SIGNER_CERTIFICATE (PEM), the certificate the tree was built to sign with,
the installer, the uninstaller it writes and the installed program and DLL must carry valid
signatures of it, and Microsoft's files, where installed, Microsoft's own.

In order: the earlier release installs silently; a file planted in the profile folder stands for
the player's cookies; this build installs over it silently (the same folder, the new version,
the planted file kept); the installed files, Start-menu shortcut and uninstall entry are checked;
the installed program starts through Microsoft's loader on the stand-in runtime and quits with
exit code 0; the silent uninstall removes everything but the profile folder. The signatures are
checked on the files as installed, before the uninstall. Installed once more, the uninstall with
/REMOVEGAMEDATA removes the profile once a file of it (held as a web engine's process holds one)
is let go, and leaves it, with exit code 2, when it is still held after ten seconds. Closes with
"N passed, N failed".
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

from wine_tools import Wine, log, wait_for

build = os.path.abspath(sys.argv[1])
signer_certificate = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
# Wine's menu builder would copy the shortcuts into the host's own menus.
wine = Wine(build, "installer", "mscoree,mshtml=;winemenubuilder.exe=d", run_timeout=120,
            output_timeout=60)
work, env, run, output, check = wine.work, wine.env, wine.run, wine.output, wine.check

PRODUCT = "Velkaris"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velkaris"
STABLE_CLIENT_STATE = (r"HKCU\Software\Microsoft\EdgeUpdate\ClientState"
                       r"\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}")
EARLIER_VERSION = "0.9.0"
# What the installer installs of ours, signed by us in a signed build, and of Microsoft's, which
# keep Microsoft's signature.
OUR_BINARIES = ["libidn2-0.dll", "uninstall.exe", "velkaris.exe"]
MICROSOFT_BINARIES = ["WebView2Loader.dll"]


def unix_path(windows_path):
    code, text = output("winepath", "-u", windows_path)
    assert code == 0, f"winepath {windows_path}"
    return text.strip()


def windows_variable(name):
    code, text = output("wine", "cmd", "/c", "echo", f"%{name}%")
    assert code == 0, f"cannot read %{name}%"
    return text.strip()


def registry_values(key):
    """The key's values as {name: data}, or None when there is no such key."""
    code, text = output("wine", "reg", "query", key)
    if code != 0:
        return None
    values = {}
    for line in text.splitlines():
        match = re.match(r"^\s+(\S+)\s+(REG_\w+)\s*(.*?)\s*$", line)
        if match:
            name, kind, data = match.groups()
            values[name] = int(data, 16) if kind == "REG_DWORD" else data
    return values


def install(installer):
    """Runs an installer silently; its exit code must be 0."""
    code = run("wine", installer, "/S", check=False).returncode
    run("wineserver", "-w", timeout=120)
    assert code == 0, f"{os.path.basename(installer)} /S: exit code {code}"


def signature_report(path):
    """osslsigncode's verdict on a file's signature against the signer certificate as the only
    trusted root: (exit code, report)."""
    return output("osslsigncode", "verify", "-CAfile", signer_certificate, "-in", path)


def assert_signed_by_us(path):
    code, report = signature_report(path)
    name = os.path.basename(path)
    assert code == 0 and "Signature verification: ok" in report, \
        f"{name} carries no valid signature of the build's certificate:\n{report}"
    # Not only signed: with a SHA-256 digest, as Windows expects of a current signature.
    assert "Message digest algorithm  : SHA256" in report, f"{name}: not SHA-256:\n{report}"


def shortcut_names_target(link, target):
    """Whether a shell link's data holds `target` (as the ANSI or the UTF-16 path)."""
    data = open(link, "rb").read().lower()
    return target.lower().encode("latin-1") in data or target.lower().encode("utf-16-le") in data


def main():
    installers = glob.glob(os.path.join(build, "velkaris-*-x64-setup.exe"))
    assert len(installers) == 1, f"not one installer in {build}: {installers}"
    installer = installers[0]
    version = re.search(r"velkaris-(.+)-x64-setup\.exe$", installer).group(1)

    # The earlier release: the same script, an older version.
    earlier = os.path.join(work, f"velkaris-{EARLIER_VERSION}-x64-setup.exe")
    makensis = shutil.which("makensis") or sys.exit("makensis is missing")
    nsis_data = os.path.join(os.path.dirname(os.path.dirname(makensis)), "share", "nsis")
    run("env", f"NSISDIR={nsis_data}", makensis, "-V2", "-INPUTCHARSET", "UTF8",
        f"-DVERSION={EARLIER_VERSION}", f"-DOUTFILE={earlier}",
        os.path.join(build, "packaging", "windows", "installer.nsi"))

    if not os.path.isfile(os.path.join(env["WINEPREFIX"], "drive_c/windows/system32/kernel32.dll")):
        log("creating the Wine prefix")
        run("wineboot", "-i", check=False, timeout=180)
    local = windows_variable("LOCALAPPDATA")
    install_dir = local + "\\Programs\\" + PRODUCT
    program = install_dir + "\\velkaris.exe"
    install_unix = unix_path(install_dir)
    start_menu = unix_path(windows_variable("APPDATA") +
                           "\\Microsoft\\Windows\\Start Menu\\Programs\\Velkaris.lnk")
    desktop = unix_path(windows_variable("USERPROFILE") + "\\Desktop\\Velkaris.lnk")
    profile = unix_path(local + "\\vlks.play.velkaris.com")
    planted = os.path.join(profile, "planted-by-the-installer-test")
    run("wine", "reg", "delete", UNINSTALL_KEY, "/f", check=False)
    shutil.rmtree(install_unix, ignore_errors=True)

    def earlier_release():
        install(earlier)
        values = registry_values(UNINSTALL_KEY)
        assert values and values.get("DisplayVersion") == EARLIER_VERSION, values
        os.makedirs(profile, exist_ok=True)
        with open(planted, "w") as file:
            file.write("cookies")

    def upgrade():
        install(installer)
        values = registry_values(UNINSTALL_KEY) or {}
        assert values.get("DisplayVersion") == version, values
        assert values.get("InstallLocation", "").lower() == install_dir.lower(), values
        assert os.path.isfile(planted), "the upgrade lost the profile's file"

    def installed_files():
        names = sorted(os.listdir(install_unix))
        expected = ["WebView2Loader.dll", "libidn2-0.dll", "third-party-notices.txt",
                    "uninstall.exe", "velkaris.exe"]
        assert names == expected, names
        # The files as the build staged them for the installer (signed, in a signed build).
        for name in ("velkaris.exe", "libidn2-0.dll"):
            assert filecmp_same(os.path.join(install_unix, name),
                                os.path.join(build, "packaging", "windows", "payload", name)), \
                f"the installed {name} is not the one the build staged"
        # Microsoft's loader, byte for byte as the pinned SDK has it.
        assert filecmp_same(os.path.join(install_unix, "WebView2Loader.dll"),
                            os.path.join(build, "src", "client", "WebView2Loader.dll"))
        notices = open(os.path.join(install_unix, "third-party-notices.txt"), "rb").read()
        for name in (b"PCRE2", b"Brotli", b"libidn2", b"mingw-w64", b"NSIS", b"LESSER GENERAL",
                     b"WebView2 loader", b"Copyright (C) Microsoft Corporation"):
            assert name in notices, f"the notices do not name {name.decode()}"

    def shortcuts():
        assert os.path.isfile(start_menu), "no Start-menu shortcut"
        assert shortcut_names_target(start_menu, program), f"the shortcut is not to {program}"
        assert not os.path.exists(desktop), "a desktop shortcut was not asked for"

    def uninstall_entry():
        values = registry_values(UNINSTALL_KEY) or {}
        uninstaller = install_dir + "\\uninstall.exe"
        expected = {
            "DisplayName": PRODUCT, "DisplayIcon": program + ",0", "DisplayVersion": version,
            "Publisher": "Velkaris", "InstallLocation": install_dir,
            "UninstallString": f'"{uninstaller}"', "QuietUninstallString": f'"{uninstaller}" /S',
            "NoModify": 1, "NoRepair": 1,
        }
        for name, data in expected.items():
            got = values.get(name)
            same = got.lower() == data.lower() if isinstance(data, str) and got else got == data
            assert same, f"{name}: {got!r}, expected {data!r}"
        size = values.get("EstimatedSize", 0)
        files = sum(os.path.getsize(os.path.join(install_unix, f)) for f in os.listdir(install_unix))
        assert files // 1024 - 4 <= size <= files // 1024 + 4, f"EstimatedSize {size} KiB"

    def installed_program_runs():
        engine = os.path.join(build, "stub", "engine", "EmbeddedBrowserWebView.dll")
        runtime = os.path.join(work, "runtime", "120.0.2210.91")
        os.makedirs(os.path.join(runtime, "EBWebView", "x64"))
        shutil.copy(engine, os.path.join(runtime, "EBWebView", "x64"))
        run("wine", "reg", "add", STABLE_CLIENT_STATE, "/v", "EBWebView", "/d",
            "Z:" + runtime.replace("/", "\\"), "/f", "/reg:32")
        # The stand-in runtime logs into the current folder, kept out of the installed one. Its
        # quieter script (one page, no dialogs) leaves the window as it starts.
        cwd = tempfile.mkdtemp(dir=work)
        errors = os.path.join(cwd, "stderr.txt")
        started = subprocess.Popen(["wine", program], cwd=cwd,
                                   env=dict(env, VELKARIS_FAKE_WEBVIEW2="navigations"),
                                   stdout=subprocess.DEVNULL, stderr=open(errors, "wb"))
        try:
            assert wait_for(lambda: find_window("^Velkaris$"), 30), "no window"
            calls = os.path.join(cwd, "fake-webview2.log")
            assert wait_for(lambda: os.path.exists(calls) and
                            "CreateCoreWebView2Controller" in open(calls).read()), "no engine"
            # Started as installed: through Microsoft's loader beside the program.
            said = open(errors, encoding="utf-8", errors="replace").read()
            assert "through Microsoft's loader" in said, said
            # The player signs out: Wine's end of session reaches every window.
            run("wine", "wineboot", "--end-session", check=False)
            code = started.wait(timeout=30)
            assert code == 0, f"exit code {code}"
        finally:
            if started.poll() is None:
                started.kill()
            run("wine", "reg", "delete", STABLE_CLIENT_STATE, "/f", "/reg:32", check=False)

    def signed_by_us():
        assert_signed_by_us(installer)
        for name in OUR_BINARIES:
            assert_signed_by_us(os.path.join(install_unix, name))

    def microsoft_files_keep_their_signature():
        for name in MICROSOFT_BINARIES:
            path = os.path.join(install_unix, name)
            assert os.path.exists(path), f"{name} is not installed"
            # Microsoft's roots are not among ours: the chain is not asked after, only that the
            # one signature is Microsoft's and still matches the file.
            _, report = signature_report(path)
            signers = re.findall(r"Signer #0:\s*Subject: (.*)", report)
            assert signers and "Microsoft Corporation" in signers[0], f"{name}:\n{report}"
            current = re.search(r"Current message digest\s*: (\w+)", report)
            calculated = re.search(r"Calculated message digest\s*: (\w+)", report)
            assert current and calculated and current.group(1) == calculated.group(1), \
                f"{name}: its signature no longer matches it:\n{report}"
            assert "Signature Index: 1" not in report, f"{name}: signed again:\n{report}"

    def uninstall():
        code = run("wine", install_unix + "/uninstall.exe", "/S", check=False).returncode
        # The uninstaller runs on from a copy of itself: wait for every Wine process to end.
        run("wineserver", "-w", timeout=120)
        assert code == 0, f"uninstall.exe /S: exit code {code}"
        assert not os.path.exists(install_unix), os.listdir(install_unix)
        assert not os.path.exists(start_menu), "the Start-menu shortcut is left"
        assert registry_values(UNINSTALL_KEY) is None, "the uninstall entry is left"
        assert os.path.isfile(planted), "the uninstall removed the profile"

    check("an earlier release installs silently", earlier_release)
    check("this build installs over it: same folder, new version, the profile kept", upgrade)
    check("the program, the uninstaller and the licence notices are installed", installed_files)
    check("a Start-menu shortcut to the program, no desktop shortcut", shortcuts)
    check("the uninstall entry in HKCU has every value", uninstall_entry)
    check("the installed program starts on the stand-in runtime and ends with 0 at sign-out",
          installed_program_runs)
    if signer_certificate:
        check("the installer, the uninstaller it wrote and the installed program and DLL carry "
              "the build's SHA-256 signature", signed_by_us)
        check("Microsoft's installed files keep Microsoft's signature",
              microsoft_files_keep_their_signature)
    else:
        log("SKIP signatures: no signer certificate given (an unsigned build)")
    check("the silent uninstall removes everything but the profile", uninstall)

    def remove_game_data(hold_ms, expected_code):
        """Installs again, holds a file of the profile as an engine process not yet ended would,
        and uninstalls with /REMOVEGAMEDATA; returns whether the profile folder is gone."""
        install(installer)
        os.makedirs(profile, exist_ok=True)
        held = local + "\\vlks.play.velkaris.com\\held-by-an-engine"
        holder = subprocess.Popen(["wine", os.path.join(build, "stub", "hold_file.exe"), held,
                                   str(hold_ms)], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        try:
            assert wait_for(lambda: os.path.exists(os.path.join(profile, "held-by-an-engine")),
                            30), "the file is not held"
            # Run in place (_?=), so that its exit code is the uninstall's own: otherwise the
            # uninstaller hands over to a copy of itself and ends at once. It then leaves
            # itself behind.
            code = run("wine", install_unix + "/uninstall.exe", "/S", "/REMOVEGAMEDATA",
                       f"_?={install_dir}", check=False).returncode
            run("wineserver", "-w", timeout=120)
            assert code == expected_code, f"uninstall.exe /S /REMOVEGAMEDATA: exit code {code}"
            assert os.listdir(install_unix) == ["uninstall.exe"], os.listdir(install_unix)
            shutil.rmtree(install_unix)
        finally:
            if holder.poll() is None:
                holder.kill()
            holder.wait()
        return not os.path.exists(profile)

    def game_data_removed_once_released():
        assert remove_game_data(3000, 0), "the profile folder is left"

    def game_data_still_held_is_told():
        assert not remove_game_data(60000, 2), "the held profile folder is gone"
        shutil.rmtree(profile, ignore_errors=True)

    check("/REMOVEGAMEDATA removes the profile too, once its files are no longer held",
          game_data_removed_once_released)
    check("a profile still held after ten seconds is left, and the uninstall says so (exit 2)",
          game_data_still_held_is_told)

    if os.path.exists(planted):
        os.remove(planted)
    run("wineserver", "-k", check=False)
    return wine.summary()

def find_window(name):
    code, text = output("xdotool", "search", "--onlyvisible", "--name", name)
    found = text.split() if code == 0 else []
    return found[0] if found else None


def filecmp_same(a, b):
    return open(a, "rb").read() == open(b, "rb").read()


if __name__ == "__main__":
    sys.exit(main())
