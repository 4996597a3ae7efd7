// Leftovers of a free-space wipe that never finished (the program was ended, the machine lost
// power): its work folder in the drive's root, full of fillers, keeps the drive full.
#include "engine/Shredder.h"
#include "fsutil/ReparsePoints.h"
#include "fsutil/Handles.h"

#include <cwctype>

namespace {

bool AllDigits(const std::wstring& s, size_t from, size_t to) {
  if (from >= to || to > s.size()) return false;
  for (size_t i = from; i < to; ++i)
    if (!std::iswdigit(s[i])) return false;
  return true;
}

bool AllOf(const std::wstring& s, wchar_t low, wchar_t high, size_t from = 0) {
  if (from >= s.size()) return false;
  for (size_t i = from; i < s.size(); ++i)
    if (s[i] < low || s[i] > high) return false;
  return true;
}

bool StartsWith(const std::wstring& s, const std::wstring& prefix) {
  return s.size() >= prefix.size() && _wcsnicmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// Names the wipe gives its files, and the names its removal passes them through: random
// capitals with the last dot kept, the run of a's, a single letter.
bool IsWipeFileName(const std::wstring& name, bool inRecordTree) {
  static const std::wstring filler = L"~Tamberlocktmp.";
  if (StartsWith(name, filler) && AllDigits(name, filler.size(), name.size())) return true;
  // The marker of a run that lost its power while it held it.
  static const std::wstring marker = TShredder::LiveMarkerPath(L"").substr(1);
  if (!inRecordTree && _wcsicmp(name.c_str(), marker.c_str()) == 0) return true;
  if (inRecordTree && name.size() > 1 && name[0] == L'~' && AllDigits(name, 1, name.size())) return true;
  const size_t dot = name.rfind(L'.');
  const std::wstring stem = dot == std::wstring::npos ? name : name.substr(0, dot);
  const std::wstring ext = dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
  if (AllOf(stem, L'A', L'Z') && (ext.empty() || AllOf(ext, L'A', L'Z'))) return true;
  if (AllOf(stem, L'a', L'z') && (ext.empty() || AllOf(ext, L'a', L'a'))) return stem.size() == 1 || AllOf(stem, L'a', L'a');
  return false;
}

bool IsWipeFolderName(const std::wstring& name, bool inRecordTree) {
  if (!inRecordTree) return name == L"~r1" || name == L"~r2" || AllOf(name, L'A', L'Z');
  return name == L"~a" || name == L"~b" || AllOf(name, L'A', L'Z') || (name.size() == 1 && AllOf(name, L'a', L'z')) ||
         AllOf(name, L'a', L'a');
}

// True when everything below the folder is the wipe's own: its names, no links.
bool HoldsOnlyWipeFiles(const std::wstring& folder, bool inRecordTree, int depth) {
  if (depth > 64) return false;
  WIN32_FIND_DATAW data{};
  tk::UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
  if (!find) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    // A link or any other reparse point is nothing the wipe makes: the folder is not its own.
    if (fsutil::ClassifyFindData(data) != fsutil::TReparseKind::None) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!IsWipeFolderName(name, inRecordTree)) return false;
      if (!HoldsOnlyWipeFiles(folder + L"\\" + name, true, depth + 1)) return false;
    } else if (!IsWipeFileName(name, inRecordTree)) {
      return false;
    }
  } while (::FindNextFileW(find.Get(), &data));
  return true;
}

// True while a running wipe, of this process or another, holds the folder's marker: its
// handle shares nothing, so any open of ours fails. Anything but "not there" counts as held:
// a live wipe's folder must never be taken for a leftover.
bool HeldByRunningWipe(const std::wstring& folder) {
  tk::UniqueKernelHandle h(::CreateFileW(TShredder::LiveMarkerPath(folder).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (h) return false;
  const DWORD error = ::GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace

bool TShredder::IsWorkFolderName(const std::wstring& name) {
  static const std::wstring prefix = L"~Tamberlock";
  static const std::wstring suffix = L".tmp";
  return name.size() > prefix.size() + suffix.size() && StartsWith(name, prefix) &&
         _wcsicmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0 &&
         AllDigits(name, prefix.size(), name.size() - suffix.size());
}

TLeftoverReport TShredder::RemoveInterruptedWipeFolders(const std::vector<std::wstring>& driveRoots) {
  TLeftoverReport report;
  for (std::wstring root : driveRoots) {
    if (root.empty()) continue;
    if (root.back() != L'\\') root += L'\\';
    WIN32_FIND_DATAW data{};
    std::vector<std::wstring> found;
    {
      tk::UniqueFindHandle find(::FindFirstFileW((root + L"~Tamberlock*.tmp").c_str(), &data));
      if (!find) continue;
      do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            fsutil::ClassifyFindData(data) == fsutil::TReparseKind::None &&
            IsWorkFolderName(data.cFileName))
          found.push_back(root + data.cFileName);
      } while (::FindNextFileW(find.Get(), &data));
    }
    for (const std::wstring& folder : found) {
      if (HeldByRunningWipe(folder))
        report.inUse.push_back(folder);
      else if (HoldsOnlyWipeFiles(folder, false, 0) && ObscureAndDelete(folder) == soCompleted)
        report.removed.push_back(folder);
      else
        report.leftAlone.push_back(folder);
    }
  }
  return report;
}
