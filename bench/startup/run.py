#!/usr/bin/env python3
"""Start-up time and memory of velkaris against a bare WebKitGTK program and Chromium.

Usage: run.py [--runs N] [--velkaris PATH] [--build-dir DIR] [--port PORT] [--timeout S]
              [--no-chromium]

Each program opens the demo site's login page on a private X desktop with a fresh profile, N
times. A run's time is from starting the program to the site receiving the login page's first
report (sent 600 ms after the page's load event, so it only ever arrives from a loaded page);
its memory is the PSS of the program and every process under it, taken once that report is in.
The medians of the runs are printed as one table with the goal: velkaris within 5 % of the floor
in time and within 5 MB in memory.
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
TIME_GOAL = 1.05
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
    return sum(1 for r in site.reports(LOGIN_PATH))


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
        own = None
        if program.name.startswith("floor"):
            line = proc.stdout.readline().split()
            own = float(line[1]) if len(line) == 2 and line[0] == "loaded" else None
        return elapsed, memory, count, own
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
                elapsed, memory, count, own = run_once(program, desktop, site, args.timeout)
                results[program.name].append((elapsed, memory, own))
                extra = f", load-finished at {own:.3f} s" if own is not None else ""
                print(f"run {run + 1} {program.name:9s} {elapsed:.3f} s  {memory:7.1f} MB "
                      f"({count} processes{extra})", flush=True)
    finally:
        site.stop()
        desktop.stop()
        left = sweep()
        if left:
            print(f"left behind: {left}", file=sys.stderr)

    print_table(results, args.runs)
    return 0


def print_table(results, runs):
    def median(name, index):
        values = [r[index] for r in results[name] if r[index] is not None]
        return statistics.median(values) if values else None

    print(f"\nmedians of {runs} runs (time: start to the login page's report, which the page "
          f"sends {REPORT_DELAY_S * 1000:.0f} ms after its load event; memory: PSS of all "
          f"the program's processes once that report is in)\n")
    print(f"| {'program':9s} | {'to report (s)':>13s} | {'min–max (s)':>11s} | "
          f"{'≈ to load (s)':>13s} | {'PSS (MB)':>8s} | {'min–max (MB)':>12s} |")
    print(f"|{'-' * 11}|{'-' * 14}:|{'-' * 12}:|{'-' * 14}:|{'-' * 9}:|{'-' * 13}:|")
    for name in results:
        t, m = median(name, 0), median(name, 1)
        times = [r[0] for r in results[name]]
        sizes = [r[1] for r in results[name]]
        print(f"| {name:9s} | {t:13.3f} | {min(times):5.2f}–{max(times):<5.2f} | "
              f"{t - REPORT_DELAY_S:13.3f} | {m:8.1f} | {min(sizes):6.0f}–{max(sizes):<5.0f} |")
    own = median("floor", 2)
    if own is not None:
        print(f"\nfloor's own WEBKIT_LOAD_FINISHED: {own:.3f} s after its main() began")

    v_t, f_t = median("velkaris", 0), median("floor", 0)
    v_m, f_m = median("velkaris", 1), median("floor", 1)
    time_ok = v_t <= f_t * TIME_GOAL
    memory_ok = v_m - f_m <= MEMORY_GOAL_MB
    print(f"\ngoal: velkaris within 5 % of the floor in time: {v_t:.3f} s vs {f_t:.3f} s "
          f"({(v_t / f_t - 1) * 100:+.1f} %) -> {'met' if time_ok else 'NOT met'}")
    print(f"goal: velkaris within 5 MB of the floor in memory: {v_m:.1f} MB vs {f_m:.1f} MB "
          f"({v_m - f_m:+.1f} MB) -> {'met' if memory_ok else 'NOT met'}")
    s_t = median("floor+sb", 0)
    print(f"velkaris against the floor with the sandbox on: {v_t:.3f} s vs {s_t:.3f} s "
          f"({v_t / s_t:.3f}x)")


if __name__ == "__main__":
    sys.exit(main())
