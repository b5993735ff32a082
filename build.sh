#!/usr/bin/env bash
# Set-up, build and run for a fresh Debian machine.
#   ./build.sh example   install what is missing, build, run examples/hello.pelo
#   ./build.sh test      install what is missing, build, run the whole test suite:
#                        unit tests and golden scripts, then the same as a Debug
#                        build with the standard library's assertions and
#                        UndefinedBehaviorSanitizer, then under AddressSanitizer
#                        and UndefinedBehaviorSanitizer, then each
#                        fuzz target for a bounded time
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-example}
jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${PELO_FUZZ_SECONDS:-20}

packages=(cmake ninja-build pkg-config g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
          libbenchmark-dev libpcre2-dev libmd-dev libpixman-1-dev libicu-dev
          liblua5.4-dev libexpat1-dev libcurl4-openssl-dev libssl-dev curl libcairo2-dev
          poppler-utils)

install_missing_packages() {
  local missing=()
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
}

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

install_missing_packages

case "$mode" in
  example)
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ./build/pelo-play examples/hello.pelo
    ;;
  test)
    tools/check-layers
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ctest --test-dir build -j "$jobs" --output-on-failure

    # The suite as a Debug build: no optimiser to hide a fault, the standard library
    # checking its containers' indexes, and UndefinedBehaviorSanitizer (with gcc, as the
    # sanitized build below is clang's).
    build build-debug -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DPELO_CHECKED=ON -DPELO_BENCH=OFF
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --test-dir build-debug -j "$jobs" --output-on-failure

    # One clang build serves both the sanitized suite and the fuzz targets.
    build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DPELO_FUZZ=ON -DPELO_BENCH=OFF
    lsan_options=suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 LSAN_OPTIONS=$lsan_options \
      ctest --test-dir build-fuzz -j "$jobs" --output-on-failure

    for fuzzer in build-fuzz/tests/fuzz/fuzz_*; do
      [ -x "$fuzzer" ] || continue
      name=$(basename "$fuzzer")
      corpus=build-fuzz/corpus/$name
      mkdir -p "$corpus"
      echo "fuzzing $name for ${fuzz_seconds}s"
      seeds=()
      [ -d "tests/fuzz/seeds/$name" ] && seeds+=("tests/fuzz/seeds/$name")
      [ "$name" = fuzz_script ] || [ "$name" = fuzz_play ] && seeds+=(tests/scripts)
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 LSAN_OPTIONS=$lsan_options \
      "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$corpus" "${seeds[@]}" 2>&1 | tail -n 4
    done
    ;;
  *)
    echo "usage: $0 example|test" >&2
    exit 2
    ;;
esac
