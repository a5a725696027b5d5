#!/usr/bin/python3
"""Smoke tests of the Windows client under Wine and Xvfb.

    /usr/bin/python3 tests/win32/smoke.py BUILD_DIR [CASE ...]

BUILD_DIR holds src/client/velkaris.exe with Microsoft's WebView2Loader.dll beside it (the
build puts it there, as the installer does), src/client/velkaris-smoke.exe, the stand-in
runtime's engine stub/engine/EmbeddedBrowserWebView.dll, two DLLs that are no loader or engine
(stub/WebView2Loader.dll, stub/not-a-dll/WebView2Loader.dll) and the helper programs
stub/quoting_test.exe, stub/hotkey_holder.exe (another program holding F11),
stub/taskbar_restart.exe (Explorer restarting) and stub/window_probe.exe (the game window as
Windows holds it); tests/win32/run.sh builds them all. No WebView2 runtime can be had
here, so the window, tray, hotkey, dialog, launch and quit paths run in velkaris-smoke.exe: the
same program with a stand-in page (an address field: typing an address and Enter "navigates").
velkaris.exe itself runs for its missing-runtime paths, and on the stand-in runtime
(tests/win32/fake_webview2_loader.cc), which logs each WebView2 call it gets, laid out where the
registry (machine-wide, per-user), a policy or the environment says a runtime is: found and
started there by Microsoft's loader, as a real runtime is, or by the program's own fallback
when the loader is not beside it. A case holds the two against each other: the arguments the
fallback starts the engine with must be those Microsoft's loader passes.

Each case starts from a clean start and leaves one behind, so a CASE (a case's function name)
runs alone as it does in the whole run. Closes with "N passed, N failed".
"""
import contextlib
import functools
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from wine_tools import Wine, log, wait_for

ORIGIN = "https://play.velkaris.com"
DOWNLOAD_PAGE = "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
SCREEN = (1920, 1080)

build = os.path.abspath(sys.argv[1])
wine = Wine(build, "smoke", "mscoree,mshtml=")
work, env, run, output = wine.work, wine.env, wine.run, wine.output


def find_windows(name, visible=True):
    args = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + ["--name", name]
    code, text = output(*args)
    return text.split() if code == 0 else []


def find_window(name, timeout=15.0):
    found = wait_for(lambda: find_windows(name), timeout)
    return found[0] if found else None


def window_name(window):
    return output("xdotool", "getwindowname", window)[1].strip()


