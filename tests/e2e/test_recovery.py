"""End-to-end tests of what the client does when the network, the site or a page fails (the
error page and its retries, a hung page, an untrusted certificate), of the windows pages ask
for, and of the hotkeys pages register.

Environment as for the rest of the suite (suite.py): VLKS_E2E_CLIENT (the program, built for
http://127.0.0.1:VLKS_E2E_PORT) and VLKS_E2E_PORT; VLKS_E2E_PORT + 1 serves the site over TLS
with a certificate made for the run.
"""
import ctypes
import os
import subprocess
import tempfile
import time

from base import GAME, LOGIN, ORIGIN, PORT, QUIT, REFRESH, TITLE, BridgeTest, ClientTest
from harness import wait_for, web_processes

T = "/vlks/t/"
# The window's background (#242424) with the error page's words on it.
ERROR_BACKGROUND = b"\x24\x24\x24"


def failure_lines(client, address):
    """The client's lines on standard error about loads of `address` that failed."""
    return [line for line in client.stderr().splitlines()
            if f"the page {address} could not be loaded" in line]


class ErrorPageCase(ClientTest):
    def error_page_shown(self):
        """The client's own page, with words on it, fills the window."""
        width, height, rgb = self.desktop.pixels(self.window)
        pixels = {rgb[i:i + 3] for i in range(0, len(rgb), 3 * 7)}
        return ERROR_BACKGROUND in pixels and len(pixels) > 2

    def wait_failures(self, address, count, kind):
        lines = wait_for(lambda: len(failure_lines(self.client, address)) >= count and
                         failure_lines(self.client, address), timeout=30,
                         what=f"{count} failed loads of {address}")
        for line in lines:
            self.assertIn(f"({kind}: ", line)
        return lines

    def activate(self):
        self.desktop.x("xdotool", "windowactivate", "--sync", str(self.window))


class SiteDownAtStartTest(ErrorPageCase):
    site_running = False

    def test_the_login_page_comes_by_itself_once_the_site_is_back(self):
        lines = self.wait_failures(ORIGIN + LOGIN, 2, "no answer")
        self.assertTrue(lines[0].endswith("trying again in 2 s"), lines)
        self.assertTrue(lines[1].endswith("trying again in 4 s"), lines)
        wait_for(self.error_page_shown, what="the error page")
        self.site.start()
        # The retry due next (at most 8 s away by now) finds it.
        self.assertIs(wait_for(lambda: self.site.reports(LOGIN), timeout=15,
                               what="the login page")[-1]["contextmenu_prevented"], True)
        self.assertEqual(self.site.requests(LOGIN), 1)

    def test_ctrl_r_and_the_tray_load_the_failed_page_at_once(self):
        self.wait_failures(ORIGIN + LOGIN, 1, "no answer")
        self.site.start()
        self.activate()
        self.desktop.key("ctrl+r")
        wait_for(lambda: self.site.requests(LOGIN) == 1, timeout=5, what="the load on Ctrl+R")
        # And again down, and back with the tray's refresh.
        self.site.stop()
        self.desktop.key("ctrl+r")
        count = len(self.wait_failures(ORIGIN + LOGIN, 2, "no answer"))
        self.site.start()
        self.tray_menu(REFRESH)
        wait_for(lambda: self.site.requests(LOGIN) == 1, timeout=5, what="the load on 刷新")
        self.assertEqual(len(failure_lines(self.client, ORIGIN + LOGIN)), count)


class SiteDownMidGameTest(ErrorPageCase):
    def test_the_game_page_comes_back_maximised_with_its_title(self):
        self.enter_game()
        address = self.site.reports(GAME)[-1]["href"]
        self.site.stop()
        self.tray_menu(REFRESH)
        self.wait_failures(address, 1, "no answer")
        wait_for(self.error_page_shown, what="the error page")
        self.site.start()
        # By itself (the next retry is at most 4 s away), then once more from the tray.
        wait_for(lambda: self.site.requests(GAME) == 1, timeout=15, what="the game page again")
        self.assertEqual(self.desktop.title(self.window), TITLE)
        self.assertIn("MAXIMIZED_HORZ", self.desktop.wm_state(self.window))
        self.tray_menu(REFRESH)
        wait_for(lambda: self.site.requests(GAME) == 2, what="the reload")
        # And down again, back with Ctrl+R.
        self.site.stop()
        self.activate()
        self.desktop.key("ctrl+r")
        self.wait_failures(address, 2, "no answer")
        self.site.start()
        self.desktop.key("ctrl+r")
        wait_for(lambda: self.site.requests(GAME) == 1, timeout=5, what="the load on Ctrl+R")
        self.assertEqual(self.desktop.title(self.window), TITLE)
        self.assertIn("MAXIMIZED_HORZ", self.desktop.wm_state(self.window))
        self.assertIsNone(self.client.proc.poll())


