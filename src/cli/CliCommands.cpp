// The console program's commands. Each target is reported as it ends: on standard error when
// it survives, and as one JSON object on standard output with --json.
#include "cli/CliCommands.h"

#include "cli/Console.h"
#include "cli/CliPending.h"
#include "engine/PassData.h"
#include "engine/RecycleBin.h"
#include "engine/PendingJobs.h"
#include "engine/ShredHolders.h"
#include "engine/Shredder.h"
#include "fsutil/ProtectedPaths.h"
#include "fsutil/ReparsePoints.h"
#include "fsutil/Handles.h"
#include "TamberlockVersion.h"

#include <cwctype>

namespace {

// "3 files and 1 folder".
std::wstring FilesAndFolders(int files, int folders) {
  return fsutil::CountOf(files, L"file", L"files") + L" and " + fsutil::CountOf(folders, L"folder", L"folders");
}

// One operand as it will be reported. An empty error means it may be destroyed; files, folders and
// size are filled only for such targets.
struct TTarget {
  std::wstring path;  // as the engine gets it
  std::wstring kind;  // file, folder, link, drive
  int64_t size = 0;
  int files = 0, folders = 0;
  std::wstring error;  // why it cannot be (or was not) destroyed
  // What inside a folder will be left alone, each as "PATH: REASON".
  std::vector<std::wstring> leftAlone;
};

// Why a file or folder will be left alone whatever happens (it is a reparse point that is no
// link, or a file with other names), as the engine decides it; empty when it can go.
std::wstring LeftAloneReason(const std::wstring& path, DWORD attributes, DWORD tag) {
  // A reparse point that is not a link gets its reason at once. A link or a plain folder has none.
  // Only a plain file goes on to the count of its names.
  const fsutil::TReparseKind kind = fsutil::ClassifyReparse(attributes, tag);
  if (kind != fsutil::TReparseKind::None && kind != fsutil::TReparseKind::Link) return fsutil::ReparseReason(kind, tag);
  if (kind != fsutil::TReparseKind::None || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  // Its other names, read without keeping anybody from the file.
  tk::UniqueKernelHandle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  FILE_STANDARD_INFO standard{};
  // A file that cannot be opened, or that has a single name, is not left alone for this reason.
  if (!h || !::GetFileInformationByHandleEx(h.Get(), FileStandardInfo, &standard, sizeof(standard)) ||
      standard.NumberOfLinks <= 1)
    return {};
  // The reason is built as a failed engine result, so its wording matches what a real shred would
  // report. For example, 3 names give otherNames = 2.
  TShredResult r;
  r.outcome = soFailed;
  r.step = TShredStep::HardLinks;
  r.otherNames = standard.NumberOfLinks - 1;
  return DescribeShredResult(r);
}

// done and survived count targets; bytes adds up only what was destroyed. Refused targets count as
// survivors.
struct TTally {
  int done = 0, survived = 0;
  int64_t bytes = 0;
  bool cancelled = false;
};

std::wstring JsonString(const std::wstring& text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    switch (c) {
      case L'"': out += L"\\\""; break;
      case L'\\': out += L"\\\\"; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      default:
        if (c < 0x20) {
          wchar_t esc[8];
          swprintf(esc, 8, L"\\u%04x", static_cast<unsigned>(c));
          out += esc;
        } else {
          out += c;
        }
    }
  }
  return out + L"\"";
}

// A full path with backslashes; paths at or past the classic limit get the long-path prefix.
std::wstring FullPath(std::wstring operand) {
  for (wchar_t& c : operand)
    if (c == L'/') c = L'\\';
  // A path that already carries the long-path prefix is returned as it stands, with its slashes
  // already turned.
  if (operand.rfind(L"\\\\?\\", 0) == 0) return operand;
  // The first call gives the size including the null. The second gives the length without it, so
  // the resize drops the terminator. When the first call fails, the operand is kept as given.
  const DWORD size = ::GetFullPathNameW(operand.c_str(), 0, nullptr, nullptr);
  if (size == 0) return operand;
  std::wstring full(size, L'\0');
  full.resize(::GetFullPathNameW(operand.c_str(), size, full.data(), nullptr));
  // MAX_PATH - 12 is 248, so paths of 248 characters or more get the prefix. A UNC path
  // "\\server\share" becomes "\\?\UNC\server\share".
  if (full.size() >= MAX_PATH - 12) {
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
  }
  return full;
}

// What a folder holds, without entering links.
void Measure(const std::wstring& folder, TTarget& t) {
  WIN32_FIND_DATAW fd{};
  tk::UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &fd));
  // A folder that cannot be listed adds nothing and reports nothing.
  if (!find) return;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    const std::wstring reason = LeftAloneReason(path, fd.dwFileAttributes,
                                                (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? fd.dwReserved0 : 0);
    if (!reason.empty()) {
      t.leftAlone.push_back(path + L": " + reason);
    } else if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      ++t.folders;
      Measure(path, t);
    } else {
      ++t.files;
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        t.size += (static_cast<int64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    }
  } while (::FindNextFileW(find.Get(), &fd));
}

