"""Processes and X11 queries for the end-to-end tests.

A Desktop is a private X server (Xvfb) with a session bus, openbox, an XEmbed tray (trayer) and a
notification daemon (dunst); a WaylandDesktop is a headless weston with a session bus and no X. A Client is the real velkaris program with its own profile folders,
talking to the demo site. Everything is started here and stopped by its own PID (the client by
its process group, which holds its web-engine processes too).
"""
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import urllib.request

from x_round_trip import RoundTrips

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def wait_for(predicate, timeout=15.0, interval=0.1, what="condition"):
    """The first true value of `predicate()`, polled until `timeout` seconds have passed; then a
    failure naming `what` and the last value seen."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        last = predicate()
        if last:
            return last
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what} (last: {last!r})")


def stop_process(proc, group=False, grace=3.0):
    """Ends `proc` (and its process group when `group`), politely first."""
    if proc is None:
        return
    pgid = proc.pid
    if proc.poll() is None:
        try:
            (os.killpg(pgid, signal.SIGTERM) if group else proc.terminate())
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass
    if group:
        try:
            os.killpg(pgid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    if proc.poll() is None:
        proc.kill()
    proc.wait()


# Every process the suite starts carries this mark in its environment, and so do their children
# (the web-engine processes, anything the session bus activates), so strays can be found.
RUN_MARK = f"VLKS_E2E_RUN={os.getpid()}-{int(time.time())}"


def marked_processes():
    """{pid: command} of the live processes that carry this run's mark."""
    found = {}
    mark = RUN_MARK.encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if mark not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/stat", "rb") as f:
                if f.read().split(b")")[-1].split()[0] == b"Z":
                    continue  # already dead, waiting for its parent to reap it
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                found[int(entry)] = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
    return found


def finish(tests_run, failed, skipped):
    """Prints the run's outcome and gives its exit status. A process of this run left alive
    counts as one more failure: a client that does not end is a fault the player would see."""
    # The last test's processes may still be on their way out.
    try:
        wait_for(lambda: not marked_processes(), timeout=5, what="the run's processes to end")
    except AssertionError:
        pass
    left = marked_processes()
    if left:
        print("processes left behind:", *(f"  {pid} {cmd}" for pid, cmd in left.items()),
              sep="\n")
    passed = tests_run - failed - skipped
    failed += 1 if left else 0
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    return 0 if failed == 0 and passed > 0 else 1


def group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False


