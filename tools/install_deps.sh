#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need. Idempotent: packages already
# present are skipped, and `apt-get update` runs only when something is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake make python3
  libwxgtk3.2-dev nlohmann-json3-dev libspdlog-dev libfmt-dev libcadical-dev libsimdjson-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-noto-cjk openbox
  device-tree-compiler cpp
  clang libclang-rt-14-dev xdotool libxtst-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install_deps: all packages present"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "install_deps: missing packages (${missing[*]}) and neither root nor sudo is available" >&2
  exit 1
fi

echo "install_deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
