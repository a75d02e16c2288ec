#!/usr/bin/env bash
# The two entry points of the quick start:
#   tools/dev.sh run    install what is missing, build, start the GUI from the build's program directory
#   tools/dev.sh test   install what is missing, build, run every test (core, GUI under Xvfb, CLI)
# BUILD_DIR (default: build) chooses the build folder; SANITIZE=1 builds with ASan + UBSan.
# TARGETS limits what is built (default: everything); TEST_LABELS limits the tests run (a ctest -L regex);
# GUI_TESTS=0 leaves the GUI tests out.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in run|test|build) ;; *) echo "usage: tools/dev.sh run|test|build" >&2; exit 2 ;; esac

bash tools/install_deps.sh

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
cmake_args=(-S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMUXSMITH_WERROR=ON)
if [ "${SANITIZE:-0}" = 1 ]; then cmake_args+=(-DMUXSMITH_SANITIZE=ON); fi
if [ "${GUI_TESTS:-1}" = 0 ]; then cmake_args+=(-DMUXSMITH_GUI_TESTS=OFF); else cmake_args+=(-DMUXSMITH_GUI_TESTS=ON); fi
cmake "${cmake_args[@]}" >/dev/null
if [ -n "${TARGETS:-}" ]; then
  # shellcheck disable=SC2086
  cmake --build "$BUILD_DIR" -j "$JOBS" --target $TARGETS
else
  cmake --build "$BUILD_DIR" -j "$JOBS"
fi

case "$mode" in
  run)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display available. Run it under a virtual X server instead:" >&2
      echo "  xvfb-run -a -s '-screen 0 1600x900x24' $BUILD_DIR/bin/muxsmith" >&2
      exit 1
    fi
    exec "$BUILD_DIR/bin/muxsmith"
    ;;
  test)
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
    cd "$BUILD_DIR"
    if [ -n "${TEST_LABELS:-}" ]; then
      ctest -j "$JOBS" --output-on-failure --timeout 300 -L "$TEST_LABELS"
    else
      ctest -j "$JOBS" --output-on-failure --timeout 300
    fi
    ;;
esac
