// Names added to, removed from and renamed in a folder while some work runs, seen through the
// system's change notifications.
#pragma once

#include "fsutil/Handles.h"

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// Names are as the notification reports them, relative to the watched folder.
struct TFolderChanges {
  std::vector<std::wstring> added, removed;
  std::vector<std::wstring> renamedTo;  // the new name of every rename, in order
};

// Watching is armed before work runs, so changes made during work are caught. Batches are then
// read until none arrives for 1 s. Empty changes come back if the folder cannot be opened or the
// first arm fails.
template <typename Work>
TFolderChanges WatchFolder(const std::wstring& folder, Work work) {
  tk::UniqueKernelHandle dir(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
  TFolderChanges changes;
  if (!dir) return changes;
  tk::UniqueKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // The buffer is static, so concurrent calls would share it. DWORD alignment is what the
  // notification records require.
  alignas(DWORD) static BYTE buffer[1 << 20];
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.Get();
  auto arm = [&] {
    ::ResetEvent(event.Get());
    return ::ReadDirectoryChangesW(dir.Get(), buffer, sizeof(buffer), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, nullptr,
                                   &overlapped, nullptr);
  };
  if (!arm()) return changes;
  work();
  for (;;) {
    if (::WaitForSingleObject(event.Get(), 1000) != WAIT_OBJECT_0) break;
    DWORD bytes = 0;
    // Zero bytes is how the system reports a batch too large for the buffer, which ends the read.
    if (!::GetOverlappedResult(dir.Get(), &overlapped, &bytes, FALSE) || bytes == 0) break;
    for (BYTE* p = buffer;;) {
      auto* info = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(p);
      // FileNameLength counts bytes, and the name is not null-terminated.
      const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (info->Action == FILE_ACTION_ADDED) changes.added.push_back(name);
      if (info->Action == FILE_ACTION_REMOVED) changes.removed.push_back(name);
      if (info->Action == FILE_ACTION_RENAMED_NEW_NAME) changes.renamedTo.push_back(name);
      if (!info->NextEntryOffset) break;
      p += info->NextEntryOffset;
    }
    // Rearms so that changes made after this batch are read too.
    if (!arm()) break;
  }
  ::CancelIo(dir.Get());
  return changes;
}

}  // namespace testsupport
