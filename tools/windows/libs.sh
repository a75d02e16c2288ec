#!/usr/bin/env bash
# Builds the Windows (MinGW-w64, x86_64) libraries that the cross build links against, from Debian's own
# source packages, into a cache folder keyed by the source versions:
#   ~/.cache/muxsmith-win/gui-<key>/   zlib, libpng and wxWidgets (static), for muxsmith.exe
#   ~/.cache/muxsmith-win/base-<key>/  googletest, CaDiCaL and simdjson (static), and the header-only
#                                      json/fmt/spdlog headers
# Usage: tools/windows/libs.sh base|gui     prints the prefix folder on its last line of stdout.
# A prefix is complete only once its "complete" stamp exists, so an interrupted build starts again.
set -euo pipefail

what=${1:-}
case "$what" in base|gui) ;; *) echo "usage: tools/windows/libs.sh base|gui" >&2; exit 2 ;; esac

HOST=x86_64-w64-mingw32
HERE=$(cd "$(dirname "$0")" && pwd)
CACHE=${MUXSMITH_WIN_CACHE:-$HOME/.cache/muxsmith-win}
JOBS=${JOBS:-$(nproc)}
# Bumped whenever the build steps below change what they produce.
RECIPE=1
mkdir -p "$CACHE"

log() { echo "libs.sh: $*" >&2; }

host_version() { dpkg-query -W -f='${Version}' "$1"; }

gcc_version() { "$HOST-gcc-posix" -dumpfullversion; }

# ---- toolkit-free: googletest, CaDiCaL, simdjson and the header-only libraries ------------------------
build_base() {
  local key prefix
  key="r$RECIPE-gcc$(gcc_version)-gtest$(host_version libgtest-dev)-json$(host_version nlohmann-json3-dev)"
  key+="-fmt$(host_version libfmt-dev)-spdlog$(host_version libspdlog-dev)-cadical$(host_version libcadical-dev)"
  key+="-simdjson$(host_version libsimdjson-dev)"
  key=$(echo "$key" | tr -c 'A-Za-z0-9.+\n-' '_')
  prefix="$CACHE/base-$key"
  if [ -f "$prefix/complete" ]; then echo "$prefix"; return; fi
  log "building googletest and copying the header-only libraries into $prefix"
  rm -rf "$prefix" "$prefix.work"
  mkdir -p "$prefix/include" "$prefix.work"
  # Only these libraries' own folders: the host's include folder itself must never be on the cross path.
  cp -a /usr/include/nlohmann /usr/include/fmt /usr/include/spdlog "$prefix/include/"
  mkdir -p "$prefix/share/cmake"
  cp -a /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
  cmake -S /usr/src/googletest -B "$prefix.work/gtest" -DCMAKE_TOOLCHAIN_FILE="$HERE/mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF \
    -DBUILD_SHARED_LIBS=OFF >&2
  cmake --build "$prefix.work/gtest" -j "$JOBS" >&2
  cmake --install "$prefix.work/gtest" >&2
  build_cadical "$prefix" "$prefix.work"
  build_simdjson "$prefix" "$prefix.work"
  rm -rf "$prefix.work"
  touch "$prefix/complete"
  echo "$prefix"
}

# ---- the GUI libraries from Debian's source packages -------------------------------------------------
# A private apt configuration with deb-src entries for the archives the machine's own sources name; the
# machine's apt set-up is left as it is.
APT_DIR=$CACHE/apt
apt_private() { # apt-get|apt-cache, arguments
  local tool=$1
  shift
  "$tool" -o Dir::Etc::SourceList="$APT_DIR/sources.list" -o Dir::Etc::SourceParts="$APT_DIR/sources.list.d" \
    -o Dir::State::Lists="$APT_DIR/lists" -o Dir::Cache="$APT_DIR/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User=root "$@"
}
prepare_apt() {
  rm -rf "$APT_DIR/sources.list.d"
  mkdir -p "$APT_DIR/sources.list.d" "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
  : >"$APT_DIR/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >>"$APT_DIR/sources.list"
  fi
  local f
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$APT_DIR/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*$/Types: deb-src/' "$f" >"$APT_DIR/sources.list.d/$(basename "$f")"
  done
  log "reading the source package lists (private apt lists in $APT_DIR)"
  apt_private apt-get update -qq >&2
}

# Source packages are kept in $CACHE/src. The versions the archive offers are tried in apt's order of
# preference and the first one that can be had is used: an archive may list a source (e.g. a security
# update) that its mirror does not serve.
SRC_DIR=$CACHE/src
pick_source() { # package; prints the version it fetched or found
  local pkg=$1 v
  mkdir -p "$SRC_DIR"
  for v in $(apt_private apt-cache showsrc -qq "$pkg" 2>/dev/null | sed -n 's/^Version: //p'); do
    local dsc="$SRC_DIR/${pkg}_${v#*:}.dsc"
    if [ -f "$dsc" ] && [ -f "$dsc.ok" ]; then echo "$v"; return; fi
    if (cd "$SRC_DIR" && apt_private apt-get source --download-only -qq "$pkg=$v" >&2); then
      touch "$dsc.ok"
      echo "$v"
      return
    fi
    log "$pkg $v could not be fetched; trying an older version"
  done
  log "no version of the source package $pkg could be fetched"
  exit 1
}