TTarget Describe(const std::wstring& path) {
  TTarget t;
  t.path = path;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // Any failure to read the attributes is reported as "not found"; the dry run then lists the
  // target as missing.
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    t.kind = L"file";
    t.error = L"not found";
    return t;
  }
  // The reparse data is read only for reparse points; other paths get an entry of kind None built
  // from the attributes already read.
  const fsutil::TReparseInfo reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                                           ? fsutil::ReparseInfoOf(path)
                                           : fsutil::TReparseInfo{data.dwFileAttributes, 0, fsutil::TReparseKind::None};
  t.error = LeftAloneReason(path, reparse.attributes, reparse.tag);
  if (!t.error.empty()) {
    // A target left alone is not measured, so it adds nothing to the totals.
    t.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? L"folder" : L"file";
  } else if (reparse.kind == fsutil::TReparseKind::Link) {
    t.kind = L"link";
  } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    t.kind = L"folder";
    // A folder counts itself as one folder, before what Measure finds inside it.
    t.folders = 1;
    Measure(path, t);
  } else {
    t.kind = L"file";
    t.files = 1;
    t.size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  return t;
}

// Targets of the shred command: wildcards in the last part of a path are expanded.
std::vector<TTarget> ShredTargets(const std::vector<std::wstring>& operands) {
  // A drive's root or a folder the system needs is refused before anything in it is looked at.
  auto Describe = [](const std::wstring& path) {
    // This lambda hides ::Describe inside ShredTargets, so every target, wildcard matches
    // included, is checked against protected paths before it is measured.
    if (std::wstring refused = fsutil::ProtectedPathReason(path); !refused.empty()) {
      TTarget t;
      t.path = path;
      t.kind = L"folder";
      t.error = refused;
      return t;
    }
    return ::Describe(path);
  };
  std::vector<TTarget> targets;
  for (const std::wstring& operand : operands) {
    const std::wstring full = FullPath(operand);
    // When no backslash is found, npos + 1 wraps to 0 and the whole string is taken as the last
    // part.
    const size_t slash = full.find_last_of(L'\\');
    const std::wstring last = full.substr(slash + 1);
    // Only the last part is expanded; wildcard characters in earlier parts reach Describe
    // unchanged.
    if (last.find_first_of(L"*?") == std::wstring::npos) {
      targets.push_back(Describe(full));
      continue;
    }
    // The folder keeps its trailing backslash, so each match is appended to it directly.
    const std::wstring folder = full.substr(0, slash + 1);
    WIN32_FIND_DATAW fd{};
    tk::UniqueFindHandle find(::FindFirstFileW(full.c_str(), &fd));
    size_t matched = 0;
    if (find) {
      do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        targets.push_back(Describe(folder + name));
        ++matched;
      } while (::FindNextFileW(find.Get(), &fd));
    }
    // A wildcard matching nothing still yields one target, which the dry run reports as missing.
    if (matched == 0) {
      TTarget t;
      t.path = full;
      t.kind = L"file";
      t.error = L"no file matches the wildcard";
      targets.push_back(t);
    }
  }
  return targets;
}

// Each item inside a folder that survived, with its own reason, on standard error.
void ReportSurvivorsInside(const TShredResult& result) {
  for (const TShredResult& inner : result.survivors) {
    // A file cancelled before any pass was untouched, so it is not reported. Nested survivors are
    // reported by the recursion.
    if (inner.Cancelled() && inner.kind == TShredKind::File && inner.passesDone == 0) continue;
    WriteErr(L"tamberlock-cli: " + inner.path + L": " + DescribeShredResult(inner) + L"\n");
    ReportSurvivorsInside(inner);
  }
}

