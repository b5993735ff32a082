#!/usr/bin/env bash
# The conventions of an interpreter on pelo-play's command line: -e lines, - for standard
# input, --version, --opt=value, -- before a script named like an option.
#   command_line.sh PELO-PLAY
set -u
player=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
failures=0

# check NAME EXPECTED-STATUS EXPECTED-STDOUT EXPECTED-FIRST-LINE-OF-STDERR COMMAND...
check() {
  local name=$1 status=$2 out=$3 err=$4; shift 4
  local got_out got_err got_status
  got_out=$(cd "$work" && "$@" 2>"$work/stderr"); got_status=$?
  got_err=$(head -n 1 "$work/stderr")  # the first line: a usage may follow
  if [ "$got_status" != "$status" ] || [ "$got_out" != "$out" ] || [ "$got_err" != "$err" ]; then
    echo "FAILED $name: status $got_status (expected $status)"
    echo "--- stdout ---"; echo "$got_out"; echo "--- expected ---"; echo "$out"
    echo "--- stderr ---"; echo "$got_err"; echo "--- expected ---"; echo "$err"
    failures=$((failures + 1))
  fi
}

check "-e lines, one line each" 0 $'var 1 1 = 3\nbeep' "" \
  "$player" -e "track 1 sprite" -e "GetVersion 1" -e "show var 1 1" -e "Beep"
check "-e lines are the script -e in messages" 2 "" "pelo-play: -e:2: unknown statement \"Bogus\"" \
  "$player" -e "track 1 sprite" -e "Bogus"
check "-e warnings" 1 "" "pelo-play: -e:1: warning: \"W9ZZ\" is no command the component knows: it does nothing" \
  "$player" --strict -e "W9ZZ"
printf 'track 1 sprite\nGetVersion 1\nshow var 1 1\n' > "$work/script.pelo"
check "- reads standard input" 0 "var 1 1 = 3" "" sh -c "\"$player\" - < script.pelo"
check "--version runs nothing" 0 "pelo-play $(sed -n 's/^project(pelo VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")" "" \
  "$player" --version
check "--opt=value" 0 $'shown "at level 2"' "" "$player" --messages=2 -e 'W00U "at level 2"'
cp "$work/script.pelo" "$work/--odd.pelo"
check "-- ends the options" 0 "var 1 1 = 3" "" "$player" -- --odd.pelo
check "two ways at once" 2 "" "pelo-play: a script, -e lines and -i go one at a time" \
  "$player" -e "Beep" script.pelo
[ "$failures" -eq 0 ]
