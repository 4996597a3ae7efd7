// The current user's Recycle Bin on the fixed drives: where it lies, what it holds, and its shred.
#pragma once

#include "engine/ShredResult.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class TShredder;

namespace recyclebin {

// What a $I record says about the item it belongs to.
struct TDeletedRecord {
  int64_t size = 0;
  FILETIME deleted{};
  std::wstring originalPath;
};
// Reads a $I record: version 1 (a path of 260 characters) or 2 (its length first). False
// when the bytes are no such record.
bool ParseDeletedRecord(const std::vector<uint8_t>& bytes, TDeletedRecord& record);

// One item as the user sees it in the bin: the $R item (a file, a folder or a link) and its
// $I record, paired by the name after the two-letter prefix. Either may be missing.
struct TBinItem {
  std::wstring dataPath;    // X:\$Recycle.Bin\<SID>\$R...; empty when only the record is left
  std::wstring recordPath;  // X:\$Recycle.Bin\<SID>\$I...; empty when there is none
  bool folder = false;
  bool link = false;
  int64_t bytes = 0;        // the data of the $R item; links are not entered
  std::wstring originalPath;
};

struct TBinFolder {
  std::wstring path;     // X:\$Recycle.Bin\<SID>
  // Set when the folder is not where its name says (it, or $Recycle.Bin, is a link): then
  // nothing in it is touched, and this is why.
  TShredResult refusal;
  bool refused = false;
  std::vector<TBinItem> items;
};

struct TRecycleBin {
  std::vector<TBinFolder> folders;  // the drives that have a bin of this user
  size_t ItemCount() const;
  int64_t TotalBytes() const;
  bool Empty() const;               // no item, and no folder left alone
};

// The SID of the user this process runs as ("S-1-5-21-..."), from its token; empty when the
// token cannot be read.
std::wstring CurrentUserSid();
// The fixed drives ("C:"), in letter order.
std::vector<std::wstring> FixedDrives();
// One bin folder, as it is now. Only $R and $I entries are items: desktop.ini stays.
TBinFolder ReadBinFolder(const std::wstring& folder);
// The user's folder on each of the drives that has one; other users' folders are never read.
TRecycleBin ReadRecycleBin(const std::vector<std::wstring>& drives, const std::wstring& sid);
// The current user's bin on every fixed drive.
TRecycleBin ReadRecycleBin();

// "Shred 12 items (340 MB) in the Recycle Bin?"
std::wstring ShredQuestion(const TRecycleBin& bin);
// "The Recycle Bin is empty."
std::wstring EmptyBinText();

struct TBinShredOutcome {
  std::vector<TBinItem> destroyed;
  std::vector<TShredResult> survivors;  // each with its reason, as any job names them
  bool cancelled = false;
  int notReached = 0;                   // items a cancel left untouched
};
// Shreds every item through the engine: the $R item first (a link goes as a link, never
// followed), then its record. A record whose item survived stays, so that the item still
// shows in the bin. Run it inside a job of the engine: the folders' indexes are scrubbed at
// the job's end.
TBinShredOutcome ShredRecycleBin(TShredder& engine, const TRecycleBin& bin, bool silent);

// Tells Explorer that the bin changed: its icon and its folders.
void NotifyShellOfRecycleBin(const TRecycleBin& bin);

}  // namespace recyclebin
