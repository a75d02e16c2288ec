#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64 on Debian and packs them:
#   tools/windows/build.sh          muxsmith.exe, muxsmith-cli.exe and core_tests.exe in build-win/, and
#                                   build-win/muxsmith-<version>-win64.zip (a portable copy: the programs,
#                                   config.json, data/, icon/, README.txt)
#   tools/windows/build.sh --core   only the toolkit-free part (muxsmith-cli.exe, core_tests.exe) in
#                                   build-win-core/, without the toolkit libraries
# Installs the Debian packages it needs; the libraries are built once from Debian's source packages and
# kept in ~/.cache/muxsmith-win (tools/windows/libs.sh). Everything is linked statically: the programs
# import only DLLs that every Windows has.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD

mode=full
case "${1:-}" in
  "") ;;
  --core) mode=core ;;
  *) echo "usage: tools/windows/build.sh [--core]" >&2; exit 2 ;;
esac

HOST=x86_64-w64-mingw32
JOBS=${JOBS:-$(nproc)}
start=$(date +%s)

# ---- packages ------------------------------------------------------------------------------------
bash tools/install_deps.sh
PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 dpkg-dev zip wine64)
[ $mode = core ] || PACKAGES+=(nsis)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=()
  [ "$(id -u)" -eq 0 ] || SUDO=(sudo)
  echo "build.sh: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# ---- libraries -----------------------------------------------------------------------------------
base=$(bash tools/windows/libs.sh base | tail -n1)
prefixes=$base
cmake_args=(-DMUXSMITH_GUI=OFF)
build_dir=${BUILD_DIR:-build-win-core}
targets=(core_tests muxsmith-cli)
if [ $mode = full ]; then
  gui=$(bash tools/windows/libs.sh gui | tail -n1)
  prefixes="$base;$gui"
  build_dir=${BUILD_DIR:-build-win}
  targets+=(muxsmith)
  # windres gets the toolkit's include folders and defines for its resources.
  rc_flags=$("$gui/bin/wx-config" --static=yes --rescomp | cut -d' ' -f2-)
  cmake_args=(-DMUXSMITH_GUI=ON -DwxWidgets_CONFIG_EXECUTABLE="$gui/bin/wx-config" -DwxWidgets_USE_STATIC=ON
    -DMUXSMITH_WX_RC_FLAGS="$rc_flags")
fi
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi

# ---- the programs --------------------------------------------------------------------------------
cmake -S . -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$ROOT/tools/windows/mingw64.cmake" -DCMAKE_PREFIX_PATH="$prefixes" \
  -DCMAKE_BUILD_TYPE=Release -DMUXSMITH_WERROR=ON -DMUXSMITH_HEADER_ONLY_LOG=ON -DMUXSMITH_GUI_TESTS=OFF \
  "${launcher[@]}" "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir" -j "$JOBS" --target "${targets[@]}"

if [ $mode = full ]; then
  # The README's usage text comes from running the CLI, under Wine. (The prefix is exported, not set for the
  # sourcing alone: the functions defined there read it later.)
  export WINEPREFIX=$ROOT/$build_dir/wine
  # shellcheck source=tools/windows/wine.sh
  source tools/windows/wine.sh
  version=$(sed -n 's/^project(muxsmith VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  name=muxsmith-$version-win64
  stage=$build_dir/zip/$name
  rm -rf "$build_dir/zip" "$build_dir/$name.zip"
  mkdir -p "$stage"
  for exe in muxsmith muxsmith-cli; do
    "$HOST-strip" -o "$stage/$exe.exe" "$build_dir/bin/$exe.exe"
  done
  cp config.json "$stage/"
  cp -r data icon "$stage/"
  {
    echo "Muxsmith $version for 64-bit Windows"
    echo
    echo "Unpack this folder anywhere you may write and start muxsmith.exe. Nothing needs installing: the"
    echo "settings (config.json), the log (Log\\) and Temp\\ stay in this folder; chip descriptions and board"
    echo "templates are read from data\\."
    echo
    echo "muxsmith-cli.exe exports and checks projects without the window (run it from a command prompt):"
    echo
    wine_run "$stage/muxsmith-cli.exe" --help
  } | sed 's/$/\r/' >"$stage/README.txt"
  (cd "$build_dir/zip" && zip -qr9 "../$name.zip" "$name")
  echo "build.sh: $build_dir/$name.zip ($(du -k "$build_dir/$name.zip" | cut -f1) KiB)"

  # The installer: the installed tree (bin\, share\muxsmith\) and the list of its files, which the
  # uninstaller removes one by one.
  inst=$ROOT/$build_dir/installer
  rm -rf "$inst"
  mkdir -p "$inst/tree/bin" "$inst/tree/share/muxsmith"
  cp "$stage/muxsmith.exe" "$stage/muxsmith-cli.exe" "$inst/tree/bin/"
  cp -r "$stage/config.json" "$stage/data" "$stage/icon" "$inst/tree/share/muxsmith/"
  sed 's/$/\r/' LICENSE >"$inst/tree/LICENSE.txt"
  (
    cd "$inst/tree"
    if find . | grep -q '[$"`]'; then
      echo "build.sh: a file name with \$, \" or \` cannot go into the installer script" >&2
      exit 1
    fi
    echo '!macro FILES_INSTALL'
    find . -type d | sort | while read -r d; do
      rel=${d#.}
      echo "  SetOutPath \"\$INSTDIR${rel//\//\\}\""
      find "$d" -maxdepth 1 -type f | sort | while read -r f; do echo "  File \"$inst/tree/${f#./}\""; done
    done
    echo '  SetOutPath "$INSTDIR"'
    echo '!macroend'
    echo '!macro FILES_REMOVE'
    find . -type f | sort | while read -r f; do
      rel=${f#.}
      echo "  Delete \"\$INSTDIR${rel//\//\\}\""
    done
    # Deepest folders first; a folder is removed only when it is empty.
    find . -mindepth 1 -type d | sort -r | while read -r d; do
      rel=${d#.}
      echo "  RMDir \"\$INSTDIR${rel//\//\\}\""
    done
    echo '!macroend'
  ) >"$inst/files.nsh"
  setup=$build_dir/muxsmith-$version-setup.exe
  makensis -V2 -NOCD -DVERSION="$version" -DSTAGE="$inst/tree" -DFILES="$inst/files.nsh" \
    -DOUTFILE="$ROOT/$setup" tools/windows/muxsmith.nsi
  echo "build.sh: $setup ($(du -k "$setup" | cut -f1) KiB)"
fi
echo "build.sh: done in $(($(date +%s) - start)) s"
