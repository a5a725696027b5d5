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

# The stand-in loader for the missing-runtime case.
mkdir -p "$build/stub"
x86_64-w64-mingw32-g++-posix -shared -O2 -static-libgcc -static-libstdc++ \
  -o "$build/stub/WebView2Loader.dll" "$root/tests/win32/stub_webview2_loader.cc"

# A stand-in WebView2 runtime that logs what the program asks of it.
mkdir -p "$build/stub/fake"
x86_64-w64-mingw32-g++-posix -std=c++20 -shared -O2 -Wall -Wextra -static \
  -o "$build/stub/fake/WebView2Loader.dll" "$root/tests/win32/fake_webview2_loader.cc" -lole32 -luuid
# The same stand-in as an installed runtime's engine, which the smoke tests lay out where the
# registry, a policy or the environment says a runtime is.
mkdir -p "$build/stub/engine"
x86_64-w64-mingw32-g++-posix -std=c++20 -shared -O2 -Wall -Wextra -static \
  -o "$build/stub/engine/EmbeddedBrowserWebView.dll" "$root/tests/win32/fake_webview2_loader.cc" \
  -lole32 -luuid

# Helper programs: another program holding F11, Explorer restarting (for the tray icon), and
# what Windows holds of the game window (style, maximised).
for helper in hotkey_holder taskbar_restart window_probe; do
  x86_64-w64-mingw32-g++-posix -O2 -static -o "$build/stub/$helper.exe" \
    "$root/tests/win32/$helper.cc"
done

# Argument quoting, checked against Windows' own command-line splitting under Wine.
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static -I"$root/src" -o "$build/stub/quoting_test.exe" \
  "$root/tests/win32/quoting_test.cc" "$root/src/shell/win32/launch.cc" \
  "$root/src/shell/win32/text.cc"

status=0
/usr/bin/python3 "$root/tests/win32/check_resources.py" \
  "$build/src/client/velkaris.exe" "$root/icons/icon.ico" || status=1
/usr/bin/python3 "$root/tests/win32/check_imports.py" "$build/src/client/velkaris.exe" \
  "$build/src/client/libidn2-0.dll" || status=1
# The signing script on its own: refused settings, timestamps, other makers' files, failures.
/usr/bin/python3 "$root/tests/win32/signing.py" "$build" || status=1

# A private X server; Wine finds it through DISPLAY.
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$display_file")"

/usr/bin/python3 "$root/tests/win32/smoke.py" "$build" || status=1
# Install, upgrade, run and uninstall, in the smoke tests' prefix.
/usr/bin/python3 "$root/tests/win32/installer.py" "$build" "$signing/signer.pem" || status=1

# The unit and conformance tests, cross-built against the headless backend, each run under
# Wine (in the smoke suite's prefix): the URL libraries on the Windows builds of libidn2 and
# PCRE2, the shell and the client on mingw-w64's runtime. (No wineserver is kept up for the
# run: ctest reads each program's output through a pipe, which Wine's helper processes would
# inherit and hold open for as long as the server lives.)
cd "$root"
log="$root/build/win32-tests.log"
export WINEPREFIX="${VELKARIS_WINEPREFIX:-$build/wine-prefix}"
if cmake --preset win32-tests >"$log" 2>&1 && cmake --build --preset win32-tests -j "$jobs" >>"$log" 2>&1; then
  if ctest --preset win32-tests -j "$jobs" >>"$log" 2>&1; then
    echo "unit tests under Wine: $(grep -E 'tests passed' "$log" | tail -n1)"
  elif ! grep -q 'The following tests FAILED' "$log"; then
    # Not a failed test: the tests could not even be listed or run.
    status=1
    tail -n 40 "$log"
  else
    # A test that fails here but passes everywhere else (the dev and sanitizer stages run the
    # same tests natively) is shown with its output, then run once more, to tell a fault of
    # ours under Windows' runtime from a hiccup of Wine's.
    grep -E '^[0-9]+% tests passed' "$log" | tail -n 1
    grep -A 40 -E '\*\*\*(Failed|Exception|Timeout)' "$log" | head -n 200 || true
    echo "== the failed tests, run once more:"
    ctest --preset win32-tests --rerun-failed --output-on-failure 2>&1 | tee -a "$log" | tail -n 80 ||
      status=1
    [ "$status" -ne 0 ] || echo "unit tests under Wine: the failed tests passed when run again"
  fi
else
  status=1
  tail -n 40 "$log"
fi
exit "$status"
