#!/usr/bin/env bash
# The setup program and its uninstaller under Wine, in a fresh prefix of their own:
#  1. a silent install: the files, the Start menu shortcut, each Apps & Features value;
#  2. the installed program started: its start-up value and Explorer verbs appear;
#  3. a silent uninstall: files, shortcut, uninstall key, start-up value and both verbs gone,
#     settings.ini kept; a start-up value that starts another copy stays; a job for the next
#     sign-in loses its RunOnce value and its job file, another program's RunOnce value stays;
#  4. an uninstall with /PURGE: the settings folder goes too;
#  5. an upgrade over a running installation: the program is asked to end, ends by itself and
#     saves its settings; the settings written before survive;
#  6. a running program that does not end (stopped): a silent setup waits, then fails with exit
#     code 3 and changes nothing; once the program runs again it ends, and the setup succeeds.
# Usage: install_test.sh <build dir> <source dir> <version>. Exit 77 (skipped) without makensis.
set -uo pipefail
build=${1:?build dir}
source_dir=${2:?source dir}
version=${3:?version, as the top CMakeLists.txt sets it}
command -v makensis >/dev/null || { echo "SKIPPED: makensis (Debian package nsis) is not installed"; exit 77; }
export WINEPREFIX="$build/install-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
setup="$build/install/Tamberlock-setup.exe"
# The same with a short wait for a running program to end, for the program that never does.
short_wait_setup="$build/install/Tamberlock-setup-short-wait.exe"
short_wait=3
mkdir -p "$build/install"
(cd "$source_dir/installer" && makensis -V2 -DVERSION="$version" -DBIN="$build/bin" -DOUTFILE="$setup" tamberlock.nsi &&
  makensis -V2 -DVERSION="$version" -DCLOSE_WAIT_SECONDS=$short_wait -DBIN="$build/bin" \
    -DOUTFILE="$short_wait_setup" tamberlock.nsi) ||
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
cp "$short_wait_setup" "$WINEPREFIX/drive_c/setup/Tamberlock-setup-short-wait.exe"
setup='C:\setup\Tamberlock-setup.exe'
short_wait_setup='C:\setup\Tamberlock-setup-short-wait.exe'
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
# A value of settings.ini, or nothing.
ini_value() { tr -d '\r' < "$settings" 2>/dev/null | awk -F= -v section="[$1]" -v key="$2" '
  /^\[/ { in_section = ($0 == section) } in_section && $1 == key { print $2; exit }'; }
# The program started in the background (its process is this script's child) has ended, with
# exit code 0. Under Wine a killed program may end with 0 too: what shows that it ended by
# itself is the settings it saved as it ended.
has_ended() { local state; state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null); [ -z "$state" ] || [ "$state" = Z ]; }
ended_cleanly() { wait_for 30 has_ended "$1" || return 1; wait "$1"; }

install_dir="$WINEPREFIX/drive_c/Program Files/Tamberlock"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tamberlock.lnk"
user_dir=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local 2>/dev/null | grep -v Public | head -n1)
settings="$user_dir/Tamberlock/settings.ini"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tamberlock'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
file_verb='HKCU\Software\Classes\*\shell\Tamberlock\command'
folder_verb='HKCU\Software\Classes\Folder\shell\Tamberlock\command'
drive_verb='HKCU\Software\Classes\Drive\shell\Tamberlock\command'
bin_verb='HKCU\Software\Classes\CLSID\{645FF040-5081-101B-9F08-00AA002F954E}\shell\Tamberlock\command'
program='C:\Program Files\Tamberlock\Tamberlock.exe'
uninstaller='C:\Program Files\Tamberlock\uninstall.exe'
files_gone() { [ ! -e "$install_dir" ]; }
uninstall_and_wait() { "$WINE" "$uninstaller" /S "$@"; wait_for 60 files_gone; sleep 1; }

