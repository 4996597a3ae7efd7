// Folder indexes: a removed name may stay behind in the free part of its folder (NTFS keeps a
// folder's entries in blocks and moves only the live ones; FAT and exFAT only mark a removed
// entry's slots as free). Entries with meaningless names, made and removed again, overwrite
// that free part: long ones for the blocks, names of every fitting length for the gaps between
// live entries, and the smallest ones for single free slots.
#include "engine/FolderNameScrub.h"
#include "engine/ScrubEntries.h"
#include "engine/Shredder.h"
#include "fsutil/Paths.h"
#include "fsutil/Handles.h"

#include <algorithm>
#include <random>

namespace {

constexpr size_t kScrubNameLength = 250;

struct TLiveEntries {
  int64_t count = 0;
  int64_t bytes = 0;  // roughly
};

TLiveEntries ListLiveEntries(const std::wstring& folder) {
  WIN32_FIND_DATAW data{};
  tk::UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
  TLiveEntries live;
  if (!find) return live;
  do {
    if (wcscmp(data.cFileName, L".") == 0 || wcscmp(data.cFileName, L"..") == 0) continue;
    ++live.count;
    live.bytes += namescrub::EntryBytes(wcslen(data.cFileName));
  } while (::FindNextFileW(find.Get(), &data));
  return live;
}

}  // namespace

std::wstring TShredder::ScrubBaseOf(const std::wstring& folder, size_t& longLength) {
  std::wstring base = fsutil::WithLongPathPrefix(folder);
  if (base.back() != L'\\') base += L'\\';
  longLength = base.rfind(L"\\\\?\\", 0) == 0 ? kScrubNameLength
                                               : std::min(kScrubNameLength, MAX_PATH - 1 - base.size());
  return base;
}

bool TShredder::IsScrubbableFolder(const std::wstring& folder) {
  const DWORD attr = ::GetFileAttributesW(folder.c_str());
  // A link's index is not ours to touch; a drive's root is never a link (Wine reports the root
  // of a drive mapped to a host folder as one).
  const bool root = folder.size() == 3 && folder[1] == L':';
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) &&
         (root || !(attr & FILE_ATTRIBUTE_REPARSE_POINT));
}

void TShredder::ScrubFolderIndex(const std::wstring& folderPath) {
  std::wstring folder = folderPath;
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  int64_t removed = 0;
  if (auto it = FRemovedNames.find(folder); it != FRemovedNames.end()) {
    removed = it->second.Bytes();
    FRemovedNames.erase(it);
  }
  if (!IsScrubbableFolder(folder)) return;
  size_t length = 0;
  const std::wstring base = ScrubBaseOf(folder, length);
  if (length < 8 || length > kScrubNameLength) return;
  const TLiveEntries live = ListLiveEntries(folder);
  const namescrub::TScrubPlan plan = namescrub::PlanFolderScrub(live.bytes, live.count, removed, length);
  TScrubEntries entries(base);
  // A length the folder refuses (a FAT driver that will not spread one entry over more than
  // one more cluster, say) leaves the shorter ones to do the work.
  entries.Make(length, plan.longEntries);
  for (size_t fill : namescrub::GapFillLengths(length)) entries.Make(fill, plan.fillEntries);
  entries.Make(0, plan.shortEntries);
}

void TShredder::RecordRemovedName(const std::wstring& path) {
  const auto pos = path.find_last_of(L"\\:");
  if (pos == std::wstring::npos) return;
  std::wstring folder = path.substr(0, pos + 1);
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  FRemovedNames[folder].Add(path.size() - pos - 1);
}

void TShredder::NoteRemovedName(const std::wstring& path) {
  const auto pos = path.find_last_of(L"\\:");
  if (pos == std::wstring::npos) return;
  RecordRemovedName(path);
  std::wstring folder = path.substr(0, pos + 1);
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  if (FDeferIndexScrubs)
    FFoldersToScrub.insert(folder);
  else
    ScrubFolderIndex(folder);
}

void TShredder::ScrubFolderBeforeRemoval(const std::wstring& folder) {
  // Its slots go to the free space with whatever names they hold: fill them while it exists.
  FFoldersToScrub.erase(folder);
  ScrubFolderIndex(folder);
}

void TShredder::ScrubPendingFolderIndexes() {
  FDeferIndexScrubs = false;
  const std::set<std::wstring> folders = std::move(FFoldersToScrub);
  FFoldersToScrub.clear();
  for (const std::wstring& folder : folders) ScrubFolderIndex(folder);
  FRemovedNames.clear();
}
