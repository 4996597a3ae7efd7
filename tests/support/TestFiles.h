// Test helpers for real files: a temporary folder that removes itself, file creation and reading.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the prefix's temp folder, removed with everything in it at the end.
// Links inside it are removed as links; their targets are left alone.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::wstring& Path() const { return FPath; }
  // Path + "\" + relative.
  std::wstring operator/(const std::wstring& relative) const;

 private:
  std::wstring FPath;
};

// Makes `path` the current directory until the end of the scope. The old one comes back where
// it can; where it cannot (a program started from a folder outside the drives), the system
// folder is made current instead: a folder that stays current cannot be removed.
class CurrentDirectoryScope {
 public:
  explicit CurrentDirectoryScope(const std::wstring& path);
  ~CurrentDirectoryScope();
  CurrentDirectoryScope(const CurrentDirectoryScope&) = delete;
  CurrentDirectoryScope& operator=(const CurrentDirectoryScope&) = delete;
  bool Entered() const { return FEntered; }

 private:
  std::wstring FOld;
  bool FEntered = false;
};

void RemoveTree(const std::wstring& path);
void MakeDir(const std::wstring& path);
void MakeFile(const std::wstring& path, const std::string& content = std::string());
std::string ReadFileBytes(const std::wstring& path);
bool Exists(const std::wstring& path);
DWORD Attributes(const std::wstring& path);

}  // namespace testsupport
