#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the application need.
# Quiet and quick when everything is already present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  googletest libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  # engine
  libheif-dev libde265-dev libjpeg62-turbo-dev libexif-dev libjsoncpp-dev
  # platform layer
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins
  # the toolkit's own texts (standard buttons, file panels) in Chinese
  qt6-translations-l10n
  # web log-in windows (the engine's helper process is in the -bin package)
  qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
  libopenjp2-7-dev fonts-dejavu-core
  # Chinese glyphs for the interface and file names; the desktop's URL opener
  fonts-wqy-microhei xdg-utils
  # test tools
  libheif-examples libopenjp2-tools x265 x264 ffmpeg imagemagick libssl-dev openssl python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