// With --json, each target is one line on standard output. Its error still goes to standard error
// in either mode, and the callback, when set, sees every report.
void Report(const TCliOptions& o, const TTarget& t, const wchar_t* outcome, int passes) {
  if (o.json) {
    WriteOut(L"{\"path\":" + JsonString(t.path) + L",\"kind\":" + JsonString(t.kind) + L",\"size\":" +
             std::to_wstring(t.size) + L",\"passes\":" + std::to_wstring(passes) + L",\"outcome\":" +
             JsonString(outcome) + L",\"error\":" + (t.error.empty() ? L"null" : JsonString(t.error)) + L"}\n");
  }
  if (!t.error.empty()) WriteErr(L"tamberlock-cli: " + t.path + L": " + t.error + L"\n");
  if (o.onTargetReported) o.onTargetReported(t.path, outcome, t.error);
}

// `cancelNote` says what a cancel left behind.
int Finish(const TCliOptions& o, const TTally& tally, const wchar_t* verb,
           const wchar_t* cancelNote = L"nothing half-done was left behind") {
  // Cancellation outranks survivors: 2 survivors and a cancel give kExitCancelled.
  const int code = tally.cancelled ? kExitCancelled : tally.survived ? kExitSurvivors : kExitDone;
  if (o.json) {
    WriteOut(L"{\"summary\":true,\"done\":" + std::to_wstring(tally.done) + L",\"survived\":" +
             std::to_wstring(tally.survived) + L",\"bytes\":" + std::to_wstring(tally.bytes) + L",\"cancelled\":" +
             (tally.cancelled ? L"true" : L"false") + L",\"exit\":" + std::to_wstring(code) + L"}\n");
  } else if (!o.quiet) {
    // Plain summary, for example "Destroyed 3, survived 1, cancelled".
    WriteOut(std::wstring(verb) + L" " + std::to_wstring(tally.done) + L", survived " + std::to_wstring(tally.survived) +
             (tally.cancelled ? L", cancelled" : L"") + L"\n");
  }
  if (tally.cancelled) WriteErr(std::wstring(L"tamberlock-cli: cancelled; ") + cancelNote + L"\n");
  return code;
}

// Asks on the console; without one, refuses. True to go on.
bool Confirm(const TCliOptions& o, const std::wstring& question, int& refusalCode) {
  // --yes and --dry-run skip the question. A plain "no" then returns with kExitDone, since nothing
  // failed.
  refusalCode = kExitDone;
  if (o.yes || o.dryRun) return true;
  if (!IsConsole(STD_INPUT_HANDLE)) {
    WriteErr(L"tamberlock-cli: standard input is not a console, so nobody can answer \"" + question +
             L"\": add --yes to go on without the question\n");
    refusalCode = kExitUsage;
    return false;
  }
  WriteErr(question + L" [y/N] ");
  wchar_t answer[16] = {};
  DWORD read = 0;
  ::ReadConsoleW(::GetStdHandle(STD_INPUT_HANDLE), answer, 15, &read, nullptr);
  if (read > 0 && (answer[0] == L'y' || answer[0] == L'Y')) return true;
  WriteErr(L"Nothing was destroyed.\n");
  return false;
}

void Configure(TShredder& engine, const TCliOptions& o, TShredProgress& progress) {
  engine.SetMethod(o.method);
  // The pass count is set only when --passes was given; otherwise the engine keeps its own.
  if (o.passes) engine.SetPasses(*o.passes);
  engine.SetWipeFolderNames(!o.noNames);
  engine.SetVerify(o.verify);
  engine.SetProgress(&progress);
}

