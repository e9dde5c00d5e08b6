#!/usr/bin/env bash
# Installs every Debian package Quelvaron needs to build, run and test, skipping what
# is present already. Later work only adds names to PACKAGES.
set -euo pipefail

PACKAGES=(
  # build tools
  build-essential cmake ninja-build ccache pkg-config git
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # Qt 6: widgets, web engine, multimedia
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-multimedia-dev libgl-dev
  qt6-qpa-plugins
  # the sound backend Qt Multimedia plays through (alarm sounds, sound components)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # fonts that hold Japanese, Chinese and Korean letters, for texts and collection names in
  # those languages (without them the letters show as empty boxes)
  fonts-ipafont-gothic fonts-wqy-microhei
  # images, XML, spelling
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libpugixml-dev
  libhunspell-dev hunspell-en-us
  # mail import: mailboxes and message files
  libgmime-3.0-dev
  # a display for end-to-end tests and screenshots
  xvfb xauth xdotool
  # the clipboard of the end-to-end tests' display (an article pasted from it)
  xclip
  # test tools: a window manager on that display, for the tests of activation and focus
  openbox
  # screenshots of that display (import -window root) for the checks made by hand
  imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup-deps: every package is present"
  exit 0
fi

echo "setup-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
