// Targets that are refused when they are added: drive roots and the folders Windows, the
// installed programs, the user's profile and this program itself need.
#pragma once

#include <string>
#include <vector>

namespace fsutil {

// The folders that are never targets themselves, as full paths.
struct TProtectedFolders {
  std::wstring windows;
  std::vector<std::wstring> programFiles;  // "Program Files" and "Program Files (x86)"
  std::wstring programData;
  std::wstring userProfile;
  std::wstring programFolder;  // where this program's executable lives
};

// This system's folders, with the folder of the running executable.
TProtectedFolders SystemProtectedFolders();

// Why `path` (a full path) must not be added as a target, or "" when it may be. Files and
// folders inside the protected folders may; the folders themselves, a drive's root, and a
// folder holding one of them may not. Letter case and trailing separators do not matter.
std::wstring ProtectedPathReason(const std::wstring& path, const TProtectedFolders& folders);

// The same for a path as the user gave it: made full, with its 8.3 parts expanded, and
// checked against this system's folders.
std::wstring ProtectedPathReason(const std::wstring& path);

}  // namespace fsutil
