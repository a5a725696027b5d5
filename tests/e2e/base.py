"""What the end-to-end tests share: the test site's addresses and the client's fixed texts, and
the two bases. A ClientTest starts its own desktop, demo site and client and stops them all; a
BridgeTest also sends the client to a page of its own first.

Environment: VLKS_E2E_CLIENT (the program, built for http://127.0.0.1:VLKS_E2E_PORT) and
VLKS_E2E_PORT.
"""
import os
import subprocess
import unittest

from harness import Client, Desktop, Site, wait_for

PORT = int(os.environ.get("VLKS_E2E_PORT", "18765"))
BINARY = os.environ.get("VLKS_E2E_CLIENT", "")
ORIGIN = f"http://127.0.0.1:{PORT}"
LOGIN = "/vlks/client/login.php"
GAME = "/vlks/game.php"
TITLE = ("双线12服 - Velkaris - Dravik游戏   |   小提示：1.F11键进入全屏/Esc键取消全屏. "
         "2.Alt + A 为老板键. 3.按Ctrl+R键刷新游戏.")

# Tray menu items, top to bottom.
OFFICIAL, SERVICE, FULL_SCREEN, MUTE, REFRESH, HELP, QUIT = range(1, 8)


class ClientTest(unittest.TestCase):
    site_running = True
    tray_host = True
    notifications = "dunst"

    def setUp(self):
        if not BINARY:
            self.skipTest("VLKS_E2E_CLIENT is not set")
        self.desktop = Desktop().start(tray_host=self.tray_host, notifications=self.notifications)
        self.addCleanup(self.desktop.stop)
        self.site = Site(PORT)
        if self.site_running:
            self.site.start()
        self.addCleanup(self.site.stop)
        self.client = Client(self.desktop, BINARY)
        self.addCleanup(self.client.remove_profile)
        self.start_client()

    def start_client(self):
        self.client.start()
        self.addCleanup(self.client.stop)
        self.window = self.client.main_window()

    # --- helpers ---
    def visible(self):
        return self.desktop.geometry(self.window) is not None

    def wait_visible(self, visible=True):
        wait_for(lambda: self.visible() == visible, what=f"window visible={visible}")

    def login_report(self):
        return wait_for(lambda: self.site.reports(LOGIN), what="the login page's report")[-1]

    def enter_game(self):
        wait_for(lambda: self.site.reports(LOGIN), what="the login page")
        self.wait_visible()  # not while the window manager is still taking the window in
        games = len(self.site.reports(GAME))
        x, y, width, height = self.desktop.geometry(self.window)
        self.desktop.click(x + width // 2, y + height // 2)
        wait_for(lambda: "MAXIMIZED_HORZ" in self.desktop.wm_state(self.window),
                 what="the maximised game window")
        wait_for(lambda: self.desktop.title(self.window) == TITLE, what="the game title")
        # The hotkeys exist once the title is set. The client then holds its loop for its own
        # page-load pause (one second, page_load.cc) once more, at the end of the load: the
        # page reports 0.6 s after its load event, within that pause, and the client's loop
        # answers the round trip after it only once the pause is over.
        wait_for(lambda: len(self.site.reports(GAME)) > games, what="the game page's report")
        self.settled()

    def other_window(self):
        """Another program's window, focused."""
        proc = subprocess.Popen(["xmessage", "-title", "vlks-other-program", "-geometry", "300x100+40+40", "other"],
                                env=self.desktop.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (proc.kill(), proc.wait()))
        window = wait_for(lambda: (self.desktop.search("--name", "^vlks-other-program$") or [None])[-1],
                          what="the other window")
        self.desktop.x("xdotool", "windowactivate", "--sync", str(window))
        wait_for(lambda: self.desktop.active_window() == window, what="focus on the other window")
        return window

    def ask_to_close(self):
        # Under load the window manager now and then drops an Alt+F4 that comes right after
        # activating the window; a player would press it again, and so does the test (only
        # long after the event loop's pauses, so that no second question can follow).
        for attempt in range(2):
            self.desktop.x("xdotool", "windowactivate", "--sync", str(self.window))
            self.desktop.key("alt+F4")  # openbox sends WM_DELETE_WINDOW
            try:
                return wait_for(lambda: self.dialogs("请确认"), timeout=8 if attempt == 0 else 15,
                                what="the close question")[0]
            except AssertionError:
                if attempt == 1:
                    raise

    def settled(self):
        """Returns once the client has handled every event so far (a key, a click, a page's
        call) and the window manager what the client asked of it meanwhile: a check after it
        that nothing has happened does not depend on how busy the machine is."""
        self.desktop.settle(self.window)

    def fullscreen(self):
        return "_NET_WM_STATE_FULLSCREEN" in self.desktop.wm_state(self.window)

    def tray_menu(self, item):
        """Opens the tray menu with a right click and chooses the item at `item` (1-based);
        0 dismisses the menu without a choice."""
        icon = self.client.tray_icon()
        x, y, width, height = self.desktop.geometry(icon)
        self.desktop.click(x + width // 2, y + height // 2, button=3)
        wait_for(self.menu_open, what="the tray menu")
        self.desktop.key(*(["Down"] * item), "Return" if item else "Escape")
        wait_for(lambda: not self.menu_open(), what="the tray menu to close")

    def menu_open(self):
        return any(self.desktop.geometry(w) for w in self.desktop.search(
            "--all", "--pid", str(self.client.proc.pid), "--classname", "^velkaris$")
            if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in self.desktop.prop(w, "_NET_WM_WINDOW_TYPE"))

    def dialogs(self, title):
        return [w for w in self.desktop.search("--name", f"^{title}$")
                if self.desktop.geometry(w) is not None]

    def tray_left_click(self):
        icon = self.client.tray_icon()
        x, y, width, height = self.desktop.geometry(icon)
        self.desktop.click(x + width // 2, y + height // 2, button=1)


def sni():
    # Imported only here: it needs Debian's python3-gi, which the rest of the suite does not.
    import sni as module
    return module


class BridgeTest(ClientTest):
    """The host bridge as pages of the game site, of another origin and of frames see it."""
    scenario = None

    def start_client(self):
        if self.scenario:
            self.site.send_client_to(self.scenario)
        super().start_client()

    def bridge_report(self, origin, framed):
        def find():
            return [r for r in self.site.reports("/vlks/bridge.php")
                    if r.get("origin") == origin and r.get("framed") is framed]
        return wait_for(find, timeout=25, what=f"the bridge report of {origin} framed={framed}")[-1]


FOREIGN = f"http://localhost:{PORT}"

LOCAL = "velkaris://localhost/index.html"
T = "/vlks/t/"  # the suite's own pages (tests/e2e/pages)
