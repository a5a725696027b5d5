#!/usr/bin/env python3
"""Renders the packaging icon set in icons/ from the artwork icons/velkaris.svg.

Run by hand after the artwork changes (needs rsvg-convert from librsvg2-bin and ImageMagick's
/usr/bin/convert); the results are committed, so building never needs these tools except
ImageMagick, which turns icons/32x32.png into the window icon's raw pixels.
"""
import pathlib
import struct
import subprocess
import tempfile

ICONS = pathlib.Path(__file__).resolve().parents[2] / "icons"
ARTWORK = ICONS / "velkaris.svg"
# The sizes Windows wants in an executable's icon group, small to large.
ICO_SIZES = [16, 24, 32, 48, 64, 256]
# icns entry types holding PNG data, by pixel size.
ICNS_TYPES = [(b"icp4", 16), (b"icp5", 32), (b"ic11", 32), (b"icp6", 64), (b"ic12", 64),
              (b"ic07", 128), (b"ic08", 256), (b"ic13", 256), (b"ic09", 512), (b"ic14", 512),
              (b"ic10", 1024)]


def render(size: int, out: pathlib.Path) -> None:
    raw = out.with_suffix(".raw.png")
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), str(ARTWORK), "-o", str(raw)],
                   check=True)
    # 8-bit RGBA whatever the renderer chose, so every consumer reads one format.
    subprocess.run(["/usr/bin/convert", str(raw), "-define", "png:color-type=6",
                    "-define", "png:bit-depth=8", "-strip", f"PNG32:{out}"], check=True)
    raw.unlink()


def write_icns(pngs: dict, out: pathlib.Path) -> None:
    entries = b""
    for kind, size in ICNS_TYPES:
        data = pngs[size].read_bytes()
        entries += kind + struct.pack(">I", 8 + len(data)) + data
    out.write_bytes(b"icns" + struct.pack(">I", 8 + len(entries)) + entries)


def main() -> None:
    with tempfile.TemporaryDirectory() as tmp:
        sizes = sorted(set(ICO_SIZES) | {s for _, s in ICNS_TYPES} | {128})
        pngs = {}
        for size in sizes:
            pngs[size] = pathlib.Path(tmp) / f"{size}.png"
            render(size, pngs[size])
        (ICONS / "32x32.png").write_bytes(pngs[32].read_bytes())
        (ICONS / "128x128.png").write_bytes(pngs[128].read_bytes())
        (ICONS / "128x128@2x.png").write_bytes(pngs[256].read_bytes())
        subprocess.run(["/usr/bin/convert", *[str(pngs[s]) for s in ICO_SIZES],
                        str(ICONS / "icon.ico")], check=True)
        write_icns(pngs, ICONS / "icon.icns")


if __name__ == "__main__":
    main()
