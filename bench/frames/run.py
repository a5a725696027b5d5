#!/usr/bin/env python3
"""Frame rate and CPU of velkaris against a bare WebKitGTK program on three game-like scenes.

Usage: run.py [--rounds N] [--velkaris PATH] [--build-dir DIR] [--port PORT] [--measure S]
              [--scenes canvas,webgl,dom] [--bare-never] [--screen WxH] [--images]

Each program shows each scene (pages/: a 2D canvas of 2,000 sprites, a WebGL2 scene of 10,000
sprites, 500 animated DOM elements) maximised on a private X desktop with a fresh profile; the
runs are interleaved round by round. A scene warms up for 3 s, then records the time between
its animation frames for the measured window; the CPU time of the program's whole process tree
(UI, web and network processes, the sandbox's helpers) is read from /proc as the scene reports
the window's start and its end. The medians of the rounds are printed as one table, with the
goal: velkaris's canvas and DOM scenes at <= 0.5x the bare program's CPU per frame and >= 0.95x
its frame rate, and the WebGL scene drawing.

--images instead loads pages/imagebitmap.html (one picture decoded five ways and drawn as a
WebGL texture) in each program and on each of the engine's paths, and prints what each canvas
read back and what the screen shows.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.dirname(HERE))

from harness import Desktop, group_alive, stop_process, wait_for  # noqa: E402
from bench_tools import (build_webkit_program, check_client_and_port, descendants,  # noqa: E402
                         stderr_tail, sweep)

PAGES = os.path.join(HERE, "pages")
PORT = 18797  # the origin velkaris is built for (see README.md)
SCENES = ("canvas", "webgl", "dom")
LOGIN_PATH = "/vlks/client/login.php"
CPU_GOAL = 0.5
FPS_GOAL = 0.95
TICKS = os.sysconf("SC_CLK_TCK")


def tree_cpu_seconds(root):
    """User and system time of `root` and every live process below it, all threads."""
    total = 0
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/stat", "rb") as f:
                fields = f.read().rsplit(b")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, IndexError, ValueError):
            pass  # gone between listing and reading
    return total / TICKS


def tree_pss_mb(root):
    total = 0
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024.0


class Bench:
    """The site the programs load, and what the pages reported, with the CPU time of the
    program's tree read the moment each report arrived."""

    def __init__(self, port):
        self.port = port
        self.lock = threading.Lock()
        self.next_page = "about:blank"
        self.root = None
        self.reports = []
        self.server = None

    def start(self):
        bench = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, fmt, *args):
                pass

            def send(self, status, body, content_type="text/html; charset=utf-8"):
                data = body if isinstance(body, bytes) else body.encode("utf-8")
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(data)

            def do_GET(self):
                path = urlsplit(self.path).path
                if path == LOGIN_PATH:
                    # The client opens its login page; it goes on to the scene at once.
                    with bench.lock:
                        target = bench.next_page
                    self.send(200, f"<!doctype html><script>location.replace({json.dumps(target)})"
                                   "</script>")
                    return
                name = path[len("/frames/"):] if path.startswith("/frames/") else ""
                if name in os.listdir(PAGES):
                    with open(os.path.join(PAGES, name), "rb") as f:
                        kind = "text/javascript" if name.endswith(".js") else "text/html"
                        self.send(200, f.read(), kind + "; charset=utf-8")
                    return
                self.send(404, "not found")

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                if urlsplit(self.path).path != "/report":
                    self.send(404, "")
                    return
                with bench.lock:
                    root = bench.root
                report = json.loads(body or b"{}")
                report["at"] = time.monotonic()
                report["cpu"] = tree_cpu_seconds(root) if root else None
                if report.get("phase") == "result" and root:
                    report["pss_mb"] = tree_pss_mb(root)
                with bench.lock:
                    bench.reports.append(report)
                self.send(204, "")

        self.server = ThreadingHTTPServer(("127.0.0.1", self.port), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()

    def url(self, page, query=""):
        return f"http://127.0.0.1:{self.port}/frames/{page}?is_client=1{query}"

    def report(self, phase):
        with self.lock:
            return next((r for r in self.reports if r.get("phase") in (phase, "error")), None)


class Program:
    def __init__(self, name, argv_for, extra_env=None):
        self.name = name
        self.argv_for = argv_for  # (url) -> argv
        self.extra_env = extra_env or {}


def run_page(program, desktop, bench, url, wait_phase, timeout, on_loaded=None):
    """Starts `program` on `url` and returns the reports of the run (and what on_loaded
    returned, called with the process once `wait_phase` has been reported)."""
    home = tempfile.mkdtemp(prefix="vlks-framebench-")
    env = dict(desktop.env)
    env.update({"XDG_DATA_HOME": os.path.join(home, "data"),
                "XDG_CACHE_HOME": os.path.join(home, "cache"),
                "XDG_CONFIG_HOME": os.path.join(home, "config")})
    env.update(program.extra_env)
    with bench.lock:
        bench.reports = []
        bench.next_page = url
    proc = None
    try:
        with open(os.path.join(home, "stderr.txt"), "wb") as err:
            proc = subprocess.Popen(program.argv_for(url), env=env, stdout=subprocess.DEVNULL,
                                    stderr=err, start_new_session=True)
        with bench.lock:
            bench.root = proc.pid
        deadline = time.monotonic() + timeout
        while bench.report(wait_phase) is None:
            if proc.poll() is not None:
                raise RuntimeError(f"{program.name} exited ({proc.returncode}): "
                                   f"{stderr_tail(home)}")
            if time.monotonic() > deadline:
                raise RuntimeError(f"{program.name}: no {wait_phase} report from {url} in "
                                   f"{timeout:.0f} s: {stderr_tail(home)}")
            time.sleep(0.05)
        extra = on_loaded(proc) if on_loaded else None
        with bench.lock:
            reports = list(bench.reports)
        return reports, stderr_tail(home), extra
    finally:
        with bench.lock:
            bench.root = None
        if proc is not None:
            stop_process(proc, group=True)
            wait_for(lambda: not group_alive(proc.pid), timeout=10, what=f"{program.name} to end")
        shutil.rmtree(home, ignore_errors=True)


def measure(program, desktop, bench, scene, seconds):
    reports, stderr, _ = run_page(program, desktop, bench,
                                  bench.url(f"{scene}.html", f"&measure={int(seconds * 1000)}"),
                                  "result", timeout=seconds + 60)
    start = next(r for r in reports if r.get("phase") == "start")
    result = next(r for r in reports if r.get("phase") in ("result", "error"))
    if result["phase"] == "error":
        raise RuntimeError(f"{program.name} {scene}: {result.get('error')}")
    wall = result["at"] - start["at"]
    cpu = result["cpu"] - start["cpu"]
    line = next((l for l in stderr.splitlines() if "render path:" in l), "")
    return {"fps": result["fps"], "p50": result["p50"], "p95": result["p95"],
            "p99": result["p99"], "cores": cpu / wall,
            "cpu_ms_per_frame": cpu * 1000 / max(result["frames"], 1),
            "pss_mb": result.get("pss_mb", 0.0), "size": f"{result['width']}x{result['height']}",
            "renderer": result.get("renderer"), "render_path": line}


def build_bare(build_dir):
    return build_webkit_program(os.path.join(HERE, "bare_engine.cc"),
                                os.path.join(build_dir, "frames-bare-engine"))


def contenders(args, bare):
    found = [Program("velkaris", lambda url: [args.velkaris]),
             Program("bare", lambda url: [bare, url])]
    if args.bare_never:
        found.append(Program("bare-never", lambda url: [bare, "--never", url]))
    return found


def print_table(results, rounds):
    def median(values):
        return statistics.median(values) if values else float("nan")

    print(f"\nmedians of {rounds} rounds\n")
    print("| scene  | program    | fps   | frame p50 / p95 / p99 (ms) | CPU (cores) | "
          "CPU per frame (ms) | PSS (MB) |")
    print("|--------|------------|------:|---------------------------:|------------:|"
          "-------------------:|---------:|")
    table = {}
    for scene in results:
        for name, runs in results[scene].items():
            row = {key: median([r[key] for r in runs])
                   for key in ("fps", "p50", "p95", "p99", "cores", "cpu_ms_per_frame", "pss_mb")}
            table[(scene, name)] = row
            print(f"| {scene:6s} | {name:10s} | {row['fps']:5.1f} | "
                  f"{row['p50']:6.1f} / {row['p95']:6.1f} / {row['p99']:6.1f} | "
                  f"{row['cores']:11.2f} | {row['cpu_ms_per_frame']:18.2f} | "
                  f"{row['pss_mb']:8.1f} |")
    print()
    met = True
    for scene in results:
        client, bare = table.get((scene, "velkaris")), table.get((scene, "bare"))
        if not client or not bare:
            continue
        cpu = client["cpu_ms_per_frame"] / bare["cpu_ms_per_frame"]
        fps = client["fps"] / bare["fps"]
        if scene == "webgl":
            ok = client["fps"] > 0
            print(f"goal: webgl draws in velkaris: {client['fps']:.1f} fps "
                  f"(CPU per frame {cpu:.2f}x, frame rate {fps:.2f}x the bare program) -> "
                  f"{'met' if ok else 'NOT met'}")
        else:
            ok = cpu <= CPU_GOAL and fps >= FPS_GOAL
            print(f"goal: {scene}: CPU per frame {cpu:.2f}x (<= {CPU_GOAL}) at frame rate "
                  f"{fps:.2f}x (>= {FPS_GOAL}) the bare program -> {'met' if ok else 'NOT met'}")
        met = met and ok
    return met


def frames(args, desktop, bench, programs):
    results = {scene: {p.name: [] for p in programs} for scene in args.scenes}
    for round_number in range(args.rounds):
        for scene in args.scenes:
            for program in programs:
                r = measure(program, desktop, bench, scene, args.measure)
                results[scene][program.name].append(r)
                print(f"round {round_number + 1} {scene:6s} {program.name:10s} {r['size']} "
                      f"{r['fps']:5.1f} fps  p95 {r['p95']:5.1f} ms  {r['cores']:5.2f} cores  "
                      f"{r['cpu_ms_per_frame']:6.2f} ms CPU/frame  {r['pss_mb']:6.1f} MB"
                      + (f"  [{r['render_path']}]" if r["render_path"] and round_number == 0
                         else ""), flush=True)
    return print_table(results, args.rounds)


def screen_pixels(desktop, proc, width, variants):
    """The colour the screen shows at the centre of each variant's canvas."""
    windows = [w for w in desktop.search("--pid", str(proc.pid), "--onlyvisible")
               if desktop.geometry(w)]
    window = max(windows, key=lambda w: desktop.geometry(w)[2] * desktop.geometry(w)[3])
    x, y, w, h = desktop.geometry(window)
    out = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8",
                          "rgb:-"], env=desktop.env, capture_output=True, check=True).stdout
    found = {}
    cell = width / len(variants)
    for index, variant in enumerate(variants):
        px, py = int(cell * index + cell / 2), 200  # the canvases span 100 to 300 px
        offset = (py * w + px) * 3
        found[variant] = list(out[offset:offset + 3])
    return found


