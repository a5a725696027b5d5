#!/usr/bin/env bash
# Cross-builds the Windows client and its installer into build/win32 (with its libraries, built
# by scripts/build-win32-deps), checks the resources and imports of velkaris.exe, runs the smoke
# tests and the installer's tests under Wine on a private X server, then the unit tests
# cross-built for Windows (preset win32-tests). Installs no package: see
# `scripts/install-build-deps win32`. The installer is signed as a release is, with a throwaway
# certificate made for the run, and the installer's tests check the signatures against it.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/win32"
jobs="${VELKARIS_JOBS:-2}"

# What the run leaves behind goes at its end, however it ends.
signing=""
xvfb=""
display_file=""
clean_up() {
  [[ -z "$xvfb" ]] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$signing" "$display_file"
}
trap clean_up EXIT

# A code-signing certificate (self-signed, valid for a day) and its key in a PKCS#12 file, under a
# random password kept in a file, in a private folder removed at the end: the installer is built
# signed through the same settings as a release (packaging/windows/signing), and nothing of it
# outlives the run. No time-stamping service: the run needs no network.
signing="$(mktemp -d)"
openssl rand -base64 32 >"$signing/password"
# (The bare key lives only until the PKCS#12 file holds it, in the folder only this user reads.)
openssl req -x509 -newkey rsa:3072 -noenc -sha256 -days 1 -subj "/CN=Velkaris test signer" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$signing/key.pem" -out "$signing/signer.pem" 2>/dev/null
openssl pkcs12 -export -in "$signing/signer.pem" -inkey "$signing/key.pem" \
  -passout "file:$signing/password" -out "$signing/signer.p12"
rm "$signing/key.pem"

"$root/scripts/build-win32-deps"
env -u VELKARIS_SIGN_TIMESTAMP_URL VELKARIS_SIGN_PKCS12="$signing/signer.p12" \
  VELKARIS_SIGN_PASSWORD_FILE="$signing/password" \
  cmake -S "$root" -B "$build" -G Ninja \
  --toolchain "$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DVELKARIS_BACKEND=win32 -DVELKARIS_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" -j "$jobs" velkaris velkaris-smoke installer

# A DLL of the loader's name but without its workings, standing for a runtime's engine that lacks
# the export; and a file of the loader's name that is no DLL at all.
mkdir -p "$build/stub" "$build/stub/not-a-dll"
x86_64-w64-mingw32-g++-posix -shared -O2 -static-libgcc -static-libstdc++ \
  -o "$build/stub/WebView2Loader.dll" "$root/tests/win32/stub_webview2_loader.cc"
echo "not a DLL" >"$build/stub/not-a-dll/WebView2Loader.dll"

# A stand-in WebView2 runtime's engine that logs what the program asks of it. The smoke tests lay
# it out where the registry, a policy or the environment says a runtime is, where Microsoft's
# loader (beside the program) or the program's own fallback finds it.
mkdir -p "$build/stub/engine"
x86_64-w64-mingw32-windres "$root/tests/win32/fake_engine_version.rc" -O coff \
  -o "$build/stub/engine/version.o"
x86_64-w64-mingw32-g++-posix -std=c++20 -shared -O2 -Wall -Wextra -static \
  -o "$build/stub/engine/EmbeddedBrowserWebView.dll" "$root/tests/win32/fake_webview2_loader.cc" \
  "$build/stub/engine/version.o" -lole32 -luuid

# Helper programs: another program holding F11, Explorer restarting (for the tray icon),
# what Windows holds of the game window (style, maximised), the keyboard on the tray icon, and a
# file held open as an engine process holds one.
for helper in hotkey_holder taskbar_restart window_probe tray_keys hold_file; do
  x86_64-w64-mingw32-g++-posix -O2 -static -o "$build/stub/$helper.exe" \
    "$root/tests/win32/$helper.cc"
done

# Argument quoting, checked against Windows' own command-line splitting under Wine.
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static -I"$root/src" -o "$build/stub/quoting_test.exe" \
  "$root/tests/win32/quoting_test.cc" "$root/src/shell/backend/win32/launch.cc" \
  "$root/src/shell/support/windows_text.cc"

status=0
/usr/bin/python3 "$root/tests/win32/check_resources.py" \
  "$build/src/client/velkaris.exe" "$root/icons/icon.ico" || status=1
/usr/bin/python3 "$root/tests/win32/check_imports.py" "$build/src/client/velkaris.exe" \
  "$build/src/client/libidn2-0.dll" || status=1
