#!/bin/bash
# Several pelo-play processes save cookies into one preferences folder at once, each
# under its own application IDs, many times, while another reloads the file over and
# over. Afterwards every application ID holds its last values, and no reading ever found
# the file damaged (a store sets such a file aside as KRO_TAVE_Cookies.txt.unreadable.N).
# A save that finds another's holding the lock keeps its cookies for its next save, or
# for the one at the end.
#
# usage: concurrent_savers.sh PELO_PLAY
set -euo pipefail
player=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefs="$work/prefs"
savers=6
rounds=60

for saver in $(seq 1 $savers); do
  {
    echo "track 1 sprite"
    for round in $(seq 1 $rounds); do
      echo "W004 \"app$saver\" \"round\" $round"
      echo "W004 \"app$saver\" \"key$round\" $((saver * 1000 + round))"
      echo "W002"
    done
  } > "$work/saver$saver.pelo"
done
{
  echo "track 1 sprite"
  for round in $(seq 1 $rounds); do
    echo "W003"
    echo "W005 \"app1\" \"round\" 1"
  done
} > "$work/reader.pelo"

pids=()
for saver in $(seq 1 $savers); do
  "$player" --prefs "$prefs" "$work/saver$saver.pelo" > "$work/saver$saver.log" 2>&1 &
  pids+=($!)
done
"$player" --prefs "$prefs" "$work/reader.pelo" > "$work/reader.log" 2>&1 &
pids+=($!)
for pid in "${pids[@]}"; do
  if ! wait "$pid"; then
    echo "a pelo-play process failed:" >&2
    cat "$work"/*.log >&2
    exit 1
  fi
done

if compgen -G "$prefs/KRO_TAVE_Cookies.txt.unreadable*" > /dev/null; then
  echo "a reading found the cookie file unreadable" >&2
  exit 1
fi

# Every application's last round, and its keys of the first and last rounds.
{
  echo "track 1 sprite"
  variable=0
  for saver in $(seq 1 $savers); do
    for data in round key1 "key$rounds"; do
      variable=$((variable + 1))
      echo "W005 \"app$saver\" \"$data\" $variable"
      echo "show var 1 $variable"
    done
  done
} > "$work/check.pelo"
"$player" --prefs "$prefs" "$work/check.pelo" > "$work/check.out"

expected=""
variable=0
for saver in $(seq 1 $savers); do
  for value in $rounds $((saver * 1000 + 1)) $((saver * 1000 + rounds)); do
    variable=$((variable + 1))
    expected+="var 1 $variable = $value"$'\n'
  done
done
if [ "$(cat "$work/check.out")"$'\n' != "$expected" ]; then
  echo "the cookie file does not hold every application's last values:" >&2
  diff <(printf '%s' "$expected") "$work/check.out" >&2 || true
  exit 1
fi
