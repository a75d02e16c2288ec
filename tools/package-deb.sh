#!/usr/bin/env bash
# Builds the Debian package build-deb/muxsmith_<version>_amd64.deb and checks it as a user would meet it:
# lintian finds nothing to warn about, the desktop entry and AppStream metadata validate,
# `apt-get install ./muxsmith_*.deb` installs it, *.ppr files are known as application/x-muxsmith-project
# and open with Muxsmith, an ordinary user starts muxsmith under Xvfb, closes it and finds the settings in
# their own folder, runs the desktop entry's command on a project and sees it open, runs
# /usr/bin/muxsmith-cli, and removing the package leaves nothing of it in /usr.
#   tools/package-deb.sh            build and check (needs root for the installation)
#   tools/package-deb.sh --build    build only
# MUXSMITH_MAINTAINER (default "Muxsmith Developers <dev@muxsmith.org>") names the package's maintainer.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${BUILD_DIR:-build-deb}
JOBS=${JOBS:-$(nproc)}
MAINTAINER=${MUXSMITH_MAINTAINER:-Muxsmith Developers <dev@muxsmith.org>}
check=1
case "${1:-}" in
  "") ;;
  --build) check=0 ;;
  *) echo "usage: tools/package-deb.sh [--build]" >&2; exit 2 ;;
esac

bash tools/install_deps.sh
# xdg-mime answers a file's type through File::MimeInfo's `mimetype` (without it, through file(1), which
# knows nothing of the shared MIME database); imagemagick takes the screenshots and measures the icon;
# wmctrl asks the window manager to close the window.
PACKAGES=(dpkg-dev desktop-file-utils appstream xdotool lintian shared-mime-info xdg-utils libfile-mimeinfo-perl
  imagemagick wmctrl)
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
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths below the checkout are hashed relative to it, so other checkouts share the cache.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
fi
# Debian's hardening flags (fortified string functions, stack protector, read-only relocations bound at
# start); -g and -O2 are left out: the binaries are stripped and Release chooses the optimisation.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags=()
for flag in $(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS); do
  case "$flag" in -g | -O2) ;; *) cxxflags+=("$flag") ;; esac
done
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DMUXSMITH_WERROR=ON -DMUXSMITH_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DMUXSMITH_MAINTAINER="$MAINTAINER" \
  -DCMAKE_CXX_FLAGS="${cxxflags[*]}" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "${launcher[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target muxsmith muxsmith-cli man_page
