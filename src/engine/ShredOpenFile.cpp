// The handle-level steps of shredding a file.
#include "engine/ShredOpenFile.h"

#include <vector>

namespace shredfile {

TOpenFile OpenExclusive(const std::wstring& path, bool device) {
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH | (device ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  TOpenFile open;
  if (!device) {
    open.handle.Reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                    flags, nullptr));
    open.canDelete = static_cast<bool>(open.handle);
    if (open.handle || ::GetLastError() != ERROR_ACCESS_DENIED) {
      open.error = open.handle ? ERROR_SUCCESS : ::GetLastError();
      return open;
    }
  }
  // A folder that lets the file be written but not deleted: it is written through a plain
  // handle, and its removal is tried by name.
  open.handle.Reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags, nullptr));
  open.error = open.handle ? ERROR_SUCCESS : ::GetLastError();
  return open;
}

std::wstring FinalPathOf(HANDLE h) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD n = ::GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  if (n >= path.size()) {
    path.resize(n + 1);
    n = ::GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  }
  if (n == 0 || n >= path.size()) return {};
  path.resize(n);
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::wstring FinalFolderPath(const std::wstring& folder) {
  tk::UniqueKernelHandle h(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return h ? FinalPathOf(h.Get()) : std::wstring();
}

TFileFacts ReadFacts(HANDLE h, bool withFinalPath) {
  TFileFacts facts;
  // The attributes alone: the full file information also asks for the volume's serial
  // number, which on some systems costs more than a small file's whole overwrite.
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof(tag))) {
    facts.attributes = tag.FileAttributes;
    facts.tag = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? tag.ReparseTag : 0;
  }
  FILE_STANDARD_INFO standard{};
  if (::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof(standard)) && standard.NumberOfLinks > 0)
    facts.links = standard.NumberOfLinks;
  if (withFinalPath) facts.finalPath = FinalPathOf(h);
  return facts;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool LiesWithin(const std::wstring& path, const std::wstring& folder) {
  std::wstring base = folder;
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  if (path.size() < base.size()) return false;
  if (!SamePath(path.substr(0, base.size()), base)) return false;
  return path.size() == base.size() || path[base.size()] == L'\\';
}

bool RenameOpenFile(HANDLE h, const std::wstring& finalFolder, const std::wstring& name) {
  // A full name in the system's own form: a bare name is not taken as "the same folder"
  // everywhere.
  std::wstring target = finalFolder;
  if (!target.empty() && target.back() != L'\\') target += L'\\';
  target = (target.rfind(L"\\\\", 0) == 0 ? L"\\??\\UNC\\" + target.substr(2) : L"\\??\\" + target) + name;
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + (target.size() + 1) * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::copy(target.begin(), target.end(), info->FileName);
  info->FileName[target.size()] = L'\0';
  return ::SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != FALSE;
}

bool DeleteOpenFile(HANDLE h) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

}  // namespace shredfile
