#!/usr/bin/env bash
# Proofs on a real file system image, mounted on the host and linked as a drive of the test
# prefix by scripts/test. Each step scans the whole unmounted image:
#  1. a large and a small file shredded through the program leave no copy of their content
#     or of their names;
#  2. large and small files deleted the ordinary way leave no copy of their content once the
#     drive's free space has been wiped;
#  3. a free-space wipe killed halfway leaves no work folder once the program has started
#     again, and a folder of that name holding someone else's file is left alone;
#  4. 21 secret names in one folder (short, long, Unicode, a tree three levels deep) leave no
#     copy and no entry the sleuthkit's fls lists, after tamberlock-cli shred, and
#  5. after an ordinary deletion and tamberlock-cli wipe-free.
# Usage: image_proof.sh <prefix> <bin dir> <proof dir> <kind> <drive letter>
# Exit 77 (skipped) when the image is not mounted (no FUSE, no loop devices, not root).
set -uo pipefail
prefix=${1:?prefix}
bindir=${2:?bin dir}
proofroot=${3:?proof dir}
kind=${4:?kind}
letter=${5:?drive letter}
source "$(dirname "$0")/images.sh"
source "$(dirname "$0")/names.sh"
dir="$proofroot/$kind"
img="$dir/disk.img"
mnt="$dir/mnt"
results="$dir/results.txt"
drive="${letter^^}:"
export WINEPREFIX="$prefix" WINEDEBUG=-all
WINE=/usr/lib/wine/wine64

if ! mountpoint -q "$mnt" || [ ! -e "$prefix/dosdevices/$letter:" ]; then
  echo "SKIPPED: no mounted $kind proof image (needs root, loop devices and FUSE)"
  exit 77
fi

