#!/usr/bin/env bash
# Builds the Debian package build-deb/muxsmith_<version>_amd64.deb and checks it as a user would meet it:
# the desktop entry and AppStream metadata validate, `apt-get install ./muxsmith_*.deb` installs it, an
# ordinary user starts muxsmith under Xvfb, closes it and finds the settings in their own folder, runs
# /usr/bin/muxsmith-cli, and removing the package leaves nothing of it in /usr.
#   tools/package-deb.sh            build and check (needs root for the installation)
#   tools/package-deb.sh --build    build only
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${BUILD_DIR:-build-deb}
JOBS=${JOBS:-$(nproc)}
check=1
case "${1:-}" in
  "") ;;
  --build) check=0 ;;
  *) echo "usage: tools/package-deb.sh [--build]" >&2; exit 2 ;;
esac

bash tools/install_deps.sh
PACKAGES=(dpkg-dev desktop-file-utils appstream xdotool)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "package-deb: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DMUXSMITH_WERROR=ON -DMUXSMITH_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target muxsmith muxsmith-cli man_page
(cd "$BUILD_DIR" && rm -f muxsmith_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$ROOT/$BUILD_DIR"/muxsmith_*_amd64.deb)
echo "package-deb: $deb ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends
[ $check = 1 ] || exit 0

fail() { echo "package-deb: FAIL: $*" >&2; exit 1; }

# ---- the package's contents ----------------------------------------------------------------------
contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
for f in /usr/bin/muxsmith /usr/bin/muxsmith-cli /usr/share/muxsmith/config.json /usr/share/muxsmith/icon/main.ico \
  /usr/share/applications/muxsmith.desktop /usr/share/icons/hicolor/256x256/apps/muxsmith.png \
  /usr/share/metainfo/org.muxsmith.Muxsmith.metainfo.xml /usr/share/man/man1/muxsmith-cli.1.gz; do
  grep -qx "$f" <<<"$contents" || fail "$f is not in the package"
done
grep -q '^/usr/share/muxsmith/data/.*\.json$' <<<"$contents" || fail "no chip description in the package"
dpkg-deb -f "$deb" Depends | grep -q 'libwxgtk3\.2' || fail "Depends lacks the toolkit's library"
desktop-file-validate packaging/muxsmith.desktop
appstreamcli validate --no-net --pedantic packaging/org.muxsmith.Muxsmith.metainfo.xml >/dev/null ||
  appstreamcli validate --no-net packaging/org.muxsmith.Muxsmith.metainfo.xml
[ "$(identify -format '%wx%h' "$ROOT/icon/main_256.png")" = 256x256 ] || fail "the menu icon is not 256 px"
man -l "$ROOT/$BUILD_DIR/muxsmith-cli.1.gz" 2>/dev/null | grep -q "export-pin" || fail "the manual page does not render"

# ---- install, use as an ordinary user, remove ----------------------------------------------------
[ "$(id -u)" -eq 0 ] || fail "installing the package needs root"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq muxsmith >/dev/null 2>&1 || true' EXIT

user=nobody
home=$(mktemp -d /tmp/muxsmith-deb-home.XXXXXX)
chown "$user" "$home"
as_user() { runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$home" "$@"; }

[ "$(as_user muxsmith-cli --version)" = "muxsmith-cli v1.0" ] || fail "muxsmith-cli --version"
template=$(ls /usr/share/muxsmith/data/*.ppr | head -n1)
# The installed CLI finds the chip descriptions in the shipped folder by itself and writes what the build
# tree's CLI writes.
as_user muxsmith-cli export-power "$template" >"$home/installed.dtsi" || fail "muxsmith-cli export-power from /usr/bin"
"$ROOT/$BUILD_DIR/bin/muxsmith-cli" export-power "$ROOT/data/$(basename "$template")" >"$home/built.dtsi"
grep -q "supply = <" "$home/installed.dtsi" && cmp -s "$home/installed.dtsi" "$home/built.dtsi" ||
  fail "the installed muxsmith-cli's export-power differs from the build's"

# The window: started by the user, found by its title, closed like a person closes it.
cat >"$home/session.sh" <<'EOS'
#!/bin/sh
openbox >/dev/null 2>&1 &
muxsmith >"$HOME/muxsmith.out" 2>&1 &
app=$!
win=$(timeout 60 xdotool search --sync --name "Muxsmith" | head -n1) || exit 3
sleep 2
import -window root "$HOME/installed.png"
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
for _ in $(seq 1 60); do kill -0 $app 2>/dev/null || exit 0; sleep 0.5; done
exit 4
EOS
chmod 755 "$home/session.sh"
as_user xvfb-run -a -s "-screen 0 1600x900x24" "$home/session.sh" || fail "the window did not start or close ($?)"
config=$home/.config/muxsmith/config.json
[ -f "$config" ] || fail "no $config after the run"
grep -q '"RECENT_FILES"' "$config" || fail "$config was not written at exit"
grep -q '"APP_VERSION"' "$config" || fail "$config does not start from the shipped settings"
[ -d "$home/.cache/muxsmith/Temp" ] || fail "no Temp folder in the user's cache"
[ ! -e /usr/bin/config.json ] && [ ! -e /usr/bin/Temp ] || fail "the program wrote beside its executable"
cp "$home/installed.png" "$ROOT/$BUILD_DIR/installed.png"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq muxsmith >/dev/null
trap - EXIT
left=()
while read -r f; do
  case "$f" in /usr/*) [ -e "$f" ] && [ ! -d "$f" ] && left+=("$f") ;; esac
done <<<"$contents"
[ -d /usr/share/muxsmith ] && left+=(/usr/share/muxsmith)
[ ${#left[@]} -eq 0 ] || fail "left behind after removal: ${left[*]}"
rm -rf "$home"
echo "package-deb: installed, started as $user, closed, settings in ~/.config/muxsmith, removed cleanly"