# 1. Silent install.
"$WINE" "$setup" /S
for f in Tamberlock.exe tamberlock-cli.exe help.html uninstall.exe; do check "installed $f" test -f "$install_dir/$f"; done
check "Start menu shortcut" test -f "$shortcut"
declare -A expected=(
  [DisplayName]="Tamberlock" [DisplayVersion]="$version" [Publisher]="Tamberlock"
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
program_pid=$!
run_written() { [ -n "$(regvalue "$run_key" Tamberlock)" ]; }
check "start-up value written by the program" wait_for 30 run_written
check "start-up value starts the installed copy" test "$(regvalue "$run_key" Tamberlock)" = "\"$program\" /start"
check "file verb written" regkey "$file_verb"
check "folder verb written" regkey "$folder_verb"
check "drive verb written" regkey "$drive_verb"
check "Recycle Bin verb written" regkey "$bin_verb"
check "file verb offered for any number of items" test "$(regvalue 'HKCU\Software\Classes\*\shell\Tamberlock' MultiSelectModel)" = Player
# A job for the next sign-in, scheduled through the installed console program.
runonce_key='HKCU\Software\Microsoft\Windows\CurrentVersion\RunOnce'
pending_values() { "$WINE" reg query "$runonce_key" > "$out" 2>/dev/null; tr -d '\r' < "$out" | grep -c '^ *Tamberlock pending '; }
pending_jobs() { compgen -G "$user_dir/Tamberlock/pending/*.job" > /dev/null; }
pending_target="$WINEPREFIX/drive_c/users/Public/pending target.txt"
echo secret > "$pending_target"
"$WINE" 'C:\Program Files\Tamberlock\tamberlock-cli.exe' shred --at-next-sign-in --yes 'C:\users\Public\pending target.txt' > "$out" 2>&1
check "a job for the next sign-in is registered" test "$(pending_values)" = 1
check "its job file is written" pending_jobs
"$WINE" reg add "$runonce_key" /v OtherProgram /d 'C:\other.exe' /f > "$out" 2>&1
# Only the program's own saving as it ends can put a [Form1] section back.
mkdir -p "$(dirname "$settings")"
printf '[Options]\r\nCheckBox4=1\r\n' > "$settings"

# 3. Silent uninstall, with the program still running.
uninstall_and_wait
check "the running program ended when asked" ended_cleanly "$program_pid"
check "it saved its settings as it ended" test -n "$(ini_value Form1 ComboBox1)"
check "program folder removed" files_gone
check "shortcut removed" test ! -e "$shortcut"
check "uninstall key removed" bash -c "! \"$WINE\" reg query '$uninstall_key' > '$out' 2>&1"
check "start-up value removed" test -z "$(regvalue "$run_key" Tamberlock)"
check "file verb removed" bash -c "! \"$WINE\" reg query 'HKCU\\Software\\Classes\\*\\shell\\Tamberlock' > '$out' 2>&1"
check "folder verb removed" bash -c "! \"$WINE\" reg query 'HKCU\\Software\\Classes\\Folder\\shell\\Tamberlock' > '$out' 2>&1"
check "drive verb removed" bash -c "! \"$WINE\" reg query 'HKCU\\Software\\Classes\\Drive\\shell\\Tamberlock' > '$out' 2>&1"
check "Recycle Bin verb removed" bash -c "! \"$WINE\" reg query 'HKCU\\Software\\Classes\\CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\shell\\Tamberlock' > '$out' 2>&1"
check "settings.ini kept" test -f "$settings"
check "the pending job's RunOnce value removed" test "$(pending_values)" = 0
check "the pending job file removed" bash -c "! compgen -G '$user_dir/Tamberlock/pending/*.job'"
check "another program's RunOnce value kept" test "$(regvalue "$runonce_key" OtherProgram)" = 'C:\other.exe'
check "the job's target left alone" test -f "$pending_target"
"$WINE" reg delete "$runonce_key" /v OtherProgram /f > "$out" 2>&1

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
"$WINE" "$program" > /dev/null 2>&1 &
program_pid=$!
sleep 3
"$WINE" "$setup" /S
code=$?
check "upgrade over the running program succeeds (exit code $code)" test "$code" = 0
check "the running program ended when asked" ended_cleanly "$program_pid"
check "upgrade keeps the installed files" test -f "$install_dir/Tamberlock.exe" -a -f "$install_dir/uninstall.exe"
check "upgrade keeps the settings written before" test "$(ini_value Form1 ComboBox1)" = 3 -a "$(ini_value Options CheckBox4)" = 1
check "the program saved its own settings as it ended" test -n "$(ini_value Form1 ComboBox3)"
check "one uninstall entry after the upgrade, of version $version" test "$(regvalue "$uninstall_key" DisplayVersion)" = "$version"

# 6. A running program that does not end: stopped, it cannot take the request.
"$WINE" "$program" > /dev/null 2>&1 &
program_pid=$!
sleep 3
rm -f "$install_dir/help.html"
kill -STOP "$program_pid"
started=$(date +%s)
"$WINE" "$short_wait_setup" /S
code=$?
took=$(( $(date +%s) - started ))
check "a silent setup that cannot end the program fails with exit code 3 (found: $code)" test "$code" = 3
check "after waiting ${short_wait}s for it (took ${took}s)" test "$took" -ge "$short_wait"
check "and changes nothing" test ! -e "$install_dir/help.html"
kill -CONT "$program_pid"
check "the program, running again, ends on the request it was sent" ended_cleanly "$program_pid"
"$WINE" "$short_wait_setup" /S
code=$?
check "then the setup succeeds (exit code $code)" test "$code" = 0 -a -f "$install_dir/help.html"
uninstall_and_wait

"$WINESERVER" -k 2>/dev/null
exit $fail
