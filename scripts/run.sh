#!/usr/bin/env bash
# Installs what is missing, builds the application alone (no tests, no
# benchmarks: `bash scripts/test.sh` builds those) and starts the converter.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --parallel "$(nproc)" --target photoveer
exec "$root/build/app/photoveer" "$@"