class Desktop:
    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="vlks-e2e-desktop-")
        self.procs = []
        self.display = None
        self.env = None
        self.round_trips = None

    def start(self, width=1920, height=1080, tray_host=True, notifications="dunst"):
        """notifications: "dunst", "hung" (the service's name is taken, its calls never
        answered: the bus starts a program for it that never claims the name), "test" (none is
        started: the test starts its own, notification_service.py), or None (no service at all,
        and none the bus could start)."""
        read_fd, write_fd = os.pipe()
        marked = dict(os.environ)
        marked.update(dict([RUN_MARK.split("=", 1)]))
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=marked)
        os.close(write_fd)
        self.procs.append(xvfb)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        runtime_dir = os.path.join(self.tmp, "runtime")
        os.makedirs(runtime_dir, mode=0o700)
        env = dict(os.environ)
        env.update(dict([RUN_MARK.split("=", 1)]))
        for key in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"):
            env.pop(key, None)
        env.update({
            "DISPLAY": self.display,
            "XDG_RUNTIME_DIR": runtime_dir,
            "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"),
            "NO_AT_BRIDGE": "1",          # no accessibility bus daemons that outlive the test
            "GSETTINGS_BACKEND": "memory",  # no dconf service
            "LANG": "C.UTF-8",
        })
        bus_env = dict(env, XDG_DATA_HOME=os.path.join(self.tmp, "bus-data"))
        bus_config = ["--session"]
        if notifications is None:
            # A session bus that starts no services: the system's own service files would have
            # it start dunst on the first call.
            config = os.path.join(self.tmp, "bus.conf")
            with open(config, "w") as f:
                f.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                        "<auth>EXTERNAL</auth><policy context='default'>"
                        "<allow send_destination='*' eavesdrop='true'/>"
                        "<allow eavesdrop='true'/><allow own='*'/></policy></busconfig>")
            bus_config = ["--config-file", config]
        if notifications == "hung":
            services = os.path.join(bus_env["XDG_DATA_HOME"], "dbus-1", "services")
            os.makedirs(services)
            # The bus starts it outside our process tree: it leaves its pid for stop().
            pid_file = os.path.join(self.tmp, "hung-notifications.pid")
            with open(os.path.join(services, "hung-notifications.service"), "w") as f:
                f.write("[D-BUS Service]\nName=org.freedesktop.Notifications\n"
                        f"Exec=/bin/sh -c 'echo $$ >{pid_file}; exec sleep 600'\n")
        bus = subprocess.Popen(["dbus-daemon", *bus_config, "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=bus_env,
                               text=True)
        self.procs.append(bus)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        bus.stdout.close()
        self.env = env
        self.procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.x("xprop", "-root"),
                 what="openbox")
        if notifications == "dunst":
            self.procs.append(subprocess.Popen(["dunst"], env=env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
        if tray_host:
            self.procs.append(subprocess.Popen(
                ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                 "120", "--height", "28", "--SetDockType", "true"],
                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for(lambda: "_NET_SYSTEM_TRAY" in self.x("xprop", "-root") or self.has_tray(),
                     what="the tray host")
        return self

    def has_tray(self):
        out = subprocess.run(["xdotool", "search", "--classname", "trayer"], env=self.env,
                             capture_output=True, text=True).stdout
        return bool(out.strip())

    def stop(self):
        if self.round_trips:
            self.round_trips.close()
            self.round_trips = None
        for proc in reversed(self.procs):
            stop_process(proc)
        self.procs.clear()
        try:
            with open(os.path.join(self.tmp, "hung-notifications.pid")) as f:
                os.kill(int(f.read()), signal.SIGKILL)
        except (OSError, ValueError):
            pass
        shutil.rmtree(self.tmp, ignore_errors=True)

    def settle(self, window):
        """Returns once the program of `window` has handled everything that reached it so far
        and the window manager everything that program asked of it until then: what those two
        would do about the events so far is done. (Pinged twice: what became ready in the same
        turn of its loop as the first ping is handled by the second's.)"""
        if self.round_trips is None:
            self.round_trips = RoundTrips(self.display)
        self.round_trips.ping(window)
        self.round_trips.ping(window)
        self.round_trips.window_manager()

    # --- X queries and input ---
    def x(self, *argv, check=False):
        result = subprocess.run(list(argv), env=self.env, capture_output=True, text=True)
        if check and result.returncode != 0:
            raise AssertionError(f"{argv} failed: {result.stderr}")
        return result.stdout

    def key(self, *keys):
        # Plain `xdotool key` (no --window) so the keys go through the server's grabs.
        self.x("xdotool", "key", "--delay", "60", *keys, check=True)

    def search(self, *args):
        return [int(w) for w in self.x("xdotool", "search", *args).split()]

    def active_window(self):
        out = self.x("xdotool", "getactivewindow").strip()
        return int(out) if out else None

    def geometry(self, window):
        """The client area's (x, y, width, height) on the screen, or None when unmapped."""
        out = self.x("xwininfo", "-id", str(window))
        if "IsViewable" not in out:
            return None
        values = {k: int(v) for k, v in re.findall(
            r"(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)", out)}
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def prop(self, window, name):
        return self.x("xprop", "-id", str(window), name)

    def frame_extents(self, window):
        numbers = re.findall(r"\d+", self.prop(window, "_NET_FRAME_EXTENTS").split("=")[-1])
        return tuple(int(n) for n in numbers) if len(numbers) == 4 else (0, 0, 0, 0)

    def wm_state(self, window):
        return self.prop(window, "_NET_WM_STATE")

    def title(self, window):
        out = self.prop(window, "_NET_WM_NAME")
        match = re.search(r'= "(.*)"\s*$', out, re.S)
        return match.group(1) if match else None

    def click(self, x, y, button=1):
        self.x("xdotool", "mousemove", "--sync", str(x), str(y), check=True)
        self.x("xdotool", "click", str(button), check=True)

    def press(self, x, y, button):
        self.x("xdotool", "mousemove", "--sync", str(x), str(y), check=True)
        self.x("xdotool", "mousedown", str(button), check=True)

    def release(self, button):
        self.x("xdotool", "mouseup", str(button), check=True)

    def pixels(self, window):
        """The window's client area as (width, height, bytes of RGB), from the X server."""
        out = subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"],
                             env=self.env, capture_output=True, check=True).stdout
        x, y, width, height = self.geometry(window)
        return width, height, out

    def screen_size(self):
        out = self.x("xwininfo", "-root")
        width = int(re.search(r"Width: (\d+)", out).group(1))
        height = int(re.search(r"Height: (\d+)", out).group(1))
        return width, height


class WaylandDesktop:
    """A pure Wayland session: a headless weston with its desktop shell and a session bus, and no
    X display at all. Nothing on it can be clicked or typed: the tests read what the pages
    report and drive the client's own windows through the accessibility bus (atspi_press.py)."""

    SOCKET = "vlks-wayland"

    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="vlks-e2e-wayland-")
        self.procs = []
        self.env = None

    def start(self, width=1280, height=720):
        runtime_dir = os.path.join(self.tmp, "runtime")
        os.makedirs(runtime_dir, mode=0o700)
        env = dict(os.environ)
        env.update(dict([RUN_MARK.split("=", 1)]))
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER",
                    "GDK_BACKEND", "NO_AT_BRIDGE"):
            env.pop(key, None)
        env.update({
            "XDG_RUNTIME_DIR": runtime_dir,
            "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"),
            "GSETTINGS_BACKEND": "memory",
            "LANG": "C.UTF-8",
        })
        self.procs.append(subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.SOCKET}",
             f"--width={width}", f"--height={height}", "--idle-time=0", "--no-config",
             f"--log={os.path.join(self.tmp, 'weston.log')}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for(lambda: os.path.exists(os.path.join(runtime_dir, self.SOCKET)), what="weston")
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               env=dict(env, XDG_DATA_HOME=os.path.join(self.tmp, "bus-data")),
                               text=True)
        self.procs.append(bus)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        bus.stdout.close()
        env["WAYLAND_DISPLAY"] = self.SOCKET
        self.env = env
        return self

    def press(self, pid, window, button=None):
        """Presses the button named `button` in the window named `window` of process `pid`
        through the accessibility bus; without a button, only looks for the window. True once
        done."""
        argv = ["/usr/bin/python3", os.path.join(HERE, "atspi_press.py"), str(pid), window]
        result = subprocess.run(argv + ([button] if button else []), env=self.env,
                                capture_output=True, text=True, timeout=30)
        return result.returncode == 0

    def stop(self):
        for proc in reversed(self.procs):
            stop_process(proc)
        self.procs.clear()
        shutil.rmtree(self.tmp, ignore_errors=True)