/usr/bin/python3 "$root/tests/win32/check_pe_flags.py" "$build/src/client/velkaris.exe" \
  "$build/src/client/libidn2-0.dll" || status=1
# The checker itself, on a program that has each fault it looks for: it must name all three.
x86_64-w64-mingw32-gcc-posix -O2 -o "$build/stub/unhardened.exe" \
  "$root/tests/win32/unhardened_program.c" \
  -Wl,--disable-dynamicbase,--disable-high-entropy-va,--disable-nxcompat,--insert-timestamp
refused="$(/usr/bin/python3 "$root/tests/win32/check_pe_flags.py" "$build/stub/unhardened.exe")" &&
  { echo "check_pe_flags.py passed an unhardened program" >&2; status=1; }
for fault in "lacks DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT" "writable and executable sections: .wx" \
  "a link time stamp"; do
  grep -qF "$fault" <<<"$refused" ||
    { echo "check_pe_flags.py did not say \"$fault\" of an unhardened program" >&2; status=1; }
done
# What players download stays small: the program, stripped, at most 2 MiB (Microsoft's
# WebView2Loader.dll beside it is not ours and does not count).
stripped="$(mktemp)"
x86_64-w64-mingw32-strip -o "$stripped" "$build/src/client/velkaris.exe"
program_size=$(stat -c %s "$stripped")
rm -f "$stripped"
if [ "$program_size" -gt $((2 * 1024 * 1024)) ]; then
  echo "velkaris.exe is $program_size bytes stripped, over 2 MiB" >&2
  status=1
else
  echo "size of velkaris.exe, stripped: $program_size bytes"
fi
# The signing script on its own: refused settings, timestamps, other makers' files, failures.
/usr/bin/python3 "$root/tests/win32/signing.py" "$build" || status=1

# A private X server; Wine finds it through DISPLAY.
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$display_file")"

# Every Wine process of the tests starts with the address space laid out without randomisation
# (setarch -R, inherited by the programs each script starts): Wine maps the shared user data at a
# fixed address as a process starts, and where a randomly placed mapping already holds it, the
# process exits with 1 before the program runs ("failed to map the shared user data: c0000018"),
# about once in two thousand starts. The win32-tests preset's emulator does the same for ctest.
/usr/bin/setarch -R /usr/bin/python3 "$root/tests/win32/smoke.py" "$build" || status=1
# Install, upgrade, run and uninstall, in the smoke tests' prefix.
/usr/bin/setarch -R /usr/bin/python3 "$root/tests/win32/installer.py" "$build" "$signing/signer.pem" ||
  status=1

# The unit and conformance tests, cross-built against the headless backend, each run under
# Wine (in the smoke suite's prefix): the URL libraries on the Windows builds of libidn2 and
# PCRE2, the shell and the client on mingw-w64's runtime. (No wineserver is kept up for the
# run: ctest reads each program's output through a pipe, which Wine's helper processes would
# inherit and hold open for as long as the server lives.)
cd "$root"
log="$root/build/win32-tests.log"
export WINEPREFIX="${VELKARIS_WINEPREFIX:-$build/wine-prefix}"
# Quarantine: tests that fail under Wine for a cause not yet mended, by ctest name, each with
# that cause. They are left out of this run (and named on every run) until the cause is fixed;
# the dev and sanitizer stages still run them natively. Empty: every test runs.
quarantined=()
exclude=()
echo "unit tests under Wine: quarantined, not run: ${quarantined[*]:-none}"
if [ ${#quarantined[@]} -gt 0 ]; then
  exclude=(-E "^($(IFS='|'; echo "${quarantined[*]}"))\$")
fi
if cmake --preset win32-tests >"$log" 2>&1 && cmake --build --preset win32-tests -j "$jobs" >>"$log" 2>&1; then
  if ctest --preset win32-tests -j "$jobs" "${exclude[@]}" >>"$log" 2>&1; then
    echo "unit tests under Wine: $(grep -E 'tests passed' "$log" | tail -n1)"
  else
    # A failed test fails the stage: it is shown with its output, never run again until it
    # passes. A test known to fail under Wine for a cause not yet mended goes on the quarantine
    # list above, where everyone sees it.
    status=1
    grep -E '^[0-9]+% tests passed|The following tests' "$log" | tail -n 2 || true
    grep -A 40 -E '\*\*\*(Failed|Exception|Timeout)' "$log" | head -n 200 || true
    tail -n 40 "$log"
  fi
else
  status=1
  tail -n 40 "$log"
fi
exit "$status"
