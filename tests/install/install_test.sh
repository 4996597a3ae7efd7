#!/usr/bin/env bash
# The setup program and its uninstaller under Wine, in a fresh prefix of their own:
#  1. a silent install: the files, the Start menu shortcut, each Apps & Features value;
#  2. the installed program started: its start-up value and Explorer verbs appear;
#  3. a silent uninstall: files, shortcut, uninstall key, start-up value and both verbs gone,
#     settings.ini kept; a start-up value that starts another copy stays;
#  4. an uninstall with /PURGE: the settings folder goes too;
#  5. an upgrade over a running installation: the settings written before survive.
# Usage: install_test.sh <build dir> <source dir>. Exit 77 (skipped) without makensis.
set -uo pipefail
build=${1:?build dir}
source_dir=${2:?source dir}
command -v makensis >/dev/null || { echo "SKIPPED: makensis (Debian package nsis) is not installed"; exit 77; }
export WINEPREFIX="$build/install-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
setup="$build/install/Tamberlock-setup.exe"
mkdir -p "$build/install"
(cd "$source_dir/installer" && makensis -V2 -DVERSION=1.1.0 -DBIN="$build/bin" -DOUTFILE="$setup" tamberlock.nsi) ||
  { echo "makensis failed"; exit 1; }

"$WINESERVER" -k 2>/dev/null
rm -rf "$WINEPREFIX"
"$WINE" wineboot --init >/dev/null 2>&1
rm -f "$WINEPREFIX/dosdevices/z:"
# The user's folders are links to the host's home: real folders instead.
for link in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$link" ]; then rm -f "$link"; mkdir -p "$link"; fi
done
"$WINESERVER" -p

# Without a Z: drive a program outside the prefix cannot open its own file, and a setup program
# reads its payload from there: it runs from C:.
mkdir -p "$WINEPREFIX/drive_c/setup"
cp "$setup" "$WINEPREFIX/drive_c/setup/Tamberlock-setup.exe"
setup='C:\setup\Tamberlock-setup.exe'
out="$build/install/out.txt"
fail=0
check() { local what=$1; shift; if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fail=1; fi; }
# A registry value as reg.exe prints it, or nothing. Output goes to a file: Wine's services
# inherit it, and a pipe would never close.
regvalue() {
  "$WINE" reg query "$1" /v "$2" > "$out" 2>/dev/null || { echo ""; return; }
  tr -d '\r' < "$out" | awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^  */, ""); print }'
}
regkey() { "$WINE" reg query "$1" > "$out" 2>/dev/null; }
wait_for() { local n=$(( $1 * 2 )); shift; while [ "$n" -gt 0 ]; do "$@" && return 0; sleep 0.5; n=$((n - 1)); done; return 1; }

install_dir="$WINEPREFIX/drive_c/Program Files/Tamberlock"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tamberlock.lnk"
user_dir=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local 2>/dev/null | grep -v Public | head -n1)
settings="$user_dir/Tamberlock/settings.ini"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tamberlock'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
file_verb='HKCU\Software\Classes\*\shell\Tamberlock\command'
folder_verb='HKCU\Software\Classes\Folder\shell\Tamberlock\command'
program='C:\Program Files\Tamberlock\Tamberlock.exe'
uninstaller='C:\Program Files\Tamberlock\uninstall.exe'
files_gone() { [ ! -e "$install_dir" ]; }
uninstall_and_wait() { "$WINE" "$uninstaller" /S "$@"; wait_for 60 files_gone; sleep 1; }

# 1. Silent install.
"$WINE" "$setup" /S
for f in Tamberlock.exe tamberlock-cli.exe help.html uninstall.exe; do check "installed $f" test -f "$install_dir/$f"; done
check "Start menu shortcut" test -f "$shortcut"
declare -A expected=(
  [DisplayName]="Tamberlock" [DisplayVersion]="1.1.0" [Publisher]="Tamberlock"
  [DisplayIcon]="C:\\Program Files\\Tamberlock\\Tamberlock.exe,0" [InstallLocation]="C:\\Program Files\\Tamberlock"
  [UninstallString]="\"C:\\Program Files\\Tamberlock\\uninstall.exe\""
  [QuietUninstallString]="\"C:\\Program Files\\Tamberlock\\uninstall.exe\" /S"
  [NoModify]="0x1" [NoRepair]="0x1")
for name in "${!expected[@]}"; do
  value=$(regvalue "$uninstall_key" "$name")
  check "uninstall value $name = ${expected[$name]} (found: $value)" test "$value" = "${expected[$name]}"
done
size=$(regvalue "$uninstall_key" EstimatedSize)
check "uninstall value EstimatedSize is set (found: $size)" test -n "$size" -a "$size" != "0x0"

# 2. The installed program writes its start-up value and verbs.
"$WINE" "$program" > /dev/null 2>&1 &
run_written() { [ -n "$(regvalue "$run_key" Tamberlock)" ]; }
check "start-up value written by the program" wait_for 30 run_written
check "start-up value starts the installed copy" test "$(regvalue "$run_key" Tamberlock)" = "\"$program\" /start"
check "file verb written" regkey "$file_verb"
check "folder verb written" regkey "$folder_verb"
mkdir -p "$(dirname "$settings")"
[ -f "$settings" ] || printf '[Options]\r\nCheckBox4=1\r\n' > "$settings"
settings_before=$(md5sum < "$settings")

# 3. Silent uninstall, with the program still running.
uninstall_and_wait
check "program folder removed" files_gone
check "shortcut removed" test ! -e "$shortcut"
check "uninstall key removed" bash -c "! \"$WINE\" reg query '$uninstall_key' > '$out' 2>&1"
check "start-up value removed" test -z "$(regvalue "$run_key" Tamberlock)"
check "file verb removed" bash -c "! \"$WINE\" reg query 'HKCU\\Software\\Classes\\*\\shell\\Tamberlock' > '$out' 2>&1"
check "folder verb removed" bash -c "! \"$WINE\" reg query 'HKCU\\Software\\Classes\\Folder\\shell\\Tamberlock' > '$out' 2>&1"
check "settings.ini kept" test -f "$settings"

# A start-up value of another copy is not this installation's to remove.
"$WINE" "$setup" /S
"$WINE" reg add "$run_key" /v Tamberlock /d '"D:\Portable\Tamberlock.exe" /start' /f > "$out" 2>&1
# 4. Uninstall with /PURGE.
uninstall_and_wait /PURGE
check "another copy's start-up value kept" test "$(regvalue "$run_key" Tamberlock)" = '"D:\Portable\Tamberlock.exe" /start'
check "settings folder purged" test ! -e "$(dirname "$settings")"
"$WINE" reg delete "$run_key" /v Tamberlock /f > "$out" 2>&1

# 5. Upgrade: install twice, the second time over a running program.
"$WINE" "$setup" /S
mkdir -p "$(dirname "$settings")"
printf '[Form1]\r\nComboBox1=3\r\n[Options]\r\nCheckBox4=1\r\n' > "$settings"
settings_before=$(md5sum < "$settings")
"$WINE" "$program" > /dev/null 2>&1 &
sleep 3
"$WINE" "$setup" /S
check "upgrade keeps the installed files" test -f "$install_dir/Tamberlock.exe" -a -f "$install_dir/uninstall.exe"
check "upgrade keeps settings.ini" test "$(md5sum < "$settings")" = "$settings_before"
check "one uninstall entry after the upgrade" test "$(regvalue "$uninstall_key" DisplayVersion)" = "1.1.0"
uninstall_and_wait

"$WINESERVER" -k 2>/dev/null
exit $fail
