#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test.
# Usage: scripts/run-tests.sh [--sanitize]   (--sanitize: Debug build with ASan and UBSan)
set -euo pipefail
case "${1:-}" in
  "" | --sanitize) ;;
  *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
if [ "$(id -u)" = 0 ]; then bash scripts/install-deps.sh; else sudo bash scripts/install-deps.sh; fi

# Formatting first: an unformatted file fails the run before anything is built.
find genfile appcontext statfile db kelso core app -name '*.cpp' -o -name '*.hpp' -o -name '*.h' |
  sort | xargs clang-format --dry-run --Werror

build=build
flags=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  flags=(-DCMAKE_BUILD_TYPE=Debug -DTAMSEL_SANITIZE=ON -DTAMSEL_BENCHMARKS=OFF)
fi
jobs=$(nproc)
cmake -S . -B "$build" "${flags[@]}"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