// shred --recycle-bin: the current user's bin on every fixed drive, with its own question.
// An item is what the bin shows as one: a $R item with its $I record.
int ShredRecycleBin(const TCliOptions& o) {
  const recyclebin::TRecycleBin bin = recyclebin::ReadRecycleBin();
  TShredder engine;
  TConsoleProgress progress(o.verbose);
  Configure(engine, o, progress);
  const int passes = engine.TotalPasses();
  auto itemTarget = [](const recyclebin::TBinItem& item) {
    TTarget t;
    t.path = item.dataPath.empty() ? item.recordPath : item.dataPath;
    t.kind = item.link ? L"link" : item.folder ? L"folder" : L"file";
    t.size = item.bytes;
    return t;
  };
  TTally tally;
  // An empty bin goes through Finish with a zero tally, which gives kExitDone.
  if (bin.Empty()) {
    if (!o.json && !o.quiet) WriteOut(recyclebin::EmptyBinText() + L" Nothing was touched.\n");
    return Finish(o, tally, L"Destroyed");
  }
  // Refused bin folders are counted as survivors before any question, in the dry run too.
  for (const recyclebin::TBinFolder& folder : bin.folders) {
    if (!folder.refused) continue;
    TTarget t;
    t.path = folder.path;
    t.kind = L"folder";
    t.error = DescribeShredResult(folder.refusal);
    ++tally.survived;
    Report(o, t, L"left alone", passes);
  }
  if (o.dryRun) {
    for (const recyclebin::TBinFolder& folder : bin.folders)
      for (const recyclebin::TBinItem& item : folder.items) {
        const TTarget t = itemTarget(item);
        if (!o.json && !o.quiet)
          WriteOut(t.path + L"  (" + (item.originalPath.empty() ? t.kind : item.originalPath) + L", " +
                   FormatBytes(t.size) + L")\n");
        Report(o, t, L"listed", passes);
      }
    if (!o.json && !o.quiet)
      WriteOut(L"Would shred " + std::to_wstring(bin.ItemCount()) + (bin.ItemCount() == 1 ? L" item" : L" items") +
               L" in the Recycle Bin (" + FormatBytes(bin.TotalBytes()) + L"); nothing was touched.\n");
    // The dry run returns without Finish, so no JSON summary line is written.
    return tally.survived ? kExitSurvivors : kExitDone;
  }
  // With no items left, refused folders alone decide the code through Finish.
  if (bin.ItemCount() == 0) return Finish(o, tally, L"Destroyed");
  int refusal = kExitDone;
  if (!Confirm(o, recyclebin::ShredQuestion(bin), refusal)) return refusal;
  recyclebin::TBinShredOutcome outcome;
  {
    // The job's scope ends before the shell is told, so the scrubbing at its end comes first.
    TShredJob job{engine};  // the bin folders' indexes are scrubbed at its end
    outcome = recyclebin::ShredRecycleBin(engine, bin, true);
  }
  // The shell is notified whatever the outcome, after a partial or cancelled shred too.
  recyclebin::NotifyShellOfRecycleBin(bin);
  for (const recyclebin::TBinItem& item : outcome.destroyed) {
    ++tally.done;
    tally.bytes += item.bytes;
    Report(o, itemTarget(item), L"destroyed", passes);
  }
  for (const TShredResult& r : outcome.survivors) {
    // Results without a path are skipped, both from the tally and from the reports.
    if (r.path.empty()) continue;
    if (r.Cancelled()) tally.cancelled = true;
    else ++tally.survived;
    ReportSurvivorsInside(r);
    TTarget t;
    t.path = r.path;
    t.kind = r.kind == TShredKind::Link ? L"link" : r.kind == TShredKind::Folder ? L"folder" : L"file";
    t.error = DescribeShredResult(r);
    Report(o, t, r.Cancelled() ? L"cancelled" : L"survived", passes);
  }
  // A cancel seen by the bin shred itself counts even when no single result says so.
  tally.cancelled = tally.cancelled || outcome.cancelled;
  return Finish(o, tally, L"Destroyed",
                L"an item cancelled mid-way stays in the bin, partly overwritten, and the items not reached are untouched");
}

