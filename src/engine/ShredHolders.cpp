// Holders of files in use: a Restart Manager session per file, closed by its holder object.
#include "engine/ShredHolders.h"

#include "fsutil/Handles.h"

#include <restartmanager.h>

#include <algorithm>

namespace {

// One Restart Manager session; it ends with the object.
class TRestartManagerSession {
 public:
  // RmStartSession fills the key, which nothing here reads again; FOpen stays false on failure, so
  // the destructor never ends a session that did not start.
  TRestartManagerSession() {
    wchar_t key[CCH_RM_SESSION_KEY + 1] = {};
    FOpen = ::RmStartSession(&FHandle, 0, key) == ERROR_SUCCESS;
  }
  ~TRestartManagerSession() {
    if (FOpen) ::RmEndSession(FHandle);
  }
  TRestartManagerSession(const TRestartManagerSession&) = delete;
  TRestartManagerSession& operator=(const TRestartManagerSession&) = delete;
  bool Open() const { return FOpen; }
  DWORD Handle() const { return FHandle; }

 private:
  DWORD FHandle = 0;
  bool FOpen = false;
};

// The file part of the process's image, when it is still the process the list named.
std::wstring ImageNameOf(const RM_UNIQUE_PROCESS& process) {
  tk::UniqueKernelHandle h(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process.dwProcessId));
  if (!h) return {};
  FILETIME created{}, exited{}, kernel{}, user{};
  // A process id can be reused: a creation time that differs from the one the list recorded means
  // the id now names a different process, and no name is given.
  if (!::GetProcessTimes(h.Get(), &created, &exited, &kernel, &user) ||
      ::CompareFileTime(&created, &process.ProcessStartTime) != 0)
    return {};  // the id now names another process
  wchar_t image[MAX_PATH * 2] = {};
  DWORD size = MAX_PATH * 2;
  if (!::QueryFullProcessImageNameW(h.Get(), 0, image, &size)) return {};
  const std::wstring full(image, size);
  // With no backslash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
  // kept; "C:\App\x.exe" gives "x.exe".
  return full.substr(full.find_last_of(L'\\') + 1);
}

// Without the long-path prefix, which the Restart Manager does not take.
std::wstring PlainPath(const std::wstring& path) {
  // The UNC form is tested first because it also starts with \\?\; "\\?\UNC\srv\s\f" becomes
  // "\\srv\s\f".
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::wstring HolderName(const TFileHolder& h) {
  if (h.imageName.empty()) return h.appName;
  // A self-given name that differs from the image name only in case adds nothing, so "OUTLOOK.EXE"
  // with "outlook.exe" yields just "OUTLOOK.EXE"; two empty names yield an empty string.
  if (h.appName.empty() || _wcsicmp(h.appName.c_str(), h.imageName.c_str()) == 0) return h.imageName;
  return h.imageName + L" (" + h.appName + L")";
}

}  // namespace

std::vector<TFileHolder> FindFileHolders(const std::wstring& path) {
  std::vector<TFileHolder> holders;
  // The session object is local, so the session ends on every return below.
  TRestartManagerSession session;
  if (!session.Open()) return holders;
  const std::wstring plain = PlainPath(path);
  LPCWSTR files[] = {plain.c_str()};
  if (::RmRegisterResources(session.Handle(), 1, files, 0, nullptr, 0, nullptr) != ERROR_SUCCESS) return holders;
  std::vector<RM_PROCESS_INFO> info;
  UINT needed = 0, count = 0;
  DWORD reasons = 0;
  // The list may grow between the two calls: ask again while it does.
  for (int attempt = 0; attempt < 3; ++attempt) {
    count = static_cast<UINT>(info.size());
    // The first call passes a null buffer with count 0 and learns the size in `needed`; the next
    // call passes a buffer of that size.
    const DWORD rc = ::RmGetList(session.Handle(), &needed, &count, info.empty() ? nullptr : info.data(), &reasons);
    if (rc == ERROR_SUCCESS) {
      // The count reported back is capped at the buffer's size before it trims the list.
      info.resize(std::min<size_t>(count, info.size()));
      break;
    }
    if (rc != ERROR_MORE_DATA) return holders;
    info.resize(needed);
  }
  for (const RM_PROCESS_INFO& p : info) holders.push_back({ImageNameOf(p.Process), p.strAppName});
  return holders;
}

std::wstring HolderNames(const std::vector<TFileHolder>& holders) {
  std::vector<std::wstring> names;
  for (const TFileHolder& h : holders) {
    const std::wstring name = HolderName(h);
    if (name.empty()) continue;
    // Duplicates are matched without regard to case, and the first spelling is kept.
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::wstring& n) { return _wcsicmp(n.c_str(), name.c_str()) == 0; }))
      names.push_back(name);
  }
  if (names.empty()) return {};
  const size_t shown = names.size() > 3 ? 3 : names.size();
  std::wstring text = names[0];
  // The last shown name takes " and " only when all fit: two names give "A and B", three give "A,
  // B and C", and five give "A, B, C" followed by " and 2 other programs".
  for (size_t i = 1; i < shown; ++i) text += (i + 1 == shown && names.size() <= 3 ? L" and " : L", ") + names[i];
  if (names.size() > 3) {
    const size_t others = names.size() - 3;
    text += L" and " + std::to_wstring(others) + (others == 1 ? L" other program" : L" other programs");
  }
  return text;
}

bool InUseError(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE;
}

namespace {

void NameHolders(TShredResult& r, const THolderLister& lister, int& lookupsLeft) {
  // Only a failed in-use target that has no names yet and has a path uses up one lookup.
  if (!r.Destroyed() && InUseError(r.error) && r.heldBy.empty() && lookupsLeft > 0 && !r.path.empty()) {
    --lookupsLeft;
    r.heldBy = HolderNames(lister(r.path));
  }
  // lookupsLeft is passed by reference, so the limit counts every lookup across the whole tree of
  // survivors, taken depth-first.
  for (TShredResult& inner : r.survivors) NameHolders(inner, lister, lookupsLeft);
}

}  // namespace

void NameFileHolders(TShredResult& result, const THolderLister& lister, int maxLookups) {
  // A maxLookups of zero or less allows no lookup at all.
  int lookupsLeft = maxLookups;
  NameHolders(result, lister, lookupsLeft);
}
