#!/usr/bin/env bash
# The layer check itself: the tree as it is passes, and each include planted in a copy of
# it (upward, sideways, into the component from the player, from a folder in no layer,
# into a private header from a public one), and each decision of the check that no
# include needs any more, makes it fail with its own message.
#   check_layers_test.sh ROOT
set -euo pipefail
root=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A fresh copy of the tree's sources and of the check for every case.
fresh_copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/tools"
  cp -r "$root/src" "$work/tree/src"
  cp -r "$root/include" "$work/tree/include"
  cp -r "$root/tools/pelo-play" "$work/tree/tools/pelo-play"
  cp "$root/tools/check-layers" "$work/tree/tools/check-layers"
}

plant() {  # FILE LINE: adds the line to the copy's file, making the file when it is new
  mkdir -p "$(dirname "$work/tree/$1")"
  printf '%s\n' "$2" >>"$work/tree/$1"
}

# The first source file of the player, wherever its rooms put it.
player_file() { (cd "$work/tree" && find src/player -name '*.cpp' | sort | head -n 1); }

failures=0
expect() {  # NAME PASS|FAIL [TEXT]: runs the check on the copy
  local name=$1 outcome=$2 text=${3:-} output code=0
  output=$(bash "$work/tree/tools/check-layers" "$work/tree" 2>&1) || code=$?
  if [[ $outcome == PASS && $code -ne 0 ]] || [[ $outcome == FAIL && $code -eq 0 ]]; then
    echo "FAILED $name: expected the check to $outcome, it exited $code:" >&2
    echo "$output" >&2
    failures=$((failures + 1))
  elif [[ -n $text && $output != *"$text"* ]]; then
    echo "FAILED $name: the check did not say '$text':" >&2
    echo "$output" >&2
    failures=$((failures + 1))
  else
    echo "ok $name"
  fi
}

# name | what is planted | outcome | what the check says
fresh_copy
expect "the tree as it is" PASS "every include points down"

fresh_copy
plant src/objects/pelo_object.h '#include "component/command.h"'
expect "objects reaching up into the component" FAIL \
  "src/objects/pelo_object.h includes component/command.h, which sits above objects"

fresh_copy
plant src/collections/list.h '#include "classes/class_list.h"'
expect "a class folder reaching up into the list of classes" FAIL "which sits above collections"

fresh_copy
plant src/geometry/point.cpp '#include "movie/vr_commands.h"'
expect "a class folder reaching up its own layer" FAIL "includes movie/vr_commands.h, which sits above geometry"

fresh_copy
plant src/time/date.cpp '#include "geometry/point.h"'
expect "a sideways include no pair allows" FAIL "includes geometry/point.h sideways, from time to geometry"

fresh_copy
plant src/geometry/point.cpp '#include "collections/text.h"'
expect "a sideways include its pair allows" PASS

fresh_copy
plant "$(player_file)" '#include "component/instance_globals.h"'
expect "the player reading the instance's globals" FAIL "which the player may not use"

fresh_copy
plant "$(player_file)" '#include "movie/back_buffer.h"'
expect "the player reaching a class folder" FAIL "which the player may not use"

fresh_copy
plant tools/pelo-play/main.cpp '#include "objects/pelo_object.h"'
expect "the command line reaching the object model" FAIL "which the player may not use"

fresh_copy
plant "$(player_file)" '#include "pelo/wired_action.h"'
expect "the player using a public header" PASS

fresh_copy
plant include/pelo/host/sound.h '#include "objects/pelo_object.h"'
expect "a public header reaching a private one" FAIL \
  "include/pelo/host/sound.h includes objects/pelo_object.h, which is private"

fresh_copy
plant include/pelo/platform/quickdraw.h '#include "pelo/host/movie.h"'
expect "a public platform header reaching up into the host interfaces" FAIL \
  "include/pelo/platform/quickdraw.h includes pelo/host/movie.h, which sits above platform"

fresh_copy
plant src/platform/tween.h '#include "pelo/wired_action.h"'
expect "the platform reaching up into the public builder" FAIL "includes pelo/wired_action.h, which sits above platform"

fresh_copy
plant include/pelo/wired_action.h '#include "pelo/host/movie.h"'
expect "the public builder reaching sideways into the host interfaces" FAIL \
  "includes pelo/host/movie.h sideways, from pelo to host"

fresh_copy
plant src/nowhere/new.cpp '#include "pelo/platform/fourcc.h"'
expect "a folder in no layer" FAIL "src/nowhere/new.cpp is in no known layer"

fresh_copy
sed -i '/#include "collections\//d' "$work/tree"/src/geometry/*.cpp "$work/tree"/src/geometry/*.h
expect "a sideways pair that no include needs" FAIL "the sideways pair 'geometry collections' is used by no include"

fresh_copy
find "$work/tree/src/player" -type f -exec sed -i '/#include "component\/command_table.h"/d' {} +
expect "a host use that the player no longer includes" FAIL "the host use 'component/command_table.h'"

if ((failures > 0)); then
  echo "$failures case(s) of the layer check went wrong" >&2
  exit 1
fi
