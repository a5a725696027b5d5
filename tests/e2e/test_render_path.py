"""End-to-end tests of the render path: the one line that names it, that it is the path the
client's rules give for this machine, and that the game page draws under it.

Run by the suite (tests/e2e/run.sh) with the other feature modules.
"""
import os
import re

from harness import wait_for
from base import GAME, ClientTest

LINE = re.compile(r"^velkaris: render path: (.+?) \((.*)\)$", re.M)
ENGINE_VARIABLES = ("WEBKIT_DISABLE_COMPOSITING_MODE", "WEBKIT_FORCE_COMPOSITING_MODE",
                    "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DMABUF_RENDERER_FORCE_SHM",
                    "WEBKIT_DMABUF_RENDERER_DISABLE_GBM")
GOLD = bytes([0xc8, 0x92, 0x2a])  # the game page's ball and button


def render_nodes():
    try:
        return sorted(name for name in os.listdir("/dev/dri") if name.startswith("renderD"))
    except OSError:
        return []


def software_by_environment(env):
    value = env.get("LIBGL_ALWAYS_SOFTWARE")
    if value not in (None, "", "0", "false", "no", "n", "f"):
        return True
    return env.get("GALLIUM_DRIVER") in ("llvmpipe", "softpipe", "swr")


def has_colour(rgb, colour):
    """Whether a pixel of packed RGB bytes has exactly `colour`."""
    at = rgb.find(colour)
    while at != -1:
        if at % 3 == 0:
            return True
        at = rgb.find(colour, at + 1)
    return False


class RenderPathTest(ClientTest):
    """The client's environment here, as a player's desktop starts it."""
    extra_env = {}

    def start_client(self):
        self.desktop.env.update(self.extra_env)  # this test's own desktop
        super().start_client()

    def chosen(self):
        found = wait_for(lambda: LINE.findall(self.client.stderr()), what="the render path line")
        self.assertEqual(len(found), 1, self.client.stderr())  # said once
        return found[0]

    def expected(self, reason):
        """The path the rules give, from the facts a test can read itself; where the answer
        hangs on the GL's renderer, which only the client asks, from the renderer it names."""
        env = self.desktop.env
        engine = [name for name in ENGINE_VARIABLES if name in env]
        if engine:
            return "the engine's own"
        if software_by_environment(env) or not render_nodes():
            return "non-composited"
        if reason.startswith("the GL is software: "):
            return "non-composited"
        if "NVIDIA proprietary driver" in reason:
            self.assertTrue(os.path.exists("/sys/module/nvidia"), reason)
            return "shared-memory"
        return "default"

    def assert_game_page_draws(self):
        self.enter_game()
        wait_for(lambda: self.site.reports(GAME), what="the game page's report")

        def screen():
            return self.desktop.pixels(self.window)[2]
        # Not blank: the page's own colours are on the screen, and its animation moves on.
        shown = wait_for(lambda: (lambda rgb: rgb if has_colour(rgb, GOLD) else None)(screen()),
                         what="the game page's colours on the screen")
        wait_for(lambda: screen() != shown, what="the game page's next frames on the screen")

    def test_the_path_is_the_rules_choice_here_and_the_game_page_draws(self):
        path, reason = self.chosen()
        self.assertEqual(path, self.expected(reason), reason)
        self.assert_game_page_draws()


class EngineVariablesWinTest(RenderPathTest):
    """Support asks for the engine's shared-memory buffers: the client leaves the path to it and
    says so, and the page draws the way the engine chose."""
    extra_env = {"WEBKIT_DMABUF_RENDERER_FORCE_SHM": "1"}

    def test_the_path_is_the_rules_choice_here_and_the_game_page_draws(self):
        path, reason = self.chosen()
        self.assertEqual(path, "the engine's own")
        self.assertEqual(reason, "WEBKIT_DMABUF_RENDERER_FORCE_SHM=1 set by the player or support")
        self.assert_game_page_draws()


class SoftwareGlByEnvironmentTest(RenderPathTest):
    """Mesa told to draw in software, on any machine: the non-composited path."""
    extra_env = {"LIBGL_ALWAYS_SOFTWARE": "1"}

    def test_the_path_is_the_rules_choice_here_and_the_game_page_draws(self):
        self.assertEqual(self.chosen(),
                         ("non-composited", "LIBGL_ALWAYS_SOFTWARE=1 makes the GL software"))
        self.assert_game_page_draws()