int Shred(const TCliOptions& o) {
  if (o.recycleBin) {
    // The bin first; then the paths given with it, with their own question.
    const int binCode = ShredRecycleBin(o);
    // A cancelled or usage-failed bin stops here. Otherwise the paths run next, and std::max keeps
    // the worse code, since the exit codes rise from 0 done to 3 cancelled. For example, bin 1 and
    // paths 0 give 1.
    if (o.operands.empty() || binCode == kExitCancelled || binCode == kExitUsage) return binCode;
    TCliOptions paths = o;
    paths.recycleBin = false;
    // The copy has recycleBin cleared, so this recursion takes the path branch and never returns
    // here.
    return std::max(binCode, Shred(paths));
  }
  std::vector<TTarget> targets = ShredTargets(o.operands);
  TShredder engine;
  TConsoleProgress progress(o.verbose);
  Configure(engine, o, progress);
  const int passes = engine.TotalPasses();
  int files = 0, folders = 0;
  int64_t bytes = 0;
  // Refused targets carry zero counts and zero size, so the totals and the question cover only
  // what may go.
  for (const TTarget& t : targets) files += t.files, folders += t.folders, bytes += t.size;
  TTally tally;
  if (o.dryRun) {
    for (TTarget& t : targets) {
      if (!t.error.empty()) {
        ++tally.survived;
      } else if (!o.json && !o.quiet) {
        const std::wstring what = t.kind == L"link" ? L"link, removed as a link"
                                  : t.kind == L"folder" ? L"folder, " + std::to_wstring(t.files) + L" files, " + FormatBytes(t.size)
                                                        : L"file, " + FormatBytes(t.size);
        WriteOut(t.path + L"  (" + what + L")\n");
      }
      // What will be left alone inside it, named as a shred would name it.
      for (const std::wstring& inner : t.leftAlone) WriteErr(L"tamberlock-cli: would be left alone: " + inner + L"\n");
      // Whatever number of items inside a folder are left alone, the folder adds one survivor.
      if (!t.leftAlone.empty()) ++tally.survived;
      // Only these two errors count as missing; any other error is reported as "left alone".
      const bool missing = t.error == L"not found" || t.error == L"no file matches the wildcard";
      Report(o, t, t.error.empty() ? L"listed" : missing ? L"missing" : L"left alone", passes);
    }
    if (!o.json && !o.quiet)
      WriteOut(L"Would destroy " + FilesAndFolders(files, folders) + L" (" +
               FormatBytes(bytes) + L"); nothing was touched.\n");
    return tally.survived ? kExitSurvivors : kExitDone;
  }
  int refusal = kExitDone;
  if (!Confirm(o, L"Destroy " + FilesAndFolders(files, folders) + L" (" +
                      FormatBytes(bytes) + L")?",
               refusal))
    return refusal;
  {
    TShredJob job{engine};  // folder indexes scrubbed once, at the end
    for (TTarget& t : targets) {
      // Cancellation is checked before and after each target. Targets not reached are neither
      // reported nor counted.
      if (CancelRequested()) {
        tally.cancelled = true;
        break;
      }
      if (!t.error.empty()) {
        ++tally.survived;
        Report(o, t, L"survived", passes);
        continue;
      }
      progress.StartTarget(t.path);
      TShredResult result = engine.DestroyTarget(t.path, false, true, false);
      progress.EndTarget();
      NameFileHolders(result);  // "in use by OUTLOOK.EXE (Microsoft Outlook)" where Windows can tell
      if (result.Destroyed()) {
        ++tally.done;
        // The bytes come from the earlier measurement, not from the engine's result.
        tally.bytes += t.size;
        Report(o, t, L"destroyed", passes);
      } else {
        t.error = DescribeShredResult(result);
        ReportSurvivorsInside(result);
        if (result.Cancelled()) {
          // The file in hand stays where it is, partly overwritten; what was not reached is untouched.
          tally.cancelled = true;
          Report(o, t, L"cancelled", passes);
          // After a cancelled target the loop ends, and the job's scope still closes before
          // Finish.
          break;
        }
        ++tally.survived;
        Report(o, t, L"survived", passes);
      }
      if (CancelRequested()) {
        tally.cancelled = true;
        break;
      }
    }
  }
  return Finish(o, tally, L"Destroyed",
                L"a file cancelled mid-way stays in place, partly overwritten, and the targets not reached are untouched");
}

// "C:" or "C:\" (any case) to its letter; 0 when it is not a drive.
wchar_t DriveLetter(const std::wstring& operand) {
  // Accepts "d:", "D:\" or "d:/" and returns 'D'. Forms such as "C:foo" or "CD:" give 0.
  if ((operand.size() == 2 || (operand.size() == 3 && (operand[2] == L'\\' || operand[2] == L'/'))) &&
      operand[1] == L':' && std::iswalpha(operand[0]))
    return static_cast<wchar_t>(std::towupper(operand[0]));
  return 0;
}

