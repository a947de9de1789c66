#!/usr/bin/env bash
# Installs every package needed to build and test the program on a fresh
# Debian 12 machine. Run as root; safe to run again.
set -euo pipefail

packages=(
  cmake g++ make python3 gzip zstd clang-format sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev libboost-filesystem-dev libboost-system-dev libboost-iostreams-dev
  libboost-thread-dev libboost-timer-dev libboost-chrono-dev libboost-date-time-dev
  libboost-math-dev
  libeigen3-dev libnewmat10-dev libsqlite3-dev zlib1g-dev libzstd-dev libdeflate-dev
  # The end-to-end tests follow the program's advice to convert files with PLINK 2.
  plink2
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
