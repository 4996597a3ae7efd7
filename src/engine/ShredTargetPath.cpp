// The two forms of a file being shredded: the short (8.3) form that its progress title, its
// events and its new names are made from, and the form the system calls use. The short form
// is the file as the engine has always named it; working through the path the caller gave
// spares the file system from resolving short names at every call, which on some systems
// costs more than a small file's whole overwrite.
#include "engine/Shredder.h"
#include "fsutil/Paths.h"

#include <cwctype>

namespace {

std::wstring FolderOf(const std::wstring& path) {
  const auto pos = path.find_last_of(L"\\:");
  return pos == std::wstring::npos ? std::wstring() : path.substr(0, pos + 1);
}

// A name that is its own short form everywhere: one to eight plain characters, optionally a
// dot and one to three more. Anything else is looked up.
bool IsPlainShortName(const std::wstring& name) {
  const size_t dot = name.find(L'.');
  const size_t base = dot == std::wstring::npos ? name.size() : dot;
  const size_t extension = dot == std::wstring::npos ? 0 : name.size() - dot - 1;
  if (base < 1 || base > 8 || extension > 3 || (dot != std::wstring::npos && extension == 0)) return false;
  if (dot != std::wstring::npos && name.find(L'.', dot + 1) != std::wstring::npos) return false;
  for (wchar_t c : name)
    if (!(c == L'.' || c == L'_' || c == L'-' || (c < 128 && std::iswalnum(c)))) return false;
  return true;
}

// The short form of the last element of an existing path; empty when the lookup fails.
std::wstring ShortNameOf(const std::wstring& path, const std::wstring& name) {
  if (IsPlainShortName(name)) return name;
  WIN32_FIND_DATAW found{};
  HANDLE find = ::FindFirstFileW(path.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return {};
  ::FindClose(find);
  found.cAlternateFileName[13] = L'\0';
  found.cFileName[MAX_PATH - 1] = L'\0';
  return found.cAlternateFileName[0] ? found.cAlternateFileName : found.cFileName;
}

// Whether every step of the shredding can go through the path as given: a plain drive path
// that the file system stores as written (no "." or ".." elements, none ending in a dot or a
// space, which the system would quietly drop), short enough for every name the file takes.
bool CanWorkThrough(const std::wstring& path) {
  constexpr size_t kLongestNewName = 12;  // a random short name, "a"
  if (path.size() < 4 || path.size() >= MAX_PATH || !std::iswalpha(path[0]) || path[0] > 127 || path[1] != L':' ||
      path[2] != L'\\' || path.find(L'/') != std::wstring::npos)
    return false;
  if (FolderOf(path).size() + kLongestNewName >= MAX_PATH) return false;
  for (size_t start = 3; start <= path.size();) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring element = path.substr(start, end - start);
    if (element.empty() || element == L"." || element == L".." || element.back() == L'.' || element.back() == L' ')
      return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::wstring TShredder::ShortFormOf(const std::wstring& path) {
  std::wstring folder = FolderOf(path);
  const std::wstring name = path.substr(folder.size());
  if (folder.size() < 3 || folder[1] != L':' || name.empty()) return fsutil::ShortPathOf(path);
  auto known = FShortFolders.find(folder);
  if (known == FShortFolders.end()) {
    const bool root = folder.size() == 3;
    std::wstring shortFolder = fsutil::ShortPathOf(root ? folder : folder.substr(0, folder.size() - 1));
    if (shortFolder.empty()) return fsutil::ShortPathOf(path);
    if (shortFolder.back() != L'\\') shortFolder += L'\\';
    known = FShortFolders.emplace(folder, shortFolder).first;
  }
  const std::wstring shortName = ShortNameOf(path, name);
  if (shortName.empty()) return fsutil::ShortPathOf(path);
  return known->second + shortName;
}

TShredder::TTargetPath TShredder::TargetPathOf(const std::wstring& path) {
  TTargetPath target;
  target.shown = ShortFormOf(path);
  target.io = target.shown.empty() || !CanWorkThrough(path) ? target.shown : path;
  return target;
}
