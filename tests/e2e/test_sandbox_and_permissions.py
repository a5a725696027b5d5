"""The web process in the engine's sandbox (and without it, where it cannot start), and what the
engine lets pages of each origin have.
"""
import os

from base import FOREIGN, ORIGIN, T, BridgeTest
from harness import wait_for, web_processes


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
