// Folder indexes: a removed name may stay behind in the free part of its folder's index
// (NTFS keeps a folder's entries in blocks and moves only the live ones). Entries with long,
// meaningless names, made and removed again, overwrite that free part.
#include "engine/Shredder.h"
#include "fsutil/Paths.h"
#include "fsutil/Handles.h"

#include <algorithm>
#include <random>

namespace {

constexpr size_t kScrubNameLength = 250;
constexpr int kMinScrubEntries = 8;
constexpr int kMaxScrubEntries = 4096;
constexpr int64_t kIndexBlockSize = 4096;

// Bytes the folder's index holds, roughly: each name with the fixed part of its entry.
int64_t EstimatedIndexBytes(const std::wstring& folder) {
  WIN32_FIND_DATAW data{};
  tk::UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
  int64_t bytes = 0;
  if (!find) return bytes;
  do {
    bytes += (82 + 2 * static_cast<int64_t>(wcslen(data.cFileName)) + 7) / 8 * 8;
  } while (::FindNextFileW(find.Get(), &data));
  return bytes;
}

}  // namespace

void TShredder::ScrubFolderIndex(const std::wstring& folderPath) {
  std::wstring folder = folderPath;
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  const DWORD attr = ::GetFileAttributesW(folder.c_str());
  // A link's index is not ours to touch; a drive's root is never a link (Wine reports the root
  // of a drive mapped to a host folder as one).
  const bool root = folder.size() == 3 && folder[1] == L':';
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY) ||
      (!root && (attr & FILE_ATTRIBUTE_REPARSE_POINT)))
    return;
  // Blocks are about half full on average: enough entries to fill each block of the index.
  const int64_t blocks = (2 * EstimatedIndexBytes(folder) + kIndexBlockSize - 1) / kIndexBlockSize;
  const int count = static_cast<int>(std::clamp<int64_t>(kMinScrubEntries * blocks, kMinScrubEntries, kMaxScrubEntries));

  std::wstring base = fsutil::WithLongPathPrefix(folder);
  if (base.back() != L'\\') base += L'\\';
  const size_t length = base.rfind(L"\\\\?\\", 0) == 0 ? kScrubNameLength
                                                       : std::min(kScrubNameLength, MAX_PATH - 1 - base.size());
  if (length < 8 || length > kScrubNameLength) return;

  // Names from a generator of their own: the pass data's stream stays as it is.
  LARGE_INTEGER counter{};
  ::QueryPerformanceCounter(&counter);
  std::mt19937 generator(static_cast<uint32_t>(counter.QuadPart ^ ::GetCurrentProcessId()));
  std::uniform_int_distribution<int> pick(0, 35);
  static constexpr wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

  // Every entry exists at once, so that together they fill the index; each goes when its
  // handle closes, even if this process ends early.
  std::vector<tk::UniqueKernelHandle> entries;
  entries.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::wstring name(length, L'A');
    for (wchar_t& c : name) c = kAlphabet[pick(generator)];
    tk::UniqueKernelHandle h(::CreateFileW((base + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!h) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      break;  // a folder we may not write to, or a full one
    }
    entries.push_back(std::move(h));
  }
}

void TShredder::NoteRemovedName(const std::wstring& path) {
  const auto pos = path.find_last_of(L"\\:");
  if (pos == std::wstring::npos) return;
  std::wstring folder = path.substr(0, pos + 1);
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  if (FDeferIndexScrubs)
    FFoldersToScrub.insert(folder);
  else
    ScrubFolderIndex(folder);
}

void TShredder::ScrubPendingFolderIndexes() {
  FDeferIndexScrubs = false;
  const std::set<std::wstring> folders = std::move(FFoldersToScrub);
  FFoldersToScrub.clear();
  for (const std::wstring& folder : folders) ScrubFolderIndex(folder);
}
