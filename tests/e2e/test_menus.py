"""Menus and tray icons that pages make.
"""
from base import QUIT, T, BridgeTest
from harness import wait_for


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
