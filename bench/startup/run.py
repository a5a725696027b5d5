#!/usr/bin/env python3
"""Start-up time and memory of velkaris against a bare WebKitGTK program and Chromium.

Usage: run.py [--runs N] [--velkaris PATH] [--build-dir DIR] [--port PORT] [--timeout S]
              [--no-chromium]

Each program opens the demo site's login page on a private X desktop with a fresh profile, N
times, interleaved. A run's times are from starting the program to the login page's load event
(the page reports how long ago it was when it sends its report) and to the site receiving that
report (sent 600 ms after the load event); its memory is the PSS of the program and every
process under it, taken once the report is in. The medians are printed as one table, with the
goals: velkaris within 2 % of the floor with WebKit's sandbox on in both times, and within 5 MB
of the floor in memory.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.dirname(HERE))

from harness import Desktop, Site, group_alive, stop_process, wait_for  # noqa: E402
from bench_tools import (build_webkit_program, check_client_and_port, descendants,  # noqa: E402
                         stderr_tail, sweep)

LOGIN_PATH = "/vlks/client/login.php"
# The login page posts its report this long after its load event; see demo/server.py.
REPORT_DELAY_S = 0.6
PORT = 18799  # the origin velkaris is built for (build/h-startbench)
CHROMIUM_FLAGS = ["--no-sandbox", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--disable-gpu",
                  # Keeps Chromium off the session bus's keyring, which would stall it here.
                  "--password-store=basic", "--window-size=600,430"]
# velkaris may take this much longer to start than the floor with the same sandbox (its render
# path, bridge, tray and single-instance claim included).
TIME_GOAL = 1.02
MEMORY_GOAL_MB = 5.0


def build_floor(build_dir):
    """Compiles floor.cc into the build directory and returns the program's path."""
    return build_webkit_program(os.path.join(HERE, "floor.cc"),
                                os.path.join(build_dir, "startup-floor"))


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass  # gone between listing and reading
    return 0


def tree_pss_mb(root):
    pids = descendants(root)
    return sum(pss_kb(pid) for pid in pids) / 1024.0, len(pids)


def login_reports(site):
    return len(site.reports(LOGIN_PATH))


class Program:
    """One of the three contenders: how to start it with a fresh profile under `home`."""

    def __init__(self, name, argv_for):
        self.name = name
        self.argv_for = argv_for  # (home) -> (argv, extra environment)


def run_once(program, desktop, site, timeout):
    """Returns (seconds to the server-side report, PSS in MB, processes, seconds to the
    program's own load-finished line or None)."""
    home = tempfile.mkdtemp(prefix="vlks-startbench-")
    argv, extra_env = program.argv_for(home)
    env = dict(desktop.env)
    env.update({"XDG_DATA_HOME": os.path.join(home, "data"),
                "XDG_CACHE_HOME": os.path.join(home, "cache"),
                "XDG_CONFIG_HOME": os.path.join(home, "config")})
    env.update(extra_env)
    before = login_reports(site)
    proc = None
    try:
        started = time.monotonic()
        with open(os.path.join(home, "stderr.txt"), "wb") as err:
            # Only the floor talks on stdout; a pipe nobody reads could stall the others.
            out = subprocess.PIPE if program.name.startswith("floor") else subprocess.DEVNULL
            proc = subprocess.Popen(argv, env=env, stdout=out, stderr=err,
                                    start_new_session=True, text=True)
        deadline = started + timeout
        # A tight poll: its period bounds the timing error, and the site answers in well
        # under a millisecond on loopback.
        while login_reports(site) == before:
            if proc.poll() is not None:
                raise RuntimeError(f"{program.name} exited early ({proc.returncode}): "
                                   f"{stderr_tail(home)}")
            if time.monotonic() > deadline:
                raise RuntimeError(f"{program.name}: no report from the login page "
                                   f"in {timeout:.0f} s: {stderr_tail(home)}")
            time.sleep(0.005)
        elapsed = time.monotonic() - started
        memory, count = tree_pss_mb(proc.pid)
        report = site.reports(LOGIN_PATH)[before]
        to_load = None
        if "load_age_ms" in report and "received_monotonic" in report:
            to_load = report["received_monotonic"] - report["load_age_ms"] / 1000.0 - started
        own = None
        if program.name.startswith("floor"):
            line = proc.stdout.readline().split()
            own = float(line[1]) if len(line) == 2 and line[0] == "loaded" else None
        return elapsed, to_load, memory, count, own
    finally:
        if proc is not None:
            pgid = proc.pid
            stop_process(proc, group=True)
            wait_for(lambda: not group_alive(pgid), timeout=10, what=f"{program.name} to end")
            if proc.stdout is not None:
                proc.stdout.close()
        shutil.rmtree(home, ignore_errors=True)


