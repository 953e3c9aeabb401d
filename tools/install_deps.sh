#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Korrin needs.
# Safe to run again: packages already present are left alone and apt is not
# touched at all when nothing is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config ccache lld
  # libraries the program links against
  libsdl2-dev libx11-dev libsdl2-mixer-dev libepoxy-dev libcairo2-dev libopenal-dev
  libespeak-ng-dev libcurl4-openssl-dev libminiupnpc-dev libstb-dev zlib1g-dev
  libenet-dev libfftw3-dev libgtk-3-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # independent decoders the NMEA and AIS output is checked against
  python3-ais python3-nmea2
  # display tests and running without a GPU
  xvfb xauth libgl1-mesa-dri libglx-mesa0 libegl-mesa0 mesa-utils
  # fonts and sound back-ends used at run time
  fonts-dejavu-core fonts-liberation2 libopenal1 espeak-ng-data
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
