"""A pure Wayland session: weston without X, nothing on it to click or type.
"""
import os
import queue
import subprocess
import threading
import unittest

from base import BINARY, LOGIN, PORT, T, TITLE, sni
from harness import HERE, Client, Site, WaylandDesktop, stop_process, wait_for


WINDOW_STATE = T + "window_state.html"


class WaylandCase(unittest.TestCase):
    """The client on a Wayland desktop with no X display. Its game page (a page of the suite's)
    reports what it knows of the window; the close question is answered through the
    accessibility bus, as a screen reader would."""

    def setUp(self):
        if not BINARY:
            self.skipTest("VLKS_E2E_CLIENT is not set")
        self.desktop = WaylandDesktop().start(width=1280, height=720)
        self.addCleanup(self.desktop.stop)
        self.start_site_and_client()

    def start_site_and_client(self):
        self.site = Site(PORT).start()
        self.addCleanup(self.site.stop)
        self.site.send_client_to(WINDOW_STATE + "?is_client=1&domain=s12")
        self.client = Client(self.desktop, BINARY)
        self.addCleanup(self.client.remove_profile)
        self.client.start()
        self.addCleanup(self.client.stop)

    def window_state(self, predicate, what):
        def find():
            return next((r for r in reversed(self.site.reports(WINDOW_STATE)) if predicate(r)),
                        None)
        return wait_for(find, timeout=40, what=what)

    def maximised_game(self):
        wait_for(lambda: self.site.requests(LOGIN) >= 1, what="the login page")
        return self.window_state(
            # (While the compositor maximises it, the page may see the frame's shadow too.)
            lambda r: r["is_maximized"] == {"ok": True, "value": True} and
            1000 < r["inner_width"] <= 1280, "the maximised game window")

    def state_after(self, what, predicate):
        """The first report after the last one so far that satisfies `predicate`."""
        seq = self.site.reports(WINDOW_STATE)[-1]["seq"]
        return self.window_state(lambda r: r["seq"] > seq and predicate(r), what)

    def ask_to_close(self):
        pid = self.client.proc.pid
        wait_for(lambda: self.desktop.press(pid, TITLE, "Close"), timeout=30,
                 what="the window's own close button")
        wait_for(lambda: self.desktop.press(pid, "请确认"), what="the close question")


class WaylandTest(WaylandCase):
    def test_the_game_runs_maximised_without_hotkeys_and_closes_on_the_answer(self):
        state = self.maximised_game()
        self.assertEqual(state["is_visible"], {"ok": True, "value": True})
        monitor = state["current_monitor"]["value"]
        self.assertEqual((monitor["size"]["width"], monitor["size"]["height"]), (1280, 720))
        outer = state["outer_size"]["value"]
        self.assertGreaterEqual(outer["width"], state["inner_width"])
        self.assertLessEqual(outer["width"], 1280)
        # No desktop portal offers global shortcuts here: each hotkey says so, once.
        # (Written once the portal has answered, which the bus starts first.)
        wait_for(lambda: 'hotkey "alt+a"' in self.client.stderr(), timeout=40,
                 what="the hotkey failures")
        stderr = self.client.stderr()
        for key in ("escape", "f11", "alt+a"):
            self.assertEqual(stderr.count(f'failed to register hotkey "{key}"'), 1, stderr)
        self.assertNotIn("fatal error", stderr)

        self.ask_to_close()
        self.desktop.press(self.client.proc.pid, "请确认", "关闭游戏")
        self.assertEqual(self.client.wait_exit(), 0, self.client.stderr())

    def test_declining_to_close_minimises_where_no_tray_shows_the_icon(self):
        self.maximised_game()
        self.ask_to_close()
        self.desktop.press(self.client.proc.pid, "请确认", "最小化到系统托盘")
        wait_for(lambda: not self.desktop.press(self.client.proc.pid, "请确认"),
                 what="the question to close")
        # Not hidden, which nothing could undo without a tray icon: the page runs on, and its
        # window is still one the desktop can bring back.
        seq = self.site.reports(WINDOW_STATE)[-1]["seq"]
        later = self.window_state(lambda r: r["seq"] > seq + 2, "the page running on")
        self.assertEqual(later["is_visible"], {"ok": True, "value": True})
        self.assertIsNone(self.client.proc.poll())


class WaylandPortalTest(WaylandCase):
    """A Wayland desktop whose portal offers global shortcuts (fake_portal.py): the hotkeys are
    bound there, and its key signals act on the game."""

    def setUp(self):
        if not BINARY:
            self.skipTest("VLKS_E2E_CLIENT is not set")
        self.desktop = WaylandDesktop().start(width=1280, height=720)
        self.addCleanup(self.desktop.stop)
        self.portal = subprocess.Popen(
            ["/usr/bin/python3", "-u", os.path.join(HERE, "fake_portal.py")], env=self.desktop.env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (self.portal.stdin.close(), stop_process(self.portal)))
        # What it prints, read as it comes: a test waits for a line, never for ever.
        self.portal_lines = queue.Queue()
        threading.Thread(target=lambda: [self.portal_lines.put(line.split())
                                         for line in self.portal.stdout], daemon=True).start()
        self.assertEqual(self.portal_line(), ["ready"])
        self.start_site_and_client()

    def portal_line(self):
        try:
            return self.portal_lines.get(timeout=40)
        except queue.Empty:
            raise AssertionError("the portal said nothing") from None

    def key(self, shortcut):
        for action in ("press", "release"):
            self.portal.stdin.write(f"{action} {shortcut}\n")
            self.portal.stdin.flush()

    def test_the_portal_binds_the_hotkeys_and_its_keys_act_on_the_game(self):
        self.maximised_game()
        self.assertEqual(self.portal_line(), ["bound", "escape=Escape", "f11=F11", "alt+a=ALT+a"])
        self.key("f11")
        self.state_after("full screen after F11",
                         lambda r: r["is_fullscreen"] == {"ok": True, "value": True})
        self.key("escape")
        self.state_after("Esc leaving full screen",
                         lambda r: r["is_fullscreen"] == {"ok": True, "value": False})
        self.key("alt+a")
        self.state_after("the boss key hiding the game",
                         lambda r: r["is_visible"] == {"ok": True, "value": False})
        self.key("alt+a")
        self.state_after("the boss key bringing it back",
                         lambda r: r["is_visible"] == {"ok": True, "value": True})
        self.assertNotIn("failed to register hotkey", self.client.stderr())


class WaylandSniTest(WaylandCase):
    """A Wayland desktop with a StatusNotifierItem host: the tray icon needs no X display."""

    def start_site_and_client(self):
        watcher = sni().WatcherProcess(self.desktop, "accept")
        self.addCleanup(watcher.stop)
        self.host = sni().Host(self.desktop)
        self.addCleanup(self.host.close)
        super().start_site_and_client()

    def test_declining_to_close_hides_and_the_item_brings_it_back(self):
        self.maximised_game()
        item = self.host.wait_item()
        self.ask_to_close()
        self.desktop.press(self.client.proc.pid, "请确认", "最小化到系统托盘")
        self.state_after("the hidden game", lambda r: r["is_visible"]["value"] is False)
        self.host.request(item, "Activate")
        self.state_after("the game back", lambda r: r["is_visible"]["value"] is True)
