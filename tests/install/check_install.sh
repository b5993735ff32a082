#!/usr/bin/env bash
# pelo as a host gets it: installed into a fresh prefix, each public header compiles alone
# against the installed tree, the minimal host (examples/host) builds against it with
# find_package(pelo) and with pkg-config, as a program and as a plugin loaded with dlopen,
# and runs; a shared library exports only what the public headers name; and the Debian
# package holds what the install does.
#   check_install.sh SOURCE_DIR BUILD_DIR [LINK_FLAG...]
# BUILD_DIR is a built tree of SOURCE_DIR; the link flags are what a host of its library
# links besides (a checked build's sanitizer runtime).
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
link_flags=("${@:3}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
host_source=$source_dir/examples/host
jobs=$(nproc 2>/dev/null || echo 2)

failures=0
fail() {
  echo "FAILED $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
version=$(pkg-config --modversion pelo)
read -r -a cflags <<<"$(pkg-config --cflags pelo)"
read -r -a libs <<<"$(pkg-config --libs pelo)"
libdir=$(pkg-config --variable=libdir pelo)

# ---- each public header alone, against the installed tree only ----
compile_header() {  # HEADER, relative to the include folder; the flags follow it
  local header=$1
  shift
  printf '#include <%s>\n' "$header" |
    c++ -std=c++20 -Wall -Wextra -Werror -fsyntax-only "$@" -x c++ - 2>&1 | sed "s|^|$header: |"
  return "${PIPESTATUS[1]}"
}
export -f compile_header
headers=$(cd "$prefix/include" && find pelo -name '*.h' | sort)
[[ -n $headers ]] || fail "no public headers installed"
if ! xargs -P "$jobs" -I{} bash -c 'compile_header "$@"' _ {} "${cflags[@]}" <<<"$headers"; then
  fail "a public header does not compile alone against the installed tree"
fi
echo "ok the public headers compile alone: $(wc -w <<<"$headers" | tr -d ' ') of them"

# ---- the minimal host: a program and a plugin, by CMake and by pkg-config ----
expected="shown: Hello from a host of pelo $version"
run_host() {  # NAME COMMAND...: runs a host, which must show the greeting and succeed
  local name=$1 output code=0
  shift
  output=$("$@" 2>&1) || code=$?
  if [[ $code -ne 0 || $output != "$expected" ]]; then
    fail "$name: exited $code and showed:"
    echo "$output" >&2
  else
    echo "ok $name"
  fi
}

cmake -S "$host_source" -B "$work/cmake-host" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_EXE_LINKER_FLAGS="${link_flags[*]}" -DCMAKE_MODULE_LINKER_FLAGS="${link_flags[*]}" >/dev/null
cmake --build "$work/cmake-host" >/dev/null
run_host "the host built with find_package(pelo)" "$work/cmake-host/pelo-host"
run_host "the plugin built with find_package(pelo), loaded with dlopen" \
  "$work/cmake-host/pelo-host-loader" "$work/cmake-host/pelo-host-plugin.so"

mkdir -p "$work/pkg-config-host"
host_link=(-Wl,-rpath,"$libdir" "${link_flags[@]}")
c++ -std=c++20 -Wall -Wextra -Werror "$host_source/main.cpp" "$host_source/host.cpp" "${cflags[@]}" "${libs[@]}" \
  "${host_link[@]}" -o "$work/pkg-config-host/host"
c++ -std=c++20 -Wall -Wextra -Werror -shared -fPIC "$host_source/host.cpp" "${cflags[@]}" "${libs[@]}" \
  "${host_link[@]}" -o "$work/pkg-config-host/plugin.so"
run_host "the host built with pkg-config" "$work/pkg-config-host/host"
run_host "the plugin built with pkg-config, loaded with dlopen" \
  "$work/cmake-host/pelo-host-loader" "$work/pkg-config-host/plugin.so"

# ---- what a shared library exports ----
library=$(find "$prefix/lib" -maxdepth 1 -name 'libpelo.so.*.*.*' -type f | head -n 1)
if [[ -n $library ]]; then
  # Every exported name lies in pelo's namespaces, and the name it belongs to (a function,
  # or the class of a member, a virtual table or type information) is one the public
  # headers declare: nothing of the private classes, nothing of the standard library.
  public_words=$(cat $(find "$prefix/include" -name '*.h') | grep -oE '[A-Za-z_][A-Za-z0-9_]*' | sort -u)
  symbols=$(nm -D --defined-only -C "$library" | cut -d ' ' -f 3-)
  while IFS= read -r symbol; do
    name=${symbol#vtable for }
    name=${name#typeinfo name for }
    name=${name#typeinfo for }
    name=${name#guard variable for }
    if [[ $name != pelo::* ]]; then
      fail "libpelo exports $symbol, outside pelo"
      continue
    fi
    path=${name%%[(<[ ]*}
    path=${path#pelo::}
    path=${path#host::}
    path=${path#platform::}
    owner=${path%%::*}
    grep -qxF "$owner" <<<"$public_words" || fail "libpelo exports $symbol, which no public header declares"
  done <<<"$symbols"
  # What a host calls: the entry point, the version, the builder and the platform's routines.
  for wanted in 'pelo::PeloComponent(' 'pelo::Version()' 'pelo::BuildWiredAction(' 'pelo::EncodeParameter(' \
                'pelo::DecodeParameter(' 'pelo::FindParameter(' 'pelo::platform::AtomContainer::AtomContainer(' \
                'pelo::platform::AtomTreeBuilder::Build()' 'pelo::platform::Region::Region(' \
                'pelo::platform::SectRect(' 'pelo::platform::FixMul(' 'pelo::platform::ConcatMatrix(' \
                'pelo::platform::RectRgn(' 'pelo::platform::ValidDate('; do
    grep -qF "$wanted" <<<"$symbols" || fail "libpelo does not export $wanted"
  done
  soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [[ $soname == "libpelo.so.${version%.*}" ]] || fail "libpelo's soname is '$soname', not libpelo.so.${version%.*}"
  echo "ok libpelo.so ($soname) exports $(wc -l <<<"$symbols" | tr -d ' ') names, all public"
else
  echo "ok no shared library to check the exports of: this build installs libpelo.a"
fi

# ---- the Debian package ----
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; exit 1; }
package=$(find "$work/package" -maxdepth 1 -name '*.deb' | head -n 1)
if [[ -z $package ]]; then
  fail "cpack made no Debian package"
else
  listing=$(dpkg-deb -c "$package")
  # Files and links below /usr, as paths below the prefix.
  packaged=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sed -n 's|^\./usr/||p' | sort)
  installed=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
  if [[ $packaged != "$installed" ]]; then
    fail "the package does not hold what the install does:"
    diff <(echo "$installed") <(echo "$packaged") >&2 || true
  fi
  outside=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | grep -v '^\./usr/' || true)
  [[ -z $outside ]] || fail "the package holds files outside /usr: $outside"
  for wanted in bin/pelo-play include/pelo/component.h include/pelo/version.h include/pelo/export.h \
                include/pelo/wired_action.h include/pelo/host/system.h include/pelo/platform/atoms.h \
                lib/cmake/pelo/peloConfig.cmake lib/cmake/pelo/peloConfigVersion.cmake lib/pkgconfig/pelo.pc \
                share/doc/pelo/embedding.md share/doc/pelo/README.md share/doc/pelo/examples/host/host.cpp; do
    grep -qxF "$wanted" <<<"$packaged" || fail "the package lacks /usr/$wanted"
  done
  grep -qE '^lib/libpelo\.(a|so)$' <<<"$packaged" || fail "the package holds no libpelo"
  # The man page and the completion, when the build wrote them.
  [[ ! -f $build_dir/pelo-play.1 ]] || grep -qx 'share/man/man1/pelo-play.1' <<<"$packaged" ||
    fail "the package lacks pelo-play's man page"
  [[ ! -f $build_dir/pelo-play.bash-completion ]] ||
    grep -qx 'share/bash-completion/completions/pelo-play' <<<"$packaged" || fail "the package lacks the completion"
  # Only the public headers, and nothing of the tests.
  private=$(grep -E '^include/' <<<"$packaged" | grep -vE '^include/pelo/((host|platform)/)?[a-z_]+\.h$' || true)
  [[ -z $private ]] || fail "the package holds headers that are not public: $private"
  tests=$(grep -E 'test|bench|fuzz' <<<"$packaged" || true)
  [[ -z $tests ]] || fail "the package holds files of the tests: $tests"
  [[ $(dpkg-deb -f "$package" Package) == pelo ]] || fail "the package is not named pelo"
  [[ $(dpkg-deb -f "$package" Version) == "$version" ]] || fail "the package's version is not $version"
  depends=$(dpkg-deb -f "$package" Depends)
  [[ $depends == *libc6* && $depends == *libpixman-1-dev* ]] ||
    fail "the package's dependencies miss the libraries or pixman's headers: $depends"
  echo "ok the Debian package holds the $(wc -l <<<"$packaged" | tr -d ' ') files of the install"
fi

if ((failures > 0)); then
  echo "$failures check(s) of the installed pelo went wrong" >&2
  exit 1
fi
