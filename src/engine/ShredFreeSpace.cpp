// Free space: filler files that take all of a drive's free space, overwritten and removed.
#include "engine/ShredErrors.h"
#include "engine/ShredExternal.h"
#include "engine/ShredRandom.h"
#include "engine/Shredder.h"
#include "fsutil/Text.h"
#include "fsutil/Handles.h"

#include <algorithm>
#include <cwctype>
#include <future>
#include <memory>

namespace {

constexpr int kShowRestore = 9;
constexpr int64_t kSmartFloor = 5242880;
// What the last filler gives up for the second round of free file records.
constexpr int64_t kRecordRoundRoom = 262144;
// The smallest write a filler tries before it takes the volume as full: one sector.
constexpr DWORD kSmallestFillerWrite = 512;
constexpr uint32_t kWorkFolderNumbers = 10000;
constexpr ULONGLONG kFillStatusIntervalMs = 250;

// Bytes available to the caller on the drive, or -1.
int64_t FreeBytes(wchar_t letter) {
  const std::wstring root = std::wstring(1, letter) + L":\\";
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(available.QuadPart);
}

// The errors with which a volume says it has no room left for this caller: the normal end of
// a filler, not a failure.
bool MeansVolumeFull(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == ERROR_NOT_ENOUGH_QUOTA;
}

void Fail(TShredResult& result, TShredStep step, DWORD error) {
  result.outcome = soFailed;
  result.step = step;
  result.error = error;
}

// Takes the failure of one filler into the drive's result: the first failure is the reason.
void TakeFailure(TShredResult& result, const TShredResult& part) {
  if (!result.Destroyed() || part.Destroyed()) return;
  Fail(result, part.step, part.error);
  result.offset = part.offset;
  result.passesDone = part.passesDone;
}

// The drive's progress as the overwrite of one filler sees it: it may ask whether to stop,
// but its titles and byte counts stay its own, or the drive's bar would jump about.
class TFillerProgress : public TSilentProgress {
 public:
  explicit TFillerProgress(TShredProgress& drive) : FDrive(drive) {}
  bool CancelRequested() const override { return FDrive.CancelRequested(); }

 private:
  TShredProgress& FDrive;
};

// A work folder this run has just made, live while its marker is held.
struct TWorkFolder {
  std::wstring path;
  tk::UniqueKernelHandle marker;
};

// Makes a new work folder in the drive's root. A name that exists already is someone else's
// (or another run's) and is passed over: never used, never emptied. ERROR_SUCCESS or the error.
DWORD CreateWorkFolder(wchar_t letter, TWorkFolder& work) {
  const uint32_t first = shredrandom::Draw(kWorkFolderNumbers);
  for (uint32_t i = 0; i < kWorkFolderNumbers; ++i) {
    const std::wstring path = std::wstring(1, letter) + L":\\~Tamberlock" +
                              std::to_wstring((first + i) % kWorkFolderNumbers) + L".tmp";
    if (!::CreateDirectoryW(path.c_str(), nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_ALREADY_EXISTS) continue;
      return error;
    }
    // Held without sharing for the whole run: the start-up cleanup of any process finds it in
    // use and leaves the folder alone. When the run ends, however it ends, the handle and the
    // marker go, and a crash leaves a folder that the next cleanup removes.
    tk::UniqueKernelHandle marker(::CreateFileW(TShredder::LiveMarkerPath(path).c_str(), GENERIC_WRITE | DELETE, 0,
                                                nullptr, CREATE_NEW,
                                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!marker) {
      const DWORD error = ::GetLastError();
      ::RemoveDirectoryW(path.c_str());  // made a moment ago, and only if still empty
      return error;
    }
    work.path = path;
    work.marker = std::move(marker);
    return ERROR_SUCCESS;
  }
  return ERROR_ALREADY_EXISTS;
}

}  // namespace

// Flushes a filler in the background while the next one is written: the disk takes the last
// filler's data while the cache takes the next, where a flush waited for at once stalls the
// writing (a fill in many flushed pieces ran a third slower than in one file). At most one flush
// runs; it is waited for, and its failure taken, before the next starts and before anything
// relies on the data being on the disk.
class TFillerFlusher {
 public:
  explicit TFillerFlusher(const TShredder::TFlushFunction& flush) : FFlush(flush) {}
  ~TFillerFlusher() { Wait(); }
  TFillerFlusher(const TFillerFlusher&) = delete;
  TFillerFlusher& operator=(const TFillerFlusher&) = delete;

