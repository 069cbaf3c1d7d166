#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the converter.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" build
if [ ! -x "$root/build/app/photoveer" ]; then
  echo "Built. The converter window is not there yet: the application shell is still to come."
  exit 0
fi
exec "$root/build/app/photoveer" "$@"
