// The single-instance mutex, released and taken back around an elevated restart.
#include "app/InstanceMutex.h"

#include "settings/SingleInstance.h"

#include <windows.h>

tk::UniqueKernelHandle& InstanceMutex() {
  static auto* mutex = new tk::UniqueKernelHandle;
  return *mutex;
}

void ReleaseInstanceMutex() {
  if (InstanceMutex()) ::ReleaseMutex(InstanceMutex().Get());
  InstanceMutex().Reset();
}

void ReacquireInstanceMutex() {
  if (InstanceMutex()) return;
  HANDLE handle = ::CreateMutexW(nullptr, TRUE, kInstanceMutexName);
  const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
  InstanceMutex().Reset(handle);
  if (!InstanceMutex() || !existed) return;
  // A start waiting at the gate keeps the mutex in being, and an existing mutex is opened
  // without ownership: take it if it is free, else keep no handle that looks like ownership.
  const DWORD state = ::WaitForSingleObject(InstanceMutex().Get(), 0);
  if (state != WAIT_OBJECT_0 && state != WAIT_ABANDONED) InstanceMutex().Reset();
}
