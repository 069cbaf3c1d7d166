#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the converter.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" build
exec "$root/build/app/photoveer" "$@"
