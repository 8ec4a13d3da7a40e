#!/usr/bin/env bash
# The Windows installer under wine, in prefixes of the test's own, installed and removed silently
# (/S): its files in Program Files, the Start-menu entry of the window, the uninstall key with its
# values, and an uninstaller that removes them and no settings. Then, as an ordinary user for whom
# the programs' folder is read-only (a throwaway user made here: wine as root may write
# everywhere), the settings go to the user's %APPDATA%\zavezudoz.
#   tst_installer.sh INSTALLER STAGE VERSION SEQSTUB WORK_DIR
# STAGE holds the files the installer was made of; SEQSTUB is the sequencer stand-in
# (tests/support/seqstub), which gives the user's window a MIDI port to list; WORK_DIR is emptied
# and used for the prefixes and the logs. Needs root (useradd) and, for the window, an X server in
# DISPLAY.
set -uo pipefail
installer="$(realpath "$1")"
stage="$(realpath "$2")"
version="$3"
seqstub="$(realpath "$4")"
work="$5"

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\dodoraz'
folder='C:\Program Files\dodoraz'
startMenu='drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs'
window=false
[ -f "$stage/zavezudoz.exe" ] && window=true
failures=0

check() { # WHAT EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    printf '  expected: %s\n  actual:   %s\n' "$2" "$3"
    failures=$((failures + 1))
  fi
}

# Where every wine process of a prefix stands: for a step that overran its limit.
where() { # PREFIX
  for pid in $(pgrep -f "wine|\.exe" || true); do
    [ "$(cat "/proc/$pid/environ" 2>/dev/null | tr '\0' '\n' | sed -n 's/^WINEPREFIX=//p')" = \
      "$1" ] || continue
    echo "  $(ps -o pid=,stat=,wchan:30=,args= -p "$pid")"
  done
}

# Runs a command with a limit in seconds, its output into LOG; prints where the prefix's
# processes stand when it overran. Returns the command's status (124 at the limit).
limited() { # SECONDS LOG PREFIX COMMAND...
  local seconds="$1" log="$2" prefix="$3"
  shift 3
  timeout "$seconds" "$@" </dev/null >"$log" 2>&1
  local status=$?
  if [ "$status" = 124 ]; then
    echo "overran ${seconds} s: $*"
    where "$prefix"
    tail -20 "$log"
  fi
  return "$status"
}

# A value of a registry key as "TYPE VALUE", as `reg query` shows it.
value() { # NAME
  wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^    $1    \(REG_[A-Z_]*\)    \(.*\)\$/\1 \2/p"
}

# The names in a folder, one a line, sorted.
names() { ls -A "$1" 2>/dev/null | LC_ALL=C sort; }

rm -rf "$work"
mkdir -p "$work"

echo "== as root, in a prefix of the test's own"
export WINEPREFIX="$work/root-prefix"
programs="$WINEPREFIX/drive_c/Program Files/dodoraz"
limited 180 "$work/boot.log" "$WINEPREFIX" wine wineboot -i
check "the prefix is made" 0 $?
limited 120 "$work/install.log" "$WINEPREFIX" wine "$installer" /S
check "the installer ends with status 0" 0 $?

check "Program Files\\dodoraz holds the staged files and the uninstaller" \
  "$( (names "$stage"; echo uninstall.exe) | LC_ALL=C sort)" "$(names "$programs")"
for file in $(names "$stage"); do
  cmp -s "$stage/$file" "$programs/$file"
  check "$file is installed as staged" 0 $?
done
# The README is the Windows user's own: plain text with Windows' line ends, not the Markdown of
# the sources, telling where the settings live and how the command line goes.
readme="$programs/README.txt"
for text in README.txt LICENSE.txt; do
  check "$text: every line ends in CRLF" "0" "$(grep -c -v $'\r$' "$programs/$text" 2>&1)"
done
check "LICENSE.txt is the licence" "MIT License" "$(head -n 1 "$programs/LICENSE.txt" | tr -d '\r')"
check "README.txt: no Markdown headings, emphasis or code marks" "0" \
  "$(grep -c -E '^ {0,3}#|^(=+|-+)'$'\r''$|\*\*|`' "$readme" 2>&1)"
check "README.txt names the user's copy of the settings" yes \
  "$(grep -qF '%APPDATA%\zavezudoz\zavezudoz.INI' "$readme" && echo yes)"
check "README.txt shows the command line" yes \
  "$(grep -qF 'dodoraz send --port-name' "$readme" && echo yes)"
link="$WINEPREFIX/$startMenu/dodoraz.lnk"
if $window; then
  check "a Start-menu entry for every user" yes "$([ -f "$link" ] && echo yes)"
  # The link's paths are UTF-16 (and one ANSI copy): without the zero bytes they read as text.
  check "the entry starts the window program" yes \
    "$(tr -d '\0' <"$link" | grep -qF "$folder\\zavezudoz.exe" && echo yes)"
