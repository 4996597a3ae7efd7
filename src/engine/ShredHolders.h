// Which programs hold a file open, as the Restart Manager tells it, and the words for a
// survivor that is in use ("in use by OUTLOOK.EXE (Microsoft Outlook)").
#pragma once

#include "engine/ShredResult.h"

#include <functional>
#include <string>
#include <vector>

// One program that holds a file: its image name ("OUTLOOK.EXE") and the name it gives itself
// ("Microsoft Outlook"); either may be empty when Windows cannot tell.
struct TFileHolder {
  std::wstring imageName;
  std::wstring appName;
};

// The programs that hold `path` open; empty when none is known (Wine never knows).
std::vector<TFileHolder> FindFileHolders(const std::wstring& path);

// "OUTLOOK.EXE (Microsoft Outlook)", several joined as "A, B and C", more than three as
// "A, B, C and 2 other programs"; the same program running twice is named once. Empty when
// no holder has a name.
std::wstring HolderNames(const std::vector<TFileHolder>& holders);

// Whether the error means that another program has the file open.
bool InUseError(DWORD error);

// Fills `heldBy` of every target (and every survivor inside a folder) that failed because it
// is in use, at most `maxLookups` times. The lister is the Restart Manager; tests pass a table.
using THolderLister = std::function<std::vector<TFileHolder>(const std::wstring& path)>;
void NameFileHolders(TShredResult& result, const THolderLister& lister = FindFileHolders, int maxLookups = 64);