// Why free space on the drive cannot be wiped; empty when it can.
std::wstring DriveRefusal(wchar_t letter) {
  const std::wstring root = std::wstring(1, letter) + L":\\";
  // Fixed, removable and RAM drives, among other types, fall to the default and are accepted.
  switch (::GetDriveTypeW(root.c_str())) {
    case DRIVE_NO_ROOT_DIR:
    case DRIVE_UNKNOWN: return L"no such drive";
    case DRIVE_REMOTE: return L"a network drive: its free space belongs to the server, wipe it there";
    case DRIVE_CDROM: return L"a read-only drive";
    default: return {};
  }
}

int WipeFree(const TCliOptions& o) {
  std::vector<TTarget> drives;
  for (const std::wstring& operand : o.operands) {
    const wchar_t letter = DriveLetter(operand);
    if (!letter) {
      WriteErr(L"tamberlock-cli: \"" + operand + L"\" is not a drive: give one as C: or C:\\\n");
      return kExitUsage;
    }
    TTarget t;
    t.path = std::wstring(1, letter) + L":";
    t.kind = L"drive";
    t.error = DriveRefusal(letter);
    ULARGE_INTEGER available{};
    // The free space counted is what the caller may use. If the query fails, the size stays 0.
    if (t.error.empty() && ::GetDiskFreeSpaceExW((t.path + L"\\").c_str(), &available, nullptr, nullptr))
      t.size = static_cast<int64_t>(available.QuadPart);
    drives.push_back(t);
  }
  TShredder engine;
  TConsoleProgress progress(o.verbose);
  Configure(engine, o, progress);
  const int passes = engine.TotalPasses();
  TTally tally;
  int64_t bytes = 0;
  for (const TTarget& t : drives) bytes += t.size;
  if (o.dryRun) {
    for (const TTarget& t : drives) {
      if (!t.error.empty()) ++tally.survived;
      else if (!o.json && !o.quiet) WriteOut(t.path + L"  (free space, " + FormatBytes(t.size) + L", file records included)\n");
      Report(o, t, t.error.empty() ? L"listed" : L"refused", passes);
    }
    return tally.survived ? kExitSurvivors : kExitDone;
  }
  size_t usable = 0;
  for (TTarget& t : drives) {
    if (t.error.empty()) {
      ++usable;
      continue;
    }
    ++tally.survived;
    Report(o, t, L"refused", passes);
  }
  int refusal = kExitDone;
  // When every drive is refused, there is no question, and Finish reports the survivors.
  if (usable == 0) return Finish(o, tally, L"Wiped");
  if (!Confirm(o, L"Wipe the free space of " + std::to_wstring(usable) + L" drive(s) (" + FormatBytes(bytes) + L")?",
               refusal))
    return refusal;
  for (TTarget& t : drives) {
    if (!t.error.empty()) continue;
    progress.StartTarget(t.path);
    const TShredResult result = engine.WipeDriveFreeSpace(t.path, true);
    progress.EndTarget();
    // A cancel stops the loop, so the drives after it are neither wiped nor reported.
    if (result.Cancelled() || CancelRequested()) {
      tally.cancelled = true;
      Report(o, t, L"cancelled", passes);
      break;
    }
    if (result.Destroyed()) {
      ++tally.done;
      tally.bytes += t.size;
      Report(o, t, L"wiped", passes);
    } else {
      t.error = L"the free space could not be wiped completely: " + DescribeShredResult(result);
      ReportSurvivorsInside(result);
      ++tally.survived;
      Report(o, t, L"failed", passes);
    }
  }
  return Finish(o, tally, L"Wiped");
}

