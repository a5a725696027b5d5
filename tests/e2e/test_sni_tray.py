"""The tray as a StatusNotifierItem: a test watcher and host on the session bus (sni.py), and
the XEmbed icon as the fallback where no host shows the item.
"""
import time

from base import GAME, OFFICIAL, ORIGIN, ClientTest, sni
from harness import wait_for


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
        # Past the XEmbed icon's own wait for the item's answer (kSniAnswerWaitMs, two seconds
        # from the tray's start, with the client's): only then would it show. A timer that does
        # nothing leaves no sign to wait for, so the test outlasts it, then lets the client and
        # the window manager handle what it did.
        time.sleep(max(0.0, self.client.started + 2.5 - time.monotonic()))
        self.settled()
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
        dialog = self.ask_to_close()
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
