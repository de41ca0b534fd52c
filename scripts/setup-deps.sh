#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and `make run` need.
# Idempotent: apt runs only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format clang-tidy
  libgtk-3-dev libwebkit2gtk-4.1-dev
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad  # encoders for the webview's recorder (dictation)
  nlohmann-json3-dev libbrotli-dev libsodium-dev libgtest-dev googletest
  brotli curl xvfb xauth webkit2gtk-driver minisign chromium
  libsoup-3.0-dev glib-networking librsvg2-bin dpkg-dev lintian desktop-file-utils appstream x11-utils
  rpm rpmlint  # the .rpm beside the .deb (CPack runs rpmbuild), its check, and the updater's tests
  fonts-dejavu-core
  bubblewrap passt  # the runner's jobs: their sandbox, and their network of its own
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# pasta opens /dev/net/tun as the jobs' user. Desktops leave it open to every user (udev's rule);
# some build machines keep it root's.
if [ -c /dev/net/tun ] && [ "$(stat -c %a /dev/net/tun)" != 666 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo chmod 0666 /dev/net/tun
fi
