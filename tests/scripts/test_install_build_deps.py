#!/usr/bin/python3
"""scripts/install-build-deps: its one line per step, apt's output only on failure or with -v,
and its wait for another package manager that holds the package system's lock.

    /usr/bin/python3 tests/scripts/test_install_build_deps.py     (as root)

apt-get and dpkg-query are stand-ins on PATH: dpkg-query reports one package missing, apt-get
writes as much as a real install does and records when it ran and with what. The lock is the
real one (/var/lib/dpkg/lock-frontend), held by a helper process with the same fcntl lock that
apt and dpkg take, so the script sees what it would see of a real apt-get running beside it.
"""
import os
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "install-build-deps")
LOCK = "/var/lib/dpkg/lock-frontend"

# Holds the lock until stdin closes (or for the seconds given), saying "held" once it has it.
HOLDER = textwrap.dedent("""
    import fcntl, sys, time
    lock = open(sys.argv[1], "a")
    fcntl.lockf(lock, fcntl.LOCK_EX)
    print("held", flush=True)
    time.sleep(float(sys.argv[2]))
""")


@unittest.skipUnless(os.geteuid() == 0, "needs root: it holds dpkg's lock")
class InstallBuildDepsTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.bin = os.path.join(self.work.name, "bin")
        self.calls = os.path.join(self.work.name, "calls")
        os.mkdir(self.bin)
        self.stand_in("dpkg-query", """
            # One package of the list is missing; the others are installed.
            for last; do :; done
            [ "$last" = cmake ] && exit 1
            echo "install ok installed"
            """)
        self.stand_in("apt-get", f"""
            echo "$* | lock: $(/usr/bin/python3 {ROOT}/scripts/apt-lock-holder || echo free)" \\
              >>"{self.calls}"
            for i in $(seq 500); do echo "Unpacking package $i ..."; done
            [ -z "${{APT_FAILS:-}}" ] || {{ echo "E: the last words of a failed install"; exit 100; }}
            """)
        self.holder = None

    def tearDown(self):
        if self.holder:
            self.holder.kill()
            self.holder.wait()
            self.holder.stdout.close()
        self.work.cleanup()

    def stand_in(self, name, body):
        path = os.path.join(self.bin, name)
        with open(path, "w") as file:
            file.write("#!/bin/bash\n" + textwrap.dedent(body))
        os.chmod(path, 0o755)

    def hold_lock(self, seconds):
        self.holder = subprocess.Popen([sys.executable, "-c", HOLDER, LOCK, str(seconds)],
                                       stdout=subprocess.PIPE, text=True)
        self.assertEqual(self.holder.stdout.readline().strip(), "held")
        with open(f"/proc/{self.holder.pid}/comm") as comm:
            return f"{comm.read().strip()} (pid {self.holder.pid}) holds {LOCK}"

    def run_script(self, *args, **env):
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("VELKARIS_VERBOSE", "VELKARIS_APT_LOCK_WAIT")}
        environment.update(PATH=f"{self.bin}:{os.environ['PATH']}", **env)
        return subprocess.run([SCRIPT, *args], env=environment, capture_output=True, text=True,
                              timeout=120)

    def apt_calls(self):
        with open(self.calls) as file:
            return file.read().splitlines()

    def test_output_is_one_line_per_step_unless_asked_or_failed(self):
        cases = [
            # (arguments, environment, exit code, apt's output shown)
            ((), {}, 0, False),
            (("-v",), {}, 0, True),
            ((), {"VELKARIS_VERBOSE": "1"}, 0, True),
            ((), {"APT_FAILS": "1"}, 1, True),
        ]
        for args, env, code, shown in cases:
            with self.subTest(args=args, env=env):
                result = self.run_script(*args, **env)
                self.assertEqual(result.returncode, code, result.stderr)
                output = result.stdout + result.stderr
                self.assertEqual("Unpacking package 500" in output, shown, output[-2000:])
                if not shown:
                    self.assertEqual(result.stdout.splitlines(), [
                        "install-build-deps: reading the package lists (apt-get update)",
                        "install-build-deps: installing 1 packages: cmake",
                    ])
                if code:
                    self.assertIn("E: the last words of a failed install", result.stderr)
                    self.assertIn("install-build-deps: failed: reading the package lists",
                                  result.stderr)

    def test_waits_for_the_lock_and_runs_apt_once_it_is_free(self):
        holder = self.hold_lock(3)
        started = time.monotonic()
        result = self.run_script(VELKARIS_APT_LOCK_WAIT="60")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertGreaterEqual(time.monotonic() - started, 2)
        waits = [line for line in result.stdout.splitlines() if "waiting for" in line]
        self.assertEqual(len(waits), 1, result.stdout)
        self.assertIn(f"waiting for another package manager to finish ({holder}), at most 60 s",
                      waits[0])
        calls = self.apt_calls()
        self.assertEqual(len(calls), 2, calls)
        for call in calls:
            self.assertTrue(call.endswith("| lock: free"), call)
            self.assertRegex(call, r"-o DPkg::Lock::Timeout=(5[0-9]|60) ")

    def test_gives_up_at_the_limit_naming_the_holder(self):
        holder = self.hold_lock(60)
        result = self.run_script(VELKARIS_APT_LOCK_WAIT="2")
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"gave up after 2 s waiting for another package manager: {holder}",
                      result.stderr)
        self.assertFalse(os.path.exists(self.calls), "apt-get ran while the lock was held")


if __name__ == "__main__":
    unittest.main(verbosity=2)
