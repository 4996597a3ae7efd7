// The current user's Recycle Bin: finding it on each fixed drive, reading its items and records,
// and shredding them through the engine.
#include "engine/RecycleBin.h"

#include "engine/ShredOpenFile.h"
#include "engine/Shredder.h"
#include "fsutil/Handles.h"
#include "fsutil/PathJoin.h"
#include "fsutil/ReparsePoints.h"
#include "fsutil/Text.h"

#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <map>

// Declared by the Windows SDK, not by every MinGW header set.
extern "C" __declspec(dllimport) HRESULT WINAPI SHUpdateRecycleBinIcon(void);

namespace recyclebin {

namespace {

// Three 8-byte fields: the version at offset 0, the size at 8 and the deletion time, a FILETIME,
// at 16.
constexpr size_t kRecordHeader = 24;      // version, size, deletion time
// A version 1 record keeps its path in a fixed field of this many characters, and the path is cut
// at its first null.
constexpr size_t kVersion1PathChars = 260;

// memcpy reads the value whatever the alignment; the caller makes sure that eight bytes lie at
// `at`.
int64_t ReadInt64(const std::vector<uint8_t>& b, size_t at) {
  int64_t v = 0;
  std::memcpy(&v, b.data() + at, sizeof(v));
  return v;
}

std::vector<uint8_t> ReadSmallFile(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  // Write sharing lets a record that another process holds open still be read, and the reparse
  // flag opens a link itself.
  tk::UniqueKernelHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h) return bytes;
  // A single read of at most 64 KiB: a longer file is cut there, and a failed open or read gives
  // an empty vector, which the parser refuses.
  bytes.resize(65536);  // a record holds one path: far less than this
  DWORD got = 0;
  if (!::ReadFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
  bytes.resize(got);
  return bytes;
}

// The reparse attribute alone does not make a link; only a tag that ClassifyReparse maps to a kind
// other than None counts.
bool IsLink(DWORD attributes, DWORD tag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && fsutil::ClassifyReparse(attributes, tag) != fsutil::TReparseKind::None;
}

// The bytes of a folder's files, without entering links.
int64_t TreeBytes(const std::wstring& folder) {
  int64_t total = 0;
  WIN32_FIND_DATAW fd{};
  tk::UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &fd));
  if (!find) return 0;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    // Reparse entries are neither entered nor counted, so a link to a large folder adds nothing; a
    // folder that cannot be listed adds 0.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      total += TreeBytes(folder + L"\\" + name);
    else
      total += (static_cast<int64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
  } while (::FindNextFileW(find.Get(), &fd));
  return total;
}

// Upper-casing lets "$Rabc.txt" and "$IABC.TXT" share one key.
std::wstring Upper(std::wstring s) {
  if (!s.empty()) ::CharUpperBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

// Whether the folder is the one its path names: neither it nor a folder above it is a link.
bool CheckBinFolder(TBinFolder& bin) {
  const fsutil::TReparseInfo info = fsutil::ReparseInfoOf(bin.path);
  // The refusal is filled in ahead of the tests and cleared again when both pass, so a folder that
  // passes carries no stale reason.
  bin.refusal.path = bin.path;
  bin.refusal.kind = TShredKind::Folder;
  bin.refusal.outcome = soFailed;
  // First test: the folder itself is a reparse point, and its tag goes into the refusal. A path
  // whose attributes cannot be read skips this test.
  if (info.attributes != INVALID_FILE_ATTRIBUTES && (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    bin.refusal.step = TShredStep::Reparse;
    bin.refusal.reparseTag = info.tag;
    return bin.refused = true, false;
  }
  // Second test: the path after the system resolves every link must be the same folder; when a
  // folder above it is a link, the final path names somewhere else, and the refusal records it. An
  // empty final path skips this test.
  const std::wstring final = shredfile::FinalFolderPath(bin.path);
  if (!final.empty() && !shredfile::SamePath(fsutil::StripTrailingBackslash(final), bin.path)) {
    bin.refusal.step = TShredStep::Outside;
    bin.refusal.elsewhere = final;
    return bin.refused = true, false;
  }
  bin.refusal = TShredResult{};
  return true;
}

}  // namespace

bool ParseDeletedRecord(const std::vector<uint8_t>& bytes, TDeletedRecord& record) {
  if (bytes.size() < kRecordHeader) return false;
  const int64_t version = ReadInt64(bytes, 0);
  record.size = ReadInt64(bytes, 8);
  std::memcpy(&record.deleted, bytes.data() + 16, sizeof(FILETIME));
  size_t at = kRecordHeader, chars = 0;
  if (version == 1) {
    chars = kVersion1PathChars;
  } else if (version == 2) {
    if (bytes.size() < kRecordHeader + 4) return false;
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + kRecordHeader, sizeof(length));
    at += 4;
    chars = length;
  } else {
    return false;
  }
  // A version 2 record whose length field says 10 needs at least 28 + 20 = 48 bytes; a version 1
  // record needs 24 + 520 = 544.
  if (chars == 0 || bytes.size() < at + chars * sizeof(wchar_t)) return false;
  std::wstring path(chars, L'\0');
  std::memcpy(path.data(), bytes.data() + at, chars * sizeof(wchar_t));
  // The path ends at its first null, so the terminator and anything after it are dropped.
  path.resize(std::wcslen(path.c_str()));
  record.originalPath = path;
  return true;
}

