"""What the test programs under Wine share: their work folder and Wine's environment, tools run
with their output kept in a log, a program's output read through a file, waiting for a
condition, and the tally of passed and failed checks.

Never read a pipe that Wine's helper processes might inherit: they can hold it open for as long
as the Wine server lives, so output always goes through a file.
"""
import os
import subprocess
import sys
import tempfile
import time
import traceback


def log(*args):
    print(*args, flush=True)


def wait_for(predicate, timeout=15.0, step=0.25):
    end = time.time() + timeout
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


class Wine:
    """Wine's environment for the programs of BUILD_DIR (prefix: $VELKARIS_WINEPREFIX, else
    BUILD_DIR/wine-prefix) and a work folder of `name`'s own."""

    def __init__(self, build, name, dll_overrides, run_timeout=60, output_timeout=30):
        self.work = tempfile.mkdtemp(prefix=f"velkaris-{name}-")
        self.env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES=dll_overrides)
        self.env["WINEPREFIX"] = os.environ.get("VELKARIS_WINEPREFIX",
                                                os.path.join(build, "wine-prefix"))
        self.run_timeout = run_timeout
        self.output_timeout = output_timeout
        self.results = []

    def run(self, *args, check=True, timeout=None, cwd=None):
        with open(os.path.join(self.work, "tool.log"), "ab") as out:
            return subprocess.run(args, env=self.env, stdout=out, stderr=out, check=check,
                                  timeout=timeout or self.run_timeout, cwd=cwd)

    def output(self, *args):
        """(exit code, standard output) of a program, its errors dropped."""
        path = os.path.join(self.work, "output.txt")
        with open(path, "wb") as out:
            code = subprocess.run(args, env=self.env, stdout=out, stderr=subprocess.DEVNULL,
                                  timeout=self.output_timeout).returncode
        return code, open(path, encoding="utf-8", errors="replace").read()

    def check(self, name, function, on_failure=None):
        """Runs one check; a failed step fails it and the suite goes on. `on_failure()` may
        return more to say about a failure (where a screenshot is)."""
        try:
            function()
            self.results.append(True)
            log(f"PASS {name}")
        except Exception as error:
            self.results.append(False)
            more = on_failure() if on_failure else ""
            log(f"FAIL {name}: {error}{more}")
            traceback.print_exc(limit=2, file=sys.stdout)

    def summary(self):
        """Prints "N passed, N failed"; the exit code for it."""
        passed = sum(self.results)
        print(f"{passed} passed, {len(self.results) - passed} failed")
        return 0 if passed == len(self.results) else 1