  // Waits for the flush before; only when that one brought its data to the disk does this one
  // start. ERROR_SUCCESS, or the failure of the flush before.
  DWORD Start(tk::UniqueKernelHandle handle, const std::wstring& path) {
    if (const DWORD error = Wait()) return error;
    FPath = path;
    FRunning = std::async(std::launch::async, [this, h = std::move(handle)]() -> DWORD {
      if (FFlush ? FFlush(h.Get()) : ::FlushFileBuffers(h.Get())) return ERROR_SUCCESS;
      const DWORD error = ::GetLastError();
      return error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT;
    });
    return ERROR_SUCCESS;
  }

  // Waits for the running flush: ERROR_SUCCESS, or its failure (named by FailedPath).
  DWORD Wait() {
    if (!FRunning.valid()) return ERROR_SUCCESS;
    return FRunning.get();
  }
  const std::wstring& FailedPath() const { return FPath; }

 private:
  const TShredder::TFlushFunction& FFlush;
  std::future<DWORD> FRunning;
  std::wstring FPath;
};

void TShredder::ShowFillStatus(TShredProgress& progress) {
  progress.SetStatusText(fsutil::SubstituteParams(
      fsutil::TranslateText(L"Filling free space: %1 of %2"),
      {fsutil::FormatBytes(std::max<int64_t>(progress.Done(), 0)), fsutil::FormatBytes(std::max<int64_t>(progress.Total(), 0))}));
}

std::wstring TShredder::FillerFileName(const std::wstring& folder, int k) {
  return folder + L"\\~Tamberlocktmp." + std::to_wstring(k);
}

std::wstring TShredder::LiveMarkerPath(const std::wstring& workFolder) { return workFolder + L"\\~Tamberlock.live"; }

int64_t TShredder::FillerSizeForFreeSpace(int64_t freeBytes) const {
  if (!FSmartFillerFileSize) return FFillerFileSize;
  const int64_t smart = freeBytes / 10 > kSmartFloor ? freeBytes / 10 : kSmartFloor;
  return std::min<int64_t>(smart, FFillerFileSize);
}

std::wstring TShredder::FileSystemName(wchar_t letter) const {
  if (FFileSystemNameSource) return FFileSystemNameSource(letter);
  const std::wstring root = std::wstring(1, letter) + L":\\";
  wchar_t name[MAX_PATH + 1] = {};
  if (!::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1)) return {};
  return name;
}

bool TShredder::WipesFileRecordsOn(const std::wstring& fileSystem) const {
  if (_wcsicmp(fileSystem.c_str(), L"NTFS") == 0) return FWipeFileRecordsOnNtfs;
  // FAT (12 and 16), FAT32 and exFAT.
  if (_wcsnicmp(fileSystem.c_str(), L"FAT", 3) == 0 || _wcsicmp(fileSystem.c_str(), L"exFAT") == 0)
    return FWipeFileRecordsOnFat;
  return true;
}

