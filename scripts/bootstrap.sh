#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need.
# Idempotent: packages already present are left alone and apt-get runs only
# when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  flex bison libfl-dev
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libtiff-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6 libqt6opengl6-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format clang-tidy
  libtiff-tools libjpeg-turbo-progs poppler-utils imagemagick
  locales time bc python3 python3-pil python3-reportlab img2pdf qpdf ghostscript
  xvfb xauth xdg-utils libxcb1-dev qt6-image-formats-plugins
  nettle-dev libopenjp2-7-dev libjbig2dec0-dev libdeflate-dev
  mupdf-tools parallel python3-numpy openbox util-linux
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "bootstrap: missing packages: ${missing[*]} (run as root to install)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
