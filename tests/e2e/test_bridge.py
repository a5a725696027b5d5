"""The host bridge as pages see it: the game site's rights and other origins' none, what hostile
pages try (kept frames, navigations, sandboxed frames, history), rejected input, bursts of
calls, and the local origin's page.
"""
import urllib.parse

from base import FOREIGN, LOCAL, ORIGIN, PORT, T, BridgeTest
from harness import wait_for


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
        # That nothing is gained later either: a late call has been handled once the client
        # answers the round trip.
        self.settled()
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
        # The calls still in flight as the page left: handled, and their effects made, once the
        # client answers the round trip.
        self.settled()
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
