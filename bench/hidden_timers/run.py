#!/usr/bin/env python3
"""Whether the game page keeps its one-second keep-alive while the Windows client is minimised
or hidden in the tray.

Usage: run.py wine BUILD_DIR [--seconds S]
       run.py serve [--port PORT]

`wine`: velkaris.exe of BUILD_DIR (tests/win32/run.sh builds it and the stand-in runtime) runs
under Wine on the stand-in WebView2 runtime, whose page calls the host every second
(VELKARIS_FAKE_WEBVIEW2=keepalive). For S seconds each (default 30) the window is shown,
minimised and hidden (SW_HIDE, as for the tray); the table gives, per state, the answers that
reached the page, the mean and the longest gap between them, and whether the client ever told
the engine that the view is hidden (put_IsVisible 0). This measures the client's half only: the
stand-in has no renderer, so Chromium's throttling of a hidden page's timers is not in it.

`serve`: for a real Windows PC (see README.md): serves page.html as the login page of a site at
http://127.0.0.1:PORT and prints what the page reports of its own timers each minute.
"""
import argparse
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "win32"))

CLIENT_STATE_STABLE = ("Software\\Microsoft\\EdgeUpdate\\ClientState\\"
                       "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}")
STATES = (("shown", None, None), ("minimised", "minimize", "restore"), ("hidden", "hide", "show"))
MARK = "keep-alive answered at "


def answer_times(log_path):
    if not os.path.exists(log_path):
        return []
    with open(log_path, encoding="utf-8") as log:
        return [int(line[len(MARK):].split()[0]) for line in log if line.startswith(MARK)]


def run_wine(build, seconds):
    from wine_tools import Wine, wait_for

    wine = Wine(build, "hidden-timers", "mscoree,mshtml=")
    if not os.path.isdir(wine.env["WINEPREFIX"]):
        wine.run("wineboot", "-i", check=False, timeout=180)
    # Named by its version, as an installed runtime's folder is.
    installed = os.path.join(wine.work, "120.0.2210.91")
    runtime = os.path.join(installed, "EBWebView", "x64")
    os.makedirs(runtime)
    shutil.copy(os.path.join(build, "stub/engine/EmbeddedBrowserWebView.dll"), runtime)
    wine.run("wine", "reg", "add", f"HKLM\\{CLIENT_STATE_STABLE}", "/v", "EBWebView", "/d",
             "Z:" + installed.replace("/", "\\"), "/f", "/reg:32")
    folder = tempfile.mkdtemp(dir=wine.work)
    for name in ("velkaris.exe", "WebView2Loader.dll", "libidn2-0.dll"):
        shutil.copy(os.path.join(build, "src/client", name), folder)
    log_path = os.path.join(folder, "fake-webview2.log")
    program = subprocess.Popen(["wine", os.path.join(folder, "velkaris.exe")], cwd=folder,
                               env=dict(wine.env, VELKARIS_FAKE_WEBVIEW2="keepalive"),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    probe = os.path.join(build, "stub/window_probe.exe")
    rows = []
    try:
        if not wait_for(lambda: len(answer_times(log_path)) >= 2, 60):
            raise SystemExit("the stand-in page's keep-alive never got an answer")
        for name, away, back in STATES:
            if away:
                wine.output("wine", probe, away)
            start = len(answer_times(log_path))
            time.sleep(seconds)
            times = answer_times(log_path)[start:]
            if back:
                wine.output("wine", probe, back)
            gaps = [later - earlier for earlier, later in zip(times, times[1:])]
            rows.append((name, len(times), statistics.mean(gaps) if gaps else 0,
                         max(gaps) if gaps else 0))
        told_hidden = "put_IsVisible 0" in open(log_path, encoding="utf-8").read()
    finally:
        program.kill()
        program.wait()
        wine.run("wine", "reg", "delete", f"HKLM\\{CLIENT_STATE_STABLE}", "/f", "/reg:32",
                 check=False)
        wine.run("wineserver", "-k", check=False)
    print(f"{'state':<10} {'answers':>8} {'mean gap ms':>12} {'longest gap ms':>15}")
    for name, count, mean, longest in rows:
        print(f"{name:<10} {count:>8} {mean:>12.0f} {longest:>15}")
    print("the engine told the view is hidden (put_IsVisible 0):", "yes" if told_hidden else "no")


class Site(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(HERE, "page.html"), "rb") as page:
            body = page.read()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        print(time.strftime("%H:%M:%S"), self.rfile.read(length).decode("utf-8", "replace"),
              flush=True)
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    wine = commands.add_parser("wine")
    wine.add_argument("build")
    wine.add_argument("--seconds", type=int, default=30)
    serve = commands.add_parser("serve")
    serve.add_argument("--port", type=int, default=18797)
    args = parser.parse_args()
    if args.command == "wine":
        run_wine(os.path.abspath(args.build), args.seconds)
    else:
        http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Site).serve_forever()


if __name__ == "__main__":
    main()
