"""Closing the window (the close question) and the XEmbed tray icon with its menu, with and
without a tray host.
"""
from base import (FULL_SCREEN, GAME, HELP, MUTE, OFFICIAL, ORIGIN, QUIT, REFRESH, SERVICE,
                  ClientTest)
from harness import wait_for


class CloseTest(ClientTest):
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
        # That nothing more happens: a window the click showed would be mapped once the client
        # and the window manager have handled it.
        self.settled()
        self.assertFalse(self.visible())

    def test_official_site_and_customer_service_open_in_the_browser(self):
        self.tray_menu(OFFICIAL)
        self.tray_menu(SERVICE)
        wait_for(lambda: len(self.client.opened()) == 2, what="two launches")
        self.assertEqual(self.client.opened(), [f"{ORIGIN}/vlks/", f"{ORIGIN}/service/"])

    def test_full_screen_item_acts_on_the_game_page_only(self):
        self.tray_menu(FULL_SCREEN)
        # That nothing happens: the window manager makes the window full screen as it handles
        # the client's request, which comes before the round trip's answer.
        self.settled()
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
