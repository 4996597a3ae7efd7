// The names step of a free-space wipe: the free slots and index slack of every folder on the
// volume are filled with meaningless names, while the fillers still hold all the free space,
// so that no folder can grow: a folder takes new entries only where old ones were.
#include "engine/FolderNameScrub.h"
#include "engine/ScrubEntries.h"
#include "engine/ShredErrors.h"
#include "engine/Shredder.h"
#include "fsutil/Handles.h"
#include "fsutil/Text.h"

#include <algorithm>
#include <vector>

namespace {

constexpr DWORD kListBufferBytes = 64 * 1024;
// What one folder is given at most, should the volume still take entries (a file system that
// does not fill, a quota): a fixed part and twice its live entries.
constexpr int64_t kFolderBudgetBytes = 16384;

// Opens a folder itself, never what a link points to.
tk::UniqueKernelHandle OpenFolder(const std::wstring& path) {
  return tk::UniqueKernelHandle(::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                              nullptr));
}

bool IsLinkOrReparse(HANDLE folder) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(folder, FileAttributeTagInfo, &tag, sizeof(tag))) return true;
  return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

struct TFolderListing {
  int64_t liveBytes = 0;
  std::vector<std::wstring> subfolders;
};

// The entries of an open folder, read through its handle.
TFolderListing ListFolder(HANDLE folder) {
  TFolderListing listing;
  std::vector<uint8_t> buffer(kListBufferBytes);
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (::GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
    kind = FileIdBothDirectoryInfo;
    for (size_t offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
      const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        listing.liveBytes += namescrub::EntryBytes(name.size());
        if ((entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
          listing.subfolders.push_back(name);
      }
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
  return listing;
}

// Removes one of the wipe's own trees by name, deepest first; a reparse point in it is removed
// as itself, never entered.
void RemoveOwnTree(const std::wstring& folder) {
  {
    const tk::UniqueKernelHandle h = OpenFolder(folder);
    if (!h || IsLinkOrReparse(h.Get())) {
      ::RemoveDirectoryW(folder.c_str());
      return;
    }
  }
  WIN32_FIND_DATAW data{};
  std::vector<std::wstring> files, folders;
  {
    tk::UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (find) {
      do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? folders : files).push_back(folder + L"\\" + name);
      } while (::FindNextFileW(find.Get(), &data));
    }
  }
  for (const std::wstring& f : files) ::DeleteFileW(f.c_str());
  for (const std::wstring& f : folders) RemoveOwnTree(f);
  ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

std::vector<std::wstring> TShredder::FoldersUnder(const std::wstring& start, const std::wstring& skip) {
  // Each folder is opened and decided by its handle before it is listed; a link (or any other
  // reparse point) is never entered, whatever it points to.
  std::vector<std::wstring> folders, pending{start};
  while (!pending.empty()) {
    const std::wstring folder = std::move(pending.back());
    pending.pop_back();
    const tk::UniqueKernelHandle h = OpenFolder(folder);
    if (!h) continue;
    // A drive's root is never a link (Wine shows the root of a drive mapped to a host folder as one).
    const bool root = folder.size() == 3 && folder[1] == L':';
    if (!root && IsLinkOrReparse(h.Get())) continue;
    folders.push_back(folder);
    const std::wstring prefix = folder.back() == L'\\' ? folder : folder + L"\\";
    for (const std::wstring& name : ListFolder(h.Get()).subfolders)
      if (_wcsicmp((prefix + name).c_str(), skip.c_str()) != 0) pending.push_back(prefix + name);
  }
  return folders;
}

void TShredder::FillFolderNames(const std::wstring& folder) {
  size_t length = 0;
  const std::wstring base = ScrubBaseOf(folder, length);
  if (length < 8) return;
  const tk::UniqueKernelHandle h = OpenFolder(folder);
  if (!h || (folder.size() > 3 && IsLinkOrReparse(h.Get()))) return;
  const int64_t live = ListFolder(h.Get()).liveBytes;
  const namescrub::TScrubPlan plan = namescrub::PlanFolderScrub(live, 0, 0, length);
  // Longest first: each length takes the gaps it still fits, until the folder refuses it (the
  // volume is full) or the folder's budget is spent.
  int64_t budget = kFolderBudgetBytes + 2 * live;
  TScrubEntries entries(base);
  auto make = [&](size_t nameLength, int64_t most) {
    const int64_t bytes = namescrub::EntryBytes(nameLength);
    budget -= bytes * entries.Make(nameLength, static_cast<int>(std::clamp<int64_t>(budget / bytes, 0, most)));
  };
  make(length, plan.longEntries);
  for (size_t fill : namescrub::GapFillLengths(length)) make(fill, INT32_MAX);
  make(0, INT32_MAX);
}

bool TShredder::RunNamesStep(const std::wstring& workFolder, TShredProgress& progress) {
  // The round of free file records has taken every free record: it gives them back, so that
  // folders can take entries again. The fillers stay and keep the volume full, where renames
  // through long names may fail: these meaningless names go as they are.
  for (int round : {1, 2}) RemoveOwnTree(RecordFolderName(workFolder, round));
  const std::vector<std::wstring> folders = FoldersUnder(workFolder.substr(0, 3), workFolder);
  progress.SetTotal(static_cast<int64_t>(folders.size()));
  for (size_t i = 0; i < folders.size(); ++i) {
    progress.SetDone(static_cast<int64_t>(i));
    progress.SetStatusText(fsutil::SubstituteParams(fsutil::TranslateText(L"Wiping the names of deleted files: folder %1 of %2"),
                                                    {std::to_wstring(i + 1), std::to_wstring(folders.size())}));
    CheckCancel(&progress, nullptr);
    FillFolderNames(folders[i]);
  }
  progress.SetDone(static_cast<int64_t>(folders.size()));
  return true;
}
