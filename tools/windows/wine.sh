# Sourced: runs Windows programs under Debian's wine64 in a private prefix ($WINEPREFIX, made on first use).
# wine_run PROGRAM ARGS...   runs it with the prefix started and waits until the prefix's server is idle, so
# a later start never overlaps the set-up of the prefix.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

wine_start() {
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot -i >/dev/null 2>&1 || true
  "$WINESERVER" -w
}

wine_run() {
  [ -f "$WINEPREFIX/system.reg" ] || wine_start
  local rc=0
  "$WINE" "$@" || rc=$?
  "$WINESERVER" -w
  return $rc
}
