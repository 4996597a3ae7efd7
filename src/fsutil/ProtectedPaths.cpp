// The refusal of dangerous targets: drive roots and the folders the system needs.
#include "fsutil/ProtectedPaths.h"

#include "fsutil/Text.h"

#include <windows.h>
#include <shlobj.h>

namespace fsutil {

namespace {

// Upper case, backslashes, no "\\?\" prefix, no trailing separator except a root's.
std::wstring ComparableForm(std::wstring path) {
  // Example: "\\?\c:\Windows/" becomes "C:\WINDOWS", "\\?\UNC\srv\sh" becomes "\\SRV\SH", and "c:"
  // becomes "C:\". Trailing backslashes are trimmed only down to three characters, so "C:\" keeps
  // its own.
  for (auto& c : path)
    if (c == L'/') c = L'\\';
  // The "\\?\" prefix is dropped only before a drive letter; a volume name keeps it, so
  // IsDriveRoot can still recognise it.
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) path = L"\\\\" + path.substr(8);
  else if (path.rfind(L"\\\\?\\", 0) == 0 && path.size() >= 6 && path[5] == L':') path = path.substr(4);
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  if (path.size() == 2 && path[1] == L':') path += L'\\';
  // Upper case is applied last, so equality and prefix tests ignore letter case, following the
  // platform's case mapping.
  if (!path.empty()) ::CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  return path;
}

bool IsDriveRoot(const std::wstring& p) {
  // Drive roots only ever reach this test as "X:\", because ComparableForm turns "X:" into that.
  if (p.size() == 3 && p[1] == L':' && p[2] == L'\\') return true;
  // "\\server\share" is a network drive's root.
  if (p.rfind(L"\\\\", 0) == 0 && p.rfind(L"\\\\?\\", 0) != 0 && p.rfind(L"\\\\.\\", 0) != 0) {
    // Example: "\\SRV\SHARE" has a separator after the server and none after the share, so it is a
    // root; "\\SRV" and "\\SRV\SHARE\X" are not.
    const size_t server = p.find(L'\\', 2);
    return server != std::wstring::npos && p.find(L'\\', server + 1) == std::wstring::npos;
  }
  // A volume named by its GUID.
  return p.rfind(L"\\\\?\\VOLUME{", 0) == 0 && p.find(L'\\', 4) == std::wstring::npos;
}

// `inner` lies inside `outer` (both comparable).
bool IsInside(const std::wstring& inner, const std::wstring& outer) {
  // Only a strictly longer path can be inside; the outer path must be a prefix that ends at a
  // separator, so "C:\WINDOWSX" is not inside "C:\WINDOWS".
  if (outer.empty() || inner.size() <= outer.size() || inner.compare(0, outer.size(), outer) != 0) return false;
  // An outer path ending in a backslash (a root such as "C:\") already ends at a separator; every
  // longer path that starts with it lies inside.
  return outer.back() == L'\\' || inner[outer.size()] == L'\\';
}

struct TNamedFolder {
  std::wstring path;  // comparable
  const wchar_t* reason;
  const wchar_t* heldReason;
};

std::vector<TNamedFolder> Named(const TProtectedFolders& f) {
  std::vector<TNamedFolder> list;
  auto add = [&](const std::wstring& path, const wchar_t* reason, const wchar_t* held) {
    // A folder that could not be found stays empty and is left off the list, so it can never
    // match.
    if (!path.empty()) list.push_back({ComparableForm(path), reason, held});
  };
  add(f.windows, L"it is the Windows folder, which Windows needs to run; choose the files or folders inside it that "
                 L"you mean",
      L"it holds the Windows folder, which Windows needs to run; choose the files or folders inside it that you "
      L"mean");
  for (const auto& p : f.programFiles)
    add(p, L"it is a Program Files folder, where programs are installed; uninstall a program to remove it, or choose "
           L"the files or folders inside it that you mean",
        L"it holds a Program Files folder, where programs are installed; choose the files or folders inside it that "
        L"you mean");
  add(f.programData, L"it is the ProgramData folder, which programs share; choose the files or folders inside it "
                     L"that you mean",
      L"it holds the ProgramData folder, which programs share; choose the files or folders inside it that you mean");
  add(f.userProfile, L"it is your user profile folder, which Windows needs to sign you in; choose the folders "
                     L"inside it that you mean, such as Documents",
      L"it holds your user profile folder, which Windows needs to sign you in; choose the folders inside it that "
      L"you mean");
  add(f.programFolder, L"it is Tamberlock's own folder; uninstall Tamberlock to remove it",
      L"it holds Tamberlock's own folder; uninstall Tamberlock to remove it, or choose the files or folders inside "
      L"it that you mean");
  return list;
}

std::wstring KnownFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  // On failure the result is empty, and that empty value carries through FullLongPath and is
  // dropped by add in Named.
  if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return path;
}

