#!/usr/bin/env bash
# Builds the gtk client for the test site into build/e2e and runs the end-to-end suite under
# Xvfb. Needs the build and desktop packages (see scripts/run). Exit status: non-zero on failure.
#
# With VLKS_E2E_CLIENT set, the suite runs that program instead and nothing is built: an
# installed package's /usr/bin/velkaris, or a copy extracted anywhere (it must have been built
# for the same port).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
port="${VLKS_E2E_PORT:-18765}"
build="$root/build/e2e"
client="${VLKS_E2E_CLIENT:-}"

if [[ -z "$client" ]]; then
  # The linux preset (the release client), in its own folder, for the test site's origin.
  (cd "$root" && cmake --preset linux -B "$build" "-DVELKARIS_SITE_ORIGIN=http://127.0.0.1:$port") >/dev/null
  cmake --build "$build" -j "${VELKARIS_JOBS:-2}" --target velkaris
  client="$build/src/client/velkaris"
fi

cd "$root/tests/e2e"
# Debian's own Python: the tray tests' bus host needs its python3-gi.
status=0
VLKS_E2E_PORT="$port" VLKS_E2E_CLIENT="$client" /usr/bin/python3 -u test_client.py "$@" || status=$?
# The recovery, new-window and page-hotkey cases are a module of their own; a run of named
# cases is test_client.py's only.
if [[ $# -eq 0 ]]; then
  VLKS_E2E_PORT="$port" VLKS_E2E_CLIENT="$client" /usr/bin/python3 -u test_recovery.py || status=$?
fi
exit "$status"
