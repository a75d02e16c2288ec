#!/usr/bin/env bash
# Tests the Windows programs under Wine, as a Windows user would run them:
#   1. core_tests.exe, whole, in one Wine process;
#   2. muxsmith-cli.exe on the demo projects: the device-tree texts are the Linux CLI's bytes, the
#      comparison result files differ from them only by CR LF line ends;
#   3. the Linux CLI test program driving muxsmith-cli.exe through Wine;
#   4. (not with --core) muxsmith.exe from the unpacked zip on Xvfb with a window manager, once in English and
#      once in Chinese: its window is found by title, photographed (build-win/smoke-eng.png, smoke-cn.png)
#      and closed, and config.json must then have been rewritten with CR LF line ends;
#   5. (not with --core) the installer, silently per machine and per user: files, Start menu link, .ppr
#      association and uninstall entry; a project opened through the association (build-win/installed-*.png);
#      settings in the user's folder, nothing written beside the program; silent uninstall leaves nothing.
#   tools/windows/test.sh [--core]     (builds first when the programs are missing)
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
mode=full
case "${1:-}" in
  "") ;;
  --core) mode=core ;;
  *) echo "usage: tools/windows/test.sh [--core]" >&2; exit 2 ;;
esac
if [ $mode = full ]; then build_dir=${BUILD_DIR:-build-win}; else build_dir=${BUILD_DIR:-build-win-core}; fi
start=$(date +%s)

if [ $mode = full ]; then
  [ -f "$build_dir/bin/muxsmith.exe" ] || BUILD_DIR=$build_dir bash tools/windows/build.sh
else
  BUILD_DIR=$build_dir bash tools/windows/build.sh --core
fi
# The Linux CLI, for the byte comparison, and the CLI test program, which drives the Windows one too.
linux_build=${LINUX_BUILD_DIR:-build}
if [ ! -x "$linux_build/bin/muxsmith-cli" ] || [ ! -x "$linux_build/bin/cli_tests" ]; then
  BUILD_DIR=$linux_build TARGETS="muxsmith-cli cli_tests" GUI_TESTS=0 bash tools/dev.sh build
fi

WINEPREFIX=$ROOT/$build_dir/wine
# shellcheck source=tools/windows/wine.sh
source tools/windows/wine.sh
wine_start

failures=0
# "N tests from M test suites ran" of a test program's log.
tests_ran() { grep -o '[0-9]* tests* from [0-9]* test suites* ran' "$1"; }
pass() { echo "test.sh: ok   $*"; }
fail() {
  echo "test.sh: FAIL $*" >&2
  failures=$((failures + 1))
}

# Every line break of the file is CR LF (and there is at least one).
crlf_only() {
  local lf crlf
  lf=$(tr -cd '\n' <"$1" | wc -c)
  crlf=$(grep -c $'\r$' "$1" || true)
  [ "$lf" -gt 0 ] && [ "$lf" -eq "$crlf" ]
}

# ---- 1. unit tests -------------------------------------------------------------------------------
t0=$(date +%s)
if (cd "$build_dir/bin" && wine_run ./core_tests.exe --gtest_brief=1 >"$ROOT/$build_dir/core_tests.log" 2>&1); then
  pass "core_tests.exe under Wine ($(tests_ran "$build_dir/core_tests.log"), $(($(date +%s) - t0)) s)"
else
  tail -n 40 "$build_dir/core_tests.log" >&2
  fail "core_tests.exe under Wine (log: $build_dir/core_tests.log)"
fi

