#!/usr/bin/env bash
# Set-up, build and run for a fresh Debian machine.
#   ./build.sh example   install what the player needs, build pelo-play and the component
#                        alone, run examples/hello.pelo
#   ./build.sh test      install everything, build and run the whole test suite: unit
#                        tests, golden scripts and examples, then the same as a Debug
#                        build with the standard library's assertions and
#                        UndefinedBehaviorSanitizer and libpelo.so, then under
#                        AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz
#                        target for a bounded time (PELO_FUZZ_SECONDS, 12 without it), two
#                        at a time. It prints a line per stage; the whole output is in
#                        build/logs/.
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-example}
jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${PELO_FUZZ_SECONDS:-12}

# What pelo-play and the component need, and what the tests, benchmarks, fuzzers and the
# install check (cpack's dpkg-shlibdeps, nm, readelf) add.
player_packages=(cmake ninja-build pkg-config g++ libpcre2-dev libmd-dev libpixman-1-dev libicu-dev
                 libcairo2-dev libcurl4-openssl-dev libssl-dev libedit-dev)
test_packages=(clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev liblua5.4-dev
               libexpat1-dev curl poppler-utils dpkg-dev binutils)

install_missing_packages() {  # install_missing_packages PACKAGE...
  local missing=()
  for package in "$@"; do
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

# A stage of the test command: its whole output goes to build/logs/NAME.log, and one line
# says how it went (with the summary that `summary` finds in the log); a stage that fails
# shows the end of its log and stops the run.
logs=build/logs
stage() {  # stage NAME SUMMARY-FUNCTION COMMAND...
  local name=$1 summary=$2; shift 2
  local log=$logs/$name.log start=$SECONDS
  mkdir -p "$logs"
  if "$@" >"$log" 2>&1; then
    printf '%-16s ok    %4ss  %s\n' "$name" $((SECONDS - start)) "$("$summary" "$log")"
  else
    printf '%-16s FAIL  %4ss  (the whole log: %s)\n' "$name" $((SECONDS - start)) "$log"
    tail -n 60 "$log"
    exit 1
  fi
}
no_summary() { :; }
build_summary() { grep -c '^\[[0-9]*/[0-9]*\]' "$1" | sed 's/$/ build steps/'; }
ctest_summary() { grep -E '^[0-9]+% tests passed' "$1" | tail -n 1; }
fuzz_summary() { grep -c '^fuzz_.*: ok' "$1" | sed 's/$/ targets without a finding/'; }

lsan_options=suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0

# One fuzz target for a bounded time; its own log beside the stage's.
fuzz_one() {  # fuzz_one FUZZER
  local fuzzer=$1 name corpus seeds=()
  name=$(basename "$fuzzer")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  [ -d "tests/fuzz/seeds/$name" ] && seeds+=("tests/fuzz/seeds/$name")
  if [ "$name" = fuzz_script ] || [ "$name" = fuzz_play ]; then seeds+=(tests/scripts); fi
  if UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 LSAN_OPTIONS=$lsan_options \
     "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 "$corpus" "${seeds[@]}" >"$logs/$name.log" 2>&1; then
    echo "$name: ok, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$name.log" | grep -o '[0-9]*$') runs"
  else
    echo "$name: FAILED (the whole log: $logs/$name.log)"
    tail -n 40 "$logs/$name.log"
    return 1
  fi
}

# The fuzz targets two at a time, each for its bounded time.
fuzz_all() {
  local running=() failed=0
  for fuzzer in build-fuzz/tests/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    fuzz_one "$fuzzer" &
    running+=($!)
    if [ ${#running[@]} -ge 2 ]; then
      wait "${running[0]}" || failed=1
      running=("${running[@]:1}")
    fi
  done
  for pid in "${running[@]}"; do wait "$pid" || failed=1; done
  return $failed
}

case "$mode" in
  example)
    # Only pelo-play and the component: no tests, benchmarks or fuzzers.
    install_missing_packages "${player_packages[@]}"
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
      -DPELO_TESTS=OFF -DPELO_BENCH=OFF -DPELO_FUZZ=OFF >/dev/null
    cmake --build build -j "$jobs" --target pelo-play
    ./build/pelo-play examples/hello.pelo
    ;;
  test)
    install_missing_packages "${player_packages[@]}" "${test_packages[@]}"
    stage layers no_summary tools/check-layers
    # The suite as it ships, optimised; without debug information, which would only slow
    # the build (a failure is found again in the Debug build below).
    stage build build_summary build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
      -DPELO_TESTS=ON -DPELO_BENCH=ON
    stage test ctest_summary ctest --test-dir build -j "$jobs" --output-on-failure

    # The suite as a Debug build: no optimiser to hide a fault, the standard library
    # checking its containers' indexes, and UndefinedBehaviorSanitizer (with gcc, as the
    # sanitized build below is clang's). It builds the library shared, so that the install
    # check sees libpelo.so (its exports and soname) here and libpelo.a above.
    stage debug-build build_summary build build-debug -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
      -DPELO_CHECKED=ON -DPELO_TESTS=ON -DPELO_BENCH=OFF -DBUILD_SHARED_LIBS=ON
    stage debug-test ctest_summary env UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir build-debug -j "$jobs" --output-on-failure

    # One clang build serves both the sanitized suite and the fuzz targets, at -O1 with line
    # tables: what the sanitizers' reports need, for a shorter build.
    stage fuzz-build build_summary build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DPELO_FUZZ=ON -DPELO_TESTS=ON -DPELO_BENCH=OFF
    stage sanitized-test ctest_summary env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      LSAN_OPTIONS=$lsan_options ctest --test-dir build-fuzz -j "$jobs" --output-on-failure
    stage fuzz fuzz_summary fuzz_all
    echo "all stages passed; logs in $logs/"
    ;;
  *)
    echo "usage: $0 example|test" >&2
    exit 2
    ;;
esac
