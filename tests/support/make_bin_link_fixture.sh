#!/usr/bin/env bash
# Unix links for the Recycle Bin tests, made inside the test prefix's C: drive (Wine cannot make
# links itself, and its MoveFileW moves what a link points to, not the link). Each link sits in
# a folder of its own that a test moves in place of a bin folder; the targets are absolute:
#   C:\tamberlock-fixtures\binlinks\outside\keep.txt              must survive every shred
#   C:\tamberlock-fixtures\binlinks\outside\deep\keep2.txt
#   C:\tamberlock-fixtures\binlinks\dirbin\$RL1NK01      -> outside           (a folder link)
#   C:\tamberlock-fixtures\binlinks\filebin\$RF1LE01.txt -> outside/keep.txt  (a file link Wine does not flag)
#   C:\tamberlock-fixtures\binlinks\folderlink           -> outside           (a bin folder that is a link)
set -euo pipefail
prefix=${1:?usage: make_bin_link_fixture.sh WINEPREFIX}
root="$prefix/drive_c/tamberlock-fixtures/binlinks"
rm -rf "$root"
mkdir -p "$root/outside/deep" "$root/dirbin" "$root/filebin"
echo keep > "$root/outside/keep.txt"
echo keep2 > "$root/outside/deep/keep2.txt"
ln -s "$root/outside" "$root/dirbin/\$RL1NK01"
ln -s "$root/outside/keep.txt" "$root/filebin/\$RF1LE01.txt"
ln -s "$root/outside" "$root/folderlink"
