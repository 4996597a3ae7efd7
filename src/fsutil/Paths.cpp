// Path helpers.
#include "fsutil/Paths.h"
#include "fsutil/Text.h"

#include "fsutil/Handles.h"

#include <cwctype>

namespace fsutil {

namespace {

// Only ASCII a to z before a colon count, so "c:\x" matches but "\\srv" and "1:" do not.
bool IsLowerDriveLetter(const std::wstring& s) {
  return s.size() >= 2 && s[1] == L':' && s[0] >= L'a' && s[0] <= L'z';
}

void UpperDriveLetter(std::wstring& s) {
  if (IsLowerDriveLetter(s)) s[0] = static_cast<wchar_t>(s[0] - L'a' + L'A');
}

}  // namespace

bool PathExists(const std::wstring& path) {
  if (path.empty()) return false;
  DWORD attr = ::GetFileAttributesW(path.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return false;
  // A plain entry exists as reported; only a reparse point needs the target checked.
  if (!(attr & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  // A link exists as a target only when what it points to does.
  tk::UniqueKernelHandle h(::CreateFileW(path.c_str(), 0,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
  // Access 0 with backup semantics opens a directory or a file without asking for read rights; the
  // open follows the link, so a valid handle means the target is there.
  return h.Valid();
}

bool IsDirectoryLink(const std::wstring& path) {
  // A trailing backslash would ask about the link's target instead of the link.
  std::wstring p = path;
  // Example: "D:\Links\j\" becomes "D:\Links\j"; "C:\" keeps its backslash because a colon stands
  // before it.
  while (p.size() > 1 && p.back() == L'\\' && p[p.size() - 2] != L':' && p[p.size() - 2] != L'\\')
    p.pop_back();
  // A drive's root is the drive itself, whatever the platform says of how it is mounted.
  if (p.empty() || (p.size() <= 3 && p.size() >= 2 && p[1] == L':')) return false;
  DWORD attr = ::GetFileAttributesW(p.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) &&
         (attr & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::wstring ShortPathOf(const std::wstring& path) {
  if (!PathExists(path)) return {};
  std::wstring buf(MAX_PATH, L'\0');
  DWORD n = ::GetShortPathNameW(path.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
  // When the buffer is too small, the call returns the size it needs, counting the terminator, so
  // n greater than MAX_PATH triggers one retry at that size.
  if (n > buf.size()) {
    buf.assign(n, L'\0');
    n = ::GetShortPathNameW(path.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    // On success the second call returns a length without the terminator, so a value at or above
    // the buffer size means the path did not fit.
    if (n >= buf.size()) return {};
  }
  if (n == 0) return {};
  buf.resize(n);
  UpperDriveLetter(buf);
  return buf;
}

std::wstring WithLongPathPrefix(const std::wstring& path) {
  // Examples: "C:\a" becomes "\\?\C:\a", "\\srv\share\a" becomes "\\?\UNC\srv\share\a", and a
  // relative path or one already prefixed is returned unchanged.
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  if (path.size() >= 2 && path[1] == L':') return L"\\\\?\\" + path;
  if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  return path;
}

std::wstring LongNameOfPathElement(const std::wstring& path) {
  WIN32_FIND_DATAW fd{};
  tk::UniqueFindHandle h(::FindFirstFileW(path.c_str(), &fd));
  if (!h) return {};
  // Both name fields are forced to end inside their arrays before they are copied; the 8.3 name is
  // used only when the long name is empty.
  fd.cFileName[MAX_PATH - 1] = L'\0';
  fd.cAlternateFileName[13] = L'\0';
  return fd.cFileName[0] ? std::wstring(fd.cFileName) : std::wstring(fd.cAlternateFileName);
}

std::wstring LongPathOf(const std::wstring& path) {
  std::wstring b = ShortPathOf(path);
  if (!PathExists(b)) return {};
  std::wstring result;
  // Each pass asks for the long name of the last element of the path, then cuts that element off.
  // Example: "C:\PROGRA~1\X" gives "\X", then "\Program Files", and leaves "C:".
  for (auto pos = b.rfind(L'\\'); pos != std::wstring::npos; pos = b.rfind(L'\\')) {
    result = L'\\' + LongNameOfPathElement(b) + result;
    b.erase(pos);
    // For a share, the walk stops at "\\server\share" (three backslashes), which is not expanded
    // element by element.
    if (b.starts_with(L"\\\\") && CountChar(L'\\', b) == 3) break;
  }
  UpperDriveLetter(b);
  return b + result;
}

DWORD SetFileTimesFromDosDateTime(HANDLE file, uint32_t dosDateTime) {
  FILETIME local{}, utc{};
  // The packed value holds the date in its high word and the time in its low word; it is read as
  // local time and converted to UTC before it is set.
  if (!::DosDateTimeToFileTime(HIWORD(dosDateTime), LOWORD(dosDateTime), &local) ||
      !::LocalFileTimeToFileTime(&local, &utc) || !::SetFileTime(file, &utc, &utc, &utc))
    return ::GetLastError();
  // The same UTC value is written as creation, last-access and last-write time.
  return 0;
}

}  // namespace fsutil
