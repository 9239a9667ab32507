#!/usr/bin/env bash
# Installs the Debian packages that building, testing and packaging need.
# Does nothing when everything is already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config g++
  qt6-base-dev libgl-dev libqt6svg6
  libcurl4-openssl-dev ca-certificates
  nlohmann-json3-dev libcsv-dev
  # tests and benchmarks
  libgtest-dev libbenchmark-dev libcpp-httplib-dev libssl-dev openssl
  fonts-dejavu-core fonts-liberation2
  # packaging and desktop integration checks
  dpkg-dev file desktop-file-utils appstream lintian
  # the window on a headless Wayland compositor, pulls through an HTTPS proxy
  weston qt6-wayland tinyproxy
  # sanitizers and fuzzing
  clang libclang-rt-14-dev
  # the source format check
  clang-format
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q >&2
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