(cd "$BUILD_DIR" && rm -f muxsmith_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$ROOT/$BUILD_DIR"/muxsmith_*_amd64.deb)
echo "package-deb: $deb ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb -f "$deb" Package Version Architecture Maintainer Installed-Size Depends Recommends
[ $check = 1 ] || exit 0

fail() { echo "package-deb: FAIL: $*" >&2; exit 1; }

# ---- the package's contents ----------------------------------------------------------------------
contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
for f in /usr/bin/muxsmith /usr/bin/muxsmith-cli /usr/share/muxsmith/config.json /usr/share/muxsmith/icon/main.ico \
  /usr/share/applications/muxsmith.desktop /usr/share/icons/hicolor/256x256/apps/muxsmith.png \
  /usr/share/icons/hicolor/256x256/mimetypes/application-x-muxsmith-project.png /usr/share/mime/packages/muxsmith.xml \
  /usr/share/metainfo/org.muxsmith.Muxsmith.metainfo.xml /usr/share/man/man1/muxsmith.1.gz \
  /usr/share/man/man1/muxsmith-cli.1.gz /usr/share/doc/muxsmith/copyright /usr/share/doc/muxsmith/changelog.gz; do
  grep -qx "$f" <<<"$contents" || fail "$f is not in the package"
done
grep -q '^/usr/share/muxsmith/data/.*\.json$' <<<"$contents" || fail "no chip description in the package"
dpkg-deb -f "$deb" Depends | grep -q 'libwxgtk3\.2' || fail "Depends lacks the toolkit's library"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$MAINTAINER" ] || fail "Maintainer is not MUXSMITH_MAINTAINER's \"$MAINTAINER\""
[ "$(dpkg-parsechangelog -l packaging/changelog -S Version)" = "$(dpkg-deb -f "$deb" Version)" ] ||
  fail "packaging/changelog has no entry for version $(dpkg-deb -f "$deb" Version)"

# Lintian, Debian's own check of a package: errors and warnings fail, the informational tags are shown.
# It is run as an ordinary user, as it asks to be.
lint_home=$(mktemp -d /tmp/muxsmith-lintian.XXXXXX)
chmod 755 "$lint_home"
cp "$deb" "$lint_home/"
chown -R nobody "$lint_home"
lint=$(runuser -u nobody -- env HOME="$lint_home" lintian --display-info --fail-on none \
  "$lint_home/$(basename "$deb")" 2>&1) || fail "lintian did not run: $lint"
rm -rf "$lint_home"
[ -z "$lint" ] || printf '%s\n' "$lint"
! grep -qE '^[EW]: ' <<<"$lint" || fail "lintian reports errors or warnings"

# The validators print nothing but their verdict when all is well; any warning or error fails.
desktop=$(desktop-file-validate packaging/muxsmith.desktop 2>&1) && [ -z "$desktop" ] ||
  fail "desktop-file-validate: $desktop"
grep -qx 'Exec=muxsmith %f' packaging/muxsmith.desktop && grep -qx 'MimeType=application/x-muxsmith-project;' \
  packaging/muxsmith.desktop || fail "the desktop entry does not take a project file"
metainfo=$(appstreamcli validate --no-net --pedantic --no-color packaging/org.muxsmith.Muxsmith.metainfo.xml 2>&1) ||
  fail "appstreamcli validate: $metainfo"
! grep -qE '^[EW]: ' <<<"$metainfo" || fail "appstreamcli validate: $metainfo"
[ "$(identify -format '%wx%h' "$ROOT/icon/main_256.png")" = 256x256 ] || fail "the menu icon is not 256 px"
man -l "$ROOT/$BUILD_DIR/muxsmith-cli.1.gz" 2>/dev/null | grep -q "export-pin" || fail "the manual page does not render"
man -l "$ROOT/$BUILD_DIR/muxsmith.1.gz" 2>/dev/null | grep -q "PROJECT.ppr" || fail "muxsmith's manual page does not render"

# ---- install, use as an ordinary user, remove ----------------------------------------------------
[ "$(id -u)" -eq 0 ] || fail "installing the package needs root"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq muxsmith >/dev/null 2>&1 || true' EXIT

user=nobody
home=$(mktemp -d /tmp/muxsmith-deb-home.XXXXXX)
chown "$user" "$home"
as_user() { runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$home" "$@"; }

[ "$(as_user muxsmith-cli --version)" = "muxsmith-cli v1.0" ] || fail "muxsmith-cli --version"
[ "$(as_user muxsmith --version)" = "muxsmith v1.0" ] || fail "muxsmith --version"
template=$(ls /usr/share/muxsmith/data/*.ppr | head -n1)
# The installed CLI finds the chip descriptions in the shipped folder by itself and writes what the build
# tree's CLI writes.
as_user muxsmith-cli export-power "$template" >"$home/installed.dtsi" || fail "muxsmith-cli export-power from /usr/bin"
"$ROOT/$BUILD_DIR/bin/muxsmith-cli" export-power "$ROOT/data/$(basename "$template")" >"$home/built.dtsi"
grep -q "supply = <" "$home/installed.dtsi" && cmp -s "$home/installed.dtsi" "$home/built.dtsi" ||
  fail "the installed muxsmith-cli's export-power differs from the build's"

# The window: started by the user, found by its title, closed like a person closes it: through the window
# manager, as its close button does (a typed alt+F4 was now and then lost on a busy machine). Only mapped
# windows count: the toolkit's hidden leader window is called "muxsmith" too.
cat >"$home/session.sh" <<'EOS'
#!/bin/sh
openbox >/dev/null 2>&1 &
muxsmith >"$HOME/muxsmith.out" 2>&1 &
app=$!
# The pipeline's status is head's: an empty answer is what says that no window came.
win=$(timeout 60 xdotool search --sync --onlyvisible --name "Muxsmith" | head -n1)
[ -n "$win" ] || exit 3
sleep 2
import -window root "$HOME/installed.png"
wmctrl -i -c "$win"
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

# A project as the user keeps it: their own copy, under a name of their own, in a folder with a space in
# its name (the file manager hands the path over as one argument).
mkdir -p "$home/My boards"
project="$home/My boards/desk check.ppr"
sed 's/"name": "[^"]*"/"name": "DeskCheck-7100"/' "$template" >"$project"
grep -q '"name": "DeskCheck-7100"' "$project" || fail "could not rename the project copy"
chown -R "$user" "$home/My boards"
# The file type comes from the package's MIME file through shared-mime-info's trigger, and the desktop
# entry's MimeType through desktop-file-utils' trigger: what a file manager asks is what xdg-mime asks.
grep -q '^[0-9]*:application/x-muxsmith-project:\*\.ppr$' /usr/share/mime/globs2 ||
  fail "the MIME database does not list *.ppr (did the shared-mime-info trigger run?)"
type=$(as_user xdg-mime query filetype "$project")
[ "$type" = application/x-muxsmith-project ] || fail "xdg-mime query filetype answers '$type'"
handler=$(as_user xdg-mime query default application/x-muxsmith-project)
[ "$handler" = muxsmith.desktop ] || fail "xdg-mime query default answers '$handler'"

# The desktop entry's command, %f replaced by the project's path as one argument, started as a file
# manager starts it: the window comes up with the project open, its name in the title.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/muxsmith.desktop)
cat >"$home/open.sh" <<'EOS'
#!/bin/bash
# open.sh PROJECT EXEC-WORD...
project=$1; shift
args=()
for word in "$@"; do
  if [ "$word" = %f ]; then args+=("$project"); else args+=("$word"); fi
done
openbox >/dev/null 2>&1 &
"${args[@]}" >"$HOME/muxsmith-open.out" 2>&1 &
app=$!
win=$(timeout 60 xdotool search --sync --onlyvisible --name "DeskCheck-7100" | head -n1)
[ -n "$win" ] || exit 3
sleep 1
import -window root "$HOME/opened.png"
wmctrl -i -c "$win"
for _ in $(seq 1 60); do kill -0 $app 2>/dev/null || exit 0; sleep 0.5; done
exit 4
EOS
chmod 755 "$home/open.sh"
# shellcheck disable=SC2086  # the Exec line is split into words as the desktop entry's rules split it
as_user xvfb-run -a -s "-screen 0 1600x900x24" "$home/open.sh" "$project" $exec_line ||
  fail "the desktop entry's command did not show $project in a window that then closed ($?)"
grep -q "desk check.ppr" "$config" || fail "the opened project is not among the recent files"
cp "$home/opened.png" "$ROOT/$BUILD_DIR/opened.png"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq muxsmith >/dev/null
trap - EXIT
left=()
while read -r f; do
  case "$f" in /usr/*) [ -e "$f" ] && [ ! -d "$f" ] && left+=("$f") ;; esac
done <<<"$contents"
[ -d /usr/share/muxsmith ] && left+=(/usr/share/muxsmith)
[ ${#left[@]} -eq 0 ] || fail "left behind after removal: ${left[*]}"
! grep -q 'application/x-muxsmith-project' /usr/share/mime/globs2 || fail "the MIME database still lists *.ppr"
rm -rf "$home"
echo "package-deb: lintian clean, installed, started as $user, closed, settings in ~/.config/muxsmith," \
  "*.ppr is $type and opens with $handler, the desktop entry opened a project, removed cleanly"
