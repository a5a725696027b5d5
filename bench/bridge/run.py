#!/usr/bin/env python3
"""The host bridge's cost in the real engine: velkaris against a bare WebKitGTK program.

Usage: run.py [--rounds N] [--sequential N] [--burst N] [--port PORT] [--no-build]

Builds what it needs (the linux preset client for a local site origin, and the raw engine
yardstick raw_echo.cc with CMake), starts a private X desktop and a small site of its own, and
runs the same page (page.html) in three programs, N rounds interleaved:

  greet   velkaris; the page calls __VELKARIS__.core.invoke("greet", {name})
  string  raw_echo; the page posts a string to a script message handler that echoes it
  object  raw_echo; the page posts {name} to a handler that echoes the object

The page times N sequential round trips and a Promise.all burst of 10,000 calls. Memory is the
RSS of the program's web process and of the program itself (the UI process), read by this
script when the page asks for it: before the burst, right after it, and after a pause. The last
line printed is `sequential <r1>x raw string echo; burst <r2>x raw engine`: r1 is velkaris's time
per sequential greet over the raw string echo's, r2 velkaris's burst calls per second over the
raw string echo's (medians of the rounds).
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
from urllib.parse import parse_qsl, urlsplit

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.dirname(HERE))

from harness import Desktop, group_alive, stop_process, wait_for  # noqa: E402
from bench_tools import descendants, port_free, stderr_tail, sweep  # noqa: E402

PORT = 18774
# The client opens this page of its site first; the yardstick is sent to the same address, so
# both run the page from the same origin and server.
START_PATH = "/vlks/client/login.php"
KINDS = ("greet", "string", "object")
SEQUENTIAL_GOAL = 1.10
BURST_GOAL = 0.95
MEMORY_GOAL_MB = 5.0
WEB_PROCESS_NAME = "WebKitWebProces"  # /proc/<pid>/comm keeps 15 characters


# --- building ---

def cmake_cache_value(build_dir, name):
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                if line.startswith(name + ":"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return None


def build_client(build_dir, origin, jobs):
    """The release client (linux preset) for `origin`, in its own build folder."""
    if cmake_cache_value(build_dir, "VELKARIS_SITE_ORIGIN") != origin:
        subprocess.run(["cmake", "--preset", "linux", "-B", build_dir,
                        f"-DVELKARIS_SITE_ORIGIN={origin}"], cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", str(jobs), "--target", "velkaris"],
                   cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "src", "client", "velkaris")


def build_yardstick(build_dir, jobs):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", HERE, "-B", build_dir, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", str(jobs)], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "raw_echo")


# --- processes and memory ---

def command_name(pid):
    try:
        with open(f"/proc/{pid}/comm", encoding="utf-8", errors="replace") as f:
            return f.read().strip()
    except OSError:
        return ""


def rss_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass  # gone between listing and reading
    return 0.0


CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time `pid` has used so far."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            fields = f.read().rsplit(b")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
    except (OSError, IndexError, ValueError):
        return 0.0


def context_switches(pid):
    """How often the threads of `pid` have been switched out so far: in a sequential round trip,
    which waits on the other process at every step, the count of thread wake-ups it costs."""
    total = 0
    try:
        threads = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return 0
    for tid in threads:
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches:",
                                        "nonvoluntary_ctxt_switches:")):
                        total += int(line.split()[1])
        except (OSError, ValueError):
            pass  # a thread that ended between listing and reading
    return total


def readings(program_pid):
    """The program's own RSS, CPU time and context switches ("ui", "ui_cpu", "ui_switches") and
    its web processes' ("web", "web_cpu", "web_switches"), in MB, seconds and switches."""
    web = [pid for pid in descendants(program_pid) if command_name(pid) == WEB_PROCESS_NAME]
    return {"ui": rss_mb(program_pid), "web": sum(rss_mb(pid) for pid in web),
            "ui_cpu": cpu_seconds(program_pid), "web_cpu": sum(cpu_seconds(pid) for pid in web),
            "ui_switches": context_switches(program_pid),
            "web_switches": sum(context_switches(pid) for pid in web),
            "web_processes": len(web)}


# --- the page's site ---

class Bench:
    """What the site serves and records for the run under way."""

    def __init__(self):
        self.lock = threading.Lock()
        self.page = open(os.path.join(HERE, "page.html"), encoding="utf-8").read()
        self.settings = None
        self.program_pid = None
        self.marks = {}
        self.result = None
        self.done = threading.Event()

    def start_run(self, settings):
        with self.lock:
            self.settings = settings
            self.program_pid = None
            self.marks = {}
            self.result = None
            self.done.clear()

    def render(self):
        with self.lock:
            settings = self.settings
        return self.page.replace("/*SETTINGS*/", json.dumps(settings))