CLONE_NEWNET = 0x40000000


class NetworkDownAtStartTest(ErrorPageCase):
    """The whole desktop, site and client in a network namespace of the test's own, whose
    network goes down before the client starts and comes back (a default route appears, as when
    Wi-Fi connects) while the client waits for its next try."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("a network namespace of the test's own needs root")
        libc = ctypes.CDLL(None, use_errno=True)
        home = os.open("/proc/self/ns/net", os.O_RDONLY)
        if libc.unshare(CLONE_NEWNET) != 0:
            os.close(home)
            self.skipTest(f"no network namespace: {os.strerror(ctypes.get_errno())}")

        def go_home():
            libc.setns(home, CLONE_NEWNET)
            os.close(home)
        self.addCleanup(go_home)
        self.ip("link", "set", "lo", "up")
        super().setUp()

    def ip(self, *args):
        subprocess.run(["ip", *args], check=True)

    def start_client(self):
        # The site listens already; the network goes before the client comes.
        self.ip("link", "set", "lo", "down")
        super().start_client()

    def test_the_login_page_comes_when_the_network_does(self):
        self.wait_failures(ORIGIN + LOGIN, 1, "no connection")
        wait_for(self.error_page_shown, what="the error page")
        self.ip("link", "set", "lo", "up")
        # A default route is what the system's network monitor counts as a network.
        self.ip("route", "add", "default", "dev", "lo")
        wait_for(lambda: self.site.reports(LOGIN), timeout=15, what="the login page")
        self.assertIn("the network has changed: trying " + ORIGIN + LOGIN + " again",
                      self.client.stderr())


class HungPageTest(BridgeTest):
    scenario = T + "hung.html"

    def phases(self):
        return [r["phase"] for r in self.site.reports(T + "hung.html")]

    def test_refresh_brings_a_working_page_in_a_new_engine_process(self):
        wait_for(lambda: "hanging" in self.phases(), timeout=20, what="the page to hang")
        hung = set(web_processes())
        time.sleep(1)  # well into its endless script
        self.tray_menu(REFRESH)
        wait_for(lambda: "working" in self.phases(), timeout=10, what="a working page")
        self.assertIn("does not answer: its web engine process is ended and the page loaded "
                      "again", self.client.stderr())
        self.assertFalse(hung & set(web_processes()), "the hung process is still there")
        # The tray, the window and the close question stayed the client's all along.
        self.assertIsNone(self.client.proc.poll())

    def test_quit_ends_the_hung_engine_process_at_once(self):
        wait_for(lambda: "hanging" in self.phases(), timeout=20, what="the page to hang")
        hung = wait_for(web_processes, what="the web process")
        time.sleep(1)
        self.tray_menu(QUIT)
        self.assertEqual(self.client.wait_exit(), 0, self.client.stderr())
        wait_for(lambda: not set(web_processes()) & set(hung), timeout=2,
                 what="no web process left")


def self_signed_certificate(folder):
    """A PEM file with a key and a certificate for 127.0.0.1 that nobody vouches for."""
    path = os.path.join(folder, "site.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", path], check=True, capture_output=True)
    with open(key, encoding="ascii") as source, open(path, "a", encoding="ascii") as out:
        out.write(source.read())
    return path


TLS_PORT = PORT + 1
TLS_PAGE = f"https://127.0.0.1:{TLS_PORT}{T}blank.html"


class UntrustedCertificateTest(ErrorPageCase):
    def setUp(self):
        self.certificates = tempfile.mkdtemp(prefix="vlks-e2e-tls-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", self.certificates]))
        super().setUp()

    def start_client(self):
        # The site over TLS as well, with a certificate of its own making; the login page sends
        # the client there.
        self.site.stop()
        self.site.env = {"VLKS_SITE_TLS_PORT": str(TLS_PORT),
                         "VLKS_SITE_TLS_CERT": self_signed_certificate(self.certificates)}
        self.site.start()
        self.site.send_client_to(TLS_PAGE)
        super().start_client()

    def test_the_page_says_the_connection_is_not_secure_and_never_goes_there(self):
        [line] = wait_for(lambda: failure_lines(self.client, TLS_PAGE), timeout=20,
                          what="the refused connection")
        self.assertIn("(not secure: the site showed a certificate signed by an unknown authority)",
                      line)
        self.assertTrue(line.endswith("not tried again"), line)
        wait_for(self.error_page_shown, what="the not-secure page")
        tried = self.site.state()["tls_connections"]
        self.assertGreaterEqual(tried, 1)
        # That no retry follows: the first two would have come within 6 s.
        time.sleep(7)
        self.assertEqual(self.site.state()["tls_connections"], tried)
        # The player's reload tries once more, and is refused once more.
        self.activate()
        self.desktop.key("ctrl+r")
        wait_for(lambda: len(failure_lines(self.client, TLS_PAGE)) == 2, what="the second refusal")
        self.assertEqual(self.site.requests("tls:" + T + "blank.html"), 0)
        self.assertNotIn("tls:", " ".join(self.site.state()["requests"]))


class NewWindowTest(BridgeTest):
    scenario = T + "new_windows.html"

    def click_quarter(self, column, row):
        x, y, width, height = self.desktop.geometry(self.window)
        self.desktop.click(x + width * (1 + 2 * column) // 4, y + height * (1 + 2 * row) // 4)

    def test_clicked_links_and_window_open_reach_the_browser_and_nothing_else_does(self):
        wait_for(lambda: [r for r in self.site.reports(T + "new_window_frame.html")
                          if r.get("loaded")], timeout=20, what="the page and its frame")
        self.wait_visible()
        for column, row in ((0, 0), (1, 0), (0, 1), (1, 1)):
            self.click_quarter(column, row)
        refused = "a window for https://example.org/vlks-frame asked by http://localhost:"
        wait_for(lambda: refused in self.client.stderr(), what="the foreign frame's refusal")
        wait_for(lambda: {"https://example.org/vlks-named", "https://example.org/vlks-open",
                          "https://example.org/vlks-blank"} <= set(self.client.opened()),
                 what="the three clicked addresses in the browser")
        opened = self.client.opened()
        self.assertEqual(len(opened), 3, opened)
        self.assertNotIn("https://example.org/vlks-popup", opened)
        self.assertNotIn("https://example.org/vlks-frame", opened)
        self.assertIn(refused, self.client.stderr())
        # No window of the engine's own: the game window is the client's only one.
        self.assertEqual(self.desktop.search("--all", "--pid", str(self.client.proc.pid),
                                             "--name", "vlks-new-windows|example"), [])


class PageHotkeyTest(BridgeTest):
    scenario = T + "hotkeys.html"

    def reports(self, phase):
        return [r for r in self.site.reports(T + "hotkeys.html") if r.get("phase") == phase]

    def test_the_page_hears_its_hotkey_until_it_unregisters_it(self):
        registered = wait_for(lambda: self.reports("registered"), timeout=20,
                              what="the registration")[-1]
        self.assertEqual(registered["result"], {"ok": True, "value": None})
        self.desktop.key("ctrl+shift+k")
        unregistered = wait_for(lambda: self.reports("unregistered"), what="the unregistration")
        self.assertEqual(unregistered[-1]["result"], {"ok": True, "value": None})
        self.assertEqual([r["payload"] for r in self.reports("heard")], [
            {"shortcut": "ctrl+shift+k", "state": "Pressed"},
            {"shortcut": "ctrl+shift+k", "state": "Released"}])
        self.desktop.key("ctrl+shift+k")
        # That nothing more is heard: the first press reached the page well within this.
        time.sleep(1.5)
        self.assertEqual(len(self.reports("heard")), 2)
        self.assertIsNone(self.client.proc.poll())

