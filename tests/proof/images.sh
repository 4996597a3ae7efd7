# The proof images: one small file system of each kind, made, mounted and unmounted on the
# host. Sourced by scripts/test (which mounts them before the wine server learns its drives)
# and by image_proof.sh (which unmounts them to scan the whole image, then mounts them again).

# Kind and drive letter of every proof image.
# The only FAT32 driver here is a FUSE one (there is no kernel module) that cannot take a full
# volume: it refuses writes to clusters a file already owns, leaks the clusters of a truncated
# file, and has written far beyond the end of its image. A free-space wipe fills the volume by
# design, so FAT32 gets the shredding proof only.
PROOF_KINDS=(ext2:u ntfs:v fat32:w exfat:x)
PROOF_IMAGE_MIB=64

# Makes an empty file system of the kind in the image file.
proof_make() {
  local kind=$1 img=$2
  rm -f "$img"
  truncate -s "${PROOF_IMAGE_MIB}M" "$img" || return 1
  case $kind in
    # ext2 without reserved blocks: ext4 keeps about 2 % of its free space back from every
    # writer, which no wipe in user space can reach.
    ext2) mkfs.ext2 -q -F -m 0 "$img" ;;
    ntfs) mkntfs -q -F -f "$img" ;;
    fat32) mkfs.vfat -F 32 "$img" ;;
    exfat) mkfs.exfat "$img" ;;
  esac >/dev/null 2>&1
}

proof_wait() {  # proof_wait <seconds> <command...>: true once the command succeeds
  local tries=$(( $1 * 10 )); shift
  while [ "$tries" -gt 0 ]; do "$@" && return 0; sleep 0.1; tries=$((tries - 1)); done
  return 1
}

proof_mount() {
  local kind=$1 img=$2 mnt=$3
  mkdir -p "$mnt"
  mountpoint -q "$mnt" && return 0
  case $kind in
    ext2) mount -o loop "$img" "$mnt" 2>/dev/null ;;
    ntfs) command -v ntfs-3g >/dev/null || return 1
          setsid ntfs-3g -o no_detach "$img" "$mnt" >/dev/null 2>&1 < /dev/null &
          proof_wait 10 mountpoint -q "$mnt" ;;
    fat32) command -v fusefat >/dev/null || return 1
           setsid fusefat -f -o rw+ "$img" "$mnt" >/dev/null 2>&1 < /dev/null &
           proof_wait 10 mountpoint -q "$mnt" ;;
    exfat) command -v mount.exfat-fuse >/dev/null || return 1
           local loop
           loop=$(losetup -f --show "$img" 2>/dev/null) || return 1
           echo "$loop" > "$img.loop"
           mount.exfat-fuse "$loop" "$mnt" >/dev/null 2>&1 || { losetup -d "$loop"; return 1; } ;;
  esac
}

# Unmounts and waits until everything the mount wrote is in the image file.
proof_umount() {
  local kind=$1 img=$2 mnt=$3
  sync
  mountpoint -q "$mnt" && umount "$mnt"
  case $kind in
    ntfs) proof_wait 20 bash -c "! pgrep -f '^ntfs-3g .*$img' >/dev/null" ;;
    fat32) proof_wait 20 bash -c "! pgrep -f '^fusefat .*$img' >/dev/null" ;;
    # Only this image's driver: other build trees may have exFAT images of their own mounted.
    exfat) proof_wait 20 bash -c "! pgrep -f '^mount.exfat-fuse .* $mnt\$' >/dev/null"
           if [ -f "$img.loop" ]; then losetup -d "$(cat "$img.loop")" 2>/dev/null; rm -f "$img.loop"; fi ;;
  esac
  sync
}

# The proofs a kind of image gets: shred, wipe (the free-space wipe) and killed (a wipe killed
# halfway, then the program started again).
proof_steps() { [ "$1" = fat32 ] && echo "shred" || echo "shred wipe killed"; }
