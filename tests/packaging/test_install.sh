#!/usr/bin/env bash
# The installed layout: "cmake --install" into a staging prefix; the installed programs, started
# from another folder with a fresh home, find their share folder there, keep the book in the
# user's data folder, and (being installed with the menu entry) write no menu entries of their own.
# Usage: test_install.sh BUILD_DIR TIMEOUT_SECONDS
set -euo pipefail
build="$1"
tmp="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/usr" >"$tmp/install.log" || { cat "$tmp/install.log"; fail install; }
[ -x "$tmp/usr/bin/tizgen" ] && [ -x "$tmp/usr/bin/tizgen-batch" ] || fail "programs not installed"
ls "$tmp/usr/share/tizgen/"Reklam1.jpg >/dev/null || fail "share folder not installed"

export HOME="$tmp/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME TIZGEN_DATA
mkdir -p "$HOME" "$tmp/elsewhere"
cd "$tmp/elsewhere"

out="$("$tmp/usr/bin/tizgen-batch" info)" || fail "info: $out"
grep -qx "Program dosyaları: $tmp/usr/share/tizgen" <<<"$out" || fail "share folder: $out"
grep -qx "Veri klasörü: $HOME/.local/share/tizgen" <<<"$out" || fail "data folder: $out"

# a copy moved elsewhere without its share folder says so
mkdir -p "$tmp/lone/bin"
cp "$tmp/usr/bin/tizgen-batch" "$tmp/lone/bin/"
if out="$("$tmp/lone/bin/tizgen-batch" info)"; then fail "a lone program found a share folder: $out"; fi
grep -q "(bulunamadı)" <<<"$out" || fail "lone program: $out"

# the installed window program: its book in the data folder, no menu entries of its own
QT_QPA_PLATFORM=offscreen "$tmp/usr/bin/tizgen" >"$tmp/tizgen.log" 2>&1 &
pid=$!
for _ in $(seq 1 "${2:-30}"); do
  [ -s "$HOME/.local/share/tizgen/ANA.db" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$tmp/tizgen.log"; fail "tizgen ended"; }
  sleep 1
done
sleep 1
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""
[ -s "$HOME/.local/share/tizgen/ANA.db" ] || { cat "$tmp/tizgen.log"; fail "no book in the data folder"; }
[ ! -e "$tmp/elsewhere/ANA.db" ] || fail "a book in the current folder"
[ ! -e "$HOME/.local/share/applications" ] || fail "menu entries written: $(find "$HOME/.local/share/applications")"
[ -z "$(ls -A "$HOME" | grep -v '^\.local$\|^\.config$\|^\.cache$')" ] || fail "desktop entry written: $(ls -A "$HOME")"
echo "install ok"
