// Free space: filler files that take all of a drive's free space, overwritten and removed.
#include "dialogs/MessageDialog.h"
#include "engine/ShredErrors.h"
#include "engine/ShredExternal.h"
#include "engine/ShredRandom.h"
#include "engine/Shredder.h"
#include "fsutil/Text.h"
#include "toolkit/Application.h"
#include "toolkit/Handles.h"

#include <algorithm>
#include <cwctype>
#include <memory>


namespace {

constexpr int kShowRestore = 9;
constexpr int64_t kSmartFloor = 5242880;
// What the last filler gives up for the second round of free file records.
constexpr int64_t kRecordRoundRoom = 262144;
// The smallest write a filler tries before it takes the volume as full: one sector.
constexpr DWORD kSmallestFillerWrite = 512;

// Bytes available to the caller on the drive, or -1.
int64_t FreeBytes(wchar_t letter) {
  const std::wstring root = std::wstring(1, letter) + L":\\";
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(available.QuadPart);
}

}  // namespace

std::wstring TShredder::FillerFileName(const std::wstring& folder, int k) {
  return folder + L"\\~Tamberlocktmp." + std::to_wstring(k);
}

int64_t TShredder::FillerSizeForFreeSpace(int64_t freeBytes) const {
  if (!FSmartFillerFileSize) return FFillerFileSize;
  const int64_t smart = freeBytes / 10 > kSmartFloor ? freeBytes / 10 : kSmartFloor;
  return std::min<int64_t>(smart, FFillerFileSize);
}

