// A file being shredded, held open from its first pass to its removal: exclusive, never
// through a link, checked to be the file that was chosen before a byte is written, and renamed
// and deleted through the same handle so that nothing can slip another file under its name.
#pragma once

#include "fsutil/Handles.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace shredfile {

struct TOpenFile {
  tk::UniqueKernelHandle handle;
  bool canDelete = false;  // opened with DELETE: renamed and removed through the handle
  DWORD error = ERROR_SUCCESS;
};

// Exclusive, write-through; with DELETE access where the folder allows it.
TOpenFile OpenExclusive(const std::wstring& path, bool device);

// What the open handle says of the file itself.
struct TFileFacts {
  DWORD attributes = 0;
  DWORD tag = 0;
  uint32_t links = 1;      // names the file has on its volume
  std::wstring finalPath;  // where the file really is ("C:\dir\name"); empty when unknown
};
TFileFacts ReadFacts(HANDLE h, bool withFinalPath);

// The path the system resolves for a handle, without the \\?\ form; empty when unknown.
std::wstring FinalPathOf(HANDLE h);
// The same for an existing folder, following what links its path goes through.
std::wstring FinalFolderPath(const std::wstring& folder);

// Whether `path` is `folder` or lies below it (both final paths, any case).
bool LiesWithin(const std::wstring& path, const std::wstring& folder);
bool SamePath(const std::wstring& a, const std::wstring& b);

// Gives the open file a new name in the folder it really is in (`finalFolder`).
bool RenameOpenFile(HANDLE h, const std::wstring& finalFolder, const std::wstring& name);
// Marks the open file for deletion: it goes when the handle closes.
bool DeleteOpenFile(HANDLE h);

}  // namespace shredfile
