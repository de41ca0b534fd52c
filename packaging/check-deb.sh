#!/usr/bin/env bash
# Checks the release .deb as a person would meet it: lintian finds no error, the desktop entry and
# the AppStream metainfo are valid, and once installed on this machine the program is the
# package's, finds its runner files and opens its window. The package is removed again at the end.
# Usage: packaging/check-deb.sh path/to/ulvarion-marn_*.deb   (as root or with sudo)
set -euo pipefail

deb="$(realpath "$1")"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
work="$(mktemp -d)"
trap '$sudo dpkg -r ulvarion-marn >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

echo "== lintian"
# Errors fail the check; warnings and notes are printed for the record.
lintian --tag-display-limit 0 "$deb" | tee "$work/lintian.txt" || true
if grep -q '^E:' "$work/lintian.txt"; then echo "lintian reported errors" >&2; exit 1; fi

echo "== contents"
dpkg-deb -x "$deb" "$work/root"
desktop="$(find "$work/root/usr/share/applications" -name '*.desktop')"
desktop-file-validate "$desktop"
appstreamcli validate --no-net --explain "$work/root/usr/share/metainfo/"*.metainfo.xml
for size in scalable 32x32 48x48 64x64 128x128 256x256 512x512; do
  ls "$work/root/usr/share/icons/hicolor/$size/apps/"* >/dev/null
done
test -f "$work/root/usr/share/ulvarion-marn/runner/Dockerfile"
test -f "$work/root/usr/share/ulvarion-marn/runner/runner.mjs"
dpkg-deb -f "$deb" Depends

echo "== installed"
$sudo dpkg -i "$deb" >/dev/null
# The program's own test of how it was installed: its file belongs to a dpkg package.
dpkg-query -S /usr/bin/ulvarion-marn
mkdir -p "$work/home"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  HOME="$1" /usr/bin/ulvarion-marn & program=$!
  for _ in $(seq 100); do
    if xwininfo -root -tree | grep -q "\"Ulvarion Marn\""; then kill "$program"; wait "$program" || true; echo "the window opened"; exit 0; fi
    sleep 0.2
  done
  kill "$program" 2>/dev/null; echo "no window within 20 s" >&2; exit 1' _ "$work/home"