TShredOutcome TShredder::WriteFillerFile(const std::wstring& fileName, const TFillerBlock& zeroBlock,
                                         int64_t size, TShredProgress* progress, bool append) {
  tk::UniqueKernelHandle h(::CreateFileW(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         append ? OPEN_EXISTING : CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
  if (!h) return soFailed;
  LARGE_INTEGER none{};
  if (append && !::SetFilePointerEx(h.Get(), none, nullptr, FILE_END)) return soFailed;
  const auto& zeros = zeroBlock.zeros;
  int64_t written = 0;
  DWORD last = 1;
  DWORD blockSize = static_cast<DWORD>(zeros.size());
  while (written < size && last > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(size - written, static_cast<int64_t>(blockSize)));
    last = 0;
    ::WriteFile(h.Get(), zeros.data(), chunk, &last, nullptr);
    // A volume that refuses a block may still take a smaller one: the filler ends only when
    // not even the smallest write takes anything (the volume is full).
    if (last == 0 && blockSize > kSmallestFillerWrite) {
      blockSize = std::max<DWORD>(blockSize / 2, kSmallestFillerWrite);
      last = 1;
      continue;
    }
    written += last;
    PumpMessages();
    if (progress && progress->CancelRequested()) throw EShredCancelled();
    if (EventCancelled()) throw EShredCancelled();
  }
  ::FlushFileBuffers(h.Get());  // the fillers must really take the space on the disk
  return soCompleted;
}

TShredOutcome TShredder::RunFreeSpaceFillers(const std::wstring& workFolder, int64_t free,
                                             const TFillerBlock& zero, TShredProgress* progress,
                                             bool& failed) {
  // Fillers end on a cluster's end: the tail of a last cluster must get every pass too.
  const int64_t cluster = QueryClusterSize(workFolder);
  const int64_t fileSize = (FillerSizeForFreeSpace(free) + cluster - 1) / cluster * cluster;
  // Each filler is created with the first pass's data; only the passes after it overwrite it
  // in place. Every free cluster still gets every pass, and is written once less.
  const int32_t passes = TotalPasses();
  TFillerBlock firstPass;
  auto create = [&](const std::wstring& name, int64_t size, bool append) {
    firstPass.zeros.assign(zero.zeros.size(), 0);
    if (passes >= 1 && !FillPassBlock(1, firstPass.zeros)) return soFailed;
    const TShredOutcome r = WriteFillerFile(name, firstPass, size, progress, append);
    if (r == soCompleted && passes >= 1 && FOnStartingFileOverwritePass)
      FOnStartingFileOverwritePass(this, name, 1, passes);
    return r;
  };
  auto overwrite = [&](const std::wstring& name) {
    if (passes <= 1) return;
    const TShredOutcome r = OverwriteTarget(name, false, true, progress, true, 2);
    if (r == soCancelled) throw EShredCancelled();
    if (r == soFailed) failed = true;
  };
  int n = 0;
  while (free > fileSize) {
    const std::wstring name = FillerFileName(workFolder, ++n);
    if (create(name, fileSize, false) == soFailed) {
      failed = true;
      break;
    }
    if (EventCancelled()) throw EShredCancelled();
    overwrite(name);
    if (failed) break;
    if (EventCancelled()) throw EShredCancelled();
    free = FreeBytes(workFolder[0]);
    progress->SetDone(progress->Total() - free);
    tk::Application().ProcessMessages();
    if (progress->CancelRequested()) throw EShredCancelled();
    if (EventCancelled()) throw EShredCancelled();
  }
  if (!failed) {
    // The last filler takes all the space that is left: it grows until the volume refuses
    // more, since space the caller is not shown (reserved blocks, quotas) may hold old data too.
    const std::wstring name = FillerFileName(workFolder, n + 1);
    if (create(name, INT64_MAX, false) == soFailed) failed = true;
    if (EventCancelled()) throw EShredCancelled();
    if (!failed) {
      overwrite(name);
      if (EventCancelled()) throw EShredCancelled();
    }
  }
  if (!failed)
    failed = WipeAllFreeFileRecords(workFolder, FillerFileName(workFolder, n + 1), zero, firstPass, progress) == soFailed;
  return failed ? soFailed : soCompleted;
}

TShredOutcome TShredder::WipeAllFreeFileRecords(const std::wstring& workFolder, const std::wstring& lastFiller,
                                                const TFillerBlock& zero, const TFillerBlock& firstPass,
                                                TShredProgress* progress) {
  // With every cluster taken, what is left free are the file system's own records.
  if (WipeFreeFileRecords(workFolder, 1, zero, progress) == soFailed) return soFailed;
  // Some file systems hand out their last free records only with room to grow their table:
  // a second round gets that room from the last filler, which then takes back what is left.
  // The room held the filler's own data, never anything older.
  {
    tk::UniqueKernelHandle h(::CreateFileW(lastFiller.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!h || !::GetFileSizeEx(h.Get(), &size)) return soCompleted;
    LARGE_INTEGER end{};
    end.QuadPart = std::max<LONGLONG>(0, size.QuadPart - kRecordRoundRoom);
    if (!::SetFilePointerEx(h.Get(), end, nullptr, FILE_BEGIN) || !::SetEndOfFile(h.Get())) return soCompleted;
  }
  if (WipeFreeFileRecords(workFolder, 2, zero, progress) == soFailed) return soFailed;
  // What the filler takes back gets the first pass as it grows, the rest in place.
  const int32_t passes = TotalPasses();
  if (WriteFillerFile(lastFiller, passes >= 1 ? firstPass : zero, INT64_MAX, progress, true) == soFailed)
    return soFailed;
  if (passes >= 1 && FOnStartingFileOverwritePass) FOnStartingFileOverwritePass(this, lastFiller, 1, passes);
  if (EventCancelled()) throw EShredCancelled();
  if (passes <= 1) return soCompleted;
  const TShredOutcome r = OverwriteTarget(lastFiller, false, true, progress, true, 2);
  if (r == soCancelled) throw EShredCancelled();
  return r;
}

TShredOutcome TShredder::OverwriteDriveFreeSpace(const std::wstring& drive, bool silent) {
  // No drive, no run: never guess at a volume.
  if (drive.empty() || !std::iswalpha(drive[0])) return soFailed;
  bool failed = false;
  bool cancelled = false;
  if (!FUseBuiltInFreeSpaceWipe) {
    if (LaunchExternal(FormatExternalCommand(FExternalFreeSpaceCommand, drive), kShowRestore) < 32) {
      failed = true;
      dialogs::ShowMessageDialog(fsutil::TranslateText(L"Error running external (3rd party) free space shredder"),
                             dialogs::mtError, dialogs::Buttons({dialogs::mbOK}), 0);
    }
  } else {
    auto progress = OperationProgress();
    auto zero = std::make_unique<TFillerBlock>();
    zero->zeros.assign(static_cast<size_t>(std::max(FFillerBlockSize, 1)), 0);
    const wchar_t letter = static_cast<wchar_t>(std::towupper(drive[0]));
    const std::wstring workFolder =
        std::wstring(1, letter) + L":\\~Tamberlock" + std::to_wstring(shredrandom::Draw(10000)) + L".tmp";
    ::CreateDirectoryW(workFolder.c_str(), nullptr);
    const int64_t free = FreeBytes(letter);
    progress->SetTitle(fsutil::SubstituteParams(fsutil::TranslateText(L"Tamberlock free space on drive %1:"), {letter}));
    progress->SetTotal(free);
    const tk::TCursor savedCursor = tk::Application().ScreenCursor();
    if (!silent) {
      tk::Application().SetScreenCursor(tk::crAppStart);
      progress->Show();
    }
    try {
      RunFreeSpaceFillers(workFolder, free, *zero, progress.get(), failed);
    } catch (...) {
      cancelled = true;
    }
    // The fillers go first: the rest of the removal renames every entry through long names,
    // and a full volume may refuse to store them.
    for (int k = 1; ::GetFileAttributesW(FillerFileName(workFolder, k).c_str()) != INVALID_FILE_ATTRIBUTES; ++k)
      ObscureAndDelete(FillerFileName(workFolder, k));
    // A work folder that stays keeps the drive full: that is no success.
    if (ObscureAndDelete(workFolder) != soCompleted) failed = true;
    if (!silent) tk::Application().SetScreenCursor(savedCursor);
  }
  return failed ? soFailed : cancelled ? soCancelled : soCompleted;
}
