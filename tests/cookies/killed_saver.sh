#!/bin/bash
# A pelo-play process that saves a large cookie store again and again is killed
# (SIGKILL) at a random moment, many times over. After every kill the cookie file is the
# old one or the new one, whole: every key of the application holds the same generation,
# and the generations never go back.
#
# usage: killed_saver.sh PELO_PLAY [KILLS]
set -euo pipefail
player=$1
kills=${2:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefs="$work/prefs"
keys=400
generations=200

# Run k saves generations k*1000+1 upwards, every key of each. (awk writes the 80,000
# lines in a fraction of the time a shell loop takes, which would dominate every run.)
saver_script() {
  awk -v run="$1" -v keys=$keys -v generations=$generations 'BEGIN {
    print "track 1 sprite"
    for (generation = run * 1000 + 1; generation <= run * 1000 + generations; generation++) {
      for (key = 1; key <= keys; key++) printf "W004 \"big\" \"key%d\" %d\n", key, generation
      print "W002"
    }
  }'
}
{
  echo "track 1 sprite"
  echo "W005 \"big\" \"key1\" 1"
  echo "W005 \"big\" \"key$((keys / 2))\" 2"
  echo "W005 \"big\" \"key$keys\" 3"
  echo "show var 1 1"
  echo "show var 1 2"
  echo "show var 1 3"
} > "$work/check.pelo"

last=0
for run in $(seq 1 "$kills"); do
  saver_script "$run" > "$work/saver.pelo"
  "$player" --prefs "$prefs" "$work/saver.pelo" > /dev/null 2>&1 &
  pid=$!
  sleep "0.$((RANDOM % 400 + 50))"
  kill -KILL "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true

  if compgen -G "$prefs/KRO_TAVE_Cookies.txt.unreadable*" > /dev/null; then
    echo "run $run: the cookie file was left unreadable" >&2
    exit 1
  fi
  "$player" --prefs "$prefs" "$work/check.pelo" > "$work/check.out"
  values=$(sed -n 's/^var 1 [0-9]* = //p' "$work/check.out" | sort -u)
  if [ "$(echo "$values" | wc -l)" != 1 ]; then
    echo "run $run: the cookie file mixes generations:" >&2
    cat "$work/check.out" >&2
    exit 1
  fi
  if [ "$values" != 0 ]; then  # 0: no save had finished yet
    if [ "$values" -lt "$last" ]; then
      echo "run $run: generation $values follows $last" >&2
      exit 1
    fi
    last=$values
  fi
done
if [ "$last" = 0 ]; then
  echo "no save ever finished; the kills came too early to test anything" >&2
  exit 1
fi
