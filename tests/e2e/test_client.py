"""End-to-end tests of the velkaris client on a real X desktop (and on a headless Wayland one).

Environment: VLKS_E2E_CLIENT (the program, built for http://127.0.0.1:VLKS_E2E_PORT) and
VLKS_E2E_PORT. Each test starts its own desktop, demo site and client and stops them all.
The runner here also runs the cases of the feature modules beside it (FEATURE_MODULES:
test_render_path.py), which build on ClientTest.
"""
import base64
import json
import os
import queue
import re
import signal
import subprocess
import sys
import threading
import time
import unittest
import urllib.parse

from harness import (HERE, Client, Desktop, Site, WaylandDesktop, finish, marked_processes,
                     stop_process, wait_for)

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
        x, y, width, height = self.desktop.geometry(self.window)
        self.desktop.click(x + width // 2, y + height // 2)
        wait_for(lambda: "MAXIMIZED_HORZ" in self.desktop.wm_state(self.window),
                 what="the maximised game window")
        wait_for(lambda: self.desktop.title(self.window) == TITLE, what="the game title")
        # The hotkeys exist once the title is set. The client then holds its loop for its own
        # page-load pause (one second, page_load.cc) once more, at the end of the load; nothing
        # the desktop shows marks the end of that pause, so the test lets it pass.
        time.sleep(1.5)

    def other_window(self):
        """Another program's window, focused."""
        import subprocess
        proc = subprocess.Popen(["xmessage", "-title", "vlks-other-program", "-geometry", "300x100+40+40", "other"],
                                env=self.desktop.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (proc.kill(), proc.wait()))
        window = wait_for(lambda: (self.desktop.search("--name", "^vlks-other-program$") or [None])[-1],
                          what="the other window")
        self.desktop.x("xdotool", "windowactivate", "--sync", str(window))
        wait_for(lambda: self.desktop.active_window() == window, what="focus on the other window")
        return window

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


class LoginWindowTest(ClientTest):
    def test_login_window_is_centred_fixed_and_dark(self):
        wait_for(self.visible, what="the login window")
        x, y, width, height = self.desktop.geometry(self.window)
        self.assertEqual((width, height), (600, 430))
        left, right, top, bottom = self.desktop.frame_extents(self.window)
        screen_width, screen_height = self.desktop.screen_size()
        outer_x, outer_y = x - left, y - top
        outer_w, outer_h = width + left + right, height + top + bottom
        self.assertLessEqual(abs(outer_x - (screen_width // 2 - outer_w // 2)), 1)
        self.assertLessEqual(abs(outer_y - (screen_height // 2 - outer_h // 2)), 1)
        hints = self.desktop.prop(self.window, "WM_NORMAL_HINTS")
        self.assertIn("minimum size: 600 by 430", hints)
        self.assertIn("maximum size: 600 by 430", hints)
        actions = self.desktop.prop(self.window, "_NET_WM_ALLOWED_ACTIONS")
        self.assertNotIn("MAXIMIZE", actions)
        self.assertNotIn("_NET_WM_ACTION_RESIZE", actions)
        self.assertIn("_NET_WM_ACTION_MINIMIZE", actions)
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        self.assertEqual(self.desktop.title(self.window), "Velkaris")
        self.assertIn('"dark"', self.desktop.prop(self.window, "_GTK_THEME_VARIANT"))
        self.assertIn("Icon (32 x 32)", self.desktop.prop(self.window, "_NET_WM_ICON"))

    def test_context_menu_is_suppressed_on_login_pages_only(self):
        self.assertIs(self.login_report()["contextmenu_prevented"], True)
        self.enter_game()
        game = wait_for(lambda: self.site.reports(GAME), what="the game page's report")[-1]
        self.assertIs(game["contextmenu_prevented"], False)

    def test_ctrl_r_reloads_the_focused_window(self):
        wait_for(lambda: self.site.requests(LOGIN) == 1, what="the first load")
        self.desktop.x("xdotool", "windowactivate", "--sync", str(self.window))
        self.desktop.key("ctrl+r")
        wait_for(lambda: self.site.requests(LOGIN) == 2, what="the reload")


class GamePageTest(ClientTest):
    def test_game_page_maximises_with_the_server_title(self):
        self.enter_game()
        actions = self.desktop.prop(self.window, "_NET_WM_ALLOWED_ACTIONS")
        self.assertIn("_NET_WM_ACTION_RESIZE", actions)
        self.assertIn("_NET_WM_ACTION_MAXIMIZE_HORZ", actions)
        _, _, width, height = self.desktop.geometry(self.window)
        screen_width, screen_height = self.desktop.screen_size()
        self.assertGreater(width, screen_width * 0.9)
        self.assertGreater(height, screen_height * 0.8)
        # A start with a tray host, the login page and the game page: nothing to report.
        self.assertNotRegex(self.client.stderr(), "CRITICAL|WARNING")

    def test_hotkeys_act_while_another_program_has_the_focus(self):
        self.enter_game()
        other = self.other_window()
        self.desktop.key("F11")
        wait_for(self.fullscreen, what="full screen after F11")
        self.desktop.x("xdotool", "windowactivate", "--sync", str(other))
        self.desktop.key("F11")
        wait_for(lambda: not self.fullscreen(), what="no full screen after a second F11")
        self.desktop.key("F11")
        wait_for(self.fullscreen, what="full screen again")
        self.desktop.key("Escape")
        wait_for(lambda: not self.fullscreen(), what="Esc leaving full screen")

        self.desktop.x("xdotool", "windowactivate", "--sync", str(other))
        self.desktop.key("alt+a")
        self.wait_visible(False)
        before = self.site.state()["heartbeats"]
        wait_for(lambda: self.site.state()["heartbeats"] > before + 1,
                 what="the hidden page to keep running")
        self.desktop.key("alt+a")
        self.wait_visible(True)
        wait_for(lambda: self.desktop.active_window() == self.window,
                 what="the game window in front")

    def test_holding_f11_toggles_full_screen_once(self):
        self.enter_game()
        self.desktop.x("xdotool", "keydown", "F11", check=True)
        time.sleep(1.5)  # held: long enough for the keyboard's auto-repeat
        self.desktop.x("xdotool", "keyup", "F11", check=True)
        wait_for(self.fullscreen, what="full screen")
        # That nothing more happens: a second toggle would have come by now.
        time.sleep(1)
        self.assertTrue(self.fullscreen())

    def test_hotkeys_do_not_exist_before_the_game_page(self):
        wait_for(lambda: self.site.reports(LOGIN), what="the login page")
        self.desktop.x("xdotool", "windowactivate", "--sync", str(self.window))
        # Ctrl+R comes after Alt+A through the same X connection: once its reload reaches the
        # site, the client has handled Alt+A as well.
        self.desktop.key("alt+a", "ctrl+r")
        wait_for(lambda: self.site.requests(LOGIN) == 2, what="the reload after Alt+A")
        self.assertTrue(self.visible())


class TakenHotkeyTest(ClientTest):
    """Another program holds Esc: that one key is lost, the other two work."""

    def setUp(self):
        super().setUp()
        holder = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "hold_key.py"),
                                   "Escape"], env=self.desktop.env, stdout=subprocess.PIPE,
                                  text=True)
        self.addCleanup(lambda: (holder.kill(), holder.wait()))
        self.assertEqual(holder.stdout.readline().strip(), "held")

    def test_one_taken_hotkey_leaves_the_others_working(self):
        self.enter_game()
        lines = [line for line in self.client.stderr().splitlines() if "hotkey" in line]
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("escape", lines[0].lower())
        other = self.other_window()
        self.desktop.key("F11")
        wait_for(self.fullscreen, what="full screen after F11")
        self.desktop.x("xdotool", "windowactivate", "--sync", str(other))
        self.desktop.key("alt+a")
        self.wait_visible(False)
        self.desktop.key("alt+a")
        self.wait_visible(True)
        self.assertIsNone(self.client.proc.poll())


class CloseTest(ClientTest):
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

    def test_escape_in_the_question_hides_and_the_tray_brings_it_back(self):
        self.enter_game()
        dialog = self.ask_to_close()
        wait_for(lambda: self.desktop.active_window() == dialog, what="the focused question")
        self.desktop.key("Escape")
        wait_for(lambda: not self.dialogs("请确认"), what="the question to close")
        self.wait_visible(False)
        self.assertIsNone(self.client.proc.poll())
        self.tray_left_click()
        self.wait_visible(True)
        # Asked again on the next close.
        self.ask_to_close()

    def test_closing_the_game_ends_the_process(self):
        dialog = self.ask_to_close()
        wait_for(lambda: self.desktop.active_window() == dialog, what="the focused question")
        self.desktop.key("Return")  # the first button, "关闭游戏", is the default
        self.assertEqual(self.client.wait_exit(), 0, self.client.stderr())


class NoTrayHostTest(ClientTest):
    tray_host = False
    ask_to_close = CloseTest.ask_to_close

    def test_minimise_to_tray_minimises_where_no_tray_shows_the_icon(self):
        dialog = self.ask_to_close()
        wait_for(lambda: self.desktop.active_window() == dialog, what="the focused question")
        self.desktop.key("Escape")
        wait_for(lambda: not self.dialogs("请确认"), what="the question to close")
        # Not hidden, which nothing could undo on the login page: on the taskbar instead.
        wait_for(lambda: "_NET_WM_STATE_HIDDEN" in self.desktop.wm_state(self.window),
                 what="the minimised window")
        self.assertIsNone(self.client.proc.poll())
        self.desktop.x("xdotool", "windowactivate", "--sync", str(self.window))
        wait_for(lambda: "_NET_WM_STATE_HIDDEN" not in self.desktop.wm_state(self.window),
                 what="the window back from the taskbar")


class NoTrayHostGamePageTest(ClientTest):
    tray_host = False
    ask_to_close = CloseTest.ask_to_close

    def test_minimise_to_tray_minimises_the_game_and_the_boss_key_still_works(self):
        self.enter_game()
        dialog = self.ask_to_close()
        wait_for(lambda: self.desktop.active_window() == dialog, what="the focused question")
        self.desktop.key("Escape")
        wait_for(lambda: "_NET_WM_STATE_HIDDEN" in self.desktop.wm_state(self.window),
                 what="the minimised game window")
        self.assertIsNone(self.client.proc.poll())
        self.desktop.x("xdotool", "windowactivate", "--sync", str(self.window))
        wait_for(lambda: "_NET_WM_STATE_HIDDEN" not in self.desktop.wm_state(self.window),
                 what="the game back from the taskbar")
        # Hiding with the boss key is the player's own choice, and the same key undoes it.
        self.desktop.key("alt+a")
        self.wait_visible(False)
        self.desktop.key("alt+a")
        self.wait_visible(True)


class TrayTest(ClientTest):
    def test_left_click_restores_a_hidden_window(self):
        self.enter_game()
        self.desktop.key("alt+a")
        self.wait_visible(False)
        self.tray_left_click()
        self.wait_visible(True)
        wait_for(lambda: self.desktop.active_window() == self.window, what="the window in front")

    def test_right_click_never_shows_the_window(self):
        self.enter_game()
        self.desktop.key("alt+a")
        self.wait_visible(False)
        self.tray_menu(0)
        # That nothing more happens: a window shown would be mapped by now.
        time.sleep(0.5)
        self.assertFalse(self.visible())

    def test_official_site_and_customer_service_open_in_the_browser(self):
        self.tray_menu(OFFICIAL)
        self.tray_menu(SERVICE)
        wait_for(lambda: len(self.client.opened()) == 2, what="two launches")
        self.assertEqual(self.client.opened(), [f"{ORIGIN}/vlks/", f"{ORIGIN}/service/"])

    def test_full_screen_item_acts_on_the_game_page_only(self):
        self.tray_menu(FULL_SCREEN)
        # That nothing happens: the window manager would have made the window full screen by now.
        time.sleep(1)
        self.assertFalse(self.fullscreen())
        self.enter_game()
        self.tray_menu(FULL_SCREEN)
        wait_for(self.fullscreen, what="full screen from the tray")

    def test_refresh_and_mute_act_on_the_page(self):
        self.enter_game()
        loads = self.site.requests(GAME)
        self.tray_menu(MUTE)
        self.tray_menu(REFRESH)
        wait_for(lambda: self.site.requests(GAME) == loads + 1, what="the reload")
        self.tray_menu(MUTE)
        self.assertIsNone(self.client.proc.poll())

    def test_help_dialogs_do_not_block_the_game(self):
        self.enter_game()
        self.tray_menu(HELP)
        wait_for(lambda: len(self.dialogs("使用帮助")) == 1, what="the help dialog")
        self.tray_menu(HELP)
        wait_for(lambda: len(self.dialogs("使用帮助")) == 2, what="a second help dialog")
        self.desktop.key("alt+a")
        self.wait_visible(False)

    def test_quit_ends_with_exit_code_zero(self):
        self.tray_menu(QUIT)
        self.assertEqual(self.client.wait_exit(), 0, self.client.stderr())
        self.assertEqual(self.dialogs("请确认"), [])


def sni():
    # Imported only here: it needs Debian's python3-gi, which the rest of the suite does not.
    import sni as module
    return module


# The tray menu's labels, top to bottom, as a tray host shows them.
LABELS = ["游戏官网", "客服中心", "全屏模式", "静音模式", "刷新", "使用帮助", "退出"]


class SniTest(ClientTest):
    """The tray with a test watcher and host on the session bus; trayer stays, so that an
    XEmbed icon would show."""
    watcher_mode = "accept"

    def start_client(self):
        if not hasattr(self, "watcher"):
            self.start_watcher()
            self.host = sni().Host(self.desktop)
            self.addCleanup(self.host.close)
        super().start_client()

    def start_watcher(self, mode=None):
        self.watcher = sni().WatcherProcess(self.desktop, mode or self.watcher_mode)
        self.addCleanup(self.watcher.stop)

    def xembed_icon_shown(self):
        return any(self.desktop.geometry(w) for w in
                   self.desktop.search("--classname", "^velkaris-tray$"))

    def choose(self, label):
        self.host.click(self.host.wait_item(), label)


class SniTrayTest(SniTest):
    def test_the_item_registers_with_its_icon_tooltip_and_menu(self):
        name, path = self.host.wait_item()
        self.assertEqual(name, f"org.kde.StatusNotifierItem-{self.client.proc.pid}-1")
        self.assertEqual(path, "/StatusNotifierItem")
        item = (name, path)
        for prop, value in (("Id", "velkaris"), ("Title", "Velkaris"), ("Status", "Active"),
                            ("Category", "ApplicationStatus"), ("ItemIsMenu", False)):
            self.assertEqual(self.host.prop(item, prop), value, prop)
        self.assertEqual(self.host.prop(item, "ToolTip")[2], "Velkaris")
        [(width, height, argb)] = self.host.prop(item, "IconPixmap")
        self.assertEqual((width, height, len(argb)), (32, 32, 32 * 32 * 4))
        # The same picture as the window's, whose icon X keeps as ARGB numbers.
        self.assertEqual(bytes(argb), self.window_icon_argb())
        menu = self.host.menu(item)
        self.assertEqual([props["label"] for _, props in menu], LABELS)
        checks = {props["label"]: props.get("toggle-type") for _, props in menu}
        self.assertEqual([label for label, kind in checks.items() if kind], ["静音模式"])
        self.assertEqual(checks["静音模式"], "checkmark")
        self.assertEqual(self.host.toggle_state(item, "静音模式"), 0)
        # Past the XEmbed icon's own wait for the item's answer (kSniAnswerWaitMs, two seconds):
        # only then would it show.
        time.sleep(2.5)
        self.assertFalse(self.xembed_icon_shown())

    def window_icon_argb(self):
        """The game window's 32 by 32 icon, ARGB in network byte order."""
        out = self.desktop.x("xprop", "-notype", "-id", str(self.window), "-f", "_NET_WM_ICON",
                             "32c", "_NET_WM_ICON")
        numbers = [int(n) for n in out.split("=")[1].split(",")]
        self.assertEqual(numbers[:2], [32, 32])
        return b"".join(n.to_bytes(4, "big") for n in numbers[2:2 + 32 * 32])

    def test_activate_shows_the_hidden_window(self):
        self.enter_game()
        self.desktop.key("alt+a")
        self.wait_visible(False)
        self.host.request(self.host.wait_item(), "Activate", 10, 10)
        self.wait_visible(True)
        wait_for(lambda: self.desktop.active_window() == self.window, what="the window in front")
        # The other requests never show it; the context menu is the tray menu, where asked.
        self.desktop.key("alt+a")
        self.wait_visible(False)
        self.host.request(self.host.wait_item(), "SecondaryActivate")
        self.host.request(self.host.wait_item(), "ContextMenu", 300, 200)
        wait_for(self.menu_open, what="the tray menu")
        self.desktop.key("Escape")
        wait_for(lambda: not self.menu_open(), what="the tray menu to close")
        self.assertFalse(self.visible())

    def test_menu_items_act_as_the_tray_menu_does(self):
        item = self.host.wait_item()
        self.choose("游戏官网")
        self.choose("客服中心")
        wait_for(lambda: len(self.client.opened()) == 2, what="two launches")
        self.assertEqual(self.client.opened(), [f"{ORIGIN}/vlks/", f"{ORIGIN}/service/"])
        self.enter_game()
        self.choose("全屏模式")
        wait_for(self.fullscreen, what="full screen from the tray")
        self.choose("静音模式")
        wait_for(lambda: self.host.toggle_state(item, "静音模式") == 1, what="the mute tick")
        self.choose("静音模式")
        wait_for(lambda: self.host.toggle_state(item, "静音模式") == 0, what="no mute tick")
        loads = self.site.requests(GAME)
        self.choose("刷新")
        wait_for(lambda: self.site.requests(GAME) == loads + 1, what="the reload")
        self.choose("使用帮助")
        wait_for(lambda: len(self.dialogs("使用帮助")) == 1, what="the help dialog")
        self.choose("退出")
        self.assertEqual(self.client.wait_exit(), 0, self.client.stderr())
        self.assertEqual(self.dialogs("请确认"), [])

    def test_the_tray_follows_the_watcher(self):
        self.host.wait_item()
        self.watcher.stop()
        wait_for(self.xembed_icon_shown, what="the XEmbed icon once the watcher has gone")
        self.start_watcher()
        self.host.wait_item()
        wait_for(lambda: not self.xembed_icon_shown(), what="the XEmbed icon to go")
        # And the item still works.
        self.choose("游戏官网")
        wait_for(lambda: self.client.opened() == [f"{ORIGIN}/vlks/"], what="the launch")


    def test_the_client_outlives_the_session_bus(self):
        self.host.wait_item()
        bus = self.desktop.procs[1]
        self.assertIn("dbus-daemon", bus.args)
        bus.kill()
        wait_for(self.xembed_icon_shown, what="the XEmbed icon once the bus has gone")
        self.tray_menu(OFFICIAL)
        wait_for(lambda: self.client.opened() == [f"{ORIGIN}/vlks/"], what="the launch")
        self.assertIsNone(self.client.proc.poll())


class SniWithoutXembedTrayTest(SniTest):
    """A desktop with only the StatusNotifierItem tray: the icon counts as shown there."""
    tray_host = False

    def test_minimise_to_tray_hides_when_the_item_is_shown(self):
        self.host.wait_item()
        dialog = CloseTest.ask_to_close(self)
        wait_for(lambda: self.desktop.active_window() == dialog, what="the focused question")
        self.desktop.key("Escape")
        self.wait_visible(False)
        self.assertNotIn("_NET_WM_STATE_HIDDEN", self.desktop.wm_state(self.window))
        self.host.request(self.host.wait_item(), "Activate")
        self.wait_visible(True)


class SniHostlessTest(SniTest):
    watcher_mode = "hostless"

    def test_an_item_no_host_shows_is_not_the_tray(self):
        self.host.wait_item()
        wait_for(self.xembed_icon_shown, what="the XEmbed icon while no host shows the item")
        self.host.register_as_host()
        wait_for(lambda: not self.xembed_icon_shown(), what="the XEmbed icon to go")


class SniRefusedTest(SniTest):
    watcher_mode = "refuse"

    def test_a_refused_item_falls_back_to_the_xembed_icon(self):
        wait_for(self.xembed_icon_shown, what="the XEmbed icon")
        self.assertEqual(self.host.items(), [])
        self.tray_menu(OFFICIAL)
        wait_for(lambda: self.client.opened() == [f"{ORIGIN}/vlks/"], what="the launch")


class SniSilentTest(SniTest):
    watcher_mode = "silent"

    def test_a_watcher_that_never_answers_leaves_the_xembed_icon(self):
        wait_for(self.xembed_icon_shown, what="the XEmbed icon")
        self.assertIsNone(self.client.proc.poll())
        # The next watcher to come takes the item.
        self.watcher.stop()
        self.start_watcher("accept")
        self.host.wait_item()
        wait_for(lambda: not self.xembed_icon_shown(), what="the XEmbed icon to go")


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


class FailedLoadTest(ClientTest):
    site_running = False

    def test_a_failed_start_page_recovers_with_ctrl_r(self):
        wait_for(self.visible, what="the window")
        # That the client outlives the failed load and its error page, which the desktop cannot
        # tell apart from the window's own dark background: both are over well within this.
        time.sleep(2)
        self.assertIsNone(self.client.proc.poll())
        self.site.start()
        self.desktop.x("xdotool", "windowactivate", "--sync", str(self.window))
        self.desktop.key("ctrl+r")
        self.assertIs(self.login_report()["contextmenu_prevented"], True)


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
        # That no reload follows: the earlier ones reached the site well within this.
        time.sleep(2)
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


class SiteAndForeignPagesTest(BridgeTest):
    scenario = (f"/vlks/bridge.php?frame={FOREIGN}/vlks/bridge.php"
                f"&next={FOREIGN}/vlks/bridge.php")

    def test_the_site_may_use_its_operations_and_nothing_else_may(self):
        site = self.bridge_report(ORIGIN, False)
        self.assertTrue(site["has_bridge"])
        self.assertTrue(site["transport_hidden"])
        self.assertEqual(site["title"], {"ok": True, "value": "Velkaris"})
        self.assertTrue(site["set_title"]["ok"], site)
        self.assertEqual(site["title_after"]["value"], "vlks-bridge 127.0.0.1:%d" % PORT)
        self.assertFalse(site["fullscreen"]["ok"])
        self.assertIn("window|set_fullscreen not allowed", site["fullscreen"]["error"])
        self.assertEqual(site["name"], {"ok": True, "value": "Velkaris"})
        self.assertEqual(site["greet"], {"ok": True, "value": "张三"})
        self.assertIn("not found", site["nested"]["error"])
        self.assertFalse(self.fullscreen())

        # A cross-origin frame inside the site's page has its own origin's rights: none.
        frame = self.bridge_report(FOREIGN, True)
        self.assertTrue(frame["has_bridge"])
        for probe in ("title", "set_title", "fullscreen", "name"):
            self.assertFalse(frame[probe]["ok"], (probe, frame))
            self.assertIn("not allowed", frame[probe]["error"])
        self.assertEqual(frame["greet"], {"ok": True, "value": "张三"})

        # After the window has gone to another site, that site gets nothing either.
        foreign = self.bridge_report(FOREIGN, False)
        for probe in ("title", "set_title", "fullscreen", "name"):
            self.assertFalse(foreign[probe]["ok"], (probe, foreign))
        self.assertEqual(foreign["greet"], {"ok": True, "value": "张三"})
        self.assertEqual(self.desktop.title(self.window), "vlks-bridge 127.0.0.1:%d" % PORT)


LOCAL = "velkaris://localhost/index.html"
T = "/vlks/t/"  # the suite's own pages (tests/e2e/pages)


class HostileBridgeTest(BridgeTest):
    """What hostile pages tried against the bridge: nothing they do may run an operation with
    rights they do not have, or bring them an answer meant for a page with rights."""

    def assert_nothing_gained(self):
        self.assertNotEqual(self.desktop.title(self.window), "pwned")
        self.assertEqual([u for u in self.client.opened() if "attacker.example" in u], [])
        self.assertEqual(self.site.reports(T + "leak"), [])

    def assert_refused(self, result, what):
        # Settled, and refused: never left pending, never fulfilled.
        self.assertIs(result.get("ok"), False, (what, result))
        self.assertTrue(result["error"], (what, result))


class KeptFrameBridgeTest(HostileBridgeTest):
    """A page keeps the bridge of a frame it scripts and sends the frame on to the game site or
    to the local origin; calls through the kept bridge must not get the new document's rights."""
    targets = [f"{ORIGIN}{T}blank.html", LOCAL]
    attack = f"{FOREIGN}{T}keep_frame_bridge.html?" + "&".join(f"target={t}" for t in targets)

    def check_attack(self, framed):
        report = wait_for(lambda: [r for r in self.site.reports(T + "keep_frame_bridge.html")
                                   if r["origin"] == FOREIGN and r["framed"] is framed],
                          timeout=60, what="the attack's report")[-1]
        self.assertEqual([r["target"] for r in report["results"]], self.targets)
        for result in report["results"]:
            with self.subTest(target=result["target"], framed=framed):
                self.assert_refused(result["before"], "before")
                for what, after in result["after"].items():
                    self.assert_refused(after, what)
                    self.assertIn("no longer shown", after["error"])
        # That nothing is gained later either: a late call's effect would have shown by now.
        time.sleep(1)
        self.assert_nothing_gained()
        self.assertEqual(self.desktop.title(self.window), "Velkaris")


class KeptFrameBridgeTopLevelTest(KeptFrameBridgeTest):
    scenario = KeptFrameBridgeTest.attack

    def test_a_kept_bridge_does_not_follow_its_frame(self):
        self.check_attack(framed=False)


class KeptFrameBridgeInAnAdTest(KeptFrameBridgeTest):
    scenario = f"{T}game_with_ad.html?src=" + urllib.parse.quote(KeptFrameBridgeTest.attack)

    def test_an_ad_in_a_game_page_cannot_borrow_rights_either(self):
        self.check_attack(framed=True)


class NavigateAwayTest(HostileBridgeTest):
    """A page calls the bridge without pause while it navigates to a page with rights."""

    def check_navigation(self, target, arrived):
        report = wait_for(lambda: self.site.reports(T + "navigate_away.html"), timeout=25,
                          what="the page's last report")[-1]
        self.assertGreater(report["calls"], 10, report)
        wait_for(arrived, timeout=20, what="the destination")
        # The calls still in flight as the page left: their effects, if any, would show by now.
        time.sleep(1.5)
        self.assert_nothing_gained()


class NavigateAwayToTheSiteTest(NavigateAwayTest):
    # The destination answers slowly, to hold the navigation open.
    target = f"{ORIGIN}{T}blank.html?delay=2"
    scenario = f"{FOREIGN}{T}navigate_away.html?target=" + urllib.parse.quote(target)

    def test_calls_during_a_navigation_to_the_site_are_the_old_pages(self):
        self.check_navigation(self.target, lambda: self.site.requests(T + "blank.html") >= 1)


class NavigateAwayToTheLocalPageTest(NavigateAwayTest):
    scenario = f"{FOREIGN}{T}navigate_away.html?target=" + urllib.parse.quote(LOCAL)

    def test_calls_during_a_navigation_to_the_local_page_are_the_old_pages(self):
        def local_page_shown():
            width, height, rgb = self.desktop.pixels(self.window)
            return rgb[5 * width * 3 + 30:5 * width * 3 + 33] in {b"\xf6\xf6\xf6", b"\x2f\x2f\x2f"}
        self.check_navigation(LOCAL, local_page_shown)


class BackForwardTest(BridgeTest):
    """The site's page, left for another site's page and gone back to, calls with its own
    rights again; the other site's page in between has none."""
    scenario = f"{T}back_forward.html?away=" + urllib.parse.quote(f"{FOREIGN}{T}back_forward.html")

    def test_a_page_gone_back_to_calls_with_its_own_rights(self):
        def visits(phase):
            return [r for r in self.site.reports(T + "back_forward.html") if r["phase"] == phase]
        back = wait_for(lambda: visits("back"), timeout=40, what="the page gone back to")[-1]
        first = visits("first")[-1]
        away = visits("away")[-1]
        for visit in (first, back):
            with self.subTest(phase=visit["phase"], persisted=visit["persisted"]):
                self.assertEqual(visit["origin"], ORIGIN)
                self.assertEqual(visit["title"]["ok"], True, visit)
                self.assertTrue(visit["set_title"]["ok"], visit)
                self.assertEqual(visit["greet"], {"ok": True, "value": "张三"})
        self.assertEqual(away["origin"], FOREIGN)
        self.assertFalse(away["title"]["ok"], away)
        self.assertFalse(away["set_title"]["ok"], away)
        self.assertEqual(away["greet"], {"ok": True, "value": "张三"})
        self.assertEqual(self.desktop.title(self.window), "back-forward back")


class SandboxedFrameTest(HostileBridgeTest):
    scenario = f"{T}sandboxed_frames.html"

    def test_a_sandboxed_frame_of_the_site_has_no_rights(self):
        def frame(name):
            return [r for r in self.site.reports(T + "frame_content.html") if r["name"] == name]
        sandboxed = wait_for(lambda: frame("sandboxed"), timeout=25, what="the sandboxed frame")[-1]
        plain = wait_for(lambda: frame("plain"), timeout=25, what="the plain frame")[-1]
        self.assertEqual(sandboxed["origin"], "null")
        for what in ("title", "set_title", "open"):
            self.assert_refused(sandboxed[what], what)
            self.assertIn("opaque origin", sandboxed[what]["error"])
        # The same content outside the sandbox is the site's, with the site's rights.
        self.assertEqual(plain["origin"], ORIGIN)
        self.assertTrue(plain["title"]["ok"], plain)
        self.assertTrue(plain["set_title"]["ok"], plain)
        self.assertEqual(self.desktop.title(self.window), "vlks-frame plain")
        self.assert_nothing_gained()


PERMISSIONS = f"{T}permissions.html"


class PagePermissionsTest(BridgeTest):
    """What pages get from the engine: the game site pointer lock, nobody the location or the
    engine's web notifications, and another origin's page nothing at all."""
    scenario = f"{PERMISSIONS}?frame={FOREIGN}{PERMISSIONS}&next={FOREIGN}{PERMISSIONS}"

    def report(self, origin, stage, framed=False):
        def find():
            return [r for r in self.site.reports(PERMISSIONS)
                    if r["origin"] == origin and r["stage"] == stage and r["framed"] is framed]
        return wait_for(find, timeout=30, what=f"the {stage} report of {origin}")[-1]

    def click_page(self, origin):
        self.report(origin, "ready")
        x, y, width, height = self.desktop.geometry(self.window)
        # Below and beside the frame, which sits at the page's top left.
        self.desktop.click(x + width * 3 // 4, y + height * 3 // 4)
        return self.report(origin, "clicked")["pointer_lock"]

    def assert_asked(self, origin, framed, notification):
        asked = self.report(origin, "asked", framed)
        self.assertEqual(asked["geolocation"], "denied", asked)
        # The page's Notification is the host bridge's notification service, never the
        # engine's: it answers as the bridge lets the page use the service.
        self.assertEqual(asked["notification"], notification, asked)

    def test_the_game_site_gets_pointer_lock_and_other_pages_nothing(self):
        self.assert_asked(ORIGIN, framed=False, notification="granted")
        self.assert_asked(FOREIGN, framed=True, notification="denied")
        self.assertEqual(self.click_page(ORIGIN), "locked")
        # The same page of another origin, after the window has gone there.
        self.assert_asked(FOREIGN, framed=False, notification="denied")
        self.assertEqual(self.click_page(FOREIGN), "refused")


class RejectedInputTest(BridgeTest):
    scenario = f"{T}rejected_input.html"

    def test_every_call_settles_and_the_bridge_goes_on(self):
        report = wait_for(lambda: self.site.reports(T + "rejected_input.html"), timeout=60,
                          what="the page's report")[-1]
        for what, error in (("oversized", "exceeds the limit"), ("deep", "nests deeper than"),
                            ("circular", "typeerror")):
            with self.subTest(what):
                self.assertIs(report[what].get("ok"), False, report[what])
                self.assertIn(error, report[what]["error"].lower())
        # A lone surrogate (text cut inside an emoji) arrives as U+FFFD.
        self.assertEqual(report["surrogate"], {"ok": True, "value": None})
        self.assertEqual(report["title"], {"ok": True, "value": "cut \ufffd"})
        self.assertEqual(self.desktop.title(self.window), "cut \ufffd")
        self.assertEqual(report["after"], {"ok": True, "value": "Velkaris"})


class BurstTest(BridgeTest):
    """A page that starts thousands of calls at once, as a game does when it loads: the bridge
    sends them in batches, and every call must still get its own answer, in order."""
    scenario = f"{T}burst.html"

    def test_every_call_of_a_burst_gets_its_own_answer(self):
        report = wait_for(lambda: self.site.reports(T + "burst.html"), timeout=90,
                          what="the page's report")[-1]
        self.assertTrue(report["settled"], report)
        self.assertEqual(report["count"], 3002)
        by_kind = report["by_kind"]
        self.assertEqual(by_kind["greet"], {"ok": 750, "failed": 0, "errors": []})
        self.assertEqual(by_kind["title"], {"ok": 750, "failed": 0, "errors": []})
        self.assertEqual(by_kind["refused"]["failed"], 750)
        self.assertIn("window|set_fullscreen not allowed", by_kind["refused"]["errors"][0])
        self.assertEqual(by_kind["unknown"], {"ok": 0, "failed": 750,
                                              "errors": ["x|y not found"]})
        self.assertEqual(by_kind["oversized"]["failed"], 1)
        self.assertIn("exceeds the limit", by_kind["oversized"]["errors"][0])
        self.assertEqual(by_kind["emit"]["ok"], 1)
        self.assertEqual(report["wrong"], [])
        self.assertTrue(report["in_order"])
        self.assertEqual(report["events"], [1500])
        self.assertEqual(report["after"], {"ok": True, "value": "Velkaris"})
        self.assertFalse(self.fullscreen())


class NotificationServiceFaultTest(BridgeTest):
    """Five notifications and a title read from a page while the desktop's notification service
    is at fault: the notifications fail with a clear error, nothing else waits for them."""
    scenario = f"{T}hung_notifications.html"

    def check_the_page_report(self):
        report = wait_for(lambda: self.site.reports(T + "hung_notifications.html"), timeout=30,
                          what="the page's report")[-1]
        self.assertEqual(report["title"], {"ok": True, "value": "Velkaris"})
        self.assertEqual(len(report["notifications"]), 5)
        for result in report["notifications"]:
            self.assertIs(result.get("ok"), False, result)
            self.assertIn("notification service", result["error"])
        self.assertIsNone(self.client.proc.poll())
        return report


class HungNotificationServiceTest(NotificationServiceFaultTest):
    notifications = "hung"

    def test_a_hung_service_costs_only_the_notifications(self):
        report = self.check_the_page_report()
        # Asked while five notifications waited on the service: answered first.
        self.assertEqual(report["order"][0], "title", report)


class AbsentNotificationServiceTest(NotificationServiceFaultTest):
    notifications = None

    def test_without_a_service_notifications_fail_and_the_game_plays_on(self):
        self.check_the_page_report()

class PageDialogsTest(BridgeTest):
    scenario = "/vlks/dialogs.php"

    def message_dialogs(self):
        return [w for w in self.dialogs("Velkaris")
                if "_NET_WM_WINDOW_TYPE_DIALOG" in self.desktop.prop(w, "_NET_WM_WINDOW_TYPE")]

    def test_alert_and_confirm_show_native_dialogs(self):
        wait_for(lambda: self.desktop.title(self.window) == "vlks-dialogs", timeout=20,
                 what="the dialogs page")
        alert = wait_for(lambda: self.message_dialogs(), what="the alert dialog")
        self.desktop.key("Return")
        # The question follows at once, in a window of its own.
        confirm = wait_for(lambda: [w for w in self.message_dialogs() if w not in alert],
                           what="the confirm dialog")
        wait_for(lambda: self.message_dialogs() == confirm, what="the alert to close")
        self.desktop.key("Return")
        report = wait_for(lambda: self.site.reports("/vlks/dialogs.php"), what="the report")[-1]
        self.assertTrue(report["alert_returned"])
        self.assertTrue(report["confirm_is_promise"])
        self.assertIs(report["confirm_answer"], True)


class BlankLinkTest(BridgeTest):
    scenario = "/vlks/links.php"

    def test_a_blank_link_opens_in_the_browser_and_the_page_stays(self):
        wait_for(lambda: [r for r in self.site.reports("/vlks/links.php") if r.get("loaded")],
                 timeout=20, what="the links page")
        self.wait_visible()
        x, y, width, height = self.desktop.geometry(self.window)
        self.desktop.click(x + width // 2, y + height // 2)
        wait_for(lambda: "https://example.org/vlks-blank?x=1" in self.client.opened(),
                 what="the launcher")
        clicked = wait_for(lambda: [r for r in self.site.reports("/vlks/links.php")
                                    if "prevented" in r], what="the click report")[-1]
        self.assertTrue(clicked["prevented"])
        self.assertTrue(clicked["href"].endswith("/vlks/links.php"))


def web_processes():
    """The engine's web processes of this run (not the bubblewrap processes that start them)."""
    return [pid for pid, command in marked_processes().items()
            if command.split()[0].endswith("/WebKitWebProcess")]


def seccomp_mode(pid):
    with open(f"/proc/{pid}/status", encoding="utf-8") as f:
        return next(line.split()[1] for line in f if line.startswith("Seccomp:"))


SANDBOX_OFF = "the web engine's sandbox cannot start on this system"


class WebSandboxTest(BridgeTest):
    """The pages' web process runs in the engine's sandbox, and the bridge works as before (the
    other cases, the local origin's among them, run with the sandbox on as well)."""
    scenario = "/vlks/bridge.php"

    def test_the_web_process_is_confined_and_its_calls_are_answered(self):
        site = self.bridge_report(ORIGIN, False)
        self.assertEqual(site["title"], {"ok": True, "value": "Velkaris"})
        self.assertEqual(site["greet"], {"ok": True, "value": "张三"})
        pids = wait_for(web_processes, what="the web process")
        client_mounts = os.readlink(f"/proc/{self.client.proc.pid}/ns/mnt")
        self.assertTrue(os.path.exists(self.client.stderr_path))
        for pid in pids:
            self.assertNotEqual(os.readlink(f"/proc/{pid}/ns/mnt"), client_mounts, pid)
            self.assertEqual(seccomp_mode(pid), "2", pid)  # a seccomp filter
            # The player's files are out of its sight: of the client's home folder it sees the
            # parts the engine binds (the cache), not the client's own log beside them.
            self.assertFalse(os.path.exists(f"/proc/{pid}/root{self.client.stderr_path}"), pid)
        self.assertNotIn(SANDBOX_OFF, self.client.stderr())


class WebSandboxUnavailableTest(BridgeTest):
    """Where bubblewrap cannot make the sandbox, the player reads so once and plays on."""
    scenario = "/vlks/bridge.php"

    def start_client(self):
        if os.geteuid() != 0:
            self.skipTest("standing in for /usr/bin/bwrap needs a mount namespace of our own")
        # A bubblewrap that fails as it does on a kernel without unprivileged user namespaces,
        # bound over the real one in a mount namespace of the client's own.
        stand_in = os.path.join(self.client.home, "bwrap")
        with open(stand_in, "w", encoding="utf-8") as f:
            f.write("#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\n"
                    "exit 1\n")
        os.chmod(stand_in, 0o755)
        self.client.wrapper = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                               f"mount --bind '{stand_in}' /usr/bin/bwrap && exec \"$0\""]
        super().start_client()

    def test_the_player_is_told_once_and_the_page_runs_without_it(self):
        site = self.bridge_report(ORIGIN, False)
        self.assertEqual(site["title"], {"ok": True, "value": "Velkaris"})
        lines = [line for line in self.client.stderr().splitlines() if SANDBOX_OFF in line]
        self.assertEqual(lines, ["velkaris: the web engine's sandbox cannot start on this system "
                                 "(bwrap failed: bwrap: No permissions to create new namespace): "
                                 "pages run without it, with the player's own rights"])
        client_mounts = os.readlink(f"/proc/{self.client.proc.pid}/ns/mnt")
        for pid in wait_for(web_processes, what="the web process"):
            self.assertEqual(os.readlink(f"/proc/{pid}/ns/mnt"), client_mounts, pid)


class FallbackPageTest(BridgeTest):
    scenario = "velkaris://localhost/"

    def region(self, top, bottom):
        width, height, rgb = self.desktop.pixels(self.window)
        return rgb[top * width * 3:bottom * width * 3]

    def test_the_local_page_is_served_and_its_greet_form_answers(self):
        self.wait_visible()
        # The page's own style sheet paints the background (light or dark by preference).
        backgrounds = {b"\xf6\xf6\xf6", b"\x2f\x2f\x2f"}
        wait_for(lambda: self.region(5, 6)[30:33] in backgrounds, timeout=20,
                 what="the fallback page's background")
        x, y, width, height = self.desktop.geometry(self.window)
        # Under the title and the form, where the reply line goes.
        below_form = self.region(height * 2 // 5, height - 10)
        # The name input is the page's first focusable element.
        self.desktop.x("xdotool", "windowactivate", "--sync", str(self.window))
        self.desktop.key("Tab")
        self.desktop.x("xdotool", "type", "--delay", "40", "vlks", check=True)
        self.desktop.key("Return")
        # The reply appears under the form.
        wait_for(lambda: self.region(height * 2 // 5, height - 10) != below_form,
                 what="the greet reply")


# --- Notification actions ---
class NotificationActionsTest(BridgeTest):
    """A page's notifications with buttons, on a desktop whose notification service
    (notification_service.py) acts on each one at once: it chooses its last button, or clicks
    it, then the player dismisses it."""
    scenario = f"{T}notification_actions.html"
    notifications = "test"  # the test's own service, started before the client
    act_after_ms = 500

    def start_client(self):
        if not hasattr(self, "service"):
            self.record = os.path.join(self.desktop.tmp, "notifications.jsonl")
            self.service = subprocess.Popen(
                [sys.executable, "-u", os.path.join(os.path.dirname(__file__),
                                                    "notification_service.py"),
                 self.record, str(self.act_after_ms)],
                env=self.desktop.env, stdout=subprocess.PIPE, text=True)
            self.addCleanup(lambda: (stop_process(self.service), self.service.stdout.close()))
            self.assertEqual(self.service.stdout.readline().strip(), "ready")
        super().start_client()

    def shown(self):
        with open(self.record, encoding="utf-8") as record:
            return [json.loads(line) for line in record]

    def page_report(self, mode):
        return wait_for(lambda: [r for r in self.site.reports(T + "notification_actions.html")
                                 if r.get("mode") == mode and "received" in r],
                        timeout=30, what=f"the page's report ({mode or 'actions'})")[-1]

    def test_buttons_clicks_and_closes_reach_the_page_that_showed_them(self):
        report = self.page_report("")
        self.assertEqual(report["invite"], {"ok": True, "value": 1}, report)
        self.assertEqual(report["web"]["id"], 2, report)
        # The buttons of the page's action type, after the click on the notification itself.
        shown = self.shown()
        self.assertEqual([(n["app"], n["summary"], n["actions"]) for n in shown], [
            ("Velkaris", "组队邀请", ["default", "打开", "accept", "接受", "decline", "拒绝"]),
            ("Velkaris", "副本开始", ["default", "打开"])])
        # Each notification's own events, in order; another program's (ids from 1001) none.
        received = report["received"]
        self.assertEqual([e for e in received if e["id"] == 1], [
            {"event": "actionPerformed", "actionId": "decline", "id": 1, "title": "组队邀请",
             "actionTypeId": "invite"},
            {"event": "closed", "reason": "dismissed", "id": 1}])
        self.assertEqual([e for e in received if e["id"] == 2], [
            {"event": "actionPerformed", "actionId": "default", "id": 2, "title": "副本开始",
             "actionTypeId": None},
            {"event": "closed", "reason": "dismissed", "id": 2}])
        self.assertEqual(len(received), 4, received)
        # The page's Notification object heard its click and its end.
        self.assertEqual((report["web"]["clicked"], report["web"]["closed"]), (True, True))
        self.assertIsNone(self.client.proc.poll())


class NotificationOfAPageGoneTest(NotificationActionsTest):
    """The page shows a notification and goes on at once to the next page, which listens
    before the player acts on it."""
    scenario = f"{T}notification_actions.html?leave"
    act_after_ms = 3000

    def test_the_next_page_hears_nothing_of_it(self):
        successor = self.page_report("successor")
        left = [r for r in self.site.reports(T + "notification_actions.html")
                if r.get("mode") == "leave"][-1]
        self.assertEqual(left["invite"], {"ok": True, "value": 1})
        # The service did act on it while the next page listened.
        self.assertEqual(len(self.shown()), 1)
        self.assertEqual(successor["received"], [])

    test_buttons_clicks_and_closes_reach_the_page_that_showed_them = None


# Pure Wayland session: weston without X, nothing on it to click or type.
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


# --- Images from pages (image|from_bytes, image|from_path) ---

IMAGES = T + "images.html"
# The page's 2x2 PNG: red, green / blue, white at half opacity.
PNG_2X2 = bytes.fromhex(
    "89504e470d0a1a0a0000000d494844520000000200000002080600000072b60d2400000013494441"
    "5478da63f8cfc0f01f0c813408340000494909789c5117920000000049454e44ae426082")


class ImagesTest(BridgeTest):
    scenario = IMAGES

    def start_client(self):
        # A file in the application's own data folder, which pages may read.
        own = os.path.join(self.client.home, "data", "vlks.127.0.0.1")
        os.makedirs(own, exist_ok=True)
        with open(os.path.join(own, "vlks-e2e.png"), "wb") as f:
            f.write(PNG_2X2)
        super().start_client()

    def report(self):
        return wait_for(lambda: self.site.reports(IMAGES), timeout=90,
                        what="the images page's report")[-1]

    def pixels(self, result):
        self.assertIs(result.get("ok"), True, result)
        return base64.b64decode(result["value"])

    def test_pages_decode_images_and_hostile_input_is_refused(self):
        r = self.report()
        # Each format, each shape of byte input, decoded into held images.
        for key, size in (("png", 2), ("jpeg", 8), ("ico", 16), ("bmp", None)):
            with self.subTest(key):
                self.assertIs(r[key].get("ok"), True, r[key])
                self.assertIsInstance(r[key]["value"]["rid"], int)
        self.assertEqual((r["png"]["value"]["width"], r["png"]["value"]["height"]), (2, 2))
        self.assertEqual(self.pixels(r["png_rgba"]), bytes(
            [255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128]))
        self.assertEqual((r["jpeg"]["value"]["width"], r["jpeg"]["value"]["height"]), (8, 8))
        jpeg = self.pixels(r["jpeg_rgba"])
        self.assertEqual(len(jpeg), 8 * 8 * 4)
        for red, green, blue, alpha in zip(*[iter(jpeg)] * 4):  # lossy: close to rgb(200, 40, 40)
            self.assertLess(max(abs(red - 200), abs(green - 40), abs(blue - 40)), 8)
            self.assertEqual(alpha, 255)
        self.assertEqual(self.pixels(r["ico_rgba"]), bytes([10, 20, 30, 255]) * 16 * 16)
        self.assertEqual((r["bmp"]["value"]["width"], r["bmp"]["value"]["height"]), (3, 2))
        self.assertEqual(self.pixels(r["bmp_rgba"]), bytes([40, 80, 120, 255]) * 6)

        # A PNG bomb is refused from its declared size, a 100 MB array before any operation
        # runs; both name the operation.
        self.assertIs(r["bomb"].get("ok"), False, r["bomb"])
        self.assertEqual(r["bomb"]["error"], "image|from_bytes: the image is 100000x100000 "
                                             "pixels, over the limit of 16384x16384")
        self.assertIs(r["huge"].get("ok"), False, r["huge"])
        self.assertRegex(r["huge"]["error"],
                         r"^image\|from_bytes: message of \d+ bytes exceeds the limit of "
                         r"16777216 bytes$")
        self.assertEqual(r["not_an_image"]["error"],
                         "image|from_bytes: the data is not a PNG, JPEG, ICO or BMP image")

        # Files: the application's own may be read; the player's others may not, whether or
        # not they exist.
        self.assertIs(r["own"].get("ok"), True, r["own"])
        self.assertEqual((r["own"]["value"]["width"], r["own"]["value"]["height"]), (2, 2))
        for key, path in (("foreign", "/etc/passwd"), ("missing", "/etc/vlks-no-such-file.png")):
            self.assertEqual(r[key], {"ok": False, "error": (
                f"image|from_path: {path} is neither a file the player picked in an open "
                "dialog nor under the application's data or cache folders")})
        self.assertIn("the path must be absolute", r["relative"]["error"])

        # Released by resources|close; the page and the client go on.
        self.assertEqual(r["close"], {"ok": True, "value": None})
        self.assertIn("no image with resource id", r["after_close"]["error"])
        self.assertEqual(r["name"], {"ok": True, "value": "Velkaris"})
        self.assertIsNone(self.client.proc.poll())


class ImagePickedFileTest(BridgeTest):
    def start_client(self):
        self.picked = os.path.join(self.client.home, "pictures", "portrait.png")
        os.makedirs(os.path.dirname(self.picked))
        with open(self.picked, "wb") as f:
            f.write(PNG_2X2)
        self.scenario = IMAGES + "?file=" + urllib.parse.quote(self.picked)
        super().start_client()

    def test_a_file_the_player_picked_may_be_read(self):
        chooser = wait_for(lambda: self.dialogs("vlks-pick-image"), timeout=30,
                           what="the open dialog")[-1]
        self.desktop.x("xdotool", "windowactivate", "--sync", str(chooser))
        # The chooser takes keys once it has drawn itself, and its location field once open;
        # the path's completion settles before Return. None of these shows outside the dialog's
        # own widgets, so each gets a pause.
        time.sleep(1)
        self.desktop.key("ctrl+l")
        time.sleep(0.5)
        self.desktop.x("xdotool", "type", "--delay", "20", self.picked, check=True)
        time.sleep(1)
        self.desktop.key("Return")
        r = wait_for(lambda: self.site.reports(IMAGES), timeout=30, what="the report")[-1]
        # Refused before the player picked it, read after.
        self.assertIs(r["before_pick"].get("ok"), False, r)
        self.assertIn("is neither a file the player picked", r["before_pick"]["error"])
        self.assertEqual(r["picked"], {"ok": True, "value": self.picked})
        self.assertEqual(r["after_pick"]["value"]["width"], 2, r)
        self.assertEqual(base64.b64decode(r["after_pick_rgba"]["value"])[:4],
                         bytes([255, 0, 0, 255]))


# --- Menus and tray icons that pages make ---

class PageMenusTest(BridgeTest):
    scenario = f"{T}page_menus.html"

    def page_report(self, step):
        return wait_for(lambda: [r for r in self.site.reports(T + "page_menus.html")
                                 if r.get("step") == step], timeout=30,
                        what=f"the page's report of {step}")

    def page_tray_icon(self, shown=True):
        def find():
            icons = [i for i in self.desktop.search("--classname", "^velkaris-page-tray$")
                     if self.desktop.geometry(i)]
            return icons if shown else not icons
        return wait_for(find, what=f"the page's tray icon shown={shown}")

    def test_a_page_pops_up_its_menu_and_makes_and_removes_its_own_tray_icon(self):
        popup = self.page_report("popup")[-1]
        self.assertEqual(popup["result"], {"ok": True, "value": None})
        wait_for(self.menu_open, what="the page's menu")
        # "声音", the second item: a check item the menu ticks.
        self.desktop.key("Down", "Down", "Return")
        wait_for(lambda: not self.menu_open(), what="the page's menu to close")
        chosen = self.page_report("menu")[0]
        self.assertEqual(chosen["payload"], {"id": "sound", "rid": chosen["payload"]["rid"],
                                             "checked": True})
        self.assertEqual(chosen["checked"], {"ok": True, "value": True})

        made = self.page_report("tray_made")[-1]
        self.assertTrue(made["tray"]["ok"], made)
        self.assertEqual(made["tray"]["value"]["id"], "page-tray")
        # The client's own icon is out of the page's reach.
        self.assertEqual(made["client_tray"], {"ok": True, "value": None})
        self.assertFalse(made["remove_client_tray"]["ok"])
        for name, result in made["setters"].items():
            self.assertEqual(result, {"ok": True, "value": None}, name)
        self.assertIn("not supported on this platform", made["menu_bar"]["error"])
        self.assertIn("not supported on this platform", made["app_menu"]["error"])
        icon = self.page_tray_icon()[0]
        self.assertNotEqual(icon, self.client.tray_icon())

        x, y, width, height = self.desktop.geometry(icon)
        self.desktop.click(x + width // 2, y + height // 2, button=1)
        clicked = self.page_report("tray")[-1]
        self.assertEqual(clicked["payload"]["id"], "page-tray")
        self.assertEqual(clicked["payload"]["type"], "Click")
        self.assertEqual(clicked["beside"], {"ok": True, "value": None})

        self.desktop.click(x + width // 2, y + height // 2, button=3)
        wait_for(self.menu_open, what="the page tray's menu")
        self.desktop.key("Down", "Return")
        removed = self.page_report("removed")[-1]
        self.assertEqual(removed["result"], {"ok": True, "value": None})
        self.assertEqual(removed["after"], {"ok": True, "value": None})
        left = [r for r in self.page_report("menu") if r["payload"].get("tray")]
        self.assertEqual(left[-1]["payload"]["id"], "leave")
        self.page_tray_icon(shown=False)

        # The client's own tray still works: its quit item ends the client.
        self.tray_menu(QUIT)
        self.assertEqual(self.client.wait_exit(), 0, self.client.stderr())


def run_suite(tests):
    return unittest.TextTestRunner(verbosity=2).run(unittest.TestSuite(tests))


# What the player sees when the system lets the game down: each fault, and the class whose
# tests show it. The run ends with this table and each row's outcome.
FAULTS = (
    ("web process killed", "the page reloads; the third crash in a minute shows a page "
     "offering a reload", "EngineCrashTest"),
    ("network process killed", "the game plays on, and reloads", "NetworkProcessCrashTest"),
    ("web engine's sandbox cannot start", "one line says so; the game runs without it",
     "WebSandboxUnavailableTest"),
    ("no tray host, login page", "\"minimise to tray\" minimises", "NoTrayHostTest"),
    ("no tray host, game page", "\"minimise to tray\" minimises; the boss key works",
     "NoTrayHostGamePageTest"),
    ("profile folder unusable", "a dialog naming the folder; exit 70", "UnusableProfileTest"),
    ("notification service absent", "notifications fail; the game plays on",
     "AbsentNotificationServiceTest"),
    ("notification service hung", "notifications fail; nothing else waits",
     "HungNotificationServiceTest"),
    ("one hotkey taken", "one line naming it; the other hotkeys work", "TakenHotkeyTest"),
    ("a second start", "the running game comes forward; the second ends with 0",
     "SecondInstanceTest"),
    ("SIGTERM, SIGINT, SIGHUP", "the game ends as its quit does, exit 0", "ShutdownTest"),
    ("pure Wayland session", "the game runs natively; without the portal's global shortcuts, "
     "one line per hotkey", "WaylandTest"),
)


def test_classes(suite):
    for test in suite:
        yield from (test_classes(test) if isinstance(test, unittest.TestSuite)
                    else [type(test).__name__])


def print_faults(ran, skipped, failing):
    ran = ran - {type(test).__name__ for test, _ in skipped}
    failed = {name.split(".")[-2] for name in failing}
    print("fault matrix:")
    for fault, seen, name in FAULTS:
        outcome = "FAIL" if name in failed else "pass" if name in ran else "not run"
        print(f"  {outcome:7} {fault}: {seen} ({name})")


# Quarantine: cases that fail now and then for a cause not yet mended, by name (ClassTest or
# ClassTest.test_x), each with that cause. They are skipped, and named on every run, until the
# cause is fixed; a failure of any other case fails the run, which never runs a case again.
# Empty: every case runs.
QUARANTINE = {
}


# The modules beside this one whose cases this runner runs too, each one feature's.
FEATURE_MODULES = ("test_render_path",)


def owner(class_name, modules):
    """The module that defines the test class `class_name` (a stale name stops the run)."""
    return next(m for m in modules if isinstance(getattr(m, class_name, None), type))


def own_tests(module):
    """The cases of the classes `module` defines, not of those it imports."""
    return unittest.TestSuite(
        unittest.defaultTestLoader.loadTestsFromTestCase(cls) for cls in vars(module).values()
        if isinstance(cls, type) and issubclass(cls, unittest.TestCase)
        and cls.__module__ == module.__name__)


def quarantine(modules):
    """Marks each quarantined case skipped, and prints the list."""
    print(f"quarantined ({len(QUARANTINE)}):" + ("" if QUARANTINE else " none"))
    for name, cause in QUARANTINE.items():
        print(f"  {name}: {cause}")
        class_name, _, method = name.partition(".")
        cls = getattr(owner(class_name, modules), class_name)
        # Method by method, and on this class only: a skip marked on a class would pass to the
        # classes derived from it.
        for method in [method] if method else unittest.defaultTestLoader.getTestCaseNames(cls):
            setattr(cls, method, unittest.skip(f"quarantined: {cause}")(getattr(cls, method)))


def main():
    import importlib
    import sys
    module = __import__(__name__)
    # The feature modules import this one by its name: the same module, not a second copy.
    sys.modules.setdefault("test_client", module)
    features = [importlib.import_module(name) for name in FEATURE_MODULES]
    modules = [module, *features]
    quarantine(modules)
    # Names of test classes or methods (ClassTest, ClassTest.test_x) run just those.
    names = sys.argv[1:]
    loader = unittest.defaultTestLoader
    suite = (unittest.TestSuite(loader.loadTestsFromName(name, owner(name.split(".")[0], modules))
                                for name in names) if names
             else unittest.TestSuite([loader.loadTestsFromModule(module),
                                      *(own_tests(feature) for feature in features)]))
    ran = set(test_classes(suite))  # the suite forgets its tests as it runs them
    result = run_suite([suite])
    failing = sorted({getattr(test, "test_case", test).id()  # a subtest: its whole test
                      for test, _ in result.failures + result.errors})
    for test, reason in result.skipped:
        if reason.startswith("quarantined: "):
            print("skipped-quarantined:", test.id())
    print_faults(ran, result.skipped, failing)
    return finish(result.testsRun, len(failing), len(result.skipped))


if __name__ == "__main__":
    raise SystemExit(main())