int Slack(const TCliOptions& o) {
  TShredder engine;
  TConsoleProgress progress(o.verbose);
  Configure(engine, o, progress);
  // The caller must supply at least one operand; only the first is used.
  const wchar_t letter = DriveLetter(o.operands[0]);
  TTarget t;
  if (letter) {
    t.path = std::wstring(1, letter) + L":";
    t.kind = L"drive";
    t.error = DriveRefusal(letter);
  } else {
    t = Describe(FullPath(o.operands[0]));
  }
  TTally tally;
  // A refused target, or any dry run, is reported without touching anything. A refusal returns
  // kExitSurvivors.
  if (!t.error.empty() || o.dryRun) {
    if (t.error.empty() && !o.json && !o.quiet) WriteOut(t.path + L"  (the slack of its files)\n");
    Report(o, t, t.error.empty() ? L"listed" : L"refused", engine.TotalPasses());
    return t.error.empty() ? kExitDone : kExitSurvivors;
  }
  progress.StartTarget(t.path);
  TShredResult result;
  if (letter) {
    result = engine.OverwriteAllFileSlacks(static_cast<char>(letter), true);
  } else if (t.kind == L"folder") {
    TForwardedProgress forwarded(progress);
    // The files are counted first, so the forwarded progress has a total to measure against.
    forwarded.SetTotal(TShredder::CountFilesUnder(t.path));
    result = engine.OverwriteSlacksInTree(t.path, &forwarded);
  } else {
    result = engine.OverwriteFileSlack(t.path);
  }
  progress.EndTarget();
  // Each file of a tree or drive whose slack survived, with its own reason.
  for (const TShredResult& s : result.survivors)
    WriteErr(L"tamberlock-cli: " + s.path + L": " + DescribeShredResult(s) + L"\n");
  // Cancellation outranks the result, even when the engine reports the target as done.
  tally.cancelled = result.Cancelled() || CancelRequested();
  if (tally.cancelled) {
    Report(o, t, L"cancelled", engine.TotalPasses());
  } else if (result.Destroyed()) {
    ++tally.done;
    Report(o, t, L"overwritten", engine.TotalPasses());
  } else {
    t.error = DescribeShredResult(result);
    ++tally.survived;
    Report(o, t, L"failed", engine.TotalPasses());
  }
  return Finish(o, tally, L"Overwrote the slack of");
}

// shred --at-next-sign-in: the targets are checked now as for a shred, and those that may be
// destroyed go into a job that runs once at the next sign-in. Nothing is touched now.
int ScheduleShred(const TCliOptions& o) {
  std::vector<TTarget> targets = ShredTargets(o.operands);
  TShredder engine;
  TConsoleProgress progress(o.verbose);
  Configure(engine, o, progress);
  const int passes = engine.TotalPasses();
  TPendingJob job;
  job.method = o.method;
  job.passes = o.passes;
  job.verify = o.verify;
  int files = 0, folders = 0, refused = 0;
  int64_t bytes = 0;
  for (const TTarget& t : targets) {
    if (!t.error.empty()) {
      ++refused;
      Report(o, t, L"refused", passes);
      continue;
    }
    // Only accepted targets go into the totals and the job.
    files += t.files, folders += t.folders, bytes += t.size;
    job.paths.push_back(t.path);
    if (o.dryRun && !o.json && !o.quiet) WriteOut(t.path + L"\n");
  }
  const std::wstring what = FilesAndFolders(files, folders) + L" (" +
                            FormatBytes(bytes) + L")";
  // A job with no paths is refused with kExitSurvivors, in a dry run too.
  if (job.paths.empty()) {
    WriteErr(L"tamberlock-cli: nothing was scheduled: no target can be destroyed\n");
    return kExitSurvivors;
  }
  if (o.dryRun) {
    if (!o.json && !o.quiet) WriteOut(L"Would schedule " + what + L" for the next sign-in; nothing was scheduled.\n");
    return refused ? kExitSurvivors : kExitDone;
  }
  int refusal = kExitDone;
  if (!Confirm(o, L"Destroy " + what + L" at the next sign-in?", refusal)) return refusal;
  std::wstring error;
  if (!SchedulePendingJob(job, CliProgramPath(), error)) {
    WriteErr(L"tamberlock-cli: nothing was scheduled: " + error + L"\n");
    return kExitSurvivors;
  }
  for (const TTarget& t : targets)
    if (t.error.empty()) Report(o, t, L"scheduled", passes);
  const int code = refused ? kExitSurvivors : kExitDone;
  // The summary is written here instead of by Finish, carrying the scheduled and refused counts
  // and the job id.
  if (o.json) {
    WriteOut(L"{\"summary\":true,\"scheduled\":" + std::to_wstring(job.paths.size()) + L",\"refused\":" +
             std::to_wstring(refused) + L",\"job\":" + JsonString(job.id) + L",\"exit\":" + std::to_wstring(code) + L"}\n");
  } else if (!o.quiet) {
    WriteOut(L"Scheduled: " + what + L" will be destroyed once, at your next sign-in, before most programs start " +
             L"(job " + job.id + L"). Nothing was touched now.\n" + PendingCancelHint(job.id) + L"\n");
  }
  return code;
}

