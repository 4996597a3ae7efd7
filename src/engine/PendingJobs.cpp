// The pending folder and the RunOnce values: scheduling, listing, cancelling, reports.
#include "engine/PendingJobs.h"

#include "engine/Shredder.h"
#include "fsutil/Handles.h"

#include <shlobj.h>

#include <algorithm>

namespace {

// The names of this program's RunOnce values all begin with this text, and the id follows it
// directly; listing relies on it to tell these values from the others under the same key.
constexpr wchar_t kValuePrefix[] = L"Tamberlock pending ";

// Turns a Win32 error code into the system's message, so that it can end an error sentence.
std::wstring SystemWords(DWORD error) {
  wchar_t* buffer = nullptr;
  ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // When the system has no message for the code, the text falls back to "error " followed by the
  // number.
  std::wstring text = buffer ? buffer : L"error " + std::to_wstring(error);
  if (buffer) ::LocalFree(buffer);
  // System messages end with a period and a line break, and trimming them lets the text sit inside
  // a sentence: "Access is denied.\r\n" becomes "Access is denied".
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.' || text.back() == L' '))
    text.pop_back();
  return text;
}

// Makes the pending folder and the folder above it, one level each; a folder that already exists
// counts as made.
bool EnsureFolder(std::wstring& error) {
  const std::wstring folder = PendingFolder();
  // The parent's result is not checked: it usually exists already, and a real failure shows when
  // the pending folder itself cannot be made.
  const std::wstring parent = folder.substr(0, folder.find_last_of(L'\\'));
  ::CreateDirectoryW(parent.c_str(), nullptr);
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    return error = L"the folder " + folder + L" could not be made: " + SystemWords(::GetLastError()), false;
  return true;
}

// The job's registered command, or empty when the value is missing, is not a plain string, or does
// not fit in 1024 characters.
std::wstring RegisteredCommand(const std::wstring& id) {
  wchar_t buffer[1024] = {};
  // RegGetValueW takes the buffer's size in bytes, not in characters.
  DWORD size = sizeof(buffer);
  if (::RegGetValueW(HKEY_CURRENT_USER, kRunOnceKey, PendingValueName(id).c_str(), RRF_RT_REG_SZ, nullptr, buffer,
                     &size) != ERROR_SUCCESS)
    return {};
  return buffer;
}

// The ids of the files with `extension` in the pending folder.
std::vector<std::wstring> IdsInFolder(const wchar_t* extension) {
  std::vector<std::wstring> ids;
  WIN32_FIND_DATAW fd{};
  // The find pattern alone is not relied on: each name's suffix is checked again below, without
  // regard to case.
  tk::UniqueFindHandle find(::FindFirstFileW((PendingFolder() + L"\\*" + extension).c_str(), &fd));
  if (!find) return ids;
  do {
    // Folders and reparse points are skipped, so a link named like a job file is never listed.
    if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    std::wstring name = fd.cFileName;
    const size_t n = wcslen(extension);
    // A name needs at least one character before the extension, so ".job" alone is skipped;
    // "A1.job" yields "A1", which must still pass IsPendingJobId.
    if (name.size() <= n || _wcsicmp(name.c_str() + name.size() - n, extension) != 0) continue;
    name.resize(name.size() - n);
    if (IsPendingJobId(name)) ids.push_back(name);
  } while (::FindNextFileW(find.Get(), &fd));
  // Ids made by NewPendingJobId begin with the time, so sorting puts older ones first.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The folder exists only while something waits in it.
void RemoveFolderIfEmpty() { ::RemoveDirectoryW(PendingFolder().c_str()); }

}  // namespace

std::wstring PendingFolder() {
  wchar_t path[MAX_PATH] = {};
  ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
  return std::wstring(path) + L"\\Tamberlock\\pending";
}

std::wstring PendingJobFile(const std::wstring& id) { return PendingFolder() + L"\\" + id + L".job"; }
std::wstring PendingReportFile(const std::wstring& id) { return PendingFolder() + L"\\" + id + L".report"; }
std::wstring PendingValueName(const std::wstring& id) { return kValuePrefix + id; }

// The quotes and " run-pending " add 15 characters to the path and the id, so with a 20-character
// id the program's path may hold up to 224 characters before its short form is tried.
std::wstring PendingRunCommand(const std::wstring& cliPath, const std::wstring& id) {
  auto command = [&](const std::wstring& exe) { return L"\"" + exe + L"\" run-pending " + id; };
  std::wstring c = command(cliPath);
  if (c.size() <= kMaxRunOnceCommand) return c;
  wchar_t shortPath[MAX_PATH] = {};
  const DWORD n = ::GetShortPathNameW(cliPath.c_str(), shortPath, MAX_PATH);
  // GetShortPathNameW returns 0 on failure and the size it needs when the buffer is too small;
  // either way there is no usable short form.
  if (n == 0 || n >= MAX_PATH) return {};
  c = command(shortPath);
  return c.size() <= kMaxRunOnceCommand ? c : std::wstring();
}

bool ReadSmallFile(const std::wstring& path, std::string& bytes) {
  bytes.clear();
  // The reparse flag opens a link itself and not its target, and only read sharing is granted, so
  // the open fails while another handle can write the file.
  tk::UniqueKernelHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  LARGE_INTEGER size{};
  // The 16 MB cap also keeps the size within the DWORD that ReadFile takes.
  if (!h || !::GetFileSizeEx(h.Get(), &size) || size.QuadPart > (16 << 20)) return false;
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  // A single read must return every byte; an empty file succeeds with no bytes.
  if (!bytes.empty() && (!::ReadFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                         got != bytes.size()))
    return false;
  return true;
}

bool WriteFileWhole(const std::wstring& path, const std::string& bytes, std::wstring& error) {
  // The bytes go to "<path>.new" first and are moved over the real name only once they are written
  // and flushed, so the real name holds either the old file or the whole new one.
  const std::wstring temporary = path + L".new";
  {
    tk::UniqueKernelHandle h(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!h || !::WriteFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !::FlushFileBuffers(h.Get())) {
      // The error is taken before the handle is closed, since closing can change the last error.
      error = path + L" could not be written: " + SystemWords(::GetLastError());
      // The handle is closed before the delete, because an open handle that does not share
      // deletion makes it fail.
      h.Reset();
      ::DeleteFileW(temporary.c_str());
      return false;
    }
  }
  // Write-through makes the move return only once it has reached the disk.
  if (!::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = path + L" could not be written: " + SystemWords(::GetLastError());
    ::DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

bool SchedulePendingJob(TPendingJob& job, const std::wstring& cliPath, std::wstring& error) {
  if (job.paths.empty()) return error = L"nothing to schedule", false;
  if (::GetFileAttributesW(cliPath.c_str()) == INVALID_FILE_ATTRIBUTES)
    return error = L"the console program " + cliPath + L" is missing", false;
  if (!EnsureFolder(error)) return false;
  job.id = NewPendingJobId();
  // While a job file of that id exists, the id is rebuilt from the first 20 characters of a fresh
  // id and a counter (2, 3, ...) until no file has that name.
  for (int n = 2; ::GetFileAttributesW(PendingJobFile(job.id).c_str()) != INVALID_FILE_ATTRIBUTES; ++n)
    job.id = NewPendingJobId().substr(0, 20) + std::to_wstring(n);
  // The command is built before anything is written, so a path too long for it leaves nothing
  // behind.
  const std::wstring command = PendingRunCommand(cliPath, job.id);
  if (command.empty()) return error = L"the console program's path is too long for a sign-in command", false;
  // The job file is written before the value is registered, so a registered command never names a
  // file that is not yet there.
  if (!WriteFileWhole(PendingJobFile(job.id), PendingJobText(job), error)) return false;
  tk::UniqueRegKey key;
  LSTATUS rc = ::RegCreateKeyExW(HKEY_CURRENT_USER, kRunOnceKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr);
  if (rc == ERROR_SUCCESS)
    rc = ::RegSetValueExW(key.Get(), PendingValueName(job.id).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(command.c_str()),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  // The job file is shredded and not merely deleted, because it lists the target paths.
  if (rc != ERROR_SUCCESS) {
    std::wstring ignored;
    DestroyPendingFile(PendingJobFile(job.id), ignored);
    return error = L"the sign-in command could not be registered: " + SystemWords(static_cast<DWORD>(rc)), false;
  }
  return true;
}

bool ReadPendingJob(const std::wstring& id, TPendingJob& job, std::wstring& error) {
  // The id is checked before it becomes part of a path, so no id can name a file outside the
  // pending folder.
  if (!IsPendingJobId(id)) return error = L"\"" + id + L"\" is not a job id", false;
  std::string bytes;
  if (!ReadSmallFile(PendingJobFile(id), bytes))
    return error = L"its job file " + PendingJobFile(id) + L" cannot be read", false;
  // The id comes from the file's name and not from its text.
  job.id = id;
  return ParsePendingJob(bytes, job, error);
}

std::vector<TPendingListing> ListPendingJobs() {
  std::vector<std::wstring> ids = IdsInFolder(L".job");
  // Values whose job file is gone are listed too, so that they can be removed.
  tk::UniqueRegKey key;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunOnceKey, 0, KEY_READ, key.Put()) == ERROR_SUCCESS) {
    // The buffer holds 256 characters; enumeration stops at the first value that cannot be read,
    // which is normally when none are left.
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
      DWORD size = 256;
      if (::RegEnumValueW(key.Get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      const std::wstring n = name;
      const std::wstring prefix = kValuePrefix;
      // A value counts only when its name is the prefix followed by a valid id that the folder has
      // not already given.
      if (n.rfind(prefix, 0) == 0 && IsPendingJobId(n.substr(prefix.size())) &&
          std::find(ids.begin(), ids.end(), n.substr(prefix.size())) == ids.end())
        ids.push_back(n.substr(prefix.size()));
    }
  }
  // Sorted again, because the ids found only in the registry were appended after the folder's ids.
  std::sort(ids.begin(), ids.end());
  std::vector<TPendingListing> list;
  for (const std::wstring& id : ids) {
    TPendingListing l;
    l.id = id;
    l.command = RegisteredCommand(id);
    l.registered = !l.command.empty();
    std::wstring ignored;
    // A job whose file is missing or malformed is still listed, with readable set to false.
    l.readable = ReadPendingJob(id, l.job, ignored);
    list.push_back(std::move(l));
  }
  return list;
}

bool DestroyPendingFile(const std::wstring& path, std::wstring& error) {
  // A file that is already gone counts as destroyed, so cancelling a job or taking reports can be
  // done again after a partial run.
  if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  TShredder engine;
  // Pending files are overwritten with zeros whatever level the jobs themselves use.
  engine.SetMethod(smZeros);
  const TShredResult r = engine.DestroyTarget(path, false, true, false);
  if (r.Destroyed()) return true;
  error = path + L": " + DescribeShredResult(r);
  return false;
}

bool CancelPendingJob(const std::wstring& id, std::wstring& error) {
  if (!IsPendingJobId(id)) return error = L"\"" + id + L"\" is not a job id", false;
  // The RunOnce value goes first: if the file then survives, the job no longer runs at sign-in.
  const LSTATUS rc = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunOnceKey, PendingValueName(id).c_str());
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
    return error = L"its sign-in command could not be removed: " + SystemWords(static_cast<DWORD>(rc)), false;
  const std::wstring file = PendingJobFile(id);
  // A missing value is accepted while the job file remains; only when both are gone is there no
  // such job.
  if (rc == ERROR_FILE_NOT_FOUND && ::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
    return error = L"there is no pending job " + id, false;
  const bool destroyed = DestroyPendingFile(file, error);
  // Removing the folder succeeds only when it is empty, so a waiting job or report keeps it.
  RemoveFolderIfEmpty();
  return destroyed;
}

bool WritePendingReport(const TPendingReport& report, std::wstring& error) {
  // The folder may have been removed when the last job was cancelled, so it is made again here.
  if (!EnsureFolder(error)) return false;
  return WriteFileWhole(PendingReportFile(report.id), PendingReportText(report), error);
}

std::vector<TPendingReport> TakePendingReports() {
  std::vector<TPendingReport> reports;
  for (const std::wstring& id : IdsInFolder(L".report")) {
    const std::wstring file = PendingReportFile(id);
    std::string bytes;
    TPendingReport report;
    std::wstring error;
    if (!ReadSmallFile(file, bytes) || !ParsePendingReport(bytes, report, error)) {
      // A partly parsed report is thrown away, and the entry keeps only its id and a note, so the
      // user still learns that a job ran.
      report = TPendingReport{};
      report.id = id;
      report.notes.push_back(L"Its report could not be read" + (error.empty() ? L"" : L": " + error));
    }
    // The report file is destroyed whether or not it could be read; when that fails, the file
    // stays and comes back on the next call.
    if (!DestroyPendingFile(file, error)) report.notes.push_back(L"Its report file stays: " + error);
    reports.push_back(std::move(report));
  }
  RemoveFolderIfEmpty();
  return reports;
}