def programs(args, floor):
    url = f"http://127.0.0.1:{args.port}{LOGIN_PATH}"
    found = [Program("velkaris", lambda home: ([args.velkaris], {})),
             Program("floor", lambda home: ([floor, url], {})),
             # The same with WebKit's sandbox on, which velkaris turns on where it can.
             Program("floor+sb", lambda home: ([floor, "--sandbox", url], {}))]
    if not args.no_chromium:
        chromium = shutil.which("chromium")
        if chromium is None:
            sys.exit("chromium is missing: apt-get install -y chromium (or pass --no-chromium)")
        found.append(Program("chromium", lambda home: (
            [chromium, f"--user-data-dir={os.path.join(home, 'chromium')}", *CHROMIUM_FLAGS,
             f"--app={url}"], {})))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "h-startbench"))
    parser.add_argument("--velkaris", help="the client (default: BUILD_DIR/.../velkaris)")
    parser.add_argument("--port", type=int, default=PORT,
                        help="the demo site's port; velkaris must be built for it")
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--no-chromium", action="store_true")
    args = parser.parse_args()
    check_client_and_port(args, "bench/startup/README.md")
    floor = build_floor(args.build_dir)

    desktop = Desktop()
    site = Site(args.port)
    results = {}
    try:
        desktop.start()
        site.start()
        contenders = programs(args, floor)
        for name in (p.name for p in contenders):
            results[name] = []
        # Interleaved so that a change in the machine's load hits every program alike.
        for run in range(args.runs):
            for program in contenders:
                elapsed, to_load, memory, count, own = run_once(program, desktop, site,
                                                                 args.timeout)
                results[program.name].append(
                    {"report": elapsed, "load": to_load, "pss": memory, "own": own})
                shown = f"{to_load:.3f} s to load, " if to_load is not None else ""
                extra = f", load-finished at {own:.3f} s" if own is not None else ""
                print(f"run {run + 1} {program.name:9s} {shown}{elapsed:.3f} s to report  "
                      f"{memory:7.1f} MB ({count} processes{extra})", flush=True)
    finally:
        site.stop()
        desktop.stop()
        left = sweep()
        if left:
            print(f"left behind: {left}", file=sys.stderr)

    print_table(results, args.runs)
    return 0


def print_table(results, runs):
    def values(name, key):
        return [r[key] for r in results[name] if r[key] is not None]

    def median(name, key):
        found = values(name, key)
        return statistics.median(found) if found else None

    def span(name, key, digits):
        found = values(name, key)
        return f"{min(found):.{digits}f}–{max(found):.{digits}f}" if found else "–"

    print(f"\nmedians of {runs} runs (to load: start to the login page's load event, as the page "
          f"itself reports it; to report: start to the site receiving that report, sent "
          f"{REPORT_DELAY_S * 1000:.0f} ms after the load event; memory: PSS of all the "
          f"program's processes once the report is in)\n")
    print(f"| {'program':9s} | {'to load (s)':>11s} | {'min–max (s)':>11s} | "
          f"{'to report (s)':>13s} | {'PSS (MB)':>8s} | {'min–max (MB)':>12s} |")
    print(f"|{'-' * 11}|{'-' * 12}:|{'-' * 12}:|{'-' * 14}:|{'-' * 9}:|{'-' * 13}:|")
    for name in results:
        load = median(name, "load")
        shown = f"{load:11.3f}" if load is not None else f"{'–':>11s}"
        print(f"| {name:9s} | {shown} | {span(name, 'load', 3):>11s} | "
              f"{median(name, 'report'):13.3f} | {median(name, 'pss'):8.1f} | "
              f"{span(name, 'pss', 0):>12s} |")
    own = median("floor", "own")
    if own is not None:
        print(f"\nfloor's own WEBKIT_LOAD_FINISHED: {own:.3f} s after its main() began")

    def paired(name, floor, key):
        """The median of each round's ratio: rounds are interleaved, so a change in the
        machine's speed between rounds cancels out of it."""
        ratios = [r[key] / f[key] for r, f in zip(results[name], results[floor])
                  if r[key] is not None and f[key] is not None]
        return statistics.median(ratios) if ratios else None

    print()
    times = (("load", "to load"), ("report", "to report"))
    for key, what in times:
        parts = [f"{ratio:.3f}x {floor}" for floor in ("floor+sb", "floor")
                 if (ratio := paired("velkaris", floor, key)) is not None]
        print(f"time {what:9s}: velkaris at {', '.join(parts)} (median of the rounds' ratios)")
    sandboxed = [paired("velkaris", "floor+sb", key) for key, _ in times]
    met = all(ratio is not None and ratio <= TIME_GOAL for ratio in sandboxed)
    print(f"goal: velkaris within {TIME_GOAL:.2f}x the sandboxed floor in both -> "
          f"{'met' if met else 'NOT met'}")
    v_m, f_m = median("velkaris", "pss"), median("floor", "pss")
    memory_ok = v_m - f_m <= MEMORY_GOAL_MB
    print(f"goal: velkaris within {MEMORY_GOAL_MB:.0f} MB of the floor in memory: {v_m:.1f} MB vs "
          f"{f_m:.1f} MB ({v_m - f_m:+.1f} MB) -> {'met' if memory_ok else 'NOT met'}")


if __name__ == "__main__":
    sys.exit(main())
