"""The web engine failing under the game: a start page that cannot load, a crashed web process,
a killed network process.
"""
import os
import signal

from base import GAME, LOGIN, REFRESH, TITLE, ClientTest
from harness import marked_processes, wait_for


class FailedLoadTest(ClientTest):
    site_running = False

    def error_page_shown(self):
        """The client's own error page: light text (#ddd) on its dark background (#242424)."""
        width, height, rgb = self.desktop.pixels(self.window)
        pixels = {rgb[i:i + 3] for i in range(0, len(rgb), 3)}
        corner = (5 * width + 30) * 3
        return rgb[corner:corner + 3] == b"\x24\x24\x24" and b"\xdd\xdd\xdd" in pixels

    def test_a_failed_start_page_recovers_with_ctrl_r(self):
        wait_for(self.visible, what="the window")
        # That the client outlives the failed load and its error page: the page on the screen,
        # and everything after it handled.
        wait_for(self.error_page_shown, what="the client's error page")
        self.settled()
        self.assertIsNone(self.client.proc.poll())
        self.site.start()
        self.desktop.x("xdotool", "windowactivate", "--sync", str(self.window))
        self.desktop.key("ctrl+r")
        self.assertIs(self.login_report()["contextmenu_prevented"], True)


class EngineCrashTest(ClientTest):
    def web_processes(self):
        return {pid for pid, command in marked_processes().items() if "WebKitWebProcess" in command}

    def crash_the_page(self, killed):
        pids = wait_for(lambda: self.web_processes() - killed, what="a live web process")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
        killed |= pids

    def test_a_crashed_page_is_reloaded_until_it_keeps_crashing(self):
        wait_for(lambda: self.site.requests(LOGIN) == 1, what="the first load")
        killed = set()
        for crash in (1, 2):
            self.crash_the_page(killed)
            wait_for(lambda: self.site.requests(LOGIN) == crash + 1, what=f"reload {crash}")
        self.assertIn("reloading the page", self.client.stderr())

        # The third crash within a minute: no reload loop, a page that offers one instead.
        self.crash_the_page(killed)
        wait_for(lambda: "waits for the player" in self.client.stderr(), what="the message")
        # That no reload follows: the client decided on the message page instead, and has handled
        # everything after that decision once it answers the round trip.
        self.settled()
        self.assertEqual(self.site.requests(LOGIN), 3)
        self.assertIsNone(self.client.proc.poll())

        # The tray's refresh (as the page's own button) brings the page back.
        self.tray_menu(REFRESH)
        wait_for(lambda: self.site.requests(LOGIN) == 4, what="the reload the player asked for")


class NetworkProcessCrashTest(ClientTest):
    def test_the_game_plays_on_when_the_network_process_dies(self):
        self.enter_game()
        loads = self.site.requests(GAME)
        network = wait_for(lambda: {pid for pid, command in marked_processes().items()
                                    if "WebKitNetworkProcess" in command},
                           what="the network process")
        for pid in network:
            os.kill(pid, signal.SIGKILL)
        # The engine starts a new one for the page's next request.
        before = self.site.state()["heartbeats"]
        wait_for(lambda: self.site.state()["heartbeats"] > before + 1, timeout=20,
                 what="heartbeats after the network process died")
        self.tray_menu(REFRESH)
        wait_for(lambda: self.site.requests(GAME) > loads, what="the reload")
        self.assertIsNone(self.client.proc.poll())
        self.assertEqual(self.desktop.title(self.window), TITLE)
