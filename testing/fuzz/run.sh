#!/usr/bin/env bash
# Builds one libFuzzer target with clang-14 and runs it.
#   bash testing/fuzz/run.sh <target> [seconds] [extra libFuzzer options...]
# Environment: FUZZ_BUILD_DIR (default <root>/build-fuzz), FUZZ_JOBS (parallel
# fuzzing processes, default 1). Crashes are written to <build>/artifacts/<target>/.
set -euo pipefail

target=${1:?usage: run.sh <target> [seconds] [libFuzzer options...]}
seconds=${2:-600}
shift $(( $# >= 2 ? 2 : 1 ))

here=$(cd "$(dirname "$0")" && pwd)
build=${FUZZ_BUILD_DIR:-$here/../../build-fuzz}
jobs=${FUZZ_JOBS:-1}

config=(-G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo)
corpus=$build/corpus/$target
artifacts=$build/artifacts/$target
mkdir -p "$corpus" "$artifacts"

# Calls for several targets may share the folder: one at a time configures,
# builds and seeds (ninja's log and deps files take one writer), then each
# fuzzes on its own. The folder is configured only when it has no build yet or
# the options changed; ninja re-runs CMake itself when a CMakeLists.txt changes.
exec 9>"$build/.run.lock"
flock 9
if [ ! -f "$build/build.ninja" ] || [ "$(cat "$build/.run-config" 2>/dev/null)" != "${config[*]}" ]; then
  cmake -S "$here" -B "$build" "${config[@]}" >/dev/null
  printf '%s\n' "${config[*]}" > "$build/.run-config"
fi
cmake --build "$build" --target "${target}_fuzz" $( [ -f "$here/${target}_seeds.cpp" ] && echo "${target}_seeds" )
if [ -x "$build/${target}_seeds" ]; then
  "$build/${target}_seeds" "$corpus"
fi
exec 9>&-

parallel=()
if [ "$jobs" -gt 1 ]; then
  parallel=(-jobs="$jobs" -workers="$jobs")
fi
cd "$artifacts"
exec "$build/${target}_fuzz" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "${parallel[@]}" "$@"
