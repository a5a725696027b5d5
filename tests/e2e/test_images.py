"""Images from pages (image|from_bytes, image|from_path).
"""
import base64
import os
import urllib.parse

from base import T, BridgeTest
from harness import wait_for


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

    def open_button(self, chooser):
        """The bottom right corner of the open dialog, where its Open button is, as pixels."""
        width, height, rgb = self.desktop.pixels(chooser)
        return b"".join(rgb[(row * width + width - 110) * 3:(row * width + width - 5) * 3]
                        for row in range(height - 45, height - 5))

    def test_a_file_the_player_picked_may_be_read(self):
        chooser = wait_for(lambda: self.dialogs("vlks-pick-image"), timeout=30,
                           what="the open dialog")[-1]
        self.desktop.x("xdotool", "windowactivate", "--sync", str(chooser))
        # The chooser takes keys once it has drawn itself, and its location field once open:
        # each step waits for the client to have handled the one before. The typed path is
        # looked up on the chooser's own time; only then is its Open button, which Return
        # presses, made sensitive, and drawn so.
        self.desktop.settle(chooser)
        self.desktop.key("ctrl+l")
        self.desktop.settle(chooser)
        insensitive = self.open_button(chooser)
        self.desktop.x("xdotool", "type", "--delay", "20", self.picked, check=True)
        wait_for(lambda: self.open_button(chooser) != insensitive,
                 what="the open dialog's Open button to become sensitive")
        self.desktop.key("Return")
        r = wait_for(lambda: self.site.reports(IMAGES), timeout=30, what="the report")[-1]
        # Refused before the player picked it, read after.
        self.assertIs(r["before_pick"].get("ok"), False, r)
        self.assertIn("is neither a file the player picked", r["before_pick"]["error"])
        self.assertEqual(r["picked"], {"ok": True, "value": self.picked})
        self.assertEqual(r["after_pick"]["value"]["width"], 2, r)
        self.assertEqual(base64.b64decode(r["after_pick_rgba"]["value"])[:4],
                         bytes([255, 0, 0, 255]))