def geometry(window):
    _, text = output("xdotool", "getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in text.split() if "=" in line)
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def focus(window):
    run("xdotool", "windowfocus", "--sync", window, check=False, timeout=10)
    time.sleep(0.3)


def key(window, *keys):
    focus(window)
    run("xdotool", "key", "--clearmodifiers", *keys)
    time.sleep(0.3)


def tray_click(button):
    """Clicks the first icon of Wine's notification area; returns where."""
    tray = find_window("^Wine System Tray$")
    assert tray, "no notification area window"
    # The game window, once large, may cover it.
    run("xdotool", "windowraise", tray)
    x, y, _, _ = geometry(tray)
    run("xdotool", "mousemove", "--sync", str(x + 8), str(y + 8), "click", str(button))
    time.sleep(0.5)
    return x + 8, y + 8


# Wine's popup menu opens with its top-left corner at the mouse; its items are this tall.
MENU_TOP_MARGIN = 3
MENU_ITEM_HEIGHT = 16


def tray_menu_choose(position):
    """Opens the tray menu with the right button and clicks item `position` (1 = top)."""
    x, y = tray_click(3)
    item_y = y + MENU_TOP_MARGIN + MENU_ITEM_HEIGHT * (position - 1) + MENU_ITEM_HEIGHT // 2
    run("xdotool", "mousemove", "--sync", str(x + 30), str(item_y), "click", "1")
    time.sleep(0.5)


def recorded():
    path = os.path.join(work, "browser.log")
    return open(path).read().split() if os.path.exists(path) else []


class Program:
    """A program of BUILD_DIR started under Wine from a folder of its own. The case that started
    it is its owner: whatever the case leaves running ends with it (run_case)."""
    running = []

    def __init__(self, exe, folder_files=(), extra_env=None):
        self.folder = tempfile.mkdtemp(dir=work)
        shutil.copy(exe, self.folder)
        for extra in folder_files:
            shutil.copy(extra, self.folder)
        self.err_path = os.path.join(self.folder, "stderr.txt")
        self.process = subprocess.Popen(
            ["wine", os.path.join(self.folder, os.path.basename(exe))], cwd=self.folder,
            env=dict(env, **(extra_env or {})), stdout=subprocess.DEVNULL,
            stderr=open(self.err_path, "wb"))
        Program.running.append(self)

    def exit_code(self, timeout=20):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stderr(self):
        return open(self.err_path, encoding="utf-8", errors="replace").read()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


# Every case, once, in the order they run: (function name, what it shows, function).
CASES = []


def test(name):
    """Registers the case `name` shows. Each case sets up what it needs from a clean start (no
    program of ours running, no icon in the notification area, nothing the browser was given),
    so that any case runs alone or in any order."""
    def register(function):
        CASES.append((function.__name__, name, function))
        return function
    return register


def failure_screen():
    shot = os.path.join(work, f"failure-{len(wine.results)}.png")
    run("import", "-window", "root", shot, check=False)
    return f" (screen: {shot})"


def run_case(name, function):
    """Runs one case from a clean start and leaves a clean start behind."""
    with contextlib.suppress(FileNotFoundError):
        os.remove(os.path.join(work, "browser.log"))
    try:
        wine.check(name, function, failure_screen)
    finally:
        # Nothing of the case outlives it: its programs and the dialogs they left open, their
        # icons in the notification area (which Wine's drops on its own time after a program
        # has been killed) and the hotkeys they held. The next Wine program starts the server
        # anew.
        run("wineserver", "-k", check=False)
        run("wineserver", "-w", check=False)
        for program in Program.running:
            program.stop()
        Program.running.clear()


smoke_exe = os.path.join(build, "src/client/velkaris-smoke.exe")
real_exe = os.path.join(build, "src/client/velkaris.exe")
# Microsoft's WebView2Loader.dll, which the build puts beside the program as the installer does.
microsoft_loader = os.path.join(build, "src/client/WebView2Loader.dll")
stub_loader = os.path.join(build, "stub/WebView2Loader.dll")
engine_dll = os.path.join(build, "stub/engine/EmbeddedBrowserWebView.dll")


def start_game(game_page=False, tray=False):
    """velkaris-smoke.exe with its window up; on a game page of server 12 with `game_page`, with
    its icon in the notification area with `tray`. Returns (program, window)."""
    program = Program(smoke_exe)
    window = find_window("^Velkaris$", timeout=30)
    assert window, "no window titled Velkaris"
    if tray:
        assert find_window("^Wine System Tray$"), "no tray icon"
    if game_page:
        assert open_game_page(window), f"title is {window_name(window)!r}"
    return program, window


@test("the window appears centred on its monitor, titled with the product name")
def window_appears():
    _, window = start_game()
    x, y, w, h = geometry(window)
    # The X window is the client area; the frame adds a caption above it.
    assert abs((x + w / 2) - SCREEN[0] / 2) <= 2, f"not centred across: {x},{y} {w}x{h}"
    assert 0 <= (y + h / 2) - SCREEN[1] / 2 <= 30, f"not centred down: {x},{y} {w}x{h}"
    assert (w, h) == (600, 430), f"login window is {w}x{h}"
    # The login window can be neither resized nor maximised.
    state = probe_window()
    assert state.get("thickframe") == "0" and state.get("maximizebox") == "0", state


@test("the tray icon is in the notification area")
def tray_icon_present():
    Program(smoke_exe)
    assert find_window("^Wine System Tray$", timeout=30), "no tray icon"


@test("the tray icon comes back when the notification area restarts (TaskbarCreated)")
def tray_icon_readded():
    start_game(tray=True)
    restart = os.path.join(build, "stub/taskbar_restart.exe")
    assert output("wine", restart, "remove")[0] == 0, "could not take the icon away"
    assert wait_for(lambda: not find_windows("^Wine System Tray$"), 5), "the icon stayed"
    assert output("wine", restart, "announce")[0] == 0, "could not announce a new taskbar"
    assert wait_for(lambda: find_windows("^Wine System Tray$"), 5), "the icon did not come back"


@test("tray menu: the official site and customer service open in the browser")
def tray_opens_addresses():
    start_game(tray=True)
    tray_menu_choose(1)
    assert wait_for(lambda: f"{ORIGIN}/vlks/" in recorded()), f"recorded {recorded()}"
    tray_menu_choose(2)
    assert wait_for(lambda: f"{ORIGIN}/service/" in recorded()), f"recorded {recorded()}"


def probe_window():
    """What Windows holds of the game window: zoomed, visible, thickframe, maximizebox, size."""
    code, text = output("wine", os.path.join(build, "stub/window_probe.exe"))
    return dict(pair.split("=", 1) for pair in text.split() if "=" in pair) if code == 0 else {}


def ask_to_close(window):
    """Alt+F4 on the game window; returns the close question."""
    key(window, "alt+F4")
    dialog = find_window("^请确认$", timeout=10)
    assert dialog, "no close dialog"
    return dialog


def close_game(window, program):
    """Closes the game with the close question's first answer (Enter); exit code 0."""
    key(ask_to_close(window), "Return")
    code = program.exit_code()
    assert code == 0, f"exit code {code}"


def open_game_page(window):
    """Navigates the stand-in page to a game page of server 12; true once the title shows it."""
    focus(window)
    # Into the stand-in page's address field, at the top of the client area.
    run("xdotool", "mousemove", "--window", window, "100", "10", "click", "1")
    key(window, "End", "shift+Home")
    run("xdotool", "type", "--delay", "20", f"{ORIGIN}/vlks/game.php?is_client=1&domain=s12")
    run("xdotool", "key", "Return")
    return wait_for(lambda: window_name(window).startswith("双线12服 - Velkaris"), 15)


@test("a game page puts the server into the title and registers the hotkeys")
def game_page():
    _, window = start_game()
    assert open_game_page(window), f"title is {window_name(window)!r}"
    # Maximised and resizable, as Windows holds it. (Without a window manager Wine moves the
    # X window to the work area but leaves its size, so the X geometry does not show it.)
    state = wait_for(lambda: probe_window() if probe_window().get("zoomed") == "1" else None, 5)
    assert state, f"not maximised: {probe_window()}"
    assert state["thickframe"] == "1" and state["maximizebox"] == "1", state


@test("hotkeys: F11 and Esc switch full screen, Alt+A hides and shows the window")
def hotkeys():
    _, window = start_game(game_page=True)
    key(window, "F11")
    assert wait_for(lambda: geometry(window) == (0, 0) + SCREEN, 5), f"F11: {geometry(window)}"
    key(window, "Escape")
    assert wait_for(lambda: geometry(window) != (0, 0) + SCREEN, 5), f"Esc: {geometry(window)}"
    # That the window is maximised again is not checked: under Wine it is not (its
    # SetWindowPlacement un-maximises, and its X11 driver undoes a maximise that follows).
    key(window, "alt+a")
    assert wait_for(lambda: not find_windows("^双线12服"), 5), "Alt+A did not hide the window"
    # Hotkeys reach Wine only while one of its windows has the focus.
    key(find_window("^Wine System Tray$"), "alt+a")
    assert wait_for(lambda: find_windows("^双线12服"), 5), "Alt+A did not show the window"


@test("close dialog, second answer: the window is hidden and the tray's left click shows it")
def close_declined():
    program, window = start_game(game_page=True, tray=True)
    dialog = ask_to_close(window)
    # Wine's task dialog ignores Esc, so the second button is chosen with the keyboard. (That
    # Esc reaches a dialog while the Esc hotkey is held is shown with a file dialog below.)
    key(dialog, "Tab", "Return")
    assert wait_for(lambda: not find_windows("^双线12服"), 5), "window still shown"
    assert program.process.poll() is None, "the program ended"
    tray_click(1)
    assert wait_for(lambda: find_windows("^双线12服"), 5), "tray click did not show the window"


@test("a second start brings the hidden game back and ends with exit code 0")
def second_start():
    program, window = start_game(game_page=True)
    key(ask_to_close(window), "Tab", "Return")
    assert wait_for(lambda: not find_windows("^双线12服"), 5), "window still shown"
    again = Program(smoke_exe)
    try:
        code = again.exit_code()
        assert code == 0, f"the second start's exit code {code}: {again.stderr()}"
    finally:
        again.stop()
    assert wait_for(lambda: find_windows("^双线12服"), 5), "the game did not come back"
    assert program.process.poll() is None, "the program ended"


def tray_key(which):
    """What the notification area sends for a key on the focused tray icon: "select" (Enter or
    Space) or "menu" (the menu key or Shift+F10)."""
    code, text = output("wine", os.path.join(build, "stub/tray_keys.exe"), which)
    assert code == 0, text


@test("the tray icon answers the keyboard: Enter brings the hidden game back, the menu key "
      "opens the menu")
def tray_keyboard():
    program = Program(smoke_exe)
    try:
        window = find_window("^Velkaris$", timeout=30)
        assert window and open_game_page(window), "no game page"
        key(window, "alt+a")
        assert wait_for(lambda: not find_windows("^双线12服"), 5), "Alt+A did not hide the window"
        tray_key("select")
        assert wait_for(lambda: find_windows("^双线12服"), 5), "Enter on the icon did not show it"
        tray_key("menu")
        # The menu opens at the icon (where tray_keys.exe says it is: 40, 40); its last item is
        # 退出.
        time.sleep(1)
        item_y = 40 + MENU_TOP_MARGIN + MENU_ITEM_HEIGHT * 6 + MENU_ITEM_HEIGHT // 2
        run("xdotool", "mousemove", "--sync", "70", str(item_y), "click", "1")
        code = program.exit_code()
        assert code == 0, f"the menu did not open, or quit did not end the program: {code}"
    finally:
        program.stop()


@test("tray menu: quit ends the program with exit code 0")
def tray_quit():
    program, _ = start_game(tray=True)
    tray_menu_choose(7)
    code = program.exit_code()
    assert code == 0, f"exit code {code}"


@test("close dialog, first answer (Enter): the program ends with exit code 0")
def close_accepted():
    program = Program(smoke_exe)
    try:
        window = find_window("^Velkaris$", timeout=30)
        assert window, "no window"
        close_game(window, program)
    finally:
        program.stop()


@test("the session ends (sign-out, shutdown): the program ends with exit code 0")
def session_end():
    program = Program(smoke_exe)
    try:
        assert find_window("^Velkaris$", timeout=30), "no window"
        # Wine's own end of session: WM_QUERYENDSESSION, then WM_ENDSESSION, to every window.
        run("wine", "wineboot", "--end-session", check=False, timeout=60)
        code = program.exit_code()
        assert code == 0, f"exit code {code}: {program.stderr()}"
    finally:
        program.stop()


@test("a hotkey another program holds: one line on standard error, the game goes on")
def hotkey_taken():
    holder = subprocess.Popen(["wine", os.path.join(build, "stub/hotkey_holder.exe")], env=env,
                              stdout=open(os.path.join(work, "holder.txt"), "wb"),
                              stderr=subprocess.DEVNULL)
    program = None
    try:
        assert wait_for(lambda: "holding F11" in open(os.path.join(work, "holder.txt")).read()), \
            "the other program did not get F11"
        program = Program(smoke_exe)
        window = find_window("^Velkaris$", timeout=30)
        assert window, "no window"
        assert open_game_page(window), f"title is {window_name(window)!r}"
        expected = 'failed to register hotkey "f11": hotkey f11 is already registered by another program\n'
        assert wait_for(lambda: expected in program.stderr()), program.stderr()
        assert program.stderr().count("\n") == 1, program.stderr()
        close_game(window, program)
    finally:
        if program:
            program.stop()
        holder.kill()
        holder.wait()


@test("no loader and no runtime anywhere: a dialog offers the download page, exit is non-zero")
def missing_loader():
    clear_runtime_registry()
    before = len(recorded())
    program = Program(real_exe)
    try:
        dialog = find_window("^Velkaris$", timeout=30)
        assert dialog, "no dialog"
        key(dialog, "Return")  # the default button opens the download page
        code = program.exit_code()
        assert code not in (0, None), f"exit code {code}"
        assert "no WebView2 runtime is installed" in program.stderr(), program.stderr()
        assert wait_for(lambda: DOWNLOAD_PAGE in recorded()[before:]), f"recorded {recorded()}"
    finally:
        program.stop()


def expect_unusable_runtime(program, message):
    """The runtime cannot be used: a dialog, dismissed here, then a non-zero exit."""
    try:
        dialog = find_window("^Velkaris$", timeout=30)
        assert dialog, "no dialog"
        key(dialog, "alt+F4")
        code = program.exit_code()
        assert code not in (0, None), f"exit code {code}"
        assert message in program.stderr(), program.stderr()
    finally:
        program.stop()


@test("Microsoft's loader finds no WebView2 runtime: the dialog says so, exit is non-zero")
def missing_runtime():
    clear_runtime_registry()
    program = Program(real_exe, [microsoft_loader])
    expect_unusable_runtime(program, "no WebView2 runtime")
    assert "through Microsoft's loader" in program.stderr(), program.stderr()


@test("a WebView2 runtime without ICoreWebView2_8: the dialog says it is too old, exit is non-zero")
def old_runtime():
    with installed_stand_in():
        expect_unusable_runtime(
            Program(real_exe, [microsoft_loader], {"VELKARIS_FAKE_WEBVIEW2": "old"}),
            "too old (ICoreWebView2_8 is missing)")


# Where an installed Evergreen runtime is recorded: EdgeUpdate's client state of its channel,
# in the 32-bit view of the registry.
STABLE = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
BETA = "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
CLIENT_STATE = "Software\\Microsoft\\EdgeUpdate\\ClientState\\"
POLICIES = "Software\\Policies\\Microsoft\\Edge\\WebView2"


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def runtime_folder(version, engine=engine_dll):
    """A runtime's folder named by its version, holding `engine` (None: nothing at all)."""
    folder = os.path.join(work, "runtimes", version)
    if engine:
        os.makedirs(os.path.join(folder, "EBWebView", "x64"), exist_ok=True)
        shutil.copy(engine, os.path.join(folder, "EBWebView", "x64", "EmbeddedBrowserWebView.dll"))
    return folder


def record_runtime(root, channel, value):
    run("wine", "reg", "add", f"{root}\\{CLIENT_STATE}{channel}", "/v", "EBWebView", "/d", value,
        "/f", "/reg:32", timeout=60)


def clear_runtime_registry():
    for root in ("HKLM", "HKCU"):
        for channel in (STABLE, BETA):
            run("wine", "reg", "delete", f"{root}\\{CLIENT_STATE}{channel}", "/f", "/reg:32",
                check=False, timeout=60)
        run("wine", "reg", "delete", f"{root}\\{POLICIES}", "/f", check=False, timeout=60)


def expect_engine_started(program, runtime_type, folder, profile="\\vlks.play.velkaris.com"):
    """The window shows and the stand-in engine in `folder` got the environment request."""
    calls = lambda: stand_in_log(program)
    assert find_window("^Velkaris$", timeout=30), "no window"
    assert wait_for(lambda: "CreateCoreWebView2Controller window" in calls()), calls()
    line = next(l for l in calls().splitlines()
                if l.startswith("CreateWebViewEnvironmentWithOptionsInternal "))
    expected_dll = windows_path(folder) + "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"
    assert line.startswith(f"CreateWebViewEnvironmentWithOptionsInternal {runtime_type} "), line
    assert line.lower().endswith(" from " + expected_dll.lower()), line
    assert profile.lower() in line.lower(), line
    assert program.process.poll() is None, program.stderr()


def with_clean_registry(function):
    @functools.wraps(function)
    def wrapped():
        clear_runtime_registry()
        try:
            function()
        finally:
            clear_runtime_registry()
    return wrapped


def stand_in_log(program):
    """What the stand-in runtime has logged so far."""
    path = os.path.join(program.folder, "fake-webview2.log")
    return open(path, encoding="utf-8").read() if os.path.exists(path) else ""


def delivered(log_text):
    """The client's messages as pages received them: (document address, message) in order."""
    found = []
    for line in log_text.splitlines():
        if line.startswith("PostWebMessageAsString ["):
            document, message = line[len("PostWebMessageAsString ["):].split("] ", 1)
            found.append((document, json.loads(message)))
    return found


def answers(log_text):
    """The answers to pages' calls as pages received them: (document address, answer)."""
    return [(document, reply) for document, reply in delivered(log_text) if "id" in reply]


def answered(log_text, call_id):
    """Whether a page has received the answer to its call `call_id`."""
    return any(reply["id"] == call_id for _, reply in answers(log_text))


@contextlib.contextmanager
def installed_stand_in():
    """The stand-in runtime installed as the Stable channel is, machine-wide, for the block."""
    clear_runtime_registry()
    folder = runtime_folder("120.0.2210.91")
    record_runtime("HKLM", STABLE, windows_path(folder))
    try:
        yield folder
    finally:
        clear_runtime_registry()


@contextlib.contextmanager
def stand_in_client(scenario=None, freedoms=None, loader=True, fails=None):
    """velkaris.exe as installed (Microsoft's loader beside it) on the stand-in runtime, laid out
    as an installed runtime, playing `scenario` (see fake_webview2_loader.cc). When the block has
    done its checks, the runtime was asked nothing it did not expect and the tray's quit ends the
    client with exit code 0. `freedoms`: what the stand-in takes of a real runtime's freedoms
    (VELKARIS_FAKE_WEBVIEW2_FREEDOMS, see fake_webview2_loader.cc). Without `loader`, the
    program starts the runtime through its own fallback. `fails`: how the site's first
    addresses fail ("<WebErrorStatus>x<count>", VELKARIS_FAKE_WEBVIEW2_FAILS)."""
    extra = {"VELKARIS_FAKE_WEBVIEW2": scenario} if scenario else {}
    if freedoms:
        extra["VELKARIS_FAKE_WEBVIEW2_FREEDOMS"] = ",".join(freedoms)
    if fails:
        extra["VELKARIS_FAKE_WEBVIEW2_FAILS"] = fails
    with installed_stand_in():
        program = Program(real_exe, [microsoft_loader] if loader else [], extra)
        try:
            yield program
            assert "unexpected" not in stand_in_log(program), stand_in_log(program)
            tray_menu_choose(7)
            code = program.exit_code()
            assert code == 0, f"exit code {code}"
        finally:
            program.stop()



@test("on a stand-in WebView2 runtime: profile, settings, start page, scripts, bridge, local "
      "origin, renderer crash, mute, lost browser process, reload")
def webview_calls():
    calls = lambda: stand_in_log(program)
    context_menu = "ExecuteScript \n  window.addEventListener(\"contextmenu\""
    with stand_in_client() as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        # Both notifications of the start page run the page-load hook.
        assert wait_for(lambda: calls().count(context_menu) == 2), calls()
        text = calls()
        for expected in ("engine entry: check_running_instance=true runtime_type=0 "
                         "user_data_folder=C:\\users\\",
                         "\\AppData\\Local\\vlks.play.velkaris.com options=(none) ",
                         # Dark before the engine's first frame, not only once it is running.
                         "WEBVIEW2_DEFAULT_BACKGROUND_COLOR FF121216\n",
                         "put_IsZoomControlEnabled 0\n", "put_DefaultBackgroundColor ",
                         # A release build: no developer tools, no status bar.
                         "put_AreDevToolsEnabled 0\n", "put_IsStatusBarEnabled 0\n",
                         "AddScriptToExecuteOnDocumentCreated\n",
                         "AddWebResourceRequestedFilter http://velkaris.localhost/* 0\n",
                         f"Navigate {ORIGIN}/vlks/client/login.php\n"):
            assert expected in text, f"no {expected!r} in {text}"
        # The page's calls come back through the engine, each to the page that made it: the
        # application's command, and service operations granted to the game site (its URL
        # pattern matches).
        login_page = f"{ORIGIN}/vlks/client/login.php"
        game_page_url = f"{ORIGIN}/vlks/game.php?is_client=1&domain=s12"
        def replies():
            return {reply.get("id"): reply for _, reply in delivered(calls())}
        # The stand-in site then takes the window to a game page, whose first call opens a file
        # dialog: the system's, which gets Esc although the client now holds the Esc hotkey.
        assert find_window("^双线12服 - Velkaris", timeout=20), "no game page"
        chooser = find_window("^Choose a replay$", timeout=20)
        assert chooser, "no open dialog"
        key(chooser, "Escape")
        assert wait_for(lambda: {7, 8, 10, 11, 12, 13, 14, 15} <= replies().keys()), calls()
        documents = {reply["id"]: document for document, reply in delivered(calls())}
        assert documents == {7: login_page, 8: login_page, 10: login_page, 11: login_page,
                             12: game_page_url, 13: login_page, 14: login_page,
                             15: login_page}, documents
        assert replies()[7] == {"id": 7, "ok": True, "value": "abc"}, replies()
        assert replies()[8] == {"id": 8, "ok": True, "value": "Velkaris"}, replies()
        # Windows' own folders, and a notification from the tray icon.
        temp = replies()[10].get("value", "")
        assert replies()[10]["ok"] and temp.startswith("C:\\"), replies()
        assert temp.lower().endswith("\\temp"), replies()
        assert replies()[11] == {"id": 11, "ok": True, "value": 1}, replies()
        assert replies()[12] == {"id": 12, "ok": True, "value": None}, replies()
        # WIC decodes the page's PNG: red, green / blue, white at half opacity; a BMP bomb is
        # refused from the size its header declares, before CopyPixels. (Under Wine a PNG bomb
        # fails already in the PNG decoder's Initialize, before its size can be read.)
        assert replies()[13] == {"id": 13, "ok": True,
                                 "value": {"rid": 1, "width": 2, "height": 2}}, replies()
        assert replies()[14] == {"id": 14, "ok": True, "value": "/wAA/wD/AP8AAP//////gA=="}, \
            replies()
        assert replies()[15] == {"id": 15, "ok": False, "error": (
            "image|from_bytes: the image is 60000x60000 pixels, over the limit of "
            "16384x16384")}, replies()
        # The local origin answers its exact host only, with the decompressed start page; what
        # else the filter lets through gets a 404 instead of going to the network. Both are
        # answered from the loop, the engine waiting on a deferral.
        for uri in ("http://velkaris.localhost/index.html",
                    "http://user@velkaris.localhost/index.html"):
            assert wait_for(lambda: f"deferral completed for {uri}\n" in calls()), calls()
            assert f"put_Response for {uri}\n" in calls(), calls()
        index_size = os.path.getsize(os.path.join(os.path.dirname(__file__),
                                                  "../../frontend/index.html"))
        assert (f"CreateWebResourceResponse 200 OK [Content-Type: text/html] {index_size} bytes"
                in calls()), calls()
        assert ("CreateWebResourceResponse 404 Not Found [Content-Type: text/plain] 9 bytes"
                in calls()), calls()
        # A crashed renderer is not left as a dead page: the page is loaded again.
        assert wait_for(lambda: "Reload\n" in calls()), calls()
        tray_menu_choose(4)
        assert wait_for(lambda: "put_IsMuted 1\n" in calls()), calls()
        # The stand-in runtime then loses its browser process: a new engine is built, muted
        # still, at the game page.
        game_page = f"Navigate {ORIGIN}/vlks/game.php?is_client=1&domain=s12\n"
        assert wait_for(lambda: game_page in calls()), calls()
        rebuilt = calls()[calls().index("Close\n"):]
        assert rebuilt.count("engine entry: ") == 1, rebuilt
        # Muted again once the new engine's first page has loaded: set before, the engine does
        # not keep it.
        assert wait_for(lambda: "put_IsMuted 1\n" in calls()[calls().index("Close\n"):]), \
            calls()
        rebuilt = calls()[calls().index("Close\n"):]
        assert rebuilt.index(game_page) < rebuilt.index("NavigationCompleted ") < \
            rebuilt.index("put_IsMuted 1\n"), rebuilt
        # The game page's two one-second pauses hold the event loop, the tray menu with it.
        time.sleep(3)
        tray_menu_choose(4)
        assert wait_for(lambda: "put_IsMuted 0\n" in calls()), calls()
        tray_menu_choose(5)
        assert wait_for(lambda: "ExecuteScript window.location.reload();" in calls()), calls()


@contextlib.contextmanager
def engine_lost(freedoms, loader=True):
    """stand_in_client() playing "navigations" with `freedoms`, whose browser process is lost once
    the first page has loaded (muting makes the stand-in lose it): the block sees the rebuild."""
    with stand_in_client("navigations", freedoms, loader=loader) as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        assert wait_for(lambda: "NavigationCompleted " in stand_in_log(program)), \
            stand_in_log(program)
        tray_menu_choose(4)
        yield program


@test("on a stand-in WebView2 runtime that confirms page scripts late: the first page, and the "
      "first after the engine is rebuilt, wait for them")
def webview_late_scripts():
    calls = lambda: stand_in_log(program)
    with engine_lost(["late-scripts"]) as program:
        assert wait_for(lambda: "Close\n" in calls() and
                        "Navigate " in calls()[calls().index("Close\n"):], 30), calls()
        for part in (calls()[:calls().index("Close\n")], calls()[calls().index("Close\n"):]):
            navigate = part.index("Navigate ")
            assert part.count("AddScriptToExecuteOnDocumentCreated\n", 0, navigate) == 4, part
        # stand_in_client() then asserts that nothing navigated before the scripts were in.


@test("on a stand-in WebView2 runtime whose engine takes a while to come back: the tray's mute "
      "and refresh meanwhile wait for the new engine, and the client keeps running")
def webview_slow_rebuild():
    calls = lambda: stand_in_log(program)
    # The new engine takes three seconds.
    with engine_lost(["slow-rebuild"]) as program:
        assert wait_for(lambda: "the environment's creation takes a while" in calls()), calls()
        tray_menu_choose(4)  # sound on again
        tray_menu_choose(5)  # refresh
        assert program.process.poll() is None, program.stderr()
        assert wait_for(lambda: "ExecuteScript window.location.reload();" in calls(), 15), calls()
        rebuilt = calls()[calls().index("the environment's creation takes a while"):]
        assert "put_IsMuted 1" not in rebuilt, rebuilt
        assert rebuilt.index("NavigationCompleted ") < \
            rebuilt.index("ExecuteScript window.location.reload();"), rebuilt


@test("on a stand-in WebView2 runtime whose lost browser process takes a while to exit: the new "
      "engine starts once the old one has released the profile")
def webview_late_browser_exit():
    calls = lambda: stand_in_log(program)
    with engine_lost(["late-exit"]) as program:
        exited = "the browser process has exited\n"
        assert wait_for(lambda: exited in calls() and
                        "Navigate " in calls()[calls().index(exited):], 20), calls()
        # (stand_in_client() asserts that no environment was made while the old process ran.)
        assert calls().count("engine entry: ") == 2, calls()


@test("on a stand-in WebView2 runtime whose browser process takes a while to end: the tray's "
      "quit closes the engine and waits for its browser process before the program exits")
def webview_quit_closes_engine():
    with stand_in_client("navigations", ["late-exit"]) as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        assert wait_for(lambda: "NavigationCompleted " in stand_in_log(program)), \
            stand_in_log(program)
    # stand_in_client() has quit through the tray, and the program has ended with 0.
    text = stand_in_log(program)
    assert "the browser process has exited" in text[text.rindex("Close\n"):], text


@test("on a stand-in WebView2 runtime whose rebuilt engine fails to start once: the engine is "
      "tried again (by Microsoft's loader itself, on the same profile folder; by the client's "
      "fallback after a pause) and the game goes on")
def webview_rebuild_retried():
    calls = lambda: stand_in_log(program)
    for loader in (True, False):
        with engine_lost(["rebuild-fails-once"], loader=loader) as program:
            assert wait_for(lambda: calls().count("engine entry: ") == 3 and
                            "Navigate " in calls()[calls().rindex("engine entry: "):], 20), calls()
            # Every start on the program's own profile folder, the loader's retry too (it reads
            # the folder given to it after that call has returned).
            entries = [line for line in calls().splitlines() if line.startswith("engine entry: ")]
            assert all("\\vlks.play.velkaris.com options=" in line for line in entries), entries
            if not loader:
                assert "could not be started again" in program.stderr(), program.stderr()
                assert "trying again in 1 s" in program.stderr(), program.stderr()


@test("on a stand-in WebView2 runtime updated while the game runs (the client's own search for "
      "it): the lost browser process is rebuilt on the runtime installed now, not the one found "
      "at the start")
def webview_rebuild_on_updated_runtime():
    calls = lambda: stand_in_log(program)
    created = lambda: [line for line in calls().splitlines()
                       if line.startswith("CreateWebViewEnvironmentWithOptionsInternal ")]
    with stand_in_client("navigations", loader=False) as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        assert wait_for(lambda: "NavigationCompleted " in calls()), calls()
        # A silent update: the newer version's folder, recorded in the place of the one the
        # client started on.
        newer = runtime_folder("121.0.2277.83")
        record_runtime("HKLM", STABLE, windows_path(newer))
        tray_menu_choose(4)  # muting makes the stand-in lose its browser process
        assert wait_for(lambda: len(created()) >= 2, 30), calls()
        engine = windows_path(newer) + "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"
        assert all(line.lower().endswith(" from " + engine.lower()) for line in created()[1:]), \
            created()
        assert wait_for(lambda: "Navigate " in calls()[calls().index("Close\n"):], 20), calls()
        assert program.process.poll() is None, program.stderr()


@test("on a stand-in WebView2 runtime: an element of the page that goes full screen takes the "
      "window with it, and gives it back when it leaves")
def webview_element_fullscreen():
    calls = lambda: stand_in_log(program)
    with stand_in_client("fullscreen") as program:
        window = find_window("^Velkaris$", timeout=30)
        assert window, "no window"
        before = geometry(window)
        assert wait_for(lambda: "an element is full screen" in calls()), calls()
        assert wait_for(lambda: geometry(window) == (0, 0) + SCREEN, 5), geometry(window)
        assert wait_for(lambda: "no element is full screen" in calls(), 10), calls()
        assert wait_for(lambda: geometry(window) == before, 5), geometry(window)


@test("on a stand-in WebView2 runtime: the game site's page gets autoplay and nothing else it "
      "asks for, a frame of another origin nothing, a local frame autoplay; no answer is kept")
def webview_permissions():
    calls = lambda: stand_in_log(program)
    site = f"{ORIGIN}/vlks/client/login.php"
    # state 1 allows, 2 denies; 9 is autoplay, 99 a kind this runtime's SDK does not know.
    expected = [f"PermissionRequested {kind} {site}: state {1 if kind == 9 else 2}, not saved"
                for kind in list(range(14)) + [99]]
    expected += ["PermissionRequested 9 https://ads.example/banner.html: state 2, not saved",
                 "PermissionRequested 9 http://velkaris.localhost/index.html: state 1, not saved"]
    with stand_in_client("permissions") as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        assert wait_for(lambda: "PermissionRequested 9 http://velkaris.localhost" in calls()), \
            calls()
        answered = [line for line in calls().splitlines()
                    if line.startswith("PermissionRequested ")]
        assert answered == expected, answered


@test("on a stand-in WebView2 runtime: minimised, the page keeps its size; restored, it has the "
      "window's again")
def webview_minimised():
    calls = lambda: stand_in_log(program)
    with stand_in_client("navigations") as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        assert wait_for(lambda: "put_Bounds 600x430\n" in calls()), calls()
        before = len(calls())
        state = output("wine", os.path.join(build, "stub/window_probe.exe"), "minimize")[1]
        assert "iconic=1" in state, state
        time.sleep(1)
        assert "put_Bounds 0x0" not in calls()[before:], calls()[before:]
        state = output("wine", os.path.join(build, "stub/window_probe.exe"), "restore")[1]
        assert "iconic=0" in state, state
        assert wait_for(lambda: "put_Bounds 600x430\n" in calls()[before:]), calls()[before:]
        assert "put_Bounds 0x0" not in calls(), calls()


@test("on a stand-in WebView2 runtime: calls meet navigations; each page gets its own answers "
      "and events only")
def webview_navigations():
    login_page = f"{ORIGIN}/vlks/client/login.php"
    other_site = "https://elsewhere.example/"
    with stand_in_client("navigations") as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        # The stand-in runtime's script (fake_webview2_loader.cc, meet_navigations) ends with
        # the other site's own call, id 26.
        assert wait_for(lambda: answered(stand_in_log(program), 26), 30), stand_in_log(program)
        time.sleep(1)  # anything else the client would still send
        got = delivered(stand_in_log(program))
        listener = got[0][1].get("value")
        refusal = (f'window|title not allowed on window "main", webview "main", URL '
                   f"{other_site}")
        assert got == [
            (login_page, {"id": 20, "ok": True, "value": listener}),
            # Made while the window was heading for a download on another site, answered as
            # the login page's own calls once that navigation had ended without a document.
            (login_page, {"id": 21, "ok": True, "value": "Velkaris"}),
            (login_page, {"event": "score", "listener": listener, "payload": {"points": 1}}),
            (login_page, {"id": 22, "ok": True, "value": None}),
            # Calls 23 and 24, made while a superseded navigation and one to the other site
            # were pending, are answered nowhere: that site's page must not get them, nor the
            # event.
            (other_site, {"id": 26, "ok": False, "error": refusal}),
        ], got
        # The replaced login page's late call 25 did not run either.
        assert "OpenDevToolsWindow" not in stand_in_log(program), stand_in_log(program)


@test("on a stand-in WebView2 runtime: a page's dialog runs after the engine's handler has "
      "returned; another call and a local file are handled while it is open")
def webview_dialog_outside_handlers():
    calls = lambda: stand_in_log(program)
    replies = lambda: [reply for _, reply in answers(calls())]
    with stand_in_client("dialog") as program:
        dialog = find_window("^Replays$", timeout=30)
        assert dialog, calls()
        # The stand-in runtime's script (fake_webview2_loader.cc, play) goes on meanwhile.
        assert wait_for(lambda: "deferral completed for http://velkaris.localhost/main.js\n"
                        in calls()), calls()
        text = calls()
        for returned in ('WebMessageReceived returned {"id":30\n',
                         'WebMessageReceived returned {"id":31\n',
                         "WebResourceRequested returned http://velkaris.localhost/main.js\n",
                         "put_Response for http://velkaris.localhost/main.js\n"):
            assert returned in text, text
        assert find_windows("^Replays$"), "the dialog is no longer open"
        # Calls still wait their turn behind the dialog, in order.
        assert replies() == [], replies()
        key(dialog, "Return")
        assert wait_for(lambda: len(replies()) == 2), calls()
        assert [r["id"] for r in replies()] == [30, 31], replies()
        assert replies()[0]["ok"] and replies()[1] == {"id": 31, "ok": True, "value": "Velkaris"}


@test("on a stand-in WebView2 runtime: a page pops up a menu of its own and makes a tray icon of "
      "its own; the player's choice and click reach the page")
def webview_page_menus():
    calls = lambda: stand_in_log(program)
    events = lambda name: [message["payload"] for _, message in delivered(calls())
                           if message.get("event") == name]
    replies = lambda: {message["id"]: message for _, message in delivered(calls())
                       if "id" in message}
    with stand_in_client("menus") as program:
        window = find_window("^Velkaris$", timeout=30)
        assert window, "no window"
        # The page's menu (fake_webview2_loader.cc, menus_step) is up at (30, 30) in the game
        # window's client area (its X window): the player clicks the second item, a check item.
        assert wait_for(lambda: 'WebMessageReceived returned {"id":46' in calls(), 20), calls()
        time.sleep(1)
        x, y, _, _ = geometry(window)
        item_y = y + 30 + MENU_TOP_MARGIN + MENU_ITEM_HEIGHT + MENU_ITEM_HEIGHT // 2
        # Wine's menu takes a click on the item it has highlighted under the pointer.
        run("xdotool", "mousemove", "--sync", str(x + 30 + 16), str(item_y))
        time.sleep(0.5)
        run("xdotool", "click", "1")
        assert wait_for(lambda: events("velkaris://menu"), 10), calls()
        chosen = events("velkaris://menu")
        assert [(e["id"], e.get("checked")) for e in chosen] == [("sound", True)], chosen
        assert wait_for(lambda: 47 in replies(), 10), calls()
        assert replies()[46] == {"id": 46, "ok": True, "value": None}, replies()
        made = replies()[47]
        assert made["ok"] and made["value"]["id"] == "page-tray", made
        # The page's icon is the second in the notification area, after the client's.
        tray = find_window("^Wine System Tray$")
        run("xdotool", "windowraise", tray)
        x, y, _, height = geometry(tray)
        run("xdotool", "mousemove", "--sync", str(x + height + height // 2), str(y + height // 2),
            "click", "1")
        assert wait_for(lambda: 49 in replies(), 10), calls()
        clicks = [(e["id"], e["button"], e["button_state"]) for e in events("velkaris://tray")]
        assert clicks[:2] == [("page-tray", "Left", "Down"), ("page-tray", "Left", "Up")], clicks
        assert replies()[49] == {"id": 49, "ok": True, "value": None}, replies()
        # Beside the icon where Windows tells where it is; an error naming the operation where
        # it does not.
        beside = replies()[48]
        assert beside["ok"] or beside["error"].startswith("positioner|move_window"), beside


@test("on a stand-in WebView2 runtime: a renderer that keeps crashing is reloaded twice, then a "
      "message page waits for the player; the tray's refresh brings the page back")
def webview_renderer_crashes():
    calls = lambda: stand_in_log(program)
    login_page = f"{ORIGIN}/vlks/client/login.php"
    with stand_in_client("crashes") as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        assert wait_for(lambda: "NavigateToString " in calls(), 20), calls()
        text = calls()
        before = text[:text.index("NavigateToString ")]
        assert before.count("ProcessFailed 1\n") == 3 and before.count("Reload\n") == 2, text
        message_page = next(line for line in text.splitlines()
                            if line.startswith("NavigateToString "))
        # Its button leads back to the page, which the message page is not at.
        assert "重新加载" in message_page, message_page
        assert f'location.replace("{login_page}")' in message_page, message_page
        reloading = f"velkaris: the web engine process of {login_page} crashed; reloading the page\n"
        waiting = (f"velkaris: the web engine process of {login_page} crashed again; the page "
                   "waits for the player\n")
        assert wait_for(lambda: program.stderr().count(waiting) == 1), program.stderr()
        assert program.stderr().count(reloading) == 2, program.stderr()
        time.sleep(1)
        # The tray's refresh reloads the message page: the page itself loads instead.
        tray_menu_choose(5)
        assert wait_for(lambda: calls().count(f"Navigate {login_page}\n") == 2), calls()
        assert "cancelled " in calls()[calls().index("ExecuteScript window.location.reload"):], \
            calls()


@test("on a stand-in WebView2 runtime: a renderer that stops answering is reloaded only after "
      "15 s of reports")
def webview_renderer_hang():
    calls = lambda: stand_in_log(program)
    login_page = f"{ORIGIN}/vlks/client/login.php"
    with stand_in_client("hang") as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        assert wait_for(lambda: "ProcessFailed 2\n" in calls(), 20), calls()
        # Reported every 2 s: the first report, or the seventh, is no reason to reload yet.
        assert wait_for(lambda: "Reload\n" in calls(), 40), calls()
        text = calls()
        reports = text[:text.index("Reload\n")].count("ProcessFailed 2\n")
        assert reports >= 8, f"reloaded after {reports} reports: {text}"
        assert wait_for(lambda: calls().count(f"NavigationStarting 2 {login_page}\n") == 1), calls()
        prefix = f"velkaris: the web engine process of {login_page}"
        for line in (f"{prefix} is not responding; waiting for it\n",
                     f"{prefix} stopped responding; reloading the page\n"):
            assert program.stderr().count(line) == 1, program.stderr()


# WebErrorStatus values (WebView2.h): the site's computer cannot be reached; its certificate is
# not valid.
CANNOT_CONNECT = 12
CERTIFICATE_IS_INVALID = 5


def failed_load_line(address, failure, status, then):
    return (f"velkaris: the page {address} could not be loaded ({failure}: web error status "
            f"{status}); {then}\n")


def client_pages(log_text):
    """The pages the client put up itself (NavigateToString), in order."""
    return [line for line in log_text.splitlines() if line.startswith("NavigateToString ")]


def client_pages_shown(log_text):
    return len(re.findall(r"^commit \d+ about:blank$", log_text, re.MULTILINE))


@test("on a stand-in WebView2 runtime that cannot reach the site at first: the client's page says "
      "there is no connection, and the login page comes by itself after the back-off")
def webview_load_failure_retried():
    calls = lambda: stand_in_log(program)
    login_page = f"{ORIGIN}/vlks/client/login.php"
    with stand_in_client("keepalive", fails=f"{CANNOT_CONNECT}x2") as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        assert wait_for(lambda: client_pages(calls()), 20), calls()
        page = client_pages(calls())[0]
        # In the player's words, at the failed address: its button reloads, which loads that.
        assert "网络未连接" in page and "重新加载" in page and "location.reload()" in page, page
        # Tried again after 2 s (failing again), then after 4 s more, when the site answers.
        assert wait_for(lambda: "keep-alive answered at" in calls(), 20), calls()
        text = calls()
        assert text.count(f"failed with web error status {CANNOT_CONNECT}\n") == 2, text
        assert len(client_pages(text)) == 2, text
        assert text.count(f"Navigate {login_page}\n") == 3, text
        for wait in (2, 4):
            line = failed_load_line(login_page, "no connection", CANNOT_CONNECT,
                                    f"trying again in {wait} s")
            assert program.stderr().count(line) == 1, program.stderr()


@test("on a stand-in WebView2 runtime that cannot reach the site: the tray's refresh on the "
      "client's page loads the failed address at once")
def webview_load_failure_refresh():
    calls = lambda: stand_in_log(program)
    login_page = f"{ORIGIN}/vlks/client/login.php"
    # Three failures: the next try by itself would come 8 s after the third.
    with stand_in_client("keepalive", fails=f"{CANNOT_CONNECT}x3") as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        assert wait_for(lambda: client_pages_shown(calls()) == 3, 30), calls()
        waiting = failed_load_line(login_page, "no connection", CANNOT_CONNECT,
                                   "trying again in 8 s")
        assert program.stderr().count(waiting) == 1, program.stderr()
        tray_menu_choose(5)
        assert wait_for(lambda: "keep-alive answered at" in calls(), 5), calls()
        # The reload of the client's page became a load of the address it stands for.
        after = calls()[calls().index("ExecuteScript window.location.reload"):]
        assert "cancelled " in after and f"Navigate {login_page}\n" in after, after
        assert calls().count(f"Navigate {login_page}\n") == 4, calls()


@test("on a stand-in WebView2 runtime: a site whose certificate is not valid gets the client's "
      "\"not secure\" page and is not tried again")
def webview_load_failure_not_secure():
    calls = lambda: stand_in_log(program)
    login_page = f"{ORIGIN}/vlks/client/login.php"
    with stand_in_client("keepalive", fails=f"{CERTIFICATE_IS_INVALID}x100") as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        assert wait_for(lambda: client_pages(calls()), 20), calls()
        page = client_pages(calls())[0]
        assert "连接不安全" in page and "重新加载" in page, page
        # Longer than the first waits of a page that is tried again.
        time.sleep(7)
        assert len(re.findall(rf"^NavigationStarting \d+ {re.escape(login_page)}$", calls(),
                              re.MULTILINE)) == 1, calls()
        line = failed_load_line(login_page, "not secure", CERTIFICATE_IS_INVALID,
                                "not tried again")
        assert program.stderr().count(line) == 1, program.stderr()


@test("an installed runtime, machine-wide: the client loads its engine with no loader beside it; "
      "the channel preference picks Beta over Stable")
@with_clean_registry
def runtime_machine_wide():
    stable = runtime_folder("120.0.2210.91")
    beta = runtime_folder("121.0.2277.4")
    record_runtime("HKLM", STABLE, windows_path(stable))
    record_runtime("HKLM", BETA, windows_path(beta))
    for preference, folder in ((None, stable), ("1", beta)):
        extra = {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE": preference} if preference else None
        program = Program(real_exe, extra_env=extra)
        try:
            expect_engine_started(program, 0, folder)
        finally:
            program.stop()


@test("an installed runtime, per-user: a vanished folder, a corrupt value and an engine without "
      "the export are passed over")
@with_clean_registry
def runtime_per_user():
    # In the order they are searched: Stable machine-wide, then per-user; Beta likewise.
    record_runtime("HKLM", STABLE, windows_path(runtime_folder("121.0.0.0", engine=None)))
    record_runtime("HKCU", STABLE, "not a folder")
    record_runtime("HKLM", BETA, windows_path(runtime_folder("120.0.0.1", engine=stub_loader)))
    folder = runtime_folder("119.0.2151.44")
    record_runtime("HKCU", BETA, windows_path(folder))
    program = Program(real_exe)
    try:
        expect_engine_started(program, 0, folder)
    finally:
        program.stop()


@test("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER and WEBVIEW2_USER_DATA_FOLDER win over the registry")
@with_clean_registry
def runtime_from_environment():
    record_runtime("HKLM", STABLE, windows_path(runtime_folder("120.0.2210.91")))
    folder = runtime_folder("fixed-118")
    profile = windows_path(os.path.join(work, "imposed-profile"))
    program = Program(real_exe, extra_env={
        "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": windows_path(folder),
        "WEBVIEW2_USER_DATA_FOLDER": profile})
    try:
        expect_engine_started(program, 1, folder, profile=profile)
    finally:
        program.stop()


@test("the BrowserExecutableFolder policy for velkaris.exe names the runtime to use")
@with_clean_registry
def runtime_from_policy():
    folder = runtime_folder("fixed-policy")
    run("wine", "reg", "add", f"HKLM\\{POLICIES}\\BrowserExecutableFolder", "/v", "velkaris.exe",
        "/d", windows_path(folder), "/f", timeout=60)
    program = Program(real_exe)
    try:
        expect_engine_started(program, 1, folder)
    finally:
        program.stop()


def engine_entry(program):
    """The arguments the stand-in engine was started with, once the window is up."""
    assert find_window("^Velkaris$", timeout=30), f"no window: {program.stderr()}"
    assert wait_for(lambda: "CreateCoreWebView2Controller window" in stand_in_log(program)), \
        stand_in_log(program)
    lines = stand_in_log(program).splitlines()
    entries = [line for line in lines if line.startswith("engine entry: ")]
    engines = [line.split(" from ", 1)[1] for line in lines
               if line.startswith("CreateWebViewEnvironmentWithOptionsInternal ")]
    assert len(entries) == 1 and len(engines) == 1, stand_in_log(program)
    return f"{entries[0]} from {engines[0]}"


@test("the client's own start of a runtime's engine passes what Microsoft's loader passes, and "
      "the WEBVIEW2_* variables work either way: an installed runtime, a fixed-version one with "
      "an imposed profile folder, the Beta channel first with extra browser arguments")
@with_clean_registry
def engine_entry_as_microsoft_loader():
    installed = runtime_folder("120.0.2210.91")
    record_runtime("HKLM", STABLE, windows_path(installed))
    record_runtime("HKLM", BETA, windows_path(runtime_folder("121.0.2277.4")))
    fixed = {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": windows_path(runtime_folder("fixed-118")),
             "WEBVIEW2_USER_DATA_FOLDER": windows_path(os.path.join(work, "imposed-profile"))}
    preview = {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE": "1",
               "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS": "--enable-logging --v=1"}
    for extra in (None, fixed, preview):
        entries = []
        for folder_files, way in (([microsoft_loader], "through Microsoft's loader ("),
                                  ([], "there is no "),
                                  # A file of that name that is no DLL: refused by Windows.
                                  ([os.path.join(build, "stub/not-a-dll/WebView2Loader.dll")],
                                   "WebView2Loader.dll cannot be loaded (error 193)")):
            program = Program(real_exe, folder_files, extra)
            try:
                entries.append(engine_entry(program))
                assert way in program.stderr(), program.stderr()
            finally:
                program.stop()
        log(f"engine entry through Microsoft's loader: {entries[0]}")
        assert entries[0] == entries[1] == entries[2], entries


@test("an engine that never finishes starting: after 30 s a dialog says so and the program ends, "
      "so that the next start is not handed over to it")
@with_clean_registry
def engine_never_starts():
    record_runtime("HKLM", STABLE, windows_path(runtime_folder("120.0.2210.91")))
    program = Program(real_exe, [microsoft_loader],
                      {"VELKARIS_FAKE_WEBVIEW2_FREEDOMS": "never-creates"})
    try:
        dialog = find_window("^Velkaris$", timeout=60)
        assert dialog, "no dialog"
        assert "never completes" in stand_in_log(program), stand_in_log(program)
        key(dialog, "alt+F4")
        code = program.exit_code()
        assert code not in (0, None), f"exit code {code}"
        assert "did not finish starting within 30 s" in program.stderr(), program.stderr()
    finally:
        program.stop()


@test("only an installed runtime older than 97.0.1072.54: a too-old dialog, nothing created")
@with_clean_registry
def runtime_too_old():
    record_runtime("HKLM", STABLE, windows_path(runtime_folder("96.0.1054.62")))
    program = Program(real_exe)
    expect_unusable_runtime(program, "too old")
    assert "CreateWebView" not in stand_in_log(program), stand_in_log(program)


@test("the engine's own failures end in a dialog naming them: profile in use, disk full, "
      "access denied, other")
@with_clean_registry
def engine_failures():
    record_runtime("HKLM", STABLE, windows_path(runtime_folder("120.0.2210.91")))
    for failure, told in (("0x8007139F", "in use by another process"),
                          ("0x80070070", "cannot be written"),
                          ("0x80070005", "cannot be written"),
                          ("0x80004005", "engine reported an error")):
        program = Program(real_exe, extra_env={"VELKARIS_FAKE_WEBVIEW2_FAILURE": failure})
        expect_unusable_runtime(program, f"(error {failure})")
        assert told in program.stderr(), program.stderr()


@test("an address given to a program comes back as one unchanged argument")
def quoting():
    code, text = output("wine", os.path.join(build, "stub/quoting_test.exe"))
    assert code == 0, text


# The stand-in runtime's freer cases: a page's new windows, the bridge's documents, what the
# runtime drops, and a page's keep-alive while the window is away.


@test("on a stand-in WebView2 runtime: no page opens a window of the engine's own; a click on an "
      "http(s) link in the game's site or a local page opens the player's browser, anything "
      "else is refused")
def webview_new_windows():
    calls = lambda: stand_in_log(program)
    opened = [f"{ORIGIN}/vlks/news.php", "https://help.example/guide"]
    refused = ["https://popup.example/offer", "https://forum.example/thread",
               "file:///C:/windows/system32/calc.exe", "http://velkaris.localhost/index.html"]
    with stand_in_client("new-windows") as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        assert wait_for(lambda: "NewWindowRequested https://help.example/guide" in calls()), \
            calls()
        asked = [line for line in calls().splitlines() if line.startswith("NewWindowRequested ")]
        assert len(asked) == 6 and all(line.endswith(": handled") for line in asked), asked
        assert wait_for(lambda: all(address in recorded() for address in opened)), recorded()
        time.sleep(1)  # what else the client would still hand to the browser
        assert not [address for address in refused if address in recorded()], recorded()


@test("on a stand-in WebView2 runtime whose page messages come after the next document's "
      "ContentLoading: a call of the document gone never runs under the next one at the same "
      "address, whose own call is answered")
def webview_late_calls():
    calls = lambda: stand_in_log(program)
    login_page = f"{ORIGIN}/vlks/client/login.php"
    with stand_in_client("late-calls", ["late-messages"]) as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        assert wait_for(lambda: answered(calls(), 62), 20), calls()
        assert "late WebMessageReceived returned {\"id\":61" in calls(), calls()
        time.sleep(1)  # anything else the client would still do
        replies = answers(calls())
        assert replies == [(login_page, {"id": 62, "ok": True, "value": "Velkaris"})], replies
        assert "OpenDevToolsWindow" not in calls(), calls()


@test("on a stand-in WebView2 runtime that drops what is posted while a navigation is pending: "
      "an answer dropped while the page's own download was starting reaches the page once it "
      "has")
def webview_dropped_answers():
    calls = lambda: stand_in_log(program)
    login_page = f"{ORIGIN}/vlks/client/login.php"
    with stand_in_client("drops", ["drops-posts"]) as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        assert wait_for(lambda: answered(calls(), 70), 20), calls()
        text = calls()
        assert "PostWebMessageAsString dropped, a navigation is pending: " in text, text
        replies = answers(text)
        assert replies == [(login_page, {"id": 70, "ok": True, "value": "Velkaris"})], replies


@test("on a stand-in WebView2 runtime: minimised or hidden, the page stays visible to the engine "
      "(which would throttle its timers) and its keep-alive calls go on being answered")
def webview_hidden_keeps_running():
    calls = lambda: stand_in_log(program)
    answered = lambda: calls().count("keep-alive answered at ")
    probe = os.path.join(build, "stub/window_probe.exe")
    with stand_in_client("keepalive") as program:
        assert find_window("^Velkaris$", timeout=30), "no window"
        assert wait_for(lambda: answered() >= 2, 20), calls()
        for away, back, seen in (("minimize", "restore", "iconic=1"), ("hide", "show", "visible=0")):
            state = output("wine", probe, away)[1]
            assert seen in state, state
            before = answered()
            assert wait_for(lambda: answered() >= before + 2, 20), calls()
            output("wine", probe, back)
        assert "put_IsVisible 0" not in calls(), calls()


def make_prefix():
    """Creates the Wine prefix if need be; once more if the first one came out unusable."""
    prefix = env["WINEPREFIX"]
    for attempt in range(2):
        if not os.path.isdir(prefix):
            log("creating the Wine prefix")
            run("wineboot", "-i", check=False, timeout=180)
        if os.path.isfile(os.path.join(prefix, "drive_c/windows/system32/kernel32.dll")):
            return
        # Seen once on a busy machine: wineboot left a prefix without Windows' own files.
        log("the Wine prefix is incomplete; creating it again")
        run("wineserver", "-k", check=False, timeout=60)
        shutil.rmtree(prefix, ignore_errors=True)
    raise SystemExit("cannot create a Wine prefix")


def main():
    recorder = os.path.join(work, "record-browser")
    with open(recorder, "w") as script:
        script.write(f'#!/bin/sh\nfor a in "$@"; do echo "$a" >> {work}/browser.log; done\n')
    os.chmod(recorder, 0o755)
    make_prefix()
    run("wine", "reg", "add", r"HKCU\Software\Wine\WineBrowser", "/v", "Browsers", "/d",
        recorder, "/f", timeout=60)
    # Cases named after BUILD_DIR run alone, each as it runs in the whole suite.
    chosen = sys.argv[2:]
    unknown = set(chosen) - {function_name for function_name, _, _ in CASES}
    if unknown:
        log(f"no such case: {', '.join(sorted(unknown))}")
        return 2
    for function_name, name, function in CASES:
        if not chosen or function_name in chosen:
            run_case(name, function)
    run("wineserver", "-k", check=False)
    return wine.summary()


if __name__ == "__main__":
    sys.exit(main())
