"""The game window: the login window's shape, the game page's maximised window and title, and
the hotkeys.
"""
import os
import subprocess
import time

from base import GAME, LOGIN, ClientTest
from harness import HERE, wait_for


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
        # The page is dark from its first parse on, not switched over once it is running.
        self.assertIs(self.login_report()["dark_while_parsing"], True)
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
        # That nothing more happens: the repeated presses all came before the key went up, so a
        # second toggle would be done once the client and the window manager have handled them.
        self.settled()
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