def make_handler(bench):
    class Handler(BaseHTTPRequestHandler):
        def log_message(self, fmt, *args):
            pass

        def reply(self, status, body=b"", content_type="text/html; charset=utf-8"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            url = urlsplit(self.path)
            if url.path == "/mark":
                phase = dict(parse_qsl(url.query)).get("phase", "")
                with bench.lock:
                    pid = bench.program_pid
                if pid is None:
                    self.reply(503)
                    return
                # Read before answering: the page goes on only once its memory is recorded.
                figures = readings(pid)
                with bench.lock:
                    bench.marks[phase] = figures
                self.reply(200, json.dumps(figures).encode(), "application/json")
                return
            if url.path == START_PATH:
                self.reply(200, bench.render().encode("utf-8"))
                return
            self.reply(404)

        def do_POST(self):
            if urlsplit(self.path).path != "/result":
                self.reply(404)
                return
            length = int(self.headers.get("Content-Length", "0"))
            try:
                result = json.loads(self.rfile.read(length) or b"{}")
            except ValueError:
                self.reply(400)
                return
            with bench.lock:
                bench.result = result
            bench.done.set()
            self.reply(204)

    return Handler


# --- one run ---

def run_once(kind, argv, desktop, bench, settings, timeout):
    """Starts the program on the page with fresh profile folders; returns the page's result
    with the memory marks."""
    home = tempfile.mkdtemp(prefix="vlks-bridgebench-")
    env = dict(desktop.env)
    env.update({"XDG_DATA_HOME": os.path.join(home, "data"),
                "XDG_CACHE_HOME": os.path.join(home, "cache"),
                "XDG_CONFIG_HOME": os.path.join(home, "config")})
    bench.start_run(dict(settings, kind=kind))
    proc = None
    try:
        with open(os.path.join(home, "stderr.txt"), "wb") as err:
            proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=err,
                                    start_new_session=True)
        with bench.lock:
            bench.program_pid = proc.pid
        deadline = time.monotonic() + timeout
        while not bench.done.wait(0.1):
            if proc.poll() is not None:
                raise RuntimeError(f"{kind}: the program exited early ({proc.returncode}): "
                                   f"{stderr_tail(home)}")
            if time.monotonic() > deadline:
                raise RuntimeError(f"{kind}: no result from the page in {timeout:.0f} s: "
                                   f"{stderr_tail(home)}")
        with bench.lock:
            result, marks = dict(bench.result), dict(bench.marks)
        if "error" in result:
            raise RuntimeError(f"{kind}: the page failed: {result['error']}")
        missing = {"start", "sequential", "before", "after", "settled"} - marks.keys()
        if missing:
            raise RuntimeError(f"{kind}: no memory reading at {sorted(missing)}")
        result["memory"] = marks
        return result
    finally:
        if proc is not None:
            pgid = proc.pid
            stop_process(proc, group=True)
            wait_for(lambda: not group_alive(pgid), timeout=10, what=f"{kind} to end")
        shutil.rmtree(home, ignore_errors=True)


# --- figures ---

def block_us(result, settings):
    """A run's time per sequential call: that of its median block of calls. The page's clock
    counts whole milliseconds, so a block is long enough to make that a small error."""
    return statistics.median(result["block_ms"]) * 1000 / settings["block"]


def summarise(results, settings):
    """Medians over the rounds, per kind."""
    table = {}
    for kind, runs in results.items():
        typical = [block_us(r, settings) for r in runs]
        sequential_us = statistics.median(typical)
        burst_s = statistics.median(r["burst_ms"] / 1000 for r in runs)

        def mem(phase, process):
            return statistics.median(r["memory"][phase][process] for r in runs)

        def growth(process):
            return statistics.median(r["memory"]["settled"][process] -
                                     r["memory"]["before"][process] for r in runs)

        def per_call(first, last, process, calls, scale):
            return statistics.median((r["memory"][last][process] -
                                      r["memory"][first][process]) * scale / calls for r in runs)

        phases = (("sequential", "start", "sequential"), ("burst", "before", "after"))

        table[kind] = {
            "cpu": {(phase, process): per_call(first, last, process, settings[phase], 1e6)
                    for phase, first, last in phases for process in ("ui_cpu", "web_cpu")},
            "switches": {(phase, process): per_call(first, last, process, settings[phase], 1)
                         for phase, first, last in phases
                         for process in ("ui_switches", "web_switches")},
            "sequential_us": sequential_us,
            "sequential_range": (min(typical), max(typical)),
            "sequential_all_us": statistics.median(r["sequential_ms"] * 1000 /
                                                   settings["sequential"] for r in runs),
            "burst_us": burst_s * 1e6 / settings["burst"],
            "burst_rate": settings["burst"] / burst_s,
            "burst_rate_range": (min(settings["burst"] * 1000 / r["burst_ms"] for r in runs),
                                 max(settings["burst"] * 1000 / r["burst_ms"] for r in runs)),
            "web": (mem("before", "web"), mem("after", "web"), mem("settled", "web")),
            "ui": (mem("before", "ui"), mem("after", "ui"), mem("settled", "ui")),
            "growth": growth("web") + growth("ui"),
            "web_processes": max(r["memory"]["before"]["web_processes"] for r in runs),
        }
    return table