TShredResult TShredder::WriteFillerFile(const std::wstring& fileName, const TFillerBlock& zeroBlock, int64_t size,
                                        TShredProgress* progress, bool append, TFillerFlusher* flusher) {
  TShredResult r;
  r.path = fileName;
  tk::UniqueKernelHandle h(::CreateFileW(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         append ? OPEN_EXISTING : CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
  if (!h) {
    Fail(r, TShredStep::Create, ::GetLastError());
    return r;
  }
  LARGE_INTEGER none{}, end{};
  if (append && !::SetFilePointerEx(h.Get(), none, &end, FILE_END)) {
    Fail(r, TShredStep::Write, ::GetLastError());
    return r;
  }
  const auto& zeros = zeroBlock.zeros;
  int64_t written = 0;
  // The drive's bar moves while a filler grows, a few times a second (a large filler takes
  // a while, and a bar that stands still looks hung).
  const int64_t doneBefore = progress ? progress->Done() : 0;
  ULONGLONG shownAt = ::GetTickCount64();
  DWORD last = 1;
  DWORD blockSize = static_cast<DWORD>(zeros.size());
  while (written < size && last > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(size - written, static_cast<int64_t>(blockSize)));
    last = 0;
    if (!::WriteFile(h.Get(), zeros.data(), chunk, &last, nullptr)) {
      const DWORD error = ::GetLastError();
      if (!MeansVolumeFull(error)) {
        Fail(r, TShredStep::Write, error);
        r.offset = end.QuadPart + written;
        break;
      }
      last = 0;
    }
    // A volume that refuses a block may still take a smaller one: the filler ends only when
    // not even the smallest write takes anything (the volume is full).
    if (last == 0 && blockSize > kSmallestFillerWrite) {
      blockSize = std::max<DWORD>(blockSize / 2, kSmallestFillerWrite);
      last = 1;
      continue;
    }
    written += last;
    r.bytesOverwritten = written;
    CheckCancel(progress, nullptr);
    if (progress && ::GetTickCount64() - shownAt >= kFillStatusIntervalMs) {
      shownAt = ::GetTickCount64();
      progress->SetDone(std::min(doneBefore + written, progress->Total()));
      ShowFillStatus(*progress);
    }
  }
  // The fillers must really take the space on the disk: data that never left the cache
  // overwrote nothing.
  if (!r.Destroyed()) return r;
  if (flusher) {
    if (const DWORD error = flusher->Start(std::move(h), fileName)) {
      r.path = flusher->FailedPath();
      Fail(r, TShredStep::Flush, error);
    }
  } else if (!(FFillerFlush ? FFillerFlush(h.Get()) : ::FlushFileBuffers(h.Get()))) {
    Fail(r, TShredStep::Flush, ::GetLastError());
  }
  return r;
}

bool TShredder::OverwriteFiller(const std::wstring& name, TShredResult& result) {
  if (TotalPasses() <= 1) return true;
  TTargetPath target;
  target.shown = target.io = name;
  const TShredResult filler = OverwriteTarget(target, false, true, nullptr, true, 2);
  result.bytesOverwritten += filler.bytesOverwritten;
  if (filler.Cancelled()) throw EShredCancelled();
  TakeFailure(result, filler);
  return filler.Destroyed();
}

bool TShredder::RunFreeSpaceFillers(const std::wstring& workFolder, int64_t free, const TFillerBlock& zero,
                                    TShredProgress& progress, TShredResult& result) {
  // Fillers end on a cluster's end: the tail of a last cluster must get every pass too.
  const int64_t cluster = QueryClusterSize(workFolder);
  const int64_t fileSize = (FillerSizeForFreeSpace(free) + cluster - 1) / cluster * cluster;
  // Each filler is created with the first pass's data; only the passes after it overwrite it
  // in place. Every free cluster still gets every pass, and is written once less.
  const int32_t passes = TotalPasses();
  TFillerBlock firstPass;
  // One pass: nothing reopens a filler once it is written, so its flush may run on while the
  // next is written. More passes overwrite each filler at once, and flush as they go.
  TFillerFlusher flusher(FFillerFlush);
  auto create = [&](const std::wstring& name, int64_t size) {
    firstPass.zeros.assign(zero.zeros.size(), 0);
    if (passes >= 1 && !FillPassBlock(1, firstPass.zeros)) {
      Fail(result, TShredStep::PassData, ERROR_SUCCESS);
      return false;
    }
    const bool last = size == INT64_MAX;
    const TShredResult filler =
        WriteFillerFile(name, firstPass, size, &progress, false, passes <= 1 && !last ? &flusher : nullptr);
    result.bytesOverwritten += filler.bytesOverwritten;
    TakeFailure(result, filler);
    if (!filler.Destroyed()) return false;
    if (passes >= 1 && FOnStartingFileOverwritePass) FOnStartingFileOverwritePass(this, name, 1, passes);
    CheckCancel(&progress, nullptr);
    return true;
  };
  int n = 0;
  while (free > fileSize) {
    const std::wstring name = FillerFileName(workFolder, ++n);
    if (!create(name, fileSize) || !OverwriteFiller(name, result)) return false;
    CheckCancel(&progress, nullptr);
    free = FreeBytes(workFolder[0]);
    progress.SetDone(progress.Total() - free);
    ShowFillStatus(progress);
  }
  // The last filler takes all the space that is left: it grows until the volume refuses
  // more, since space the caller is not shown (reserved blocks, quotas) may hold old data too.
  // Every filler before is on the disk before the last one takes what is left.
  if (const DWORD error = flusher.Wait()) {
    TShredResult failed;
    failed.path = flusher.FailedPath();
    Fail(failed, TShredStep::Flush, error);
    TakeFailure(result, failed);
    return false;
  }
  const std::wstring last = FillerFileName(workFolder, n + 1);
  if (!create(last, INT64_MAX) || !OverwriteFiller(last, result)) return false;
  CheckCancel(&progress, nullptr);
  if (!WipesFileRecordsOn(FileSystemName(workFolder[0]))) return true;
  return WipeAllFreeFileRecords(workFolder, last, zero, firstPass, progress, result);
}

bool TShredder::WipeAllFreeFileRecords(const std::wstring& workFolder, const std::wstring& lastFiller,
                                       const TFillerBlock& zero, const TFillerBlock& firstPass,
                                       TShredProgress& progress, TShredResult& result) {
  // With every cluster taken, what is left free are the file system's own records.
  if (!WipeFreeFileRecords(workFolder, 1, zero, progress, result)) return false;
  // Some file systems hand out their last free records only with room to grow their table:
  // a second round gets that room from the last filler, which then takes back what is left.
  // The room held the filler's own data, never anything older.
  {
    tk::UniqueKernelHandle h(::CreateFileW(lastFiller.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!h || !::GetFileSizeEx(h.Get(), &size)) return true;
    LARGE_INTEGER end{};
    end.QuadPart = std::max<LONGLONG>(0, size.QuadPart - kRecordRoundRoom);
    if (!::SetFilePointerEx(h.Get(), end, nullptr, FILE_BEGIN) || !::SetEndOfFile(h.Get())) return true;
  }
  if (!WipeFreeFileRecords(workFolder, 2, zero, progress, result)) return false;
  // What the filler takes back gets the first pass as it grows, the rest in place.
  const int32_t passes = TotalPasses();
  const TShredResult grown = WriteFillerFile(lastFiller, passes >= 1 ? firstPass : zero, INT64_MAX, &progress, true);
  result.bytesOverwritten += grown.bytesOverwritten;
  TakeFailure(result, grown);
  if (!grown.Destroyed()) return false;
  if (passes >= 1 && FOnStartingFileOverwritePass) FOnStartingFileOverwritePass(this, lastFiller, 1, passes);
  CheckCancel(&progress, nullptr);
  return OverwriteFiller(lastFiller, result);
}

TShredOutcome TShredder::OverwriteDriveFreeSpace(const std::wstring& drive, bool silent) {
  return WipeDriveFreeSpace(drive, silent).outcome;
}

TShredResult TShredder::WipeDriveFreeSpace(const std::wstring& drive, bool silent) {
  TShredResult result;
  result.kind = TShredKind::Drive;
  result.path = drive;
  // No drive, no run: never guess at a volume.
  if (drive.empty() || !std::iswalpha(drive[0])) {
    Fail(result, TShredStep::Find, ERROR_INVALID_DRIVE);
    return result;
  }
  const wchar_t letter = static_cast<wchar_t>(std::towupper(drive[0]));
  result.path = std::wstring(1, letter) + L":";
  TFixedSettings fixed{*this};
  result.passesTotal = TotalPasses();
  if (!FUseBuiltInFreeSpaceWipe) {
    // Started, not awaited: what the program then does is its own to report.
    const DWORD error = LaunchExternal(FormatExternalCommand(FExternalFreeSpaceCommand, drive), kShowRestore);
    if (error != ERROR_SUCCESS) Fail(result, TShredStep::Start, error);
    return result;
  }

  TWorkFolder work;
  if (const DWORD error = CreateWorkFolder(letter, work)) {
    Fail(result, TShredStep::Create, error);
    return result;
  }
  // The drive's progress is the caller's; the overwrites of single fillers see it only to ask
  // whether to stop.
  TSilentProgress silentProgress;
  TShredProgress& progress = FProgress ? *FProgress : silentProgress;
  TFillerProgress fillerProgress(progress);
  struct RestoreProgress {
    TShredder& engine;
    TShredProgress* saved;
    ~RestoreProgress() { engine.FProgress = saved; }
  } restore{*this, FProgress};
  FProgress = &fillerProgress;

  auto zero = std::make_unique<TFillerBlock>();
  zero->zeros.assign(static_cast<size_t>(std::max(FFillerBlockSize, 1)), 0);
  const int64_t free = FreeBytes(letter);
  progress.SetTitle(fsutil::SubstituteParams(fsutil::TranslateText(L"Tamberlock free space on drive %1:"), {letter}));
  progress.SetTotal(free);
  ShowFillStatus(progress);
  if (!silent) progress.Show();
  try {
    // The names step runs while the fillers still hold the free space: folders then take new
    // entries only where old ones were.
    if (RunFreeSpaceFillers(work.path, free, *zero, progress, result) &&
        (!WipesFolderNamesOn(FileSystemName(letter)) || RunNamesStep(work.path, progress)))
      result.passesDone = result.passesTotal;
  } catch (const EShredCancelled&) {
    if (result.Destroyed()) {
      result.outcome = soCancelled;
      result.step = TShredStep::Cancel;
    }
  } catch (...) {
    if (result.Destroyed()) Fail(result, TShredStep::None, ERROR_SUCCESS);
  }
  progress.SetStatusText(fsutil::TranslateText(L"Removing the filler files"));

  // The fillers go first: the rest of the removal renames every entry through long names,
  // and a full volume may refuse to store them. The folder stays marked as live until only
  // the empty folder is left.
  for (int k = 1; ::GetFileAttributesW(FillerFileName(work.path, k).c_str()) != INVALID_FILE_ATTRIBUTES; ++k)
    ObscureAndDelete(FillerFileName(work.path, k));
  for (int round : {1, 2})
    if (::GetFileAttributesW(RecordFolderName(work.path, round).c_str()) != INVALID_FILE_ATTRIBUTES)
      ObscureAndDelete(RecordFolderName(work.path, round));
  work.marker.Reset();
  progress.Hide();
  // A work folder that stays keeps the drive full: that is no success. (Once unmarked, the
  // empty folder may have gone already to another process's start-up cleanup.)
  const bool stillThere = ::GetFileAttributesW(work.path.c_str()) != INVALID_FILE_ATTRIBUTES;
  const TShredOutcome removal = stillThere ? ObscureAndDelete(work.path) : soCompleted;
  const DWORD removalError = ::GetLastError();
  if (removal != soCompleted) {
    TShredResult folder;
    folder.path = work.path;
    folder.kind = TShredKind::Folder;
    Fail(folder, TShredStep::Delete, removalError);
    result.survivors.push_back(folder);
    if (result.outcome != soFailed) Fail(result, TShredStep::Delete, folder.error);
  }
  return result;
}