else
  echo "(this build has no window program: no Start-menu entry to look for)"
  check "no Start-menu entry without the window program" no \
    "$([ -e "$link" ] && echo yes || echo no)"
fi

check "DisplayName" "REG_SZ dodoraz" "$(value DisplayName)"
check "DisplayVersion" "REG_SZ $version" "$(value DisplayVersion)"
check "Publisher" "REG_SZ The dodoraz developers" "$(value Publisher)"
check "InstallLocation" "REG_SZ $folder" "$(value InstallLocation)"
check "DisplayIcon" "REG_SZ $folder\\dodoraz.ico" "$(value DisplayIcon)"
check "UninstallString" "REG_SZ \"$folder\\uninstall.exe\"" "$(value UninstallString)"
check "QuietUninstallString" "REG_SZ \"$folder\\uninstall.exe\" /S" \
  "$(value QuietUninstallString)"
check "NoModify" "REG_DWORD 0x1" "$(value NoModify)"
check "NoRepair" "REG_DWORD 0x1" "$(value NoRepair)"
kilobytes=$(($(cat "$programs"/* | wc -c) / 1024))
check "EstimatedSize, the installed files in kB" "REG_DWORD $(printf '0x%x' "$kilobytes")" \
  "$(value EstimatedSize)"

# Root may write beside the programs: that is where the settings live then.
limited 60 "$work/show-root.log" "$WINEPREFIX" wine "$folder\\dodoraz.exe" show
check "dodoraz.exe runs from Program Files" 0 $?
check "as root, the settings beside the programs" \
  "settings file: $folder\\zavezudoz.INI (not there: defaults)" "$(tail -1 "$work/show-root.log")"

echo "== the uninstaller"
# An administrator's defaults beside the programs, and root's own copy of the settings.
appdata="$WINEPREFIX/drive_c/users/root/AppData/Roaming/zavezudoz"
mkdir -p "$appdata"
printf '[Settings]\r\nMIDI Channel=4\r\n' >"$programs/zavezudoz.INI"
printf '[Settings]\r\nMIDI Channel=5\r\n' >"$appdata/zavezudoz.INI"
limited 60 "$work/uninstall.log" "$WINEPREFIX" wine "$folder\\uninstall.exe" /S
check "the uninstaller ends with status 0" 0 $?
# It goes on from a copy of itself in the temporary folder: wait for every program of the prefix.
limited 60 "$work/uninstall-wait.log" "$WINEPREFIX" wineserver -w
check "the uninstaller's copy ends" 0 $?
check "only the administrator's settings stay in the programs' folder" zavezudoz.INI \
  "$(names "$programs")"
check "the administrator's settings are kept as they were" \
  "$(printf '[Settings]\r\nMIDI Channel=4\r\n')" "$(cat "$programs/zavezudoz.INI")"
check "the user's settings are kept" "$(printf '[Settings]\r\nMIDI Channel=5\r\n')" \
  "$(cat "$appdata/zavezudoz.INI")"
check "the Start-menu entry is gone" no "$([ -e "$link" ] && echo yes || echo no)"
wine reg query "$key" >/dev/null 2>&1
check "the uninstall key is gone (reg query fails)" 1 $?

# Without settings beside them, the programs' folder goes too.
rm "$programs/zavezudoz.INI"
limited 120 "$work/install-2.log" "$WINEPREFIX" wine "$installer" /S
check "a second install" 0 $?
limited 60 "$work/uninstall-2.log" "$WINEPREFIX" wine "$folder\\uninstall.exe" /S
limited 60 "$work/uninstall-2-wait.log" "$WINEPREFIX" wineserver -w
check "the empty programs' folder is removed" no "$([ -e "$programs" ] && echo yes || echo no)"
limited 30 "$work/stop-root.log" "$WINEPREFIX" wineserver -k

echo "== as an ordinary user, whose programs' folder is read-only"
user="dodoraz-w$$"
home="/tmp/$user"
cleanup() {
  if id "$user" >/dev/null 2>&1; then
    setpriv --reuid "$user" --regid "$user" --init-groups -- \
      env -i HOME="$home" WINEPREFIX="$home/wine" wineserver -k >/dev/null 2>&1
    # Wine's programs end shortly after their server; ten seconds at most.
    for _ in $(seq 100); do
      pgrep -u "$user" >/dev/null || break
      sleep 0.1
    done
    pgrep -u "$user" -a | sed 's/^/  still running: /'
    userdel --remove "$user" 2>/dev/null
    rm -rf "$home"
  fi
}
trap cleanup EXIT
if ! useradd --create-home --home-dir "$home" --shell /usr/sbin/nologin --user-group "$user" \
  >"$work/useradd.log" 2>&1; then
  echo "FAILED: useradd (the test runs as root):"
  cat "$work/useradd.log"
  exit 1
fi
cp "$installer" "$home/setup.exe"
cp "$seqstub" "$home/libseqstub.so"
chmod 644 "$home/setup.exe" "$home/libseqstub.so"
userPrefix="$home/wine"
# A command as the user, with a login's plain environment. Wine's ALSA driver finds one MIDI port
# (the stand-in for the sequencer): a machine without any would greet the window with an error
# box, and Windows comes with one (its software synthesizer).
asUser=(setpriv --reuid "$user" --regid "$user" --init-groups -- env -i HOME="$home" USER="$user"
  LOGNAME="$user" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="${DISPLAY:-}"
  WINEPREFIX="$userPrefix" WINEDEBUG="$WINEDEBUG"
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES,winepulse.drv="
  LD_PRELOAD="$home/libseqstub.so" SEQSTUB_PORTS="Zerlan:Zerlan MIDI 1"
  SEQSTUB_LOG="$home/seqstub.log")
limited 180 "$work/user-boot.log" "$userPrefix" "${asUser[@]}" wine wineboot -i
check "the user's prefix is made" 0 $?
# The user owns the prefix (wine insists); the installer writes there as it would as an
# administrator, and then the programs' folder becomes root's, as Program Files is on Windows.
limited 120 "$work/user-install.log" "$userPrefix" \
  "${asUser[@]}" wine "$home/setup.exe" /S
check "the installer ends with status 0" 0 $?
userPrograms="$userPrefix/drive_c/Program Files/dodoraz"
chown -R root:root "$userPrograms"
chmod -R go-w "$userPrograms"
userAppdata='C:\users\'"$user"'\AppData\Roaming\zavezudoz'
userAppdataPath="$userPrefix/drive_c/users/$user/AppData/Roaming/zavezudoz"

limited 60 "$work/user-export.log" "$userPrefix" \
  "${asUser[@]}" wine "$folder\\dodoraz.exe" export "$folder\\device.syx"
check "the programs' folder is read-only to the user (an export there fails)" 4 $?
limited 60 "$work/user-show.log" "$userPrefix" "${asUser[@]}" wine "$folder\\dodoraz.exe" show
check "before any settings, dodoraz reads the defaults beside the programs" \
  "settings file: $folder\\zavezudoz.INI (not there: defaults)" "$(tail -1 "$work/user-show.log")"

if $window; then
  # The window's first close writes the user's own copy.
  "${asUser[@]}" wine "$folder\\zavezudoz.exe" </dev/null >"$work/user-window.log" 2>&1 &
  windowPid=$!
  shown=no
  for _ in $(seq 300); do
    if "${asUser[@]}" xdotool search --name '^dodoraz - Configuration Utility$' >/dev/null 2>&1
    then
      shown=yes
      break
    fi
    sleep 0.1
  done
  check "the window shows (DISPLAY=${DISPLAY:-none})" yes "$shown"
  limited 30 "$work/user-close.log" "$userPrefix" "${asUser[@]}" wine taskkill /im zavezudoz.exe
  ended=no
  for _ in $(seq 300); do
    kill -0 "$windowPid" 2>/dev/null || { ended=yes; break; }
    sleep 0.1
  done
  check "the window ends when closed" yes "$ended"
  [ "$ended" = yes ] || { where "$userPrefix"; kill "$windowPid"; }
  check "the window stored the settings in %APPDATA%\\zavezudoz" yes \
    "$([ -f "$userAppdataPath/zavezudoz.INI" ] && echo yes)"
else
  echo "(this build has no window program: the user's copy is made as its first close would)"
  "${asUser[@]}" mkdir -p "$userAppdataPath"
  printf '[Settings]\r\nMIDI Channel=9\r\n' |
    "${asUser[@]}" tee "$userAppdataPath/zavezudoz.INI" >/dev/null
fi
check "nothing was written beside the programs" \
  "$( (names "$stage"; echo uninstall.exe) | LC_ALL=C sort)" "$(names "$userPrograms")"
limited 60 "$work/user-show-2.log" "$userPrefix" "${asUser[@]}" wine "$folder\\dodoraz.exe" show
check "dodoraz then reads the user's copy" "settings file: $userAppdata\\zavezudoz.INI" \
  "$(tail -1 "$work/user-show-2.log")"
if ! $window; then
  check "with its values (MIDI channel 10)" "F0 00 21 7F 12 00 00 7F 7E 00 09 00 07 08 09 00 F7" \
    "$(head -1 "$work/user-show-2.log")"
fi

echo
if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; logs in $work"
  exit 1
fi
echo "all checks passed"
