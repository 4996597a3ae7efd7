// What the system is: the OS release class and a disk's partition record.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <string>

namespace fsutil {

enum TOSVersionClass : uint8_t {
  ovWin95,
  ovWin98,
  ovWinMe,
  ovWinNT,
  ovWin2000,
  ovWinXP,
  ovWin52Metric,
  ovWin52,
  ovWinVista,
  ovWinServer2008,
  ovWinServer2008R2,
  ovWin7,
};

// The classification rule on its own, for any reported version.
TOSVersionClass ClassifyOSVersion(DWORD platformId, DWORD major, DWORD minor, BYTE productType,
                                  int metric98);
TOSVersionClass GetOSVersionClass();
bool IsVistaOrLater();

bool GetPartitionInformation(const std::wstring& devicePath, PARTITION_INFORMATION& record);

}  // namespace fsutil
