#!/usr/bin/env bash
# The Debian package made from the build folder: its files, its control data, and the checks of
# the desktop entry, the AppStream file, the manual pages and lintian.
# Usage: test_package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# scripts/package fails on any lintian error
"$src/scripts/package" --no-build --build "$build" --out "$tmp/dist" >"$tmp/package.log" 2>&1 ||
  { cat "$tmp/package.log"; fail "scripts/package"; }
cat "$tmp/package.log"
deb="$(ls "$tmp"/dist/tizgen_*.deb)"
version="$(sed -n 's/^project(Tizgen VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")"
[ "$(basename "$deb")" = "tizgen_${version}-1_$(dpkg --print-architecture).deb" ] ||
  fail "package name $(basename "$deb")"

# the files, and nothing else
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort >"$tmp/files"
{
  printf '%s\n' usr/bin/tizgen usr/bin/tizgen-batch \
    usr/share/applications/org.tizgen.Tizgen.desktop \
    usr/share/metainfo/org.tizgen.Tizgen.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/org.tizgen.Tizgen.svg \
    usr/share/man/man1/tizgen.1.gz usr/share/man/man1/tizgen-batch.1.gz \
    usr/share/man/tr/man1/tizgen.1.gz usr/share/man/tr/man1/tizgen-batch.1.gz \
    usr/share/doc/tizgen/copyright usr/share/doc/tizgen/changelog.Debian.gz
  for s in 16 24 32 48 64 128 256; do
    echo "usr/share/icons/hicolor/${s}x${s}/apps/org.tizgen.Tizgen.png"
  done
  for f in "$src"/data/ads/*.jpg; do echo "usr/share/tizgen/$(basename "$f")"; done
} | sort >"$tmp/expected"
diff -u "$tmp/expected" "$tmp/files" || fail "file list"

# the control data
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tizgen ] || fail "Package"
[ "$(field Section)" = misc ] || fail "Section"
[ "$(field Priority)" = optional ] || fail "Priority"
# (the field is read whole first: grep -q stops at its match, and under pipefail the writer it
# leaves behind with lines still to write counts as a failure)
grep -q '<tizgen@orvu.com.tr>' <<<"$(field Maintainer)" || fail "Maintainer"
# dependencies worked out from the binaries, and those no binary names
for d in libqt6widgets6 libsqlite3-0 libicu72 libcurl4 qt6-qpa-plugins fonts-liberation2; do
  grep -q -- "$d" <<<"$(field Depends)" || fail "Depends lacks $d: $(field Depends)"
done
grep -q "General Public License" <<<"$(field Description)" || fail "Description names no licence"

dpkg-deb -x "$deb" "$tmp/root"
for b in tizgen tizgen-batch; do
  file "$tmp/root/usr/bin/$b" | grep -q ', stripped' || fail "$b is not stripped"
done
zcat "$tmp/root/usr/share/doc/tizgen/changelog.Debian.gz" | head -n1 | grep -q "^tizgen ($version-1)" ||
  fail "changelog"
grep -q 'GPL-3+' "$tmp/root/usr/share/doc/tizgen/copyright" || fail "copyright"

# the desktop entry and the AppStream file pass their validators without a word
out="$(desktop-file-validate "$tmp/root/usr/share/applications/org.tizgen.Tizgen.desktop" 2>&1)" ||
  fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'MimeType=text/vcard;text/x-vcard;' "$tmp/root/usr/share/applications/org.tizgen.Tizgen.desktop" ||
  fail "MimeType"
out="$(appstreamcli validate --no-net "$tmp/root/usr/share/metainfo/org.tizgen.Tizgen.metainfo.xml" 2>&1)" ||
  fail "appstreamcli: $out"
! grep -qE '^(E|W):' <<<"$out" || fail "appstreamcli: $out"

# the manual pages render without a warning, in both languages
for page in "$tmp"/root/usr/share/man/man1/*.gz "$tmp"/root/usr/share/man/tr/man1/*.gz; do
  warn="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$tmp/page.txt")"
  [ -z "$warn" ] || fail "$page: $warn"
  [ -s "$tmp/page.txt" ] || fail "$page renders empty"
done
# every command of tizgen-batch is in its manual pages and in its --help
help="$("$tmp/root/usr/bin/tizgen-batch" --help)"
for c in import export print labels mail check sql backup restore info sync; do
  grep -q "^  $c" <<<"$help" || fail "--help lacks $c"
  for page in man1 tr/man1; do
    grep -q "^\.BI\? \"\?$c" <<<"$(zcat "$tmp/root/usr/share/man/$page/tizgen-batch.1.gz")" ||
      fail "$page/tizgen-batch.1 lacks $c"
  done
done
for o in --skip-duplicates --mode --cards --vcard --form --start --offset --data --force; do
  grep -q -- "$o" <<<"$help" || fail "--help lacks $o"
  for page in man1 tr/man1; do
    grep -q -- "$o" <<<"$(zcat "$tmp/root/usr/share/man/$page/tizgen-batch.1.gz" | sed 's/\\-/-/g')" ||
      fail "$page/tizgen-batch.1 lacks $o"
  done
done
echo "package ok: $(basename "$deb")"
