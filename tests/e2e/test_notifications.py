"""Pages' notifications: the desktop's notification service at fault, and the buttons, clicks
and closes of notifications reaching the page that showed them.
"""
import json
import os
import subprocess
import sys

from base import T, BridgeTest
from harness import stop_process, wait_for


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
