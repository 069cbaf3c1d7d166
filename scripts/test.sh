#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh             the whole project
#   scripts/test.sh --sanitize  the Qt-free libraries under ASan and UBSan
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  bash "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Debug -DPHOTOVEER_WITH_QT=OFF -DPHOTOVEER_SANITIZE=ON
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  dir=build
  bash "$root/scripts/build.sh" "$dir"
fi
cd "$root/$dir"
ctest --output-on-failure --parallel "$(nproc)"