int Levels(const TCliOptions& o) {
  TShredder engine;
  for (const TCliLevel& level : kCliLevels) {
    engine.SetMethod(level.method);
    // Without --passes, each level is listed as set with one pass.
    engine.SetPasses(o.passes.value_or(1));
    const std::wstring passes = std::to_wstring(engine.TotalPasses());
    if (o.json) {
      WriteOut(L"{\"level\":" + JsonString(level.name) + L",\"passes\":" + passes + L",\"name\":" +
               JsonString(MethodDisplayName(level.method)) + L"}\n");
    } else {
      std::wstring name = level.name;
      // The resize pads or cuts the name to 9 characters, so the pass counts line up in one
      // column.
      name.resize(9, L' ');
      const bool adjustable = level.method == smZeros || level.method == smPseudorandom;
      // For example, "zeros    1 pass   " followed by the method's name, " (--passes N)" and "
      // [default]".
      WriteOut(name + passes + (passes == L"1" ? L" pass   " : L" passes ") + MethodDisplayName(level.method) +
               (adjustable ? L" (--passes N)" : L"") + (level.method == smZeros ? L" [default]" : L"") + L"\n");
    }
  }
  return kExitDone;
}

}  // namespace

std::wstring CliUsage() {
  return L"Usage:\n"
         L"  tamberlock-cli shred [options] PATH...      files, folders (with everything in them), wildcards (*.log)\n"
         L"  tamberlock-cli wipe-free [options] DRIVE... free space of drives (C: or C:\\), file records included\n"
         L"  tamberlock-cli slack [options] PATH|DRIVE   overwrite the unused tail of files' last clusters\n"
         L"  tamberlock-cli levels                       the security levels and their passes\n"
         L"  tamberlock-cli pending                      jobs waiting for the next sign-in\n"
         L"  tamberlock-cli cancel-pending ID|all        cancel such a job\n"
         L"  tamberlock-cli --version | --help\n"
         L"\n"
         L"Options:\n"
         L"  --level zeros|rcmp|dod3|dod7|gutmann|random   security level (default: zeros, 1 pass)\n"
         L"  --passes N     passes of the zeros and random levels\n"
         L"  --verify       read the last pass back and compare\n"
         L"  --dry-run      list what would be destroyed, touch nothing\n"
         L"  --no-names     wipe-free: leave the names of deleted files in the folders' free slots\n"
         L"  --yes          no question (needed when input is not a console)\n"
         L"  --quiet        errors only\n"
         L"  --json         one JSON object per target, then a summary\n"
         L"  --verbose      one line per target when standard error is redirected\n"
         L"  --recycle-bin  shred: also the current user's Recycle Bin on every fixed drive\n"
         L"  --at-next-sign-in  shred: destroy the paths once, at the next sign-in, before most\n"
         L"                 programs start (for files in use); nothing is touched now\n"
         L"\n"
         L"Links are removed as links, never followed. Exit codes: 0 all destroyed, 1 some survived,\n"
         L"2 usage error, 3 cancelled (Ctrl+C).\n";
}

int RunCliCommand(const TCliOptions& o) {
  switch (o.command) {
    case TCliCommand::Shred: return o.atNextSignIn ? ScheduleShred(o) : Shred(o);
    case TCliCommand::Pending: return ListPending(o);
    case TCliCommand::CancelPending: return CancelPending(o);
    case TCliCommand::RunPending: return RunPending(o);
    case TCliCommand::WipeFree: return WipeFree(o);
    case TCliCommand::Slack: return Slack(o);
    case TCliCommand::Levels: return Levels(o);
    // The version macro is joined to the literals at compile time, so it must be a wide string
    // literal.
    case TCliCommand::Version: WriteOut(L"tamberlock-cli " TAMBERLOCK_VERSION L"\n"); return kExitDone;
    case TCliCommand::Help: WriteOut(CliUsage()); return kExitDone;
    case TCliCommand::None: break;
  }
  // TCliCommand::None, and any value not handled above, ends with the usage code.
  return kExitUsage;
}
