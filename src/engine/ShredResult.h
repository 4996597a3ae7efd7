// What the engine did to one target: the outcome, the step that failed and why, and how far
// the overwrite got. Front-ends report from this, never from whether a path still exists.
#pragma once

#include "engine/ShredTypes.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The step of an operation that failed.
enum class TShredStep : uint8_t {
  None,      // nothing failed
  Find,      // the target is not there
  Open,      // it could not be opened for overwriting
  Size,      // its size could not be read
  Segment,   // the part to overwrite lies past its end
  Reparse,   // a reparse point that is no link: its data may live elsewhere (`reparseTag`)
  HardLinks, // the file has other names (`otherNames`): overwriting it would destroy them too
  Outside,   // it resolves to a place outside what was chosen (`elsewhere`)
  PassData,  // the pass data could not be made
  Write,     // a write of a pass failed (at `offset`)
  Flush,     // a pass could not be flushed to the disk
  Verify,    // the last pass did not read back as written (at `offset`)
  Rename,    // a new name could not be given
  Truncate,  // it could not be cut to nothing
  Delete,    // its name could not be removed
  Contents,  // a folder still holds something that survived
  Cancel,    // the user stopped the job
  Start,     // an external program could not be started
  Create,    // free space: the work folder or a filler could not be made
  Limit,     // free space: the file-record round stopped at its cap
};

enum class TShredKind : uint8_t { File, Folder, Link, Drive, Device, Slack };

struct TShredResult {
  std::wstring path;
  TShredKind kind = TShredKind::File;
  TShredOutcome outcome = soCompleted;
  TShredStep step = TShredStep::None;
  DWORD error = 0;           // the Win32 error of the failed step, 0 when there is none
  int64_t offset = -1;       // where a write or the verification failed
  int32_t passesDone = 0;    // passes written and flushed in full
  int32_t passesTotal = 0;
  int64_t bytesOverwritten = 0;  // over all passes
  bool verified = false;     // the last pass read back as written
  bool removed = false;      // its name is gone from the disk
  DWORD reparseTag = 0;
  uint32_t otherNames = 0;
  std::wstring elsewhere;
  // Who holds it open, when Windows can tell ("OUTLOOK.EXE (Microsoft Outlook)"): NameFileHolders.
  std::wstring heldBy;
  // A folder (or drive): what inside it survived, each with its own reason, deepest first,
  // and how much went.
  std::vector<TShredResult> survivors;
  int filesDestroyed = 0;
  int foldersRemoved = 0;
  int linksRemoved = 0;

  bool Destroyed() const { return outcome == soCompleted; }
  bool Cancelled() const { return outcome == soCancelled; }
};

// Why a target survived, in plain words ("in use by another program", "write failed at
// 1.2 GB", "cancelled after pass 3 of 35"); empty for a target that was destroyed.
std::wstring DescribeShredResult(const TShredResult& result);

// Whether an elevated restart might get further: the target failed with access denied.
bool FailedForRights(const TShredResult& result);
