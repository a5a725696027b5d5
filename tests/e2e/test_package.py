"""End-to-end tests of the client as a package installs it: where it finds its web extension and
how the desktop knows its window.

Environment as for the suite (base.py): VLKS_E2E_CLIENT (the program, built for
http://127.0.0.1:VLKS_E2E_PORT, in a build tree, an installed tree or an extracted package) and
VLKS_E2E_PORT.
"""
import configparser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from base import BINARY, ORIGIN, BridgeTest
from harness import finish, wait_for
from suite import run_suite


def desktop_entry():
    """The desktop entry beside the program: <prefix>/share/applications for an installed or
    extracted tree, packaging/linux/ for a build tree; None when there is none."""
    program_dir = os.path.dirname(os.path.realpath(BINARY))
    for folder in (os.path.join(program_dir, "..", "share", "applications"),
                   os.path.join(program_dir, "..", "..", "packaging", "linux")):
        path = os.path.join(folder, "com.velkaris.client.desktop")
        if os.path.isfile(path):
            parser = configparser.ConfigParser(interpolation=None)
            parser.optionxform = str
            parser.read(path, encoding="utf-8")
            return parser["Desktop Entry"]
    return None


class MissingExtensionTest(BridgeTest):
    """The program copied without its web extension: it says so, runs, and the site's pages
    can call nothing on the host."""
    scenario = "/vlks/bridge.php"

    def start_client(self):
        lone = tempfile.mkdtemp(prefix="vlks-e2e-lone-")
        self.addCleanup(shutil.rmtree, lone, ignore_errors=True)
        os.makedirs(os.path.join(lone, "bin"))
        self.client.binary = shutil.copy(BINARY, os.path.join(lone, "bin", "velkaris"))
        super().start_client()

    def test_pages_get_no_service_rights_and_stderr_says_why(self):
        site = self.bridge_report(ORIGIN, False)
        self.assertTrue(site["has_bridge"])
        for probe in ("title", "set_title", "name", "greet"):
            self.assertEqual(site[probe], {"ok": False,
                                           "error": "the host bridge is not available in this page"},
                             probe)
        self.assertEqual(self.desktop.title(self.window), "Velkaris")
        self.assertIn("the host bridge's web extension is missing or unreadable", self.client.stderr())
        self.assertIn("pages get no service rights", self.client.stderr())
        self.assertIsNone(self.client.proc.poll())


class DesktopEntryTest(BridgeTest):
    def test_the_window_class_is_the_desktop_entrys(self):
        entry = desktop_entry()
        if entry is None:
            self.skipTest("no desktop entry beside the program")
        wm_class = self.desktop.prop(self.window, "WM_CLASS")
        self.assertIn(f'"velkaris", "{entry["StartupWMClass"]}"', wm_class)
        self.assertEqual(entry["Exec"], "velkaris")
        self.assertEqual(entry["StartupNotify"], "true")

    def test_the_window_takes_its_icon_from_the_theme_once_installed(self):
        sizes = re.findall(r"Icon \((\d+) x \d+\)", self.desktop.prop(self.window, "_NET_WM_ICON"))
        data_dirs = self.desktop.env.get("XDG_DATA_DIRS") or "/usr/local/share:/usr/share"
        in_theme = any(os.path.isfile(os.path.join(d, "icons/hicolor/128x128/apps/velkaris.png"))
                       for d in data_dirs.split(":"))
        if in_theme:
            # The theme's icons at several sizes, as the launcher shows them.
            self.assertTrue({"16", "32", "128"} <= set(sizes), sizes)
        else:
            # Not installed where the desktop looks: the bitmap built into the program.
            self.assertEqual(sizes, ["32"])


class StartupNotificationTest(BridgeTest):
    """A launcher's busy cursor ends when the game window shows: the client announces the end of
    the start-up sequence it was given (DESKTOP_STARTUP_ID) to the desktop."""
    startup_id = "vlks-e2e-launch_TIME0"

    def start_client(self):
        log = os.path.join(self.client.home, "root-events.txt")
        with open(log, "wb") as out:
            watcher = subprocess.Popen(["xev", "-root", "-event", "property"], env=self.desktop.env,
                                       stdout=out, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (watcher.kill(), watcher.wait()))
        self.root_events = log

        def watching():
            # A change of the root window's properties of our own, made until xev reports one:
            # then it has selected the events, before the client starts.
            self.desktop.x("xprop", "-root", "-f", "VLKS_E2E_WATCHED", "8s", "-set",
                           "VLKS_E2E_WATCHED", "1", check=True)
            with open(log, encoding="utf-8", errors="replace") as f:
                return "VLKS_E2E_WATCHED" in f.read()
        wait_for(watching, what="xev watching the root window")
        self.desktop.env = dict(self.desktop.env, DESKTOP_STARTUP_ID=self.startup_id)
        super().start_client()

    def test_the_start_up_sequence_ends_when_the_window_shows(self):
        self.wait_visible()

        def removed():
            with open(self.root_events, encoding="utf-8", errors="replace") as f:
                return "_NET_STARTUP_INFO_BEGIN" in f.read()
        wait_for(removed, what="the end of the start-up sequence")


def main():
    names = sys.argv[1:]
    module = sys.modules[__name__]
    suite = (unittest.defaultTestLoader.loadTestsFromNames(names, module) if names
             else unittest.defaultTestLoader.loadTestsFromModule(module))
    result = run_suite([suite])
    return finish(result.testsRun, len(result.failures) + len(result.errors),
                  len(result.skipped))


if __name__ == "__main__":
    raise SystemExit(main())