def print_per_call(table, names, title, field, processes, decimals):
    """One table of a per-call figure: each program's UI and web process, sequential and burst."""
    ui, web = processes
    print(f"\n{title}:\n")
    print("| program          | sequential: UI | web   | burst: UI | web   |")
    print("|------------------|---------------:|------:|----------:|------:|")
    for kind in KINDS:
        v = table[kind][field]
        print(f"| {names[kind]:16s} | {v['sequential', ui]:14.{decimals}f} "
              f"| {v['sequential', web]:5.{decimals}f} | {v['burst', ui]:9.{decimals}f} "
              f"| {v['burst', web]:5.{decimals}f} |")


def print_report(table, settings, rounds):
    names = {"greet": "velkaris greet", "string": "raw string echo",
             "object": "raw object echo"}
    print(f"\nmedians of {rounds} rounds; sequential: {settings['sequential']} awaited calls "
          f"in blocks of {settings['block']}, the median block's time per call (\"all\": the "
          f"total over all of them); burst: Promise.all of {settings['burst']} calls; RSS in MB "
          f"before the burst -> right after -> {settings['settle_ms']} ms later\n")
    print("| program          | sequential µs/call | min–max     | all µs/call | calls/s "
          "| burst µs/call "
          "| burst calls/s | min–max       | web RSS (MB)            | UI RSS (MB)             "
          "| growth (MB) |")
    print("|------------------|-------------------:|------------:|------------:|--------:"
          "|--------------:"
          "|--------------:|--------------:|-------------------------|-------------------------"
          "|------------:|")
    for kind in KINDS:
        if kind not in table:
            continue
        t = table[kind]
        low, high = t["sequential_range"]
        rlow, rhigh = t["burst_rate_range"]
        web = " -> ".join(f"{v:.1f}" for v in t["web"])
        ui = " -> ".join(f"{v:.1f}" for v in t["ui"])
        print(f"| {names[kind]:16s} | {t['sequential_us']:18.1f} | {low:5.0f}–{high:<5.0f} "
              f"| {t['sequential_all_us']:11.1f} | {1e6 / t['sequential_us']:7.0f} "
              f"| {t['burst_us']:13.1f} "
              f"| {t['burst_rate']:13.0f} | {rlow:6.0f}–{rhigh:<6.0f} | {web:23s} | {ui:23s} "
              f"| {t['growth']:+11.1f} |")
    print_per_call(table, names, "CPU time per call (µs of user + system time, counted in 10 ms "
                   "ticks; less disturbed by other load on the machine than the wall-clock times)",
                   "cpu", ("ui_cpu", "web_cpu"), 1)
    print_per_call(table, names, "Context switches per call (all threads; in a sequential call "
                   "each one is a thread waking up on the round trip's path)",
                   "switches", ("ui_switches", "web_switches"), 2)
    if table["greet"]["web_processes"] > 1 or table["string"]["web_processes"] > 1:
        print("\n(web RSS sums every web process of the program)")

    greet, string, obj = table["greet"], table["string"], table["object"]
    r1 = greet["sequential_us"] / string["sequential_us"]
    r2 = greet["burst_rate"] / string["burst_rate"]
    print(f"\nvelkaris against the raw object echo: sequential "
          f"{greet['sequential_us'] / obj['sequential_us']:.2f}x, burst "
          f"{greet['burst_rate'] / obj['burst_rate']:.2f}x")
    print(f"goal: sequential <= {SEQUENTIAL_GOAL:.2f}x the raw string echo: {r1:.2f}x -> "
          f"{'met' if r1 <= SEQUENTIAL_GOAL else 'NOT met'}")
    print(f"goal: burst >= {BURST_GOAL:.2f}x the raw engine's calls/s: {r2:.2f}x -> "
          f"{'met' if r2 >= BURST_GOAL else 'NOT met'}")
    growth = greet["growth"]
    print(f"goal: velkaris's memory (web + UI) after the burst within {MEMORY_GOAL_MB:.0f} MB of "
          f"before: {growth:+.1f} MB -> {'met' if growth <= MEMORY_GOAL_MB else 'NOT met'}")
    print(f"sequential {r1:.2f}x raw string echo; burst {r2:.2f}x raw engine")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--sequential", type=int, default=2500)
    parser.add_argument("--block", type=int, default=250,
                        help="sequential calls timed together (the page's clock counts ms)")
    parser.add_argument("--burst", type=int, default=10000)
    parser.add_argument("--warmup", type=int, default=500,
                        help="calls in the warm-up burst")
    parser.add_argument("--warmup-ms", type=int, default=3000,
                        help="how long the page makes sequential calls before it times any")
    parser.add_argument("--settle-ms", type=int, default=2000)
    parser.add_argument("--port", type=int, default=PORT,
                        help="the benchmark site's port; the client is built for it")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "bench-bridge"))
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--no-build", action="store_true",
                        help="use the programs of an earlier build as they are")
    parser.add_argument("--timeout", type=float, default=120.0)
    parser.add_argument("--cpus", default=None,
                        help="run every program (and its web processes) on these CPUs only, "
                             "as taskset takes them (e.g. 0)")
    args = parser.parse_args()

    origin = f"http://127.0.0.1:{args.port}"
    client_dir = os.path.join(args.build_dir, "client")
    raw_dir = os.path.join(args.build_dir, "raw")
    if args.no_build:
        velkaris = os.path.join(client_dir, "src", "client", "velkaris")
        raw = os.path.join(raw_dir, "raw_echo")
        if cmake_cache_value(client_dir, "VELKARIS_SITE_ORIGIN") != origin:
            sys.exit(f"{client_dir} is not built for {origin}: run without --no-build")
    else:
        print(f"building the client for {origin} in {client_dir} ...", flush=True)
        velkaris = build_client(client_dir, origin, args.jobs)
        print(f"building the yardstick in {raw_dir} ...", flush=True)
        raw = build_yardstick(raw_dir, args.jobs)
    for program in (velkaris, raw):
        if not os.access(program, os.X_OK):
            sys.exit(f"missing program {program}")
    if not port_free(args.port):
        sys.exit(f"port {args.port} is taken: free it, or pass another --port")

    if args.block <= 0 or args.sequential % args.block != 0:
        sys.exit("--sequential must be a multiple of --block")
    settings = {"sequential": args.sequential, "block": args.block, "burst": args.burst,
                "warmup": args.warmup, "warmup_ms": args.warmup_ms,
                "settle_ms": args.settle_ms}
    url = origin + START_PATH
    argv = {"greet": [velkaris], "string": [raw, url], "object": [raw, url]}
    if args.cpus is not None:
        argv = {kind: ["taskset", "-c", args.cpus] + command for kind, command in argv.items()}

    bench = Bench()
    server = ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(bench))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    desktop = Desktop()
    results = {kind: [] for kind in KINDS}
    try:
        desktop.start(notifications="none")
        print("load average at the start: %.2f %.2f %.2f" % os.getloadavg(), flush=True)
        # Interleaved so that a change in the machine's load hits every program alike.
        for round_number in range(args.rounds):
            for kind in KINDS:
                result = run_once(kind, argv[kind], desktop, bench,
                                  dict(settings, run=round_number), args.timeout)
                results[kind].append(result)
                m = result["memory"]
                print("  blocks (ms): " + " ".join(f"{b:.0f}" for b in result["block_ms"]))
                print(f"round {round_number + 1} {kind:6s} sequential "
                      f"{block_us(result, settings):7.1f} µs/call, burst "
                      f"{args.burst * 1000 / result['burst_ms']:6.0f} calls/s, web RSS "
                      f"{m['before']['web']:.1f} -> {m['after']['web']:.1f} -> "
                      f"{m['settled']['web']:.1f} MB, UI RSS {m['before']['ui']:.1f} -> "
                      f"{m['after']['ui']:.1f} -> {m['settled']['ui']:.1f} MB; burst CPU µs/call UI "
                      f"{(m['after']['ui_cpu'] - m['before']['ui_cpu']) * 1e6 / args.burst:.0f}, "
                      f"web {(m['after']['web_cpu'] - m['before']['web_cpu']) * 1e6 / args.burst:.0f}",
                      flush=True)
        print("load average at the end: %.2f %.2f %.2f" % os.getloadavg(), flush=True)
    finally:
        server.shutdown()
        server.server_close()
        desktop.stop()
        left = sweep()
        if left:
            print(f"left behind: {left}", file=sys.stderr)

    print_report(summarise(results, settings), settings, args.rounds)
    return 0


if __name__ == "__main__":
    sys.exit(main())
