// TFileIterator: entries of one directory or of a tree, optionally sorted and relative.
#include "fsutil/FileIterator.h"

#include "fsutil/PathJoin.h"
#include "fsutil/Paths.h"
#include "fsutil/Handles.h"

#include <windows.h>

#include <algorithm>

namespace fsutil {

namespace {

// Case-insensitive comparison in the user's collation.
int CompareNames(const std::wstring& a, const std::wstring& b) {
  // CompareStringW returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, and subtracting
  // CSTR_EQUAL maps these to -1, 0 and 1, so callers can test the sign.
  int r = ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(),
                           static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()));
  return r - CSTR_EQUAL;
}

}  // namespace

TFileIterator::TFileIterator(tk::TComponent* AOwner)
    : tk::TComponent(AOwner), dirIterator(std::make_unique<TDirIterator>()) {}

void TFileIterator::SetDirectory(const std::wstring& value) {
  FRootDirectory = value;
  Reset();
}

void TFileIterator::SetFileMask(const std::wstring& value) {
  // A path part ends at the last backslash or colon: "C:\Temp\*.txt" gives Directory "C:\Temp\"
  // and mask "*.txt", and "D:*.log" gives "D:" and "*.log".
  const auto split = value.find_last_of(L"\\:");
  if (split != std::wstring::npos) {
    // SetDirectory resets with the old mask; the Reset below runs again so that the first listing
    // uses the new mask.
    SetDirectory(value.substr(0, split + 1));
    FFileMask = value.substr(split + 1);
  } else {
    FFileMask = value;
  }
  Reset();
}

void TFileIterator::SetSorted(bool value) {
  FSorted = value;
  // Only the listing already read is sorted here; listings read later come out sorted because
  // AddName inserts in order.
  if (FSorted) SortNames();
}

void TFileIterator::SortNames() {
  std::stable_sort(currDirsFiles.begin(), currDirsFiles.end(),
                   [](const std::wstring& a, const std::wstring& b) { return CompareNames(a, b) < 0; });
  // After the sort, names that differ only in case sit side by side, and unique keeps the first of
  // each run.
  currDirsFiles.erase(std::unique(currDirsFiles.begin(), currDirsFiles.end(),
                                  [](const std::wstring& a, const std::wstring& b) {
                                    return CompareNames(a, b) == 0;
                                  }),
                      currDirsFiles.end());
}

void TFileIterator::AddName(const std::wstring& name) {
  if (!FSorted) {
    currDirsFiles.push_back(name);
    return;
  }
  // Binary search keeps the list ordered as it grows; a name equal to one already held, ignoring
  // case, is dropped, so "A.TXT" after "a.txt" is skipped.
  auto it = std::lower_bound(currDirsFiles.begin(), currDirsFiles.end(), name,
                             [](const std::wstring& a, const std::wstring& b) {
                               return CompareNames(a, b) < 0;
                             });
  if (it != currDirsFiles.end() && CompareNames(*it, name) == 0) return;
  currDirsFiles.insert(it, name);
}

void TFileIterator::ReadDirectory(const std::wstring& dir) {
  // An empty dir still clears the list and sets currDir, so Next finds nothing here and moves to
  // the next directory.
  currDirsFiles.clear();
  // The contents of a linked directory lie outside the tree being walked.
  if (!dir.empty() && !IsDirectoryLink(dir)) {
    WIN32_FIND_DATAW fd{};
    tk::UniqueFindHandle find(::FindFirstFileW(JoinPath(dir, FFileMask).c_str(), &fd));
    if (find) {
      do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        // Directory entries are listed only when asked for; descending into subdirectories is the
        // directory iterator's job and does not depend on the mask.
        if (FIncludeDirNames || !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) AddName(name);
      } while (::FindNextFileW(find.Get(), &fd));
    }
  }
  currFileIdx = 0;
  currDir = dir;
}

void TFileIterator::Reset() {
  // The directory iterator restarts at the root, and the first directory it hands out is read at
  // once, so Next can return entries straight away.
  dirIterator->SetDirectory(FRootDirectory);
  dirIterator->Reset();
  ReadDirectory(dirIterator->Next());
}

std::wstring TFileIterator::Next() {
  for (;;) {
    if (currFileIdx < static_cast<int>(currDirsFiles.size())) {
      // Example: root "C:\Data", currDir "C:\Data\Sub" and name "a.txt" give "C:\Data\Sub\a.txt";
      // removing the prefix takes 7 characters off, leaving "\Sub\a.txt", and the leading
      // backslash is then dropped, giving "Sub\a.txt".
      std::wstring s = JoinPath(currDir, currDirsFiles[currFileIdx++]);
      if (FOmitStartDirPrefix) {
        s.erase(0, std::min(s.size(), FRootDirectory.size()));
        if (!s.empty() && s.front() == L'\\') s.erase(0, 1);
        if (s.empty()) s = L"ZZZZ";  // never the end-of-walk marker
      }
      return s;
    }
    // Without recursion, only the first directory's listing is handed out.
    if (!FRecurseSubDirs) return {};
    std::wstring dir = dirIterator->Next();
    // An empty string from the directory iterator ends the walk, and an empty string is also this
    // method's end marker.
    if (dir.empty()) return {};
    ReadDirectory(dir);
  }
}

int TFileIterator::Count() {
  // Count walks the whole tree, so any position a caller had reached is lost; the final Reset
  // leaves the iterator at the start.
  Reset();
  int n = 0;
  while (!Next().empty()) ++n;
  Reset();
  return n;
}

}  // namespace fsutil
