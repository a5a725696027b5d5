"""Runs the end-to-end suite: every test case of the test_*.py modules beside this file, in the
order of their class names, or those named on the command line.

    suite.py [NAME ...]

A NAME is a test class (ClassTest), one of its tests (ClassTest.test_x) or a module
(test_bridge). Environment: see base.py. Prints the quarantine list first and the fault matrix
last, then "N passed, N failed, N skipped"; the exit status is non-zero on any failure.
"""
import importlib
import os
import sys
import unittest

from harness import HERE, finish

# Run on their own: the package's checks, which .ci/run runs on the installed and on the
# extracted package after this suite.
SEPARATE = {"test_package"}

# Quarantine: cases that fail now and then for a cause not yet mended, by name (ClassTest or
# ClassTest.test_x), each with that cause. They are skipped, and named on every run, until the
# cause is fixed; a failure of any other case fails the run, which never runs a case again.
# Empty: every case runs.
QUARANTINE = {
}

# What the player sees when the system lets the game down: each fault, and the class whose
# tests show it. The run ends with this table and each row's outcome.
FAULTS = (
    ("web process killed", "the page reloads; the third crash in a minute shows a page "
     "offering a reload", "EngineCrashTest"),
    ("network process killed", "the game plays on, and reloads", "NetworkProcessCrashTest"),
    ("web engine's sandbox cannot start", "one line says so; the game runs without it",
     "WebSandboxUnavailableTest"),
    ("no tray host, login page", "\"minimise to tray\" minimises", "NoTrayHostTest"),
    ("no tray host, game page", "\"minimise to tray\" minimises; the boss key works",
     "NoTrayHostGamePageTest"),
    ("profile folder unusable", "a dialog naming the folder; exit 70", "UnusableProfileTest"),
    ("notification service absent", "notifications fail; the game plays on",
     "AbsentNotificationServiceTest"),
    ("notification service hung", "notifications fail; nothing else waits",
     "HungNotificationServiceTest"),
    ("one hotkey taken", "one line naming it; the other hotkeys work", "TakenHotkeyTest"),
    ("a second start", "the running game comes forward; the second ends with 0",
     "SecondInstanceTest"),
    ("SIGTERM, SIGINT, SIGHUP", "the game ends as its quit does, exit 0", "ShutdownTest"),
    ("pure Wayland session", "the game runs natively; without the portal's global shortcuts, "
     "one line per hotkey", "WaylandTest"),
)


def run_suite(tests):
    return unittest.TextTestRunner(verbosity=2).run(unittest.TestSuite(tests))


def load_modules():
    names = sorted(entry[:-len(".py")] for entry in os.listdir(HERE)
                   if entry.startswith("test_") and entry.endswith(".py"))
    return [importlib.import_module(name) for name in names if name not in SEPARATE]


def test_classes(modules):
    """{class name: class} of the test cases the modules define (not those they import). Names
    are unique across the suite: the command line names a class alone."""
    found = {}
    for module in modules:
        for name, value in vars(module).items():
            if not (isinstance(value, type) and issubclass(value, unittest.TestCase)
                    and value.__module__ == module.__name__):
                continue
            if name in found:
                raise SystemExit(f"two test classes named {name}: in "
                                 f"{found[name].__module__} and {module.__name__}")
            found[name] = value
    return found


def select(classes, modules, names):
    """The suite of `names` (all cases, by class name, without any)."""
    loader = unittest.defaultTestLoader
    if not names:
        return unittest.TestSuite(loader.loadTestsFromTestCase(classes[name])
                                  for name in sorted(classes))
    by_module = {module.__name__: module for module in modules}
    suite = unittest.TestSuite()
    for name in names:
        class_name, _, method = name.partition(".")
        if name in by_module:
            suite.addTests(loader.loadTestsFromTestCase(cls) for cls_name, cls
                           in sorted(classes.items()) if cls.__module__ == name)
        elif class_name in classes:
            cls = classes[class_name]
            suite.addTest(cls(method) if method else loader.loadTestsFromTestCase(cls))
        else:
            raise SystemExit(f"no test class, test or module named {name}")
    return suite


def quarantine(classes):
    """Marks each quarantined case skipped, and prints the list."""
    print(f"quarantined ({len(QUARANTINE)}):" + ("" if QUARANTINE else " none"))
    for name, cause in QUARANTINE.items():
        print(f"  {name}: {cause}")
        class_name, _, method = name.partition(".")
        if class_name not in classes:
            raise SystemExit(f"the quarantine names {class_name}, which no module has")
        cls = classes[class_name]
        # Method by method, and on this class only: a skip marked on a class would pass to the
        # classes derived from it.
        for method in [method] if method else unittest.defaultTestLoader.getTestCaseNames(cls):
            setattr(cls, method, unittest.skip(f"quarantined: {cause}")(getattr(cls, method)))


def class_names(suite):
    for test in suite:
        yield from (class_names(test) if isinstance(test, unittest.TestSuite)
                    else [type(test).__name__])


def print_faults(ran, skipped, failing):
    ran = ran - {type(test).__name__ for test, _ in skipped}
    failed = {name.split(".")[-2] for name in failing}
    print("fault matrix:")
    for fault, seen, name in FAULTS:
        outcome = "FAIL" if name in failed else "pass" if name in ran else "not run"
        print(f"  {outcome:7} {fault}: {seen} ({name})")


def main(names):
    modules = load_modules()
    classes = test_classes(modules)
    for _, _, name in FAULTS:
        if name not in classes:
            raise SystemExit(f"the fault matrix names {name}, which no module has")
    quarantine(classes)
    suite = select(classes, modules, names)
    ran = set(class_names(suite))  # the suite forgets its tests as it runs them
    result = run_suite([suite])
    failing = sorted({getattr(test, "test_case", test).id()  # a subtest: its whole test
                      for test, _ in result.failures + result.errors})
    for test, reason in result.skipped:
        if reason.startswith("quarantined: "):
            print("skipped-quarantined:", test.id())
    print_faults(ran, result.skipped, failing)
    return finish(result.testsRun, len(failing), len(result.skipped))


if __name__ == "__main__":
    raise SystemExit(main(sys.argv[1:]))