size_t TRecycleBin::ItemCount() const {
  size_t n = 0;
  for (const TBinFolder& f : folders) n += f.items.size();
  return n;
}

int64_t TRecycleBin::TotalBytes() const {
  int64_t n = 0;
  for (const TBinFolder& f : folders)
    for (const TBinItem& i : f.items) n += i.bytes;
  return n;
}

bool TRecycleBin::Empty() const {
  // A refused folder keeps the bin from counting as empty, so that its reason is still shown.
  return ItemCount() == 0 && std::none_of(folders.begin(), folders.end(), [](const TBinFolder& f) { return f.refused; });
}

std::wstring CurrentUserSid() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  tk::UniqueKernelHandle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<uint8_t> buffer(size);
  if (!::GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
  wchar_t* text = nullptr;
  // The string form is allocated by the system and freed with LocalFree.
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
  std::wstring sid = text;
  ::LocalFree(text);
  return sid;
}

std::vector<std::wstring> FixedDrives() {
  std::vector<std::wstring> drives;
  const DWORD mask = ::GetLogicalDrives();
  for (int n = 0; n < 26; ++n) {
    // Bit n of the mask stands for the letter 'A' + n: when bit 2 is set, "C:\" is tested and "C:"
    // is kept.
    if (!(mask & (1u << n))) continue;
    const std::wstring root = std::wstring(1, wchar_t(L'A' + n)) + L":\\";
    // GetDriveTypeW needs the root with its backslash, while the caller gets only the letter and
    // colon.
    if (::GetDriveTypeW(root.c_str()) == DRIVE_FIXED) drives.push_back(root.substr(0, 2));
  }
  return drives;
}