class Site:
    """The demo game site on the port the client was built for."""

    def __init__(self, port, env=None):
        self.port = port
        self.env = env or {}  # more of the site's settings (demo/server.py)
        self.proc = None

    def start(self):
        # Another program on the port (another run of the suite, say) would answer in the
        # site's place and the client would talk to it: a failure that names neither.
        if self._up():
            raise AssertionError(f"port {self.port} already answers: another program holds it "
                                 "(another end-to-end run? VLKS_E2E_PORT picks another)")
        self.proc = subprocess.Popen(
            ["python3", os.path.join(ROOT, "demo", "server.py"), str(self.port)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=dict(os.environ, VLKS_SITE_EXTRA_PAGES=os.path.join(HERE, "pages"),
                     **dict([RUN_MARK.split("=", 1)]), **self.env))
        wait_for(self._up, what="the demo site")
        return self

    def _up(self):
        try:
            self.state()
            return True
        except OSError:
            return False

    def state(self):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/reports", timeout=2) as reply:
            return json.load(reply)

    def reports(self, page=None):
        return [r for r in self.state()["reports"] if page is None or r.get("page") == page]

    def send_client_to(self, path):
        """The next login page goes on to `path` (once)."""
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}/scenario",
                                         data=path.encode("utf-8"), method="POST")
        with urllib.request.urlopen(request, timeout=2):
            pass

    def requests(self, path):
        return self.state()["requests"].get(path, 0)

    def stop(self):
        stop_process(self.proc)


class Client:
    """The velkaris program with its own profile, on a desktop."""

    def __init__(self, desktop, binary, home=None):
        self.desktop = desktop
        self.binary = binary
        self.home = home or tempfile.mkdtemp(prefix="vlks-e2e-home-")
        self.open_log = os.path.join(self.home, "xdg-open.log")
        self.proc = None
        self.stderr_path = os.path.join(self.home, "stderr.txt")
        # A command that ends by running its last argument, the program, in its own place
        # (`unshare` without --fork): the program keeps the PID the suite started.
        self.wrapper = []

    def start(self):
        env = dict(self.desktop.env)
        env.update({
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "PATH": os.path.join(HERE, "bin") + os.pathsep + env.get("PATH", ""),
            "VLKS_E2E_OPEN_LOG": self.open_log,
        })
        self.started = time.monotonic()
        with open(self.stderr_path, "ab") as err:
            self.proc = subprocess.Popen([*self.wrapper, self.binary], env=env, stdout=subprocess.DEVNULL,
                                         stderr=err, start_new_session=True)
        return self

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def main_window(self, timeout=20.0):
        """The game window: a top-level window of ours that is not the tray icon."""
        def find():
            for window in self.desktop.search("--all", "--pid", str(self.proc.pid),
                                              "--classname", "^velkaris$"):
                if self.desktop.prop(window, "WM_NORMAL_HINTS").count("size") and \
                        "_NET_WM_WINDOW_TYPE_NORMAL" in self.desktop.prop(
                            window, "_NET_WM_WINDOW_TYPE"):
                    return window
            return None
        return wait_for(find, timeout=timeout, what="the game window")

    def tray_icon(self):
        """The tray icon once it is on the screen (embedded and mapped), ready to be clicked."""
        def shown():
            icons = self.desktop.search("--classname", "^velkaris-tray$")
            return next((icon for icon in icons if self.desktop.geometry(icon)), None)
        return wait_for(shown, what="the tray icon on the screen")

    def opened(self):
        if not os.path.exists(self.open_log):
            return []
        with open(self.open_log, encoding="utf-8") as f:
            return [line.rstrip("\n") for line in f]

    def wait_exit(self, timeout=10.0):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        pgid = self.proc.pid if self.proc else None
        stop_process(self.proc, group=True)
        if pgid is not None:
            # The web-engine processes leave with the client; make sure of it.
            wait_for(lambda: not group_alive(pgid), timeout=5, what="the client's processes")

    def remove_profile(self):
        shutil.rmtree(self.home, ignore_errors=True)


def web_processes():
    """The engine's web processes of this run (not the bubblewrap processes that start them)."""
    return [pid for pid, command in marked_processes().items()
            if command.split()[0].endswith("/WebKitWebProcess")]
