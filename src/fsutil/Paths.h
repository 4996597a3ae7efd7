// Path helpers: existence, links, long and short forms, file times from a DOS date.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace fsutil {

// True when the path names an existing file or directory; links are followed.
bool PathExists(const std::wstring& path);
// True when the path is a directory that is a reparse point (junction, symbolic link, mount
// point). Walks never enter such a directory: its contents lie outside the tree.
bool IsDirectoryLink(const std::wstring& path);

std::wstring ShortPathOf(const std::wstring& path);
std::wstring LongPathOf(const std::wstring& path);
std::wstring LongNameOfPathElement(const std::wstring& path);
// The path in a form that takes names longer than the classic path limit (\\?\ before a drive
// path, \\?\UNC\ for a share); such a path is used exactly as written.
std::wstring WithLongPathPrefix(const std::wstring& path);

// Sets creation, last-access and last-write time from a packed MS-DOS local date-time.
// Returns 0 or the platform's error code.
DWORD SetFileTimesFromDosDateTime(HANDLE file, uint32_t dosDateTime);

}  // namespace fsutil
