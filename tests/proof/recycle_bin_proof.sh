# The Recycle Bin proof, sourced by image_proof.sh (it uses that script's image, mount, drive,
# scan, count_bytes, hex_*, check and results). A bin for the user's SID is planted as Windows
# lays it out: a $R file with a marker, a $R folder of small files, $I records (version 2) whose
# original paths hold distinctive names, desktop.ini, and another user's folder as a decoy.
# `tamberlock-cli shred --recycle-bin` must leave no copy of the markers or of the original
# paths (UTF-16) anywhere in the image, and the decoy exactly as it was.

# A $I record of version 2: header 2, the size, the deletion time, the path's length in
# characters with its zero, the path in UTF-16.
bin_record() { python3 - "$1" "$2" <<'PY'
import struct, sys
path = sys.argv[1]
sys.stdout.buffer.write(struct.pack('<qqqI', 2, int(sys.argv[2]), 133500000000000000, len(path) + 1) +
                        (path + '\0').encode('utf-16-le'))
PY
}

recycle_bin_proof() {
  local sid decoy_sid="S-1-5-21-1111-2222-3333-1001" bin decoy
  sid=$("$WINE" "$bindir/proof_driver.exe" sid 2>/dev/null | tr -d '\r\n')
  if [ -z "$sid" ]; then echo "FAILED ($kind): the user's SID could not be read"; fail=1; return; fi
  bin="$mnt/\$Recycle.Bin/$sid"; decoy="$mnt/\$Recycle.Bin/$decoy_sid"
  local file_marker="TAMBERLOCK-BIN-FILE-MARKER-4d2a" folder_marker="TAMBERLOCK-BIN-FOLDER-MARKER-9e1b"
  local decoy_marker="TAMBERLOCK-BIN-DECOY-MARKER-17c3"
  local original='C:\Users\me\Documents\QzBinOriginal8812.docx' folder_original='C:\Users\me\QzBinFolder5531'
  mounted
  mkdir -p "$bin/\$RZ3P8W4" "$decoy"
  yes "$file_marker" | head -c 20000 > "$bin/\$RQ7K2M1.docx"
  bin_record "$original" 20000 > "$bin/\$IQ7K2M1.docx"
  for i in 1 2 3; do yes "$folder_marker" | head -c 500 > "$bin/\$RZ3P8W4/part$i.txt"; done
  bin_record "$folder_original" 1500 > "$bin/\$IZ3P8W4"
  printf '[.ShellClassInfo]\r\n' > "$bin/desktop.ini"
  yes "$decoy_marker" | head -c 3000 > "$decoy/\$RDECOY1.txt"
  bin_record 'C:\Users\other\theirs.txt' 3000 > "$decoy/\$IDECOY1.txt"
  local decoy_sum; decoy_sum=$(cd "$decoy" && sha256sum ./* | sha256sum)
  local counts='count_bytes "$(hex_ascii "$file_marker")"; count_bytes "$(hex_ascii "$folder_marker")";
                count_bytes "$(hex_utf16 "$original")"; count_bytes "$(hex_utf16 "$folder_original")";
                count_bytes "$(hex_ascii "$decoy_marker")"'
  local before after
  scan eval "before=\$( { $counts; } | tr '\n' ' ')"
  mounted
  "$WINE" "$bindir/tamberlock-cli.exe" shred --recycle-bin --yes > "$dir/recycle-bin.log" 2>&1
  local code=$?
  scan eval "after=\$( { $counts; } | tr '\n' ' ')"
  local b=($before) a=($after) left
  left=$(find "$bin" -name '$[RI]*' 2>/dev/null | wc -l)
  echo "$kind recycle bin: file marker ${b[0]} -> ${a[0]}, folder marker ${b[1]} -> ${a[1]}, original paths (UTF-16) ${b[2]}+${b[3]} -> ${a[2]}+${a[3]}; decoy marker ${b[4]} -> ${a[4]}; \$R/\$I left $left; cli exit $code: $(tail -n1 "$dir/recycle-bin.log" | tr -d '\r')" | tee -a "$results"
  check "the bin's markers and paths were on the image" [ "${b[0]}" -gt 0 -a "${b[1]}" -gt 0 -a "${b[2]}" -gt 0 -a "${b[3]}" -gt 0 ]
  check "no marker of the bin left" [ "${a[0]}" -eq 0 -a "${a[1]}" -eq 0 ]
  check "no original path left" [ "${a[2]}" -eq 0 -a "${a[3]}" -eq 0 ]
  check "the cli destroyed everything (exit $code)" [ "$code" -eq 0 ]
  check "no \$R or \$I entry left" [ "$left" -eq 0 ]
  check "desktop.ini stays" [ -f "$bin/desktop.ini" ]
  check "the decoy is intact" [ "$(cd "$decoy" && sha256sum ./* | sha256sum)" = "$decoy_sum" -a "${a[4]}" -eq "${b[4]}" -a "${b[4]}" -gt 0 ]
  rm -rf "$mnt/\$Recycle.Bin"
}

case $kind in
  ntfs|exfat|ext2) recycle_bin_proof ;;
  *) echo "$kind: no Recycle Bin proof (the bin's proof runs on NTFS, exFAT and ext2)" | tee -a "$results" ;;
esac
