# The names scene of the image proofs: 21 secret names in one folder (short, long, Unicode, a
# tree three levels deep), planted by the host's own driver. Sourced by image_proof.sh.

# The 152-character name: words, never a run that the program's own names could match.
NAMES_LONG="zq05-board-minutes-restructuring-plan-confidential-draft-version-seven-for-the-executive-committee-only-do-not-forward-outside-legal-and-finance-dept.txt"
NAMES_TOP=zq00-layoffs-2027-drafts
NAMES_FILES=(zq01-passwords.txt zq02-divorce-lawyer-letter.docx zq03.txt ZQ04.TXT zq07
             "$NAMES_LONG" "zq06-Geheimnis-ÄÖÜ-日本語-пароль.txt"
             zq08-salaries.xlsx "zq09 offshore accounts.pdf" zq10-medical-results.pdf zq11.key
             zq12-whistleblower-contact-list.csv zq13-bank-PIN-codes.txt zq14-resignation-letter.docx)
NAMES_TREE=(zq15-archive zq16-old zq17-older)
NAMES_DEEP=(zq18-archive-index.txt zq19-old-index.txt zq20-oldest-index.txt)

# <bytes> of marker lines (no pipe: the proofs run with pipefail, and `yes | head` fails there).
names_content() {  # names_content <tag> <bytes>
  local line="TAMBERLOCK-NAMES-CONTENT-$1"$'\n' out=""
  while [ ${#out} -lt "$2" ]; do out+=$line; done
  printf '%s' "${out:0:$2}"
}

# Plants the scene in <mount>/<top>, each file holding a marker with its number (never its name), and writes
# the names the driver took, one a line, to <names file>. (The FAT32 driver here refuses names
# beyond its code page: the Unicode name is then not planted, and not counted.)
names_plant() {  # names_plant <mount> <names file>
  local top="$1/$NAMES_TOP" name dir i
  mkdir -p "$top" && echo "$NAMES_TOP" > "$2"
  for name in "${NAMES_FILES[@]}"; do
    { names_content "${name:2:2}" 700 > "$top/$name"; } 2>/dev/null && echo "$name" >> "$2"
  done
  dir=$top
  for i in 0 1 2; do
    dir="$dir/${NAMES_TREE[$i]}"
    mkdir -p "$dir" && echo "${NAMES_TREE[$i]}" >> "$2"
    names_content "${NAMES_DEEP[$i]:2:2}" 5000 > "$dir/${NAMES_DEEP[$i]}" && echo "${NAMES_DEEP[$i]}" >> "$2"
  done
  sync
}

# Counts of the names on the unmounted image: "<names with a raw copy> <raw copies> <names fls lists>".
names_count() {  # names_count <image> <names file>
  python3 "$(dirname "${BASH_SOURCE[0]}")/name_copies.py" "$1" "$2" fls
}
