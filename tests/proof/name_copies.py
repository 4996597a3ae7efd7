#!/usr/bin/env python3
# Counts what is left of a list of names on a file-system image:
#   raw copies: every form a name takes on disk, UTF-16LE whole (NTFS) and in the pieces FAT
#     (13 characters a slot) and exFAT (15 a slot) split long names into, UTF-8 whole (ext2),
#     and the 8.3 alias of FAT, whose first byte a deletion overwrites;
#   fls: the deleted entries the sleuthkit's `fls -r -d` still lists under one of the names.
# Usage: name_copies.py <image> <names file (UTF-8, one a line)> [fls]
# Prints: "<names with a raw copy> <raw copies in all> <names fls lists>" (fls: -1 when not asked
# or the sleuthkit is missing), then one line per name that left anything.
import os
import re
import shutil
import subprocess
import sys


def pieces(name):
    """The byte strings whose presence means a copy of the name (or of part of it) is there."""
    forms = {name.encode('utf-16-le'), name.encode('utf-8')}
    for step in (13, 15):
        for start in range(0, len(name), step):
            # FAT keeps a slot's first 5 characters together, exFAT all 15 of its slot.
            chunk = name[start:start + (5 if step == 13 else 15)]
            # Capitals and digits alone could be part of the program's own random names.
            if len(chunk) >= 3 and not re.fullmatch(r'[A-Z0-9]+', chunk):
                forms.add(chunk.encode('utf-16-le'))
    stem, dot, ext = name.rpartition('.')
    if not dot:
        stem, ext = name, ''
    alias = re.sub(r'[^A-Z0-9$%\'`\-@{}~!#()&^_]', '_', stem.upper())
    # The alias without its first byte (0xE5 once deleted): the rest of the 8-character stem,
    # or the short stem padded and its extension.
    if len(stem) > 8 or not stem.isascii() or not ext.isascii():
        forms.add(alias[1:6].encode('ascii'))
    else:
        forms.add((alias[1:].ljust(7) + ext.upper().ljust(3)).encode('ascii'))
    return forms


def main():
    image, names_file = sys.argv[1], sys.argv[2]
    with open(names_file, encoding='utf-8') as f:
        names = [line.rstrip('\n') for line in f if line.strip()]
    with open(image, 'rb') as f:
        image_bytes = f.read()
    # Only blocks that are not one byte throughout, with their neighbours, can hold a name:
    # searching just those keeps a scan of the image to seconds.
    block = 4096
    count = (len(image_bytes) + block - 1) // block
    mixed = [i for i in range(count)
             if image_bytes[i * block:(i + 1) * block].count(image_bytes[i * block:i * block + 1]) != block]
    keep = sorted({j for i in mixed for j in (i - 1, i, i + 1) if 0 <= j < count})
    runs, previous = [], None
    for i in keep:
        if previous is None or i != previous + 1:
            runs.append(bytearray())
        runs[-1] += image_bytes[i * block:(i + 1) * block]
        previous = i
    data = b'\n--gap--\n'.join(runs)
    per_name = {}
    for name in names:
        others = [n for n in names if n != name]
        # A piece that is part of another planted name says nothing about this one.
        forms = [p for p in pieces(name)
                 if not any(p in o.encode('utf-16-le') or p in o.encode('utf-8') for o in others)]
        per_name[name] = sum(data.count(p) for p in forms)
    fls_hits = {}
    fls_count = -1
    if len(sys.argv) > 3 and sys.argv[3] == 'fls' and shutil.which('fls'):
        out = subprocess.run(['fls', '-r', '-d', '-p', image], capture_output=True).stdout
        listing = out.decode('utf-8', 'replace').lower().splitlines()
        fls_count = 0
        # The last part of each listed path: a deleted entry's own name.
        entries = [(l, l.rsplit('\t', 1)[-1].rsplit('/', 1)[-1]) for l in listing]
        for name in names:
            # The name itself, or its 8.3 alias, which FAT lists with "_" for the first byte.
            low = name.lower()
            stem = low.rpartition('.')[0] or low
            alias = re.sub(r'[^a-z0-9$%\'`\-@{}~!#()&^_]', '_', stem)
            def alias_of(e):
                if len(e) > 12 or '~' not in e:
                    return e[1:] == low[1:]
                head = e[1:e.index('~')]
                return len(head) >= 2 and alias[1:].startswith(head)
            lines = [l for l, e in entries if e == low or alias_of(e)]
            if lines:
                fls_count += 1
                fls_hits[name] = lines
    print(sum(1 for n in per_name.values() if n), sum(per_name.values()), fls_count)
    for name in names:
        if per_name[name] or name in fls_hits:
            print(f'  {name[:60]}: raw {per_name[name]}', *(f'| fls {l.strip()}' for l in fls_hits.get(name, [])[:2]))


if __name__ == '__main__':
    main()
