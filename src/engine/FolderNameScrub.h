// Folder-name scrubbing: how many entries, of which name lengths, cover the free part of a
// folder that once held given names. Plain arithmetic, kept apart so that it can be tested.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace namescrub {

// Bytes of directory a name of this length takes, on whichever of NTFS (an index entry), FAT
// (32-byte slots: a short entry and one per 13 characters) and exFAT (two entries and one per
// 15 characters) it is largest.
int64_t EntryBytes(size_t nameLength);
// A FAT folder's slots for a name: 1 for an upper-case 8.3 name, else one per 13 characters and
// the short entry.
int FatSlots(size_t nameLength, bool plainShortName);
// The bytes of the names a removal passes a file through in its folder: a random one as long as
// its own, the 249-character one, a one-letter one.
int64_t RenameChainBytes(size_t nameLength);

// The names a folder lost: what it can have held for them at once, which is what its free part
// can still hold of them. The removed names themselves were all there together; the names of the
// rename chains were there one file at a time (a few chains are allowed for, since a later rename
// may find the slots of an earlier one taken and take new ones).
class TRemovedNames {
 public:
  static constexpr int kChainAllowance = 4;
  void Add(size_t nameLength);
  int64_t Bytes() const;

 private:
  int64_t FOwnBytes = 0;
  int64_t FLargestChainBytes = 0;
  int FCount = 0;
};

// Name lengths that take exactly 20, 19, ... 2 FAT slots (13 characters a slot) and exactly
// 19, 18, ... 3 exFAT entries (15 a slot), longest first and no longer than `longest`: a gap
// between live entries is filled by the longest name that still fits it.
std::vector<size_t> GapFillLengths(size_t longest);

struct TScrubPlan {
  int longEntries = 0;   // entries with names as long as the folder allows
  int fillEntries = 0;   // entries of each of the GapFillLengths
  int shortEntries = 0;  // 8.3 names: one FAT slot, three exFAT entries, the smallest index entry
};
// What covers a folder whose listing shows `liveEntries` entries taking `liveBytes` and which
// lost `removedBytes` of names: long names enough to fill each index block (blocks are about half
// full); for the gaps between live entries (FAT, exFAT), one name of every fitting length and one
// single slot a gap, as far as the removed bytes reach. Free slots lie in runs, each before a live
// entry or at the end, so there are at most `liveEntries` + 1 gaps: a folder that a job emptied
// has one.
TScrubPlan PlanFolderScrub(int64_t liveBytes, int64_t liveEntries, int64_t removedBytes, size_t longLength);

}  // namespace namescrub
