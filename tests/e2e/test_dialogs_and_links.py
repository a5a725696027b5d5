"""A page's own dialogs (alert, confirm) and a link that opens in the browser.
"""
from base import BridgeTest
from harness import wait_for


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
