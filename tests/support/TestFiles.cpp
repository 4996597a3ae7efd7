// Test helpers for real files.
#include "support/TestFiles.h"

#include "fsutil/Handles.h"

#include <stdexcept>

namespace testsupport {

namespace {

// Each wide character is narrowed to a char by plain conversion, not encoded; the result only
// builds exception messages.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

}  // namespace

TempDir::TempDir() {
  wchar_t base[MAX_PATH + 1] = {};
  ::GetTempPathW(MAX_PATH, base);
  // The counter is shared by every TempDir in the process. If "tamb<pid>_3" already exists, the
  // loop tries "_4", and so on; any other CreateDirectoryW failure throws.
  static unsigned counter = 0;
  for (;;) {
    FPath = std::wstring(base) + L"tamb" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
            std::to_wstring(++counter);
    if (::CreateDirectoryW(FPath.c_str(), nullptr)) break;
    if (::GetLastError() != ERROR_ALREADY_EXISTS)
      throw std::runtime_error("cannot create temp dir " + Narrow(FPath));
  }
}

TempDir::~TempDir() {
  // A program a test started may leave a helper behind that holds an inherited handle to a
  // file here for a moment after the program itself has ended.
  for (int attempt = 0; attempt < 40; ++attempt) {
    // This gives up to 40 tries 50 ms apart, about two seconds in all. It returns as soon as the
    // folder is gone; if the folder is still there after that, it is left in place without an
    // error.
    RemoveTree(FPath);
    if (::GetFileAttributesW(FPath.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    ::Sleep(50);
  }
}

std::wstring TempDir::operator/(const std::wstring& relative) const {
  return FPath + L"\\" + relative;
}

CurrentDirectoryScope::CurrentDirectoryScope(const std::wstring& path) {
  wchar_t old[MAX_PATH + 1] = {};
  // GetCurrentDirectoryW returns the needed size when the path does not fit in the buffer, so an
  // overlong path leaves FOld empty, and the destructor then falls back to the system folder.
  if (::GetCurrentDirectoryW(MAX_PATH, old) <= MAX_PATH) FOld = old;
  FEntered = ::SetCurrentDirectoryW(path.c_str()) != FALSE;
}

CurrentDirectoryScope::~CurrentDirectoryScope() {
  if (FOld.empty() || !::SetCurrentDirectoryW(FOld.c_str())) {
    wchar_t system[MAX_PATH + 1] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    ::SetCurrentDirectoryW(system);
  }
}

void RemoveTree(const std::wstring& path) {
  DWORD attr = ::GetFileAttributesW(path.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return;
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL | (attr & FILE_ATTRIBUTE_DIRECTORY));
  if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) {
    ::DeleteFileW(path.c_str());
    return;
  }
  // A reparse point is not entered, so the target's contents survive; RemoveDirectoryW below
  // removes only the link.
  if (!(attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW fd{};
    tk::UniqueFindHandle find(::FindFirstFileW((path + L"\\*").c_str(), &fd));
    if (find) {
      do {
        std::wstring name = fd.cFileName;
        // Skipping "." and ".." stops the recursion from revisiting this folder or climbing to its
        // parent.
        if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
      } while (::FindNextFileW(find.Get(), &fd));
    }
  }
  ::RemoveDirectoryW(path.c_str());
}

void MakeDir(const std::wstring& path) {
  if (!::CreateDirectoryW(path.c_str(), nullptr))
    throw std::runtime_error("cannot create dir " + Narrow(path));
}

void MakeFile(const std::wstring& path, const std::string& content) {
  tk::UniqueKernelHandle h(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) throw std::runtime_error("cannot create file " + Narrow(path));
  DWORD written = 0;
  // CREATE_ALWAYS has already created or truncated the file, so empty content leaves an empty
  // file.
  if (!content.empty() &&
      !::WriteFile(h.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr))
    throw std::runtime_error("cannot write file " + Narrow(path));
}

std::string ReadFileBytes(const std::wstring& path) {
  tk::UniqueKernelHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
  if (!h) throw std::runtime_error("cannot open file " + Narrow(path));
  LARGE_INTEGER size{};
  ::GetFileSizeEx(h.Get(), &size);
  std::string data(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!data.empty()) ::ReadFile(h.Get(), data.data(), static_cast<DWORD>(data.size()), &read, nullptr);
  // This shrinks the string to the bytes actually read, for example when the file was shorter than
  // its reported size or the read failed.
  data.resize(read);
  return data;
}

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

}  // namespace testsupport
