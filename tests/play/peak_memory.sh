#!/usr/bin/env bash
# pelo-play --stats reports the peak memory of its own run: started by exec from a shell
# that has held a few hundred megabytes, it reports about what it reports when started
# from a small shell.
set -euo pipefail
player=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'track 1 sprite\nW006 1\n' > "$work/small.pelo"
export XDG_CONFIG_HOME="$work/config"

peak() {  # the peak-memory-bytes of one --stats line
  sed -n 's/.*peak-memory-bytes=\([0-9]*\).*/\1/p' "$1"
}

bash -c 'exec "$1" --stats "$2"' _ "$player" "$work/small.pelo" >/dev/null 2>"$work/alone"
# The shell holds 256 MiB of text in a variable before it becomes pelo-play.
bash -c 'held=$(head -c 268435456 /dev/zero | tr "\0" a); exec "$1" --stats "$2"' _ \
  "$player" "$work/small.pelo" >/dev/null 2>"$work/after"

alone=$(peak "$work/alone")
after=$(peak "$work/after")
if [ -z "$alone" ] || [ -z "$after" ]; then
  echo "no peak-memory-bytes in: $(cat "$work/alone" "$work/after")"
  exit 1
fi
echo "peak alone: $alone bytes; after a large shell: $after bytes"
# 64 MiB of slack: what differs between two runs, far below what the shell held.
if [ "$after" -gt $((alone + 67108864)) ]; then
  echo "the reported peak includes the memory of the process pelo-play replaced"
  exit 1
fi