// Full, with 8.3 parts expanded where the path exists.
std::wstring FullLongPath(const std::wstring& path) {
  // An empty input is returned as it stands.
  if (path.empty()) return path;
  // "\\?\..." and "\\.\..." are full already, and the full-path call would mangle them.
  if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return path;
  std::wstring full(MAX_PATH, L'\0');
  DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // When the buffer is too small, GetFullPathNameW returns the size it needs, counting the
  // terminator, and is called again with that size.
  if (n > full.size()) {
    full.resize(n);
    n = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  }
  if (n == 0) return path;
  full.resize(n);
  DWORD m = ::GetLongPathNameW(full.c_str(), nullptr, 0);
  // GetLongPathNameW fails when the path does not exist; the full path is then kept with its short
  // parts unexpanded.
  if (m == 0) return full;
  std::wstring longer(m, L'\0');
  m = ::GetLongPathNameW(full.c_str(), longer.data(), m);
  // A second result that does not fit means the path changed between the two calls, and the full
  // form is kept.
  if (m == 0 || m >= longer.size()) return full;
  longer.resize(m);
  return longer;
}

}  // namespace

TProtectedFolders SystemProtectedFolders() {
  TProtectedFolders f;
  f.windows = FullLongPath(KnownFolder(CSIDL_WINDOWS));
  // Each Program Files folder that can be found is added; on a system without the x86 folder, the
  // lookup that fails adds nothing.
  for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86}) {
    std::wstring p = FullLongPath(KnownFolder(csidl));
    if (!p.empty()) f.programFiles.push_back(p);
  }
  f.programData = FullLongPath(KnownFolder(CSIDL_COMMON_APPDATA));
  f.userProfile = FullLongPath(KnownFolder(CSIDL_PROFILE));
  wchar_t exe[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // The executable's path is cut at its last separator, leaving the folder that holds it.
  std::wstring program(exe, n);
  const size_t slash = program.find_last_of(L"\\/");
  // Spelled as a path the user gives is spelled before the comparison.
  if (slash != std::wstring::npos) f.programFolder = FullLongPath(program.substr(0, slash));
  return f;
}

std::wstring ProtectedPathReason(const std::wstring& path, const TProtectedFolders& folders) {
  const std::wstring p = ComparableForm(path);
  if (p.empty()) return {};
  // Drive roots are checked before the named folders, so "D:\" always gets the drive reason, even
  // on a drive that holds none of them.
  if (IsDriveRoot(p)) return TranslateText(L"it is the root of a drive; use Drive Wipe to clean a drive's free space");
  const std::vector<TNamedFolder> named = Named(folders);
  // An exact match wins over "holds", so "C:\WINDOWS" gets the Windows reason and not the one for
  // the folder that holds it.
  for (const TNamedFolder& f : named)
    if (p == f.path) return TranslateText(f.reason);
  // Here a protected folder lies inside the given path. Example: "C:\Users" holds a profile
  // "C:\USERS\NAME". A path inside a protected folder matches neither loop and is allowed.
  for (const TNamedFolder& f : named)
    if (IsInside(f.path, p)) return TranslateText(f.heldReason);
  return {};
}

std::wstring ProtectedPathReason(const std::wstring& path) {
  // The system folders are looked up again on every call.
  return ProtectedPathReason(FullLongPath(path), SystemProtectedFolders());
}

}  // namespace fsutil