TBinFolder ReadBinFolder(const std::wstring& folder) {
  TBinFolder bin;
  bin.path = fsutil::StripTrailingBackslash(folder);
  // A refused folder comes back with no items, so nothing in it is shredded.
  if (!CheckBinFolder(bin)) return bin;
  // Paired by the upper-case name after "$R" or "$I", in the order they are first seen.
  std::map<std::wstring, size_t> byKey;
  WIN32_FIND_DATAW fd{};
  tk::UniqueFindHandle find(::FindFirstFileW((bin.path + L"\\*").c_str(), &fd));
  // A folder that cannot be listed gives no items and no refusal.
  if (!find) return bin;
  do {
    const std::wstring name = fd.cFileName;
    // A name shorter than three characters cannot carry a key, and names such as desktop.ini are
    // passed over.
    if (name.size() < 3 || name[0] != L'$') continue;
    const wchar_t kind = static_cast<wchar_t>(std::towupper(name[1]));
    if (kind != L'R' && kind != L'I') continue;
    const std::wstring key = Upper(name.substr(2));
    // The first entry seen for a key adds a blank item, and its partner later fills the same slot:
    // "$RAB12CD.txt" and "$IAB12CD.txt" both map to "AB12CD.TXT".
    auto [slot, added] = byKey.emplace(key, bin.items.size());
    if (added) bin.items.emplace_back();
    TBinItem& item = bin.items[slot->second];
    const std::wstring path = bin.path + L"\\" + name;
    // For a reparse point, the find data carries its tag in dwReserved0.
    const DWORD tag = (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? fd.dwReserved0 : 0;
    if (kind == L'R') {
      item.dataPath = path;
      item.link = IsLink(fd.dwFileAttributes, tag);
      item.folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // A link gets no size, so it is never entered.
      if (!item.link)
        item.bytes = item.folder ? TreeBytes(path) : (static_cast<int64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    } else {
      item.recordPath = path;
      TDeletedRecord record;
      // The record is parsed only when it is a plain file; otherwise the item has no original
      // path.
      if (!(fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
          ParseDeletedRecord(ReadSmallFile(path), record))
        item.originalPath = record.originalPath;
    }
  } while (::FindNextFileW(find.Get(), &fd));
  return bin;
}

TRecycleBin ReadRecycleBin(const std::vector<std::wstring>& drives, const std::wstring& sid) {
  TRecycleBin bin;
  if (sid.empty()) return bin;  // without the user's SID no folder is known to be theirs
  for (const std::wstring& drive : drives) {
    // Only the first two characters of the drive are used, so "C:" and "C:\" give the same folder.
    const std::wstring folder = drive.substr(0, 2) + L"\\$Recycle.Bin\\" + sid;
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    // Drives without this user's bin, or where that name is not a folder, are skipped.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    bin.folders.push_back(ReadBinFolder(folder));
  }
  return bin;
}

TRecycleBin ReadRecycleBin() { return ReadRecycleBin(FixedDrives(), CurrentUserSid()); }

std::wstring ShredQuestion(const TRecycleBin& bin) {
  const size_t n = bin.ItemCount();
  // Each fixed part is translated on its own, and the count picks "item" or "items".
  return fsutil::TranslateText(L"Shred ") + std::to_wstring(n) + (n == 1 ? L" item (" : L" items (") +
         fsutil::FormatBytes(bin.TotalBytes()) + fsutil::TranslateText(L") in the Recycle Bin?");
}

std::wstring EmptyBinText() { return fsutil::TranslateText(L"The Recycle Bin is empty."); }

TBinShredOutcome ShredRecycleBin(TShredder& engine, const TRecycleBin& bin, bool silent) {
  TBinShredOutcome out;
  std::vector<const TBinItem*> items;
  for (const TBinFolder& folder : bin.folders) {
    // A refused folder's reason becomes a survivor before any item is touched.
    if (folder.refused) out.survivors.push_back(folder.refusal);
    // Pointers into `bin` are kept, so the bin must stay unchanged for the whole run.
    for (const TBinItem& item : folder.items) items.push_back(&item);
  }
  TShredProgress* progress = engine.Progress();
  // The guard ends the entries on every return, whether the run was cancelled or not.
  struct TEntriesShown {
    TShredProgress* progress;
    ~TEntriesShown() {
      if (progress) progress->EndEntries();
    }
  } shown{progress};
  // The total grows with the passes, counting at least one: 340 MB at three passes shows as 1020
  // MB of work.
  if (progress) progress->BeginEntries(static_cast<int>(items.size()), bin.TotalBytes() * std::max(engine.TotalPasses(), 1));
  for (size_t i = 0; i < items.size(); ++i) {
    const TBinItem& item = *items[i];
    bool dataGone = true;
    // An item with no $R entry keeps dataGone true, so its leftover record is shredded on its own.
    if (!item.dataPath.empty()) {
      if (progress) progress->StartEntry(static_cast<int>(i), item.originalPath.empty() ? item.dataPath : item.originalPath);
      TShredResult r = engine.DestroyTarget(item.dataPath, false, silent, false);
      dataGone = r.Destroyed();
      if (!dataGone) {
        const bool cancelled = r.Cancelled();
        out.survivors.push_back(std::move(r));
        if (cancelled) {
          out.cancelled = true;
          // Only the items after the current one go unreached: with 10 items and a cancel at index
          // 3, 6 are left, and the current item is a survivor.
          out.notReached = static_cast<int>(items.size() - i - 1);
          return out;
        }
      }
    }
    bool recordGone = true;
    // The record goes only after its data is gone, so an item that survives keeps its record and
    // still shows in the bin.
    if (dataGone && !item.recordPath.empty()) {
      TShredResult r = engine.DestroyTarget(item.recordPath, false, silent, false);
      recordGone = r.Destroyed();
      if (!recordGone) {
        const bool cancelled = r.Cancelled();
        out.survivors.push_back(std::move(r));
        if (cancelled) {
          out.cancelled = true;
          out.notReached = static_cast<int>(items.size() - i - 1);
          return out;
        }
      }
    }
    if (dataGone && recordGone) out.destroyed.push_back(item);
  }
  return out;
}

void NotifyShellOfRecycleBin(const TRecycleBin& bin) {
  // Each bin folder is announced by its path, then the bin itself by its shell ID list, which is
  // freed afterwards; the icon update lets the bin show as full or empty.
  for (const TBinFolder& folder : bin.folders)
    ::SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW | SHCNF_FLUSHNOWAIT, folder.path.c_str(), nullptr);
  PIDLIST_ABSOLUTE bitBucket = nullptr;
  if (SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &bitBucket)) && bitBucket) {
    ::SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_IDLIST | SHCNF_FLUSHNOWAIT, bitBucket, nullptr);
    ::CoTaskMemFree(bitBucket);
  }
  ::SHUpdateRecycleBinIcon();
}

}  // namespace recyclebin