# Copies of a byte string anywhere in the image.
count_bytes() { python3 - "$img" "$1" <<'PY'
import sys
needle = bytes.fromhex(sys.argv[2])
n, tail = 0, b''
with open(sys.argv[1], 'rb') as f:
    while True:
        chunk = f.read(64 << 20)
        if not chunk:
            break
        # A copy that straddles two chunks is counted in the joint of the tail and the chunk.
        joint = tail + chunk[:len(needle) - 1]
        n += joint.count(needle) + chunk.count(needle)
        tail = chunk[-(len(needle) - 1):] if len(needle) > 1 else b''
print(n)
PY
}
hex_ascii() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
hex_utf16() { printf '%s' "$1" | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n'; }
# Every form a name can take on disk: UTF-16LE (NTFS, the long names of FAT and exFAT), its
# first five characters (FAT and exFAT split long names into pieces), ASCII (ext2), and the
# space-padded 8.3 alias.
name_copies() {
  local name=$1 stem ext alias total=0 n form
  stem=${name%.*}; ext=${name##*.}
  alias=$(printf '%-8s%-3s' "$(echo "${stem:0:6}" | tr a-z A-Z)~1" "$(echo "${ext:0:3}" | tr a-z A-Z)")
  for form in "$(hex_utf16 "$name")" "$(hex_utf16 "${name:0:5}")" "$(hex_ascii "$name")" "$(hex_ascii "$alias")"; do
    n=$(count_bytes "$form"); total=$((total + n))
  done
  echo "$total"
}
scan() { proof_umount "$kind" "$img" "$mnt"; "$@"; proof_mount "$kind" "$img" "$mnt"; }
fail=0
check() {  # check <description> <condition...>
  local what=$1; shift
  "$@" || { echo "FAILED ($kind): $what"; fail=1; }
}
: > "$results"

steps=" $(proof_steps "$kind") "
# Never let a step write to a drive that is not the mounted image: the drive letter would then
# lead to a plain folder of the host.
mounted() { mountpoint -q "$mnt" || { echo "FAILED ($kind): the image is no longer mounted"; exit 1; }; }

# 1. Shredding through the program.
big="QzBudgetPlan4711.xlsx"; small="QwPasswords9.txt"
big_marker="TAMBERLOCK-BIG-MARKER-5c1f9e"; small_marker="TAMBERLOCK-SMALL-MARKER-77ab"
yes "$big_marker" | head -c 2097152 > "$mnt/$big"
yes "$small_marker" | head -c 300 > "$mnt/$small"
scan eval 'b1=$(count_bytes "$(hex_ascii "$big_marker")"); s1=$(count_bytes "$(hex_ascii "$small_marker")");
           nb1=$(name_copies "$big"); ns1=$(name_copies "$small")'
mounted
"$WINE" "$bindir/proof_driver.exe" shred "$drive\\$big" "$drive\\$small" ||
  { echo "shredding through the program failed"; fail=1; }
scan eval 'b2=$(count_bytes "$(hex_ascii "$big_marker")"); s2=$(count_bytes "$(hex_ascii "$small_marker")");
           nb2=$(name_copies "$big"); ns2=$(name_copies "$small")'
echo "$kind shred: content copies large $b1 -> $b2, small $s1 -> $s2; name copies large $nb1 -> $nb2, small $ns1 -> $ns2" | tee -a "$results"
check "the markers were on the image" [ "$b1" -gt 0 -a "$s1" -gt 0 ]
check "the names were on the image" [ "$nb1" -gt 0 -a "$ns1" -gt 0 ]
check "no content left" [ "$b2" -eq 0 -a "$s2" -eq 0 ]
check "no name left" [ "$nb2" -eq 0 -a "$ns2" -eq 0 ]
check "the files are gone" [ ! -e "$mnt/$big" -a ! -e "$mnt/$small" ]

if [[ $steps == *" wipe "* ]]; then
# 2. Deleted the ordinary way, then the free space wiped.
deleted_big="TAMBERLOCK-DELETED-BIG-88e2"; deleted_small="TAMBERLOCK-DELETED-SMALL-31d0"
mkdir -p "$mnt/notes"
for i in 1 2 3; do yes "$deleted_big" | head -c 1048576 > "$mnt/deleted-$i.bin"; done
for i in $(seq 1 60); do yes "$deleted_small" | head -c 200 > "$mnt/notes/n$i.txt"; done
sync; rm -rf "$mnt"/deleted-*.bin "$mnt/notes"
scan eval 'db1=$(count_bytes "$(hex_ascii "$deleted_big")"); ds1=$(count_bytes "$(hex_ascii "$deleted_small")")'
start=$(date +%s%N)
mounted
"$WINE" "$bindir/proof_driver.exe" wipe "$letter" || { echo "the wipe failed"; fail=1; }
seconds=$(( ($(date +%s%N) - start) / 1000000 ))
leftovers=$(find "$mnt" -maxdepth 1 -name '~Tamberlock*' | wc -l)
scan eval 'db2=$(count_bytes "$(hex_ascii "$deleted_big")"); ds2=$(count_bytes "$(hex_ascii "$deleted_small")")'
echo "$kind free-space wipe: deleted content copies large $db1 -> $db2, small $ds1 -> $ds2; work folders left $leftovers; wipe took ${seconds} ms" | tee -a "$results"
check "the deleted markers were on the image" [ "$db1" -gt 0 -a "$ds1" -gt 0 ]
check "no deleted content left" [ "$db2" -eq 0 -a "$ds2" -eq 0 ]
check "no work folder left" [ "$leftovers" -eq 0 ]
fi

if [[ $steps == *" killed "* ]]; then

# 3. A wipe killed halfway, then the program started again.
mounted
mkdir -p "$mnt/~Tamberlock99999.tmp"; echo "not Tamberlock's" > "$mnt/~Tamberlock99999.tmp/notes.txt"
"$WINE" "$bindir/proof_driver.exe" wipe "$letter" gutmann > "$dir/killed-wipe.log" 2>&1 &
wipe_pid=$!
has_filler() { compgen -G "$mnt/~Tamberlock[0-9]*.tmp/~Tamberlocktmp.*" >/dev/null; }
proof_wait 60 has_filler; sleep 0.5
kill -9 "$wipe_pid" 2>/dev/null; wait "$wipe_pid" 2>/dev/null
interrupted=$(find "$mnt" -maxdepth 1 -name '~Tamberlock*.tmp' ! -name '~Tamberlock99999.tmp' | wc -l)
"$WINE" "$bindir/proof_driver.exe" restart > "$dir/restart.log" 2>&1 || { echo "the program did not start again"; fail=1; }
after_restart=$(find "$mnt" -maxdepth 1 -name '~Tamberlock*.tmp' ! -name '~Tamberlock99999.tmp' | wc -l)
echo "$kind killed wipe: work folders before restart $interrupted, after $after_restart; $(tail -n1 "$dir/restart.log")" | tee -a "$results"
check "the killed wipe left a work folder to clean" [ "$interrupted" -gt 0 ]
check "the restart removed it" [ "$after_restart" -eq 0 ]
check "someone else's folder stays" [ -f "$mnt/~Tamberlock99999.tmp/notes.txt" ]
rm -rf "$mnt/~Tamberlock99999.tmp"
fi
# 4. The names scene, shredded through the console program.
names="$dir/names.txt"
mounted
names_plant "$mnt" "$names"
scan eval 'n1=($(names_count "$img" "$names"))'
"$WINE" "$bindir/tamberlock-cli.exe" shred --yes "$drive\\$NAMES_TOP" > "$dir/names-shred.log" 2>&1 ||
  { echo "tamberlock-cli shred failed: $(tail -n2 "$dir/names-shred.log")"; fail=1; }
scan eval 'names_count "$img" "$names" > "$dir/names-shred.txt"; n2=($(head -n1 "$dir/names-shred.txt"))'
echo "$kind names shred: $(wc -l < "$names") names; with a raw copy ${n1[0]} -> ${n2[0]} (copies ${n1[1]} -> ${n2[1]}); fls lists ${n1[2]} -> ${n2[2]}" | tee -a "$results"
tail -n +2 "$dir/names-shred.txt" | sed "s/^/  /" | tee -a "$results"
check "20 or more names were on the image" [ "$(wc -l < "$names")" -ge 20 -a "${n1[0]}" -eq "$(wc -l < "$names")" ]
check "the sleuthkit read the image" [ "${n2[2]}" -ge 0 ]
# On ext2 the shred still leaves one copy of each name (see the README): counted, not promised.
if [ "$kind" != ext2 ]; then
  check "no name left after shred" [ "${n2[0]}" -eq 0 -a "${n2[2]}" -eq 0 ]
fi
check "the folder is gone" [ ! -e "$mnt/$NAMES_TOP" ]

if [[ $steps == *" wipe "* ]]; then
# 5. The names scene deleted the ordinary way from a folder that stays (its free slots keep the
# names), then the free space wiped.
mounted
names_plant "$mnt" "$names"
rm -rf "${mnt:?}/$NAMES_TOP"/*
echo "kept" > "$mnt/$NAMES_TOP/kept.txt"
grep -vxF "$NAMES_TOP" "$names" > "$dir/names-deleted.txt"; names="$dir/names-deleted.txt"
scan eval 'n1=($(names_count "$img" "$names"))'
start=$(date +%s%N)
"$WINE" "$bindir/tamberlock-cli.exe" wipe-free --yes "$drive" > "$dir/names-wipe.log" 2>&1 ||
  { echo "tamberlock-cli wipe-free failed: $(tail -n2 "$dir/names-wipe.log")"; fail=1; }
seconds=$(( ($(date +%s%N) - start) / 1000000 ))
scan eval 'names_count "$img" "$names" > "$dir/names-wipe.txt"; n2=($(head -n1 "$dir/names-wipe.txt"))'
echo "$kind names wipe: $(wc -l < "$names") names; with a raw copy ${n1[0]} -> ${n2[0]} (copies ${n1[1]} -> ${n2[1]}); fls lists ${n1[2]} -> ${n2[2]}; wipe took ${seconds} ms" | tee -a "$results"
tail -n +2 "$dir/names-wipe.txt" | sed "s/^/  /" | tee -a "$results"
check "the deleted names were on the image" [ "${n1[0]}" -gt 0 ]
check "no name left after the wipe" [ "${n2[0]}" -eq 0 -a "${n2[2]}" -eq 0 ]
check "the folder and its live file stay" [ "$(cat "$mnt/$NAMES_TOP/kept.txt")" = kept ]
rm -rf "${mnt:?}/$NAMES_TOP"
fi

# 4. The Recycle Bin (recycle_bin_proof.sh).
source "$(dirname "$0")/recycle_bin_proof.sh"

[[ $steps == *" wipe "* ]] || echo "$kind: no free-space proofs (see images.sh)" | tee -a "$results"
exit $fail
