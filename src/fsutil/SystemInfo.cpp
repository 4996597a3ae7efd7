// OS release class and partition records.
#include "fsutil/SystemInfo.h"

#include "fsutil/Handles.h"

namespace fsutil {

TOSVersionClass ClassifyOSVersion(DWORD platformId, DWORD major, DWORD minor, BYTE productType,
                                  int metric98) {
  // Outside NT only the minor version tells the releases apart: 0 and 10 have their own classes,
  // and any other value counts as Me.
  if (platformId != VER_PLATFORM_WIN32_NT) {
    if (minor == 0) return ovWin95;
    if (minor == 10) return ovWin98;
    return ovWinMe;
  }
  if (major < 5) return ovWinNT;
  if (major == 5) {
    if (minor == 1) return ovWinXP;
    // metric98 decides only version 5.2, and only the value 1 selects ovWin52Metric.
    if (minor == 2) return metric98 == 1 ? ovWin52Metric : ovWin52;
    return ovWin2000;
  }
  if (major == 6) {
    if (minor == 0) return productType == VER_NT_WORKSTATION ? ovWinVista : ovWinServer2008;
    if (minor == 1) return productType == VER_NT_WORKSTATION ? ovWin7 : ovWinServer2008R2;
    // Any 6.x after 6.1 falls back to ovWinVista, whatever the product type.
    return ovWinVista;
  }
  // Every major version above 6 is classed as ovWin7.
  return ovWin7;
}

TOSVersionClass GetOSVersionClass() {
  // The class is computed once, on first use; the C++ rules for function-local statics make that
  // first initialisation run only once, even with concurrent callers.
  static const TOSVersionClass cls = [] {
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
#pragma GCC diagnostic pop
    return ClassifyOSVersion(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion,
                             info.wProductType, ::GetSystemMetrics(98));
  }();
  return cls;
}

// The result depends on the enum order: it is true for ovWinVista and for every class declared
// after it.
bool IsVistaOrLater() { return GetOSVersionClass() >= ovWinVista; }

bool GetPartitionInformation(const std::wstring& devicePath, PARTITION_INFORMATION& record) {
  tk::UniqueKernelHandle h(::CreateFileW(devicePath.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS,
                                         nullptr));
  // On any failure, record is left as it was.
  if (!h) return false;
  PARTITION_INFORMATION out{};
  DWORD returned = 0;
  if (!::DeviceIoControl(h.Get(), IOCTL_DISK_GET_PARTITION_INFO, nullptr, 0, &out, sizeof(out),
                         &returned, nullptr))
    return false;
  // record is written only after the control call has succeeded.
  record = out;
  return true;
}

}  // namespace fsutil
