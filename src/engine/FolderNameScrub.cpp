// Folder-name scrubbing: the arithmetic of how many entries of which lengths cover a folder.
#include "engine/FolderNameScrub.h"

#include <algorithm>

namespace namescrub {

namespace {

// One FAT or exFAT directory slot is 32 bytes.
constexpr int64_t kSlotBytes = 32;
constexpr int64_t kIndexBlockBytes = 4096;
constexpr size_t kLongObscureLength = 249;
constexpr int kMinLongEntries = 8;
constexpr int kMaxEntries = 4096;
// Gaps between live entries: one of each fitting length per gap, within these bounds.
constexpr int kMinFillEntries = 1;
constexpr int kMaxFillEntries = 64;

// Integer ceiling for positive b: CeilDiv(27, 13) gives 3.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

}  // namespace

int FatSlots(size_t nameLength, bool plainShortName) {
  if (plainShortName) return 1;
  // A 27-character name takes CeilDiv(27, 13) = 3 long slots plus the short entry, 4 in all.
  return static_cast<int>(CeilDiv(static_cast<int64_t>(nameLength), 13)) + 1;
}

int64_t EntryBytes(size_t nameLength) {
  const int64_t n = static_cast<int64_t>(nameLength);
  // NTFS takes 82 bytes plus 2 per character, rounded up to 8. For a 10-character name: 102 rounds
  // to 104; FAT needs 64 and exFAT 96, so 104 is returned.
  const int64_t ntfs = (82 + 2 * n + 7) / 8 * 8;
  const int64_t fat = kSlotBytes * (CeilDiv(n, 13) + 1);
  // max(n, 1) makes an empty name still count one name entry.
  const int64_t exfat = kSlotBytes * (2 + CeilDiv(std::max<int64_t>(n, 1), 15));
  return std::max({ntfs, fat, exfat});
}

int64_t RenameChainBytes(size_t nameLength) {
  return EntryBytes(nameLength) + EntryBytes(kLongObscureLength) + EntryBytes(1);
}

void TRemovedNames::Add(size_t nameLength) {
  FOwnBytes += EntryBytes(nameLength);
  // Only the largest chain is kept; Bytes counts it once for each allowed chain.
  FLargestChainBytes = std::max(FLargestChainBytes, RenameChainBytes(nameLength));
  ++FCount;
}

int64_t TRemovedNames::Bytes() const {
  // With 10 names and a largest chain of 600 bytes, the result is the names' own bytes plus 4 ×
  // 600, since the count is capped at kChainAllowance.
  return FOwnBytes + std::min(FCount, kChainAllowance) * FLargestChainBytes;
}

std::vector<size_t> GapFillLengths(size_t longest) {
  std::vector<size_t> lengths;
  // FAT gives 247, 234, … 13; exFAT gives 255, 240, … 15. A length that appears in both, such as
  // 195, is kept once.
  for (size_t slots = 20; slots >= 2; --slots) lengths.push_back(13 * (slots - 1));  // FAT
  for (size_t entries = 19; entries >= 3; --entries) lengths.push_back(15 * (entries - 2));  // exFAT
  std::sort(lengths.begin(), lengths.end(), std::greater<>());
  // std::unique drops only adjacent duplicates, so the list must be sorted first.
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  lengths.erase(std::remove_if(lengths.begin(), lengths.end(), [&](size_t n) { return n > longest || n < 9; }),
                lengths.end());
  return lengths;
}

// Negative byte counts and entry counts are treated as zero, so at least one gap always exists.
TScrubPlan PlanFolderScrub(int64_t liveBytes, int64_t liveEntries, int64_t removedBytes, size_t longLength) {
  TScrubPlan plan;
  liveBytes = std::max<int64_t>(liveBytes, 0);
  removedBytes = std::max<int64_t>(removedBytes, 0);
  const int64_t gaps = std::max<int64_t>(liveEntries, 0) + 1;
  // Bytes are doubled because blocks are about half full. For 3000 live and 1000 removed bytes,
  // 8000 / 4096 rounds up to 2 blocks, so at least 16 long entries.
  const int64_t blocks = CeilDiv(2 * (liveBytes + removedBytes), kIndexBlockBytes);
  // The larger of 8 per block and enough long names to cover the removed bytes, kept between 8 and
  // 4096.
  plan.longEntries =
      static_cast<int>(std::clamp<int64_t>(std::max(kMinLongEntries * blocks, CeilDiv(removedBytes, EntryBytes(longLength))),
                                           kMinLongEntries, kMaxEntries));
  // One round of fill lengths per 4096 removed bytes, no more than the gaps, and kept within 1 to
  // 64. For 1000 removed bytes and 5 gaps the result is 1.
  plan.fillEntries = static_cast<int>(
      std::clamp<int64_t>(std::min(CeilDiv(removedBytes, kIndexBlockBytes), gaps), kMinFillEntries, kMaxFillEntries));
  // One short name per removed slot, up to one per gap. For 1000 bytes, 32 slots with 5 gaps gives
  // 5; with no removed bytes it gives 0.
  plan.shortEntries =
      static_cast<int>(std::clamp<int64_t>(std::min(CeilDiv(removedBytes, kSlotBytes), gaps), 0, kMaxEntries));
  return plan;
}

}  // namespace namescrub
