#!/usr/bin/env bash
# The apt repository of scripts/package apt-repo, used as a player uses it (as root):
#
#   tests/packaging/linux/apt_repo.sh PACKAGE.deb
#
# signs a repository holding PACKAGE.deb with a throwaway key (in a temporary GNUPGHOME), serves
# it on 127.0.0.1, adds it with the files the script wrote for players, installs velkaris with
# apt-get, then adds a newer version to the same repository and checks that apt-get upgrade
# brings it and leaves the player's profile folder as it was. The newer version is PACKAGE.deb
# packed again with a higher version, so that the test builds nothing. Ends with velkaris purged
# and the machine's apt configuration as it was.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
deb="$(realpath "$1")"
port="${VELKARIS_APT_TEST_PORT:-18770}"

work="$(mktemp -d)"
server=""
profile=""
made_profile=0
clean_up() {
  [[ -z "$server" ]] || kill "$server" 2>/dev/null || true
  apt-get purge -y -qq velkaris >/dev/null 2>&1 || true
  rm -f /etc/apt/sources.list.d/velkaris.sources /etc/apt/keyrings/velkaris.gpg
  rm -f /var/lib/apt/lists/127.0.0.1_*
  if [[ -n "$profile" ]]; then
    rm -f "$profile/apt-repo-test-marker"
    ((made_profile)) && rmdir "$profile" 2>/dev/null || true
  fi
  [[ -n "${GNUPGHOME:-}" ]] && gpgconf --kill gpg-agent 2>/dev/null || true
  rm -rf "$work"
}
trap clean_up EXIT
fail() {
  echo "apt repository: $*" >&2
  exit 1
}

version="$(dpkg-deb --field "$deb" Version)"
newer="$version+upgrade1"

# The publisher's key: made for this run, without a passphrase, in a keyring of its own.
export GNUPGHOME="$work/gnupg"
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-generate-key "Velkaris test archive <apt-test@invalid>" \
  ed25519 sign 1d 2>/dev/null
key="$(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')"
[[ -n "$key" ]] || fail "no throwaway key was made"

publish() {
  VELKARIS_APT_KEY="$key" VELKARIS_APT_REPO="$work/repo" VELKARIS_APT_PLAYER_FILES="$work/player" \
    VELKARIS_APT_URL="http://127.0.0.1:$port" "$root/scripts/package" apt-repo "$@" >/dev/null
}

# An unknown key stops it, before anything is written.
if VELKARIS_APT_KEY=0000000000000000 VELKARIS_APT_REPO="$work/refused" \
  "$root/scripts/package" apt-repo "$deb" >/dev/null 2>"$work/refused.log"; then
  fail "an unknown key was accepted"
fi
grep -q 'no secret key "0000000000000000"' "$work/refused.log" || fail "$(cat "$work/refused.log")"
[[ ! -e "$work/refused" ]] || fail "a refused key still made a repository"

publish "$deb"
python3 -m http.server --bind 127.0.0.1 --directory "$work/repo" "$port" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/dists/stable/InRelease')" \
    2>/dev/null && break
  sleep 0.1
done

# As a player: the two files in place, then apt. Only this repository's lists are fetched (the
# machine's others stay as they are), and the package's Recommends are left out (see .ci/run).
install -m 644 "$work/player/velkaris.sources" /etc/apt/sources.list.d/velkaris.sources
install -d -m 755 /etc/apt/keyrings
install -m 644 "$work/player/velkaris.gpg" /etc/apt/keyrings/velkaris.gpg
mkdir "$work/only-ours"
cp "$work/player/velkaris.sources" "$work/only-ours/"
update() {
  apt-get update -qq -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/only-ours" \
    -o APT::Get::List-Cleanup=0 >"$work/update.log" 2>&1 || fail "apt-get update: $(cat "$work/update.log")"
  # apt takes an unsigned or badly signed repository only with a warning: none may be given.
  ! grep -E '^(W|E):' "$work/update.log" || fail "apt-get update warned"
}
update
apt-get purge -y -qq velkaris >/dev/null 2>&1 || true
apt-get install -y -qq --no-install-recommends velkaris >"$work/install.log" 2>&1 ||
  fail "apt-get install velkaris: $(cat "$work/install.log")"
[[ "$(dpkg-query -W -f='${Version}' velkaris)" == "$version" ]] || fail "$version was not installed"

# What the game site kept for the player, as a running client would have left it.
host="$(sed -nE 's|^Homepage: [a-z]+://([^:/]+).*|\1|p' <(dpkg-deb --field "$deb"))"
profile="$HOME/.local/share/vlks.$host"
[[ -d "$profile" ]] || made_profile=1
mkdir -p "$profile"
echo "a saved login" >"$profile/apt-repo-test-marker"
snapshot() { (cd "$profile" && find . -printf '%p %s %T@ %m\n' | sort && cat apt-repo-test-marker); }
before="$(snapshot)"

# The newer version, added to the same repository beside the first.
mkdir "$work/newer"
dpkg-deb --raw-extract "$deb" "$work/newer/tree"
sed -i "s/^Version: .*/Version: $newer/" "$work/newer/tree/DEBIAN/control"
dpkg-deb --root-owner-group -Zgzip --build "$work/newer/tree" "$work/newer/velkaris_${newer}_amd64.deb" \
  >/dev/null
publish "$work/newer/velkaris_${newer}_amd64.deb"
[[ "$(find "$work/repo/pool" -name '*.deb' | wc -l)" -eq 2 ]] ||
  fail "the repository does not hold both versions"
update
# (Seeing only this repository, so that nothing else of the machine is upgraded with it.)
apt-get upgrade -y -qq --no-install-recommends -o Dir::Etc::SourceList=/dev/null \
  -o "Dir::Etc::SourceParts=$work/only-ours" >"$work/upgrade.log" 2>&1 ||
  fail "apt-get upgrade: $(cat "$work/upgrade.log")"
[[ "$(dpkg-query -W -f='${Version}' velkaris)" == "$newer" ]] ||
  fail "apt-get upgrade did not bring $newer: $(cat "$work/upgrade.log")"
[[ "$(snapshot)" == "$before" ]] || fail "the upgrade changed the player's $profile"
echo "apt repository: installed $version from http://127.0.0.1:$port, upgraded to $newer;" \
  "$profile untouched"
