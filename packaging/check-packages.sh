#!/usr/bin/env bash
# Checks the release packages as a person would meet them: lintian and rpmlint find no error, the
# desktop entry and the AppStream metainfo are valid, the .deb and the .rpm hold the same files
# (the install helper and its polkit action among them) and name their dependencies, and once the
# .deb is installed on this machine the program is the package's, finds its runner files and opens
# its window, and its install helper runs. The package is removed again at the end.
# Usage: packaging/check-packages.sh path/to/ulvarion-marn_*.deb path/to/ulvarion-marn-*.rpm   (as root or with sudo)
set -euo pipefail

deb="$(realpath "$1")"
rpm="$(realpath "$2")"
helper=/usr/libexec/ulvarion-marn/install-update
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
work="$(mktemp -d)"
trap '$sudo dpkg -r ulvarion-marn >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

# lintian and rpmlint each keep one core busy for a while: both run at once.
lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 &
lintian=$!
rpmlint --config "$(dirname "$0")/rpmlint.toml" "$rpm" >"$work/rpmlint.txt" 2>&1 || true
wait "$lintian" || true

echo "== lintian"
# Errors fail the check; warnings and notes are printed for the record.
cat "$work/lintian.txt"
if grep -q '^E:' "$work/lintian.txt"; then echo "lintian reported errors" >&2; exit 1; fi

echo "== rpmlint"
# The same rule: errors fail, warnings are printed.
cat "$work/rpmlint.txt"
if grep -q ': E: ' "$work/rpmlint.txt"; then echo "rpmlint reported errors" >&2; exit 1; fi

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
test -x "$work/root$helper"
# The polkit action names the helper the program starts.
grep -q "<annotate key=\"org.freedesktop.policykit.exec.path\">$helper</annotate>" "$work/root/usr/share/polkit-1/actions/"*.policy
dpkg-deb -f "$deb" Depends Recommends

echo "== the .rpm holds what the .deb holds"
dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $1, $6 }' | sort >"$work/deb-files"
# Besides rpmbuild's own links from the programs' build ids.
rpm -qp --queryformat '[%{FILEMODES:perms} %{FILENAMES}\n]' "$rpm" | awk '$1 !~ /^d/ && $2 !~ /^\/usr\/lib\/\.build-id\//' | sort >"$work/rpm-files"
diff "$work/deb-files" "$work/rpm-files"
wc -l <"$work/rpm-files" | xargs echo "files:"
rpm -qp --requires "$rpm" | tee "$work/requires"
for needed in glib-networking polkit 'libwebkit2gtk-4.1.so.0()(64bit)' 'libsodium.so.23()(64bit)'; do
  grep -qxF "$needed" "$work/requires" || { echo "the .rpm does not require $needed" >&2; exit 1; }
done

echo "== installed"
$sudo dpkg -i "$deb" >/dev/null
# The program's own test of how it was installed: its file belongs to a dpkg package.
dpkg-query -S /usr/bin/ulvarion-marn
# The helper runs (and asks for its arguments) once installed.
if $sudo "$helper" 2>"$work/helper.txt"; then echo "the install helper ran without arguments" >&2; exit 1; fi
grep -q '^install-update: usage:' "$work/helper.txt"
mkdir -p "$work/home"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  HOME="$1" /usr/bin/ulvarion-marn & program=$!
  for _ in $(seq 100); do
    if xwininfo -root -tree | grep -q "\"Ulvarion Marn\""; then kill "$program"; wait "$program" || true; echo "the window opened"; exit 0; fi
    sleep 0.2
  done
  kill "$program" 2>/dev/null; echo "no window within 20 s" >&2; exit 1' _ "$work/home"
