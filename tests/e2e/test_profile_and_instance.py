"""The player's profile across runs and when it cannot be used, a second start of the program,
and the termination signals.
"""
import os
import re
import signal

from base import BINARY, LOGIN, QUIT, ClientTest
from harness import Client, wait_for


class ProfileTest(ClientTest):
    def test_cookies_and_local_storage_survive_a_restart(self):
        first = self.login_report()
        self.assertFalse(first["had_cookie"])
        self.assertFalse(first["had_local_storage"])
        self.tray_menu(QUIT)
        self.assertEqual(self.client.wait_exit(), 0, self.client.stderr())
        self.client.stop()
        count = len(self.site.reports(LOGIN))
        self.start_client()
        second = wait_for(lambda: self.site.reports(LOGIN)[count:], what="the second run")[0]
        self.assertTrue(second["had_cookie"])
        self.assertTrue(second["had_local_storage"])
        data = os.path.join(self.client.home, "data", "vlks.127.0.0.1")
        self.assertTrue(os.path.exists(os.path.join(data, "cookies.sqlite")))


class ShutdownTest(ClientTest):
    def test_termination_signals_end_the_game_as_its_quit_does(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                wait_for(lambda: self.site.reports(LOGIN), what="the login page")
                self.client.proc.send_signal(number)
                self.assertEqual(self.client.wait_exit(), 0, self.client.stderr())
                if number != signal.SIGHUP:
                    self.client.start()
                    self.client.main_window()


class SecondInstanceTest(ClientTest):
    def start_again(self):
        """The program started once more by the player, on the same profile and desktop."""
        again = Client(self.desktop, BINARY, home=self.client.home).start()
        self.addCleanup(again.stop)
        self.assertEqual(again.wait_exit(), 0, self.client.stderr())

    def test_a_second_start_brings_the_game_back_and_ends(self):
        self.enter_game()
        loads = self.site.requests(LOGIN)
        self.desktop.key("alt+a")
        self.wait_visible(False)
        self.start_again()
        self.wait_visible(True)
        wait_for(lambda: self.desktop.active_window() == self.window, what="the game in front")

        self.desktop.x("xdotool", "windowminimize", "--sync", str(self.window))
        wait_for(lambda: "_NET_WM_STATE_HIDDEN" in self.desktop.wm_state(self.window),
                 what="the minimised window")
        self.start_again()
        wait_for(lambda: "_NET_WM_STATE_HIDDEN" not in self.desktop.wm_state(self.window),
                 what="the window back from the taskbar")
        wait_for(lambda: self.desktop.active_window() == self.window, what="the game in front")
        self.assertIn("MAXIMIZED_HORZ", self.desktop.wm_state(self.window))

        # One engine, one window: the second starts made none of their own.
        self.assertEqual(self.site.requests(LOGIN), loads)
        shown = [w for w in self.desktop.search("--classname", "^velkaris$")
                 if self.desktop.geometry(w) and "_NET_WM_WINDOW_TYPE_NORMAL"
                 in self.desktop.prop(w, "_NET_WM_WINDOW_TYPE")]
        self.assertEqual(shown, [self.window])
        self.assertIsNone(self.client.proc.poll())


class UnusableProfileTest(ClientTest):
    def start_client(self):
        # A file where the data folder should be: nothing the engine kept would survive.
        with open(os.path.join(self.client.home, "data"), "w") as f:
            f.write("not a folder")
        self.client.start()
        self.addCleanup(self.client.stop)

    def test_the_player_is_told_and_the_client_ends(self):
        dialog = wait_for(lambda: [w for w in self.dialogs("Velkaris") if "_NET_WM_WINDOW_TYPE_DIALOG"
                                   in self.desktop.prop(w, "_NET_WM_WINDOW_TYPE")],
                          what="the dialog")[0]
        wait_for(lambda: self.desktop.active_window() == dialog, what="the focused dialog")
        self.assertIsNone(self.client.proc.poll(), "the dialog waits for the player")
        self.desktop.key("Return")
        self.assertEqual(self.client.wait_exit(), 70)
        folder = os.path.join(self.client.home, "data", "vlks.")
        self.assertRegex(self.client.stderr(), "the profile folder " + re.escape(folder) +
                         r"\S+ cannot be used: .*Not a directory")
        self.assertEqual(self.site.requests(LOGIN), 0, "no engine ran on a profile that keeps nothing")