def images(args, desktop, bench, bare):
    cases = [("velkaris", Program("velkaris", lambda url: [args.velkaris])),
             ("bare, default", Program("bare", lambda url: [bare, url])),
             ("bare, never", Program("bare", lambda url: [bare, "--never", url])),
             ("bare, shared-memory", Program("bare", lambda url: [bare, url],
                                             {"WEBKIT_DMABUF_RENDERER_FORCE_SHM": "1"}))]
    print("| program, path | variant | read back (RGBA) | GL error | on screen (RGB) |")
    print("|---|---|---|---|---|")
    for label, program in cases:
        def on_loaded(proc):
            time.sleep(0.5)
            report = bench.report("images")
            return screen_pixels(desktop, proc, report["width"], report["variants"])
        reports, _, screen = run_page(program, desktop, bench, bench.url("imagebitmap.html"),
                                      "images", timeout=60, on_loaded=on_loaded)
        report = next(r for r in reports if r.get("phase") == "images")
        for variant in report["variants"]:
            result = report["results"][variant]
            read = result.get("pixel", result.get("error"))
            print(f"| {label} | {variant} | {read} | {result.get('error', '')} | "
                  f"{screen[variant]} |", flush=True)
        for variant in report.get("offscreen", []):
            result = report["results"][variant]
            print(f"| {label} | {variant} | {result.get('pixel', result.get('error'))} | | (not "
                  "shown) |", flush=True)
    print(f"\nexpected: {report['expected']}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--measure", type=float, default=10.0, help="seconds measured per run")
    parser.add_argument("--scenes", default=",".join(SCENES))
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "h-framebench"))
    parser.add_argument("--velkaris", help="the client (default: BUILD_DIR/.../velkaris)")
    parser.add_argument("--port", type=int, default=PORT,
                        help="the bench site's port; velkaris must be built for it")
    parser.add_argument("--bare-never", action="store_true",
                        help="also the bare program with hardware acceleration 'never'")
    parser.add_argument("--screen", default="1920x1080")
    parser.add_argument("--images", action="store_true",
                        help="the image-decoding check instead of the frame rates")
    args = parser.parse_args()
    args.scenes = [s for s in args.scenes.split(",") if s]
    check_client_and_port(args, "bench/frames/README.md")
    bare = build_bare(args.build_dir)
    width, height = (int(n) for n in args.screen.split("x"))
    desktop = Desktop()
    bench = Bench(args.port)
    met = True
    try:
        desktop.start(width=width, height=height)
        bench.start()
        if args.images:
            images(args, desktop, bench, bare)
        else:
            met = frames(args, desktop, bench, contenders(args, bare))
    finally:
        bench.stop()
        desktop.stop()
        left = sweep()
        if left:
            print(f"left behind: {left}", file=sys.stderr)
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
