"""What the benchmark runners share: a free port for their site, the processes below a program,
its standard error's tail, and the end of what the desktop's session bus started for it."""
import os
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "e2e"))

from harness import marked_processes, wait_for  # noqa: E402


def port_free(port):
    """Whether nothing listens on `port`: another site there would answer for ours."""
    with socket.socket() as probe:
        # As the site's own server does, so that our last run's closed connections don't count.
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


def descendants(root):
    """The PIDs of `root` and every live process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                ppid = int(f.read().rsplit(b")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def stderr_tail(home):
    try:
        with open(os.path.join(home, "stderr.txt"), encoding="utf-8", errors="replace") as f:
            return f.read()[-2000:]
    except OSError:
        return ""


def sweep(grace=5.0):
    """Ends what the session bus started for the programs (document portal and the like): such
    services are no one's child here, yet carry this run's mark. Returns what would not end."""
    try:
        wait_for(lambda: not marked_processes(), timeout=grace, what="the desktop's services")
    except AssertionError:
        for sig in (signal.SIGTERM, signal.SIGKILL):
            for pid in marked_processes():
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            time.sleep(1.0)
    return marked_processes()


def check_client_and_port(args, readme):
    """Stops the run unless args.velkaris (default: the client in args.build_dir) can run and
    nothing listens on args.port yet; `readme` says how to build the client."""
    if args.velkaris is None:
        args.velkaris = os.path.join(args.build_dir, "src", "client", "velkaris")
    if not os.access(args.velkaris, os.X_OK):
        sys.exit(f"no velkaris at {args.velkaris}: build it first (see {readme})")
    if not port_free(args.port):
        sys.exit(f"port {args.port} is taken (another demo site?): free it, or rebuild velkaris "
                 f"for another VELKARIS_SITE_ORIGIN and pass --port")


def build_webkit_program(source, binary):
    """Compiles `source`, a bare WebKitGTK program, into `binary` unless it is up to date, and
    returns its path."""
    os.makedirs(os.path.dirname(binary), exist_ok=True)
    if os.path.exists(binary) and os.path.getmtime(binary) >= os.path.getmtime(source):
        return binary
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "webkit2gtk-4.1", "gtk+-3.0"],
                           check=True, capture_output=True, text=True).stdout.split()
    subprocess.run(["g++", "-std=c++20", "-O2", "-Wall", "-Wextra", "-Werror", source, "-o",
                    binary, *flags], check=True)
    return binary