# ---- 2. CLI bytes --------------------------------------------------------------------------------
t0=$(date +%s)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wcli=$ROOT/$build_dir/bin/muxsmith-cli.exe
lcli=$ROOT/$linux_build/bin/muxsmith-cli
projects=("$ROOT"/data/*.ppr)
[ ${#projects[@]} -ge 2 ] || fail "fewer than two demo projects in data/"
n=0
for i in "${!projects[@]}"; do
  p=${projects[$i]}
  other=${projects[$(((i + 1) % ${#projects[@]}))]}
  for cmd in export-pin export-power collisions pins validate; do
    set +e
    "$lcli" --data "$ROOT/data" $cmd "$p" >"$work/linux.out" 2>/dev/null
    lrc=$?
    wine_run "$wcli" --data "$ROOT/data" $cmd "$p" >"$work/win.out" 2>/dev/null
    wrc=$?
    set -e
    if [ $lrc -ne $wrc ] || ! cmp -s "$work/linux.out" "$work/win.out"; then
      fail "$cmd $(basename "$p"): Windows output (exit $wrc) differs from Linux (exit $lrc)"
    fi
    n=$((n + 1))
  done
  # Files written with -o: device-tree texts byte for byte, result files with CR LF.
  for cmd in export-pin check-iomux check-power; do
    args=("$p")
    [ $cmd = export-pin ] || args+=("$other")
    rm -f "$work/l.txt" "$work/w.txt"
    "$lcli" --data "$ROOT/data" $cmd "${args[@]}" -o "$work/l.txt" >/dev/null 2>&1 || true
    wine_run "$wcli" --data "$ROOT/data" $cmd "${args[@]}" -o "$work/w.txt" >/dev/null 2>&1 || true
    if [ ! -s "$work/l.txt" ]; then
      fail "$cmd $(basename "$p") -o: the Linux CLI wrote nothing"
    elif [ $cmd = export-pin ]; then
      cmp -s "$work/l.txt" "$work/w.txt" || fail "$cmd -o $(basename "$p"): the files differ"
      grep -q $'\r' "$work/w.txt" && fail "$cmd -o $(basename "$p"): CR in a device-tree file"
    else
      sed 's/$/\r/' "$work/l.txt" | cmp -s - "$work/w.txt" ||
        fail "$cmd -o $(basename "$p"): the Windows result file is not the Linux one with CR LF"
    fi
    n=$((n + 1))
  done
done
# A project and an output file in a folder whose name is not ASCII.
mkdir -p "$work/板 Ä"
cp "${projects[0]}" "$work/板 Ä/项目.ppr"
wine_run "$wcli" --data "$ROOT/data" export-power "$work/板 Ä/项目.ppr" -o "$work/板 Ä/输出.dtsi" >/dev/null 2>&1 || true
"$lcli" --data "$ROOT/data" export-power "${projects[0]}" >"$work/l.txt" 2>/dev/null || true
if cmp -s "$work/l.txt" "$work/板 Ä/输出.dtsi"; then
  n=$((n + 1))
else
  fail "export-power with non-ASCII paths"
fi
pass "muxsmith-cli.exe: $n comparisons with the Linux CLI ($(($(date +%s) - t0)) s)"

# A project named by its drive path: the SARIF log names it by a file URI that viewers on Windows resolve.
rules=$ROOT/tests/fixtures/rules
wine_run "$wcli" --data "$rules/data" validate --format sarif "Z:${rules//\//\\}\\errors.ppr" >"$work/sarif.json" 2>/dev/null || true
uri=$(grep -o '"file:[^"]*"' "$work/sarif.json" | head -n1)
if [ "$uri" = "\"file:///Z:$rules/errors.ppr\"" ]; then
  pass "muxsmith-cli.exe validate: SARIF names a drive path as $uri"
else
  fail "muxsmith-cli.exe validate: SARIF names Z:...\\errors.ppr as ${uri:-nothing}"
fi

# ---- 3. the CLI test program, driving muxsmith-cli.exe ---------------------------------------------
# The Linux test program starts the Windows CLI through a wrapper that runs it under Wine. Left out, as
# they test what differs by design on Windows or cannot be arranged through Wine:
#   OutputFileHoldsTheSameBytes       result files get CR LF there, standard output not (step 2 compares them)
#   OutputFileKeepsWhatItReplaces     runs the CLI as another user, who cannot use this user's Wine prefix
#   DefaultDataFolderIsBesideTheProgram  the wrapper is not beside the program's data/
#   MalformedChipDescription          messages join folder and file with the Windows separator
#   SarifIsA210Log...                 Wine sees /tmp/... as a path without a drive (the drive form: above)
t0=$(date +%s)
cat >"$work/muxsmith-cli" <<EOS
#!/bin/sh
WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all exec "$WINE" "$wcli" "\$@"
EOS
chmod 755 "$work/muxsmith-cli"
skip="CliOutput.OutputFileHoldsTheSameBytes:CliOutput.OutputFileKeepsWhatItReplaces"
skip+=":CliOutput.DefaultDataFolderIsBesideTheProgram:CliErrors.MalformedChipDescription"
skip+=":CliValidate.SarifIsA210LogWithTheProjectFileAsLocation"
# The prefix's server and its services run for the whole program, started here: started by a test's child
# instead, the server would inherit that child's limits (one test caps the file size) and die of them, and
# the services would hold the child's output pipes open, so the test would wait for their end forever.
"$WINESERVER" -p
"$WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
if MUXSMITH_CLI_UNDER_TEST="$work/muxsmith-cli" "$ROOT/$linux_build/bin/cli_tests" --gtest_brief=1 \
  "--gtest_filter=-$skip" >"$ROOT/$build_dir/cli_tests.log" 2>&1; then
  pass "cli_tests driving muxsmith-cli.exe ($(tests_ran "$build_dir/cli_tests.log"), $(($(date +%s) - t0)) s)"
else
  tail -n 40 "$build_dir/cli_tests.log" >&2
  # Wine has been seen, rarely, to end a start of the program with status 1 and no output at all. The
  # failed tests run once more, alone: a fault of the program fails again and fails the stage; a test
  # that passes the second time is reported by name as flaky under Wine.
  failed=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/.]*\).*/\1/p' "$build_dir/cli_tests.log" | sort -u | paste -sd: -)
  if [ -n "$failed" ] && MUXSMITH_CLI_UNDER_TEST="$work/muxsmith-cli" "$ROOT/$linux_build/bin/cli_tests" \
    --gtest_brief=1 "--gtest_filter=$failed" >"$ROOT/$build_dir/cli_tests.rerun.log" 2>&1; then
    echo "test.sh: FLAKY under Wine, passed when run again: $failed" >&2
    pass "cli_tests driving muxsmith-cli.exe (after one rerun of $failed, $(($(date +%s) - t0)) s)"
  else
    fail "cli_tests driving muxsmith-cli.exe (log: $build_dir/cli_tests.log)"
  fi
fi
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -w

# ---- 4. the window -------------------------------------------------------------------------------
if [ $mode = full ]; then
  # Runs $work/session.sh on a display of its own and waits until the prefix's programs have ended; its
  # exit status is left in rc.
  run_session() {
    chmod +x "$work/session.sh"
    rc=0
    xvfb-run -a -s "-screen 0 1600x900x24" "$work/session.sh" || rc=$?
    "$WINESERVER" -w
  }
  t0=$(date +%s)
  zip=$(ls "$build_dir"/muxsmith-*-win64.zip)
  # CJK text needs a font the prefix can see.
  fonts=$WINEPREFIX/drive_c/windows/Fonts
  mkdir -p "$fonts"
  cjk=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
  if [ -f "$cjk" ]; then
    ln -sf "$cjk" "$fonts/$(basename "$cjk")"
    # Having the font is not enough: the menus and controls draw with the prefix's own UI fonts, which
    # fall back to it only through font linking.
    for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Segoe UI" "Microsoft Sans Serif"; do
      wine_run reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
        /t REG_MULTI_SZ /d "$(basename "$cjk"),Noto Sans CJK SC" /f >/dev/null 2>&1 ||
        echo "test.sh: could not link $face to the CJK font" >&2
    done
  else
    echo "test.sh: no CJK font ($cjk): the Chinese window will show boxes" >&2
  fi
  for lang in eng cn; do
    rm -rf "$work/app"
    mkdir -p "$work/app"
    (cd "$work/app" && unzip -q "$ROOT/$zip")
    app=$(ls -d "$work"/app/muxsmith-*-win64)
    sed -i "s/\"LANGUAGE\": \"[a-z]*\"/\"LANGUAGE\": \"$lang\"/" "$app/config.json"
    grep -q "\"LANGUAGE\": \"$lang\"" "$app/config.json" || fail "config.json has no LANGUAGE member to set"
    shot=$ROOT/$build_dir/smoke-$lang.png
    rm -f "$shot"
    cat >"$work/session.sh" <<EOS
#!/bin/sh
openbox >/dev/null 2>&1 &
"$WINE" "$app/muxsmith.exe" >"$work/app.out" 2>&1 &
app_pid=\$!
win=\$(timeout 120 xdotool search --sync --name "Muxsmith" | head -n1) || exit 3
sleep 3
import -window root "$shot"
xdotool windowactivate --sync "\$win" key --clearmodifiers alt+F4
for _ in \$(seq 1 60); do kill -0 \$app_pid 2>/dev/null || exit 0; sleep 0.5; done
exit 4
EOS
    run_session
    if [ $rc -ne 0 ]; then
      fail "muxsmith.exe ($lang): the window did not start or close (status $rc)"
    elif ! grep -q '"RECENT_FILES"' "$app/config.json"; then
      fail "muxsmith.exe ($lang): config.json was not rewritten at exit"
    elif ! crlf_only "$app/config.json"; then
      fail "muxsmith.exe ($lang): config.json does not have CR LF line ends"
    else
      pass "muxsmith.exe ($lang): window found, closed, config.json rewritten with CR LF; screenshot $shot"
    fi
  done
  echo "test.sh: window smoke runs took $(($(date +%s) - t0)) s"

  # ---- 5. the installer ----------------------------------------------------------------------------
  # Installed silently per machine and per user; the files, the Start menu link, the .ppr association and
  # the Apps and Features entry are looked up; a project is opened through the association as Explorer
  # would (ShellExecute on the file) and its name must be in the window's title; the settings must then be
  # in the user's folder and nothing new beside the program; uninstalled silently by the entry's
  # QuietUninstallString, nothing may be left.
  t0=$(date +%s)
  setup=$(ls "$ROOT/$build_dir"/muxsmith-*-setup.exe)
  users=$WINEPREFIX/drive_c/users
  reg_value() { # KEY NAME ("" for the default value): the value's data, or nothing
    local args=(/v "$2")
    [ -n "$2" ] || args=(/ve)
    { wine_run reg query "$1" "${args[@]}" 2>/dev/null || true; } | tr -d '\r' | sed -n 's/^ *[^ ].*REG_[A-Z_]* *//p' | head -n1
  }
  unix_path() { wine_run winepath -u "$1" 2>/dev/null | tr -d '\r'; }
  board="$work/my boards"
  mkdir -p "$board"
  sed 's/"name": "[^"]*"/"name": "WineAssocBoard"/' "${projects[0]}" >"$board/wine board.ppr"
  sed 's/"name": "[^"]*"/"name": "WineSecondBoard"/' "${projects[0]}" >"$board/second board.ppr"
  for mode_args in "/AllUsers HKLM" "/CurrentUser HKCU"; do
    set -- $mode_args
    how=$1 hive=$2
    key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Muxsmith'
    find "$users" -path '*/AppData/Local/muxsmith' -prune -exec rm -rf {} + 2>/dev/null || true
    if ! wine_run "$setup" /S "$how" >/dev/null 2>&1; then
      fail "setup.exe /S $how exited with an error"
      continue
    fi
    loc=$(reg_value "$hive\\$key" InstallLocation)
    dir=$( [ -n "$loc" ] && unix_path "$loc")
    if [ -z "$dir" ] || [ ! -f "$dir/bin/muxsmith.exe" ] || [ ! -f "$dir/share/muxsmith/data/$(basename "${projects[0]}")" ]; then
      fail "setup.exe /S $how: no installation found (InstallLocation '$loc')"
      continue
    fi
    [ $how = /CurrentUser ] || case $dir in */"Program Files/Muxsmith") ;; *) fail "setup.exe /S: per machine in $dir, not in Program Files" ;; esac
    problems=()
    if [ $how = /AllUsers ]; then
      links=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs
    else
      links=$(find "$users" -path '*/Start Menu/Programs' -type d | grep -v Public | head -n1)
    fi
    [ -f "$links/Muxsmith.lnk" ] || problems+=("no Start menu link in $links")
    [ "$(reg_value "$hive\\Software\\Classes\\.ppr" "")" = Muxsmith.Project ] || problems+=(".ppr is not Muxsmith.Project")
    cmd=$(reg_value "$hive\\Software\\Classes\\Muxsmith.Project\\shell\\open\\command" "")
    [ "$cmd" = "\"$loc\\bin\\muxsmith.exe\" \"%1\"" ] || problems+=("open command is '$cmd'")
    [ "$(reg_value "$hive\\Software\\Classes\\Muxsmith.Project\\DefaultIcon" "")" = "$loc\\bin\\muxsmith.exe,0" ] || problems+=("no icon for .ppr")
    [ -n "$(reg_value "$hive\\$key" DisplayName)" ] || problems+=("no Apps and Features entry")
    [ ${#problems[@]} -eq 0 ] && pass "setup.exe /S $how: files in $dir, Start menu link, .ppr association, uninstall entry" ||
      fail "setup.exe /S $how: ${problems[*]}"

    # Opened from the file manager.
    before=$(cd "$dir" && find . | sort)
    shot=$ROOT/$build_dir/installed-${how#/}.png
    rm -f "$shot"
    if [ $how = /AllUsers ]; then
      open1="\"$WINE\" start /unix \"$board/wine board.ppr\""
      open2="\"$WINE\" start /unix \"$board/second board.ppr\""
    else
      # Wine's HKEY_CLASSES_ROOT leaves out the user's own classes, which Windows merges in, so Wine's
      # ShellExecute cannot see a per-user association: the registered command is run as Explorer would.
      exe=$(unix_path "$(echo "$cmd" | sed -n 's/^"\([^"]*\)".*/\1/p')")
      open1="\"$WINE\" \"$exe\" \"$(wine_run winepath -w "$board/wine board.ppr" | tr -d '\r')\" &"
      open2="\"$WINE\" \"$exe\" \"$(wine_run winepath -w "$board/second board.ppr" | tr -d '\r')\" &"
    fi
    cat >"$work/session.sh" <<EOS
#!/bin/sh
openbox >/dev/null 2>&1 &
$open1 >"$work/app.out" 2>&1
timeout 120 xdotool search --sync --name "WineAssocBoard" >/dev/null || exit 3
sleep 3
import -window root "$shot"
# A second file opened the same way goes to the running window (over DDE); no second window comes.
$open2 >>"$work/app.out" 2>&1
win=\$(timeout 60 xdotool search --sync --name "WineSecondBoard" | head -n1) || exit 5
sleep 2
n=\$(xdotool search --onlyvisible --name "Current Project" | wc -l)
[ "\$n" -eq 1 ] || { echo "\$n windows:" \$(xdotool search --onlyvisible --name "Current Project" getwindowname %@) >>"$work/app.out"; exit 6; }
# Closed as a user closes it, again if a busy window missed the keys; done when the program has ended
# (it writes its settings on the way out).
for _ in 1 2 3; do
  xdotool search --name "Current Project" >/dev/null && xdotool windowactivate --sync "\$win" key --clearmodifiers alt+F4
  for _ in \$(seq 1 20); do pgrep -f 'bin.muxsmith[.]exe' >/dev/null || exit 0; sleep 0.5; done
done
exit 4
EOS
    run_session
    config=$(find "$users" -path '*/AppData/Local/muxsmith/config.json' | head -n1)
    after=$(cd "$dir" && find . | sort)
    if [ $rc -ne 0 ]; then
      fail "installed muxsmith.exe ($how): the projects opened through .ppr did not show in one window (status $rc)"
    elif [ -z "$config" ] || ! grep -q 'wine board.ppr' "$config" || ! grep -q 'second board.ppr' "$config"; then
      fail "installed muxsmith.exe ($how): the user's config.json does not list both opened projects"
    elif [ "$before" != "$after" ]; then
      fail "installed muxsmith.exe ($how): wrote beside itself: $(diff <(echo "$before") <(echo "$after") | grep '^>' | paste -sd' ')"
    else
      pass "installed muxsmith.exe ($how): opened a project through .ppr, a second one in the same window, settings in $config; screenshot $shot"
    fi

    quiet=$(reg_value "$hive\\$key" QuietUninstallString)
    uninst=$(unix_path "$(echo "$quiet" | sed -n 's/^"\([^"]*\)".*/\1/p')")
    if [ -z "$uninst" ] || ! wine_run "$uninst" ${quiet#*\" } >/dev/null 2>&1; then
      fail "uninstall ($how): QuietUninstallString '$quiet' did not run"
      continue
    fi
    left=()
    [ ! -e "$dir" ] || left+=("$dir: $(cd "$dir" && find . -mindepth 1 | paste -sd' ')")
    [ ! -e "$links/Muxsmith.lnk" ] || left+=("the Start menu link")
    [ -z "$(reg_value "$hive\\$key" DisplayName)" ] || left+=("the uninstall entry")
    [ -z "$(reg_value "$hive\\Software\\Classes\\Muxsmith.Project\\shell\\open\\command" "")" ] || left+=("the .ppr association")
    [ ${#left[@]} -eq 0 ] && pass "uninstall ($how): nothing left" || fail "uninstall ($how) left ${left[*]}"
  done
  echo "test.sh: installer runs took $(($(date +%s) - t0)) s"
fi

total=$(($(date +%s) - start))
if [ $failures -ne 0 ]; then
  echo "test.sh: $failures failed ($total s)"
  exit 1
fi
echo "test.sh: all Wine tests passed ($total s)"