extract_source() { # package, version, folder to extract into
  rm -rf "$3"
  dpkg-source --no-check -x "$SRC_DIR/${1}_${2#*:}.dsc" "$3" >&2
}

# CaDiCaL from Debian's source package: its library sources without the two programs' mains, compiled as
# Debian compiles them (NBUILD: no generated build header), with plain getc/putc (NUNLOCKED: MinGW has no
# unlocked stdio), into a static library beside its header.
build_cadical() { # prefix, work folder
  local prefix=$1 work=$2 cv host
  prepare_apt
  cv=$(pick_source cadical)
  host=$(host_version libcadical-dev)
  [ "$cv" = "$host" ] || log "building CaDiCaL $cv from source while the host has libcadical-dev $host"
  log "building CaDiCaL $cv into $prefix"
  extract_source cadical "$cv" "$work/cadical"
  mkdir -p "$work/cadical/obj" "$prefix/lib" "$prefix/include"
  find "$work/cadical/src" -maxdepth 1 -name '*.cpp' ! -name cadical.cpp ! -name mobical.cpp -print0 |
    xargs -0 -n 1 -P "$JOBS" sh -c '"$0" -std=c++11 -O3 -DNDEBUG -DNBUILD -DNUNLOCKED -c "$2" \
      -o "$1/$(basename "$2" .cpp).o"' "$HOST-g++-posix" "$work/cadical/obj" >&2
  rm -f "$prefix/lib/libcadical.a"
  "$HOST-gcc-ar-posix" rcs "$prefix/lib/libcadical.a" "$work/cadical/obj/"*.o
  cp "$work/cadical/src/cadical.hpp" "$prefix/include/"
}

# simdjson from Debian's source package, with its own CMake build: the static library, its header and the
# CMake package that the program's build finds, as Debian's libsimdjson-dev provides them on the host.
build_simdjson() { # prefix, work folder
  local prefix=$1 work=$2 sv host
  sv=$(pick_source simdjson)
  host=$(host_version libsimdjson-dev)
  [ "$sv" = "$host" ] || log "building simdjson $sv from source while the host has libsimdjson-dev $host"
  log "building simdjson $sv into $prefix"
  extract_source simdjson "$sv" "$work/simdjson"
  cmake -S "$work/simdjson" -B "$work/simdjson-build" -DCMAKE_TOOLCHAIN_FILE="$HERE/mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=ON >&2
  cmake --build "$work/simdjson-build" -j "$JOBS" >&2
  cmake --install "$work/simdjson-build" >&2
}

build_gui() {
  prepare_apt
  local wxv zv pv key prefix work
  wxv=$(pick_source wxwidgets3.2)
  zv=$(pick_source zlib)
  pv=$(pick_source libpng1.6)
  key=$(echo "r$RECIPE-gcc$(gcc_version)-wx$wxv-zlib$zv-png$pv" | tr -c 'A-Za-z0-9.+\n-' '_')
  prefix="$CACHE/gui-$key"
  if [ -f "$prefix/complete" ]; then echo "$prefix"; return; fi
  work="$prefix.work"
  log "building zlib $zv, libpng $pv and wxWidgets $wxv into $prefix"
  rm -rf "$prefix" "$work"
  mkdir -p "$prefix/include" "$prefix/lib" "$work"
  local cc="$HOST-gcc-posix" cxx="$HOST-g++-posix"

  extract_source zlib "$zv" "$work/zlib"
  (cd "$work/zlib" &&
    CC=$cc AR=$HOST-ar RANLIB=$HOST-ranlib CHOST=$HOST ./configure --static --prefix="$prefix" >&2 &&
    make -j "$JOBS" libz.a >&2 &&
    cp libz.a "$prefix/lib/" && cp zlib.h zconf.h "$prefix/include/")

  extract_source libpng1.6 "$pv" "$work/png"
  (cd "$work/png" &&
    ./configure --host=$HOST --prefix="$prefix" --disable-shared CC="$cc" \
      CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" >&2 &&
    make -j "$JOBS" install >&2)

  extract_source wxwidgets3.2 "$wxv" "$work/wx"
  mkdir -p "$work/wx/build-msw"
  (cd "$work/wx/build-msw" &&
    ../configure --host=$HOST --build=x86_64-linux-gnu --prefix="$prefix" CC="$cc" CXX="$cxx" \
      --disable-shared --with-msw --with-libpng=sys --with-zlib=sys --without-libjpeg --without-libtiff \
      --without-expat --disable-xrc --without-regex --disable-webview --disable-mediactrl --disable-html \
      --disable-stc --disable-richtext --disable-propgrid --disable-ribbon --without-opengl --disable-sound \
      --disable-svg CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" >&2 &&
    make -j "$JOBS" >&2 && make install >&2)

  rm -rf "$work"
  touch "$prefix/complete"
  echo "$prefix"
}

"build_$what"
