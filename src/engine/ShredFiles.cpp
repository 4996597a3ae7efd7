// Files and folders: in-place overwrite, obscuring removal, tree walks, external hand-over.
#include "engine/PassData.h"
#include "engine/ShredErrors.h"
#include "engine/ShredExternal.h"
#include "engine/ShredRandom.h"
#include "engine/Shredder.h"
#include "fsutil/DirIterator.h"
#include "fsutil/FileIterator.h"
#include "fsutil/Paths.h"
#include "fsutil/SystemInfo.h"
#include "fsutil/Text.h"
#include "toolkit/Handles.h"

#include <algorithm>
#include <memory>


namespace {

constexpr DWORD kAttrRoHiddenSystem =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// 1 January 1980, 00:00:00, as a DOS date-time.
constexpr uint32_t kDos1980 = 0x00210000;
constexpr int kShowMinimized = 6;

bool IsLink(DWORD attr) { return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT); }

bool FileExistsNotDir(const std::wstring& path) {
  DWORD attr = ::GetFileAttributesW(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring FolderPart(const std::wstring& path) {
  auto pos = path.find_last_of(L"\\:");
  return pos == std::wstring::npos ? std::wstring() : path.substr(0, pos + 1);
}

std::wstring NamePart(const std::wstring& path) {
  auto pos = path.find_last_of(L"\\:");
  return pos == std::wstring::npos ? path : path.substr(pos + 1);
}

// Opens a target for overwriting: exclusive, write-through, never through a link.
tk::UniqueKernelHandle OpenExclusive(const std::wstring& path, bool device) {
  tk::UniqueKernelHandle h(::CreateFileW(
      path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH | (device ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
      nullptr));
  if (h && !device) {
    // The attributes alone: the full file information also asks for the volume's serial
    // number, which on some systems costs more than a small file's whole overwrite.
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (::GetFileInformationByHandleEx(h.Get(), FileAttributeTagInfo, &info, sizeof(info)) &&
        (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      h.Reset();  // a link: its target is not ours to write
  }
  return h;
}

bool SeekTo(HANDLE h, uint64_t position) {
  LARGE_INTEGER pos;
  pos.QuadPart = static_cast<LONGLONG>(position);
  return ::SetFilePointerEx(h, pos, nullptr, FILE_BEGIN) != FALSE;
}

}  // namespace

// --- Shared pieces --------------------------------------------------------------------------

bool TShredder::EventCancelled() {
  if (!FOnCheckForUserCancel) return false;
  bool userCancelled = false;
  FOnCheckForUserCancel(this, userCancelled);
  return userCancelled;
}

void TShredder::CheckCancel(TShredProgress* own, TShredProgress* outer) {
  if ((own && own->CancelRequested()) || (outer && outer->CancelRequested()) || EventCancelled())
    throw EShredCancelled();
}

uint32_t TShredder::QueryClusterSize(const std::wstring& path) {
  if (path.size() < 3 || path[1] != L':' || (path[2] != L'\\' && path[2] != L'/')) return 1;
  const std::wstring root = std::wstring(1, path[0]) + L":\\";
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!::GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &totalClusters))
    return 1;
  const uint32_t cluster = sectorsPerCluster * bytesPerSector;
  return cluster ? cluster : 1;
}

bool TShredder::IsDevicePath(const std::wstring& path) { return path.find(L"\\\\.\\") != std::wstring::npos; }

wchar_t TShredder::DeviceDriveLetter(const std::wstring& devicePath) {
  return devicePath.size() >= 5 ? devicePath[4] : L'\0';
}

// --- DestroyFileOrDir -----------------------------------------------------------------------

TShredResult TShredder::DestroyTarget(const std::wstring& path, bool segmentOnly, bool silent, bool keepFile) {
  TShredResult result;
  result.path = path;
  result.outcome = DestroyFileOrDir(path, segmentOnly, silent, keepFile);
  return result;
}

TShredOutcome TShredder::DestroyFileOrDir(const std::wstring& path, bool segmentOnly, bool silent,
                                          bool keepFile) {
  // The entries of a tree go with their folders; only the name the caller gave stays in an index.
  const bool outermost = FDestroyNesting == 0;
  struct Nesting {
    int& depth;
    ~Nesting() { --depth; }
  } nesting{++FDestroyNesting};
  const TShredOutcome outcome = DestroyEntry(path, segmentOnly, silent, keepFile);
  if (outermost && !FInJob) FShortFolders.clear();  // folders may be renamed from now on
  if (outermost && !keepFile && FUseBuiltInShredder && !IsDevicePath(path) &&
      ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
    NoteRemovedName(path);
  return outcome;
}

TShredOutcome TShredder::DestroyEntry(const std::wstring& path, bool segmentOnly, bool silent, bool keepFile) {
  const DWORD attr = ::GetFileAttributesW(path.c_str());
  if (IsLink(attr)) return RemoveLink(path, attr);
  bool attributesKnown = attr != INVALID_FILE_ATTRIBUTES;
  if (attributesKnown && (attr & kAttrRoHiddenSystem))
    attributesKnown = ::SetFileAttributesW(path.c_str(), attr & ~kAttrRoHiddenSystem) != FALSE;
  // A path that does not exist takes the folder route too, and fails there.
  if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY)) return DestroyDirTree(path, silent);
  TTargetPath target = TargetPathOf(path);
  if (attributesKnown) target.attributes = attr & ~kAttrRoHiddenSystem;
  if (FUseBuiltInShredder) return OverwriteTarget(target, segmentOnly, silent, nullptr, keepFile, 1);
  LaunchExternal(FormatExternalCommand(FExternalFileCommand, target.shown), kShowMinimized);
  return soCompleted;
}

TShredOutcome TShredder::RemoveLink(const std::wstring& path, DWORD attr) {
  auto remove = [&] {
    return (attr & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str());
  };
  if (remove()) return soCompleted;
  // A read-only link: clear the flag on the link itself, never on its target.
  tk::UniqueKernelHandle h(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h.Get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      FILE_BASIC_INFO basic{};
      basic.FileAttributes = (info.dwFileAttributes & ~kAttrRoHiddenSystem) | FILE_ATTRIBUTE_NORMAL;
      ::SetFileInformationByHandle(h.Get(), FileBasicInfo, &basic, sizeof(basic));
    }
  }
  h.Reset();
  return remove() ? soCompleted : soFailed;
}

// --- OverwriteTarget ------------------------------------------------------------------------

namespace {

// Size of a device from its partition record; false when unknown.
bool DeviceSize(const std::wstring& path, int64_t& size) {
  PARTITION_INFORMATION info{};
  const std::wstring volume = std::wstring(L"\\\\.\\") + TShredder::DeviceDriveLetter(path) + L":";
  if (!fsutil::GetPartitionInformation(volume, info)) return false;
  size = info.PartitionLength.QuadPart;
  return true;
}

}  // namespace

TShredOutcome TShredder::OverwriteTarget(const std::wstring& path, bool segmentOnly, bool silent,
                                         TShredProgress* outerProgress, bool keepFile, int32_t firstPass) {
  return OverwriteTarget(TTargetPath{path, path, INVALID_FILE_ATTRIBUTES}, segmentOnly, silent, outerProgress, keepFile,
                         firstPass);
}

TShredOutcome TShredder::OverwriteTarget(const TTargetPath& target, bool segmentOnly, bool silent,
                                         TShredProgress* outerProgress, bool keepFile, int32_t firstPass) {
  const std::wstring& path = target.io;
  bool failed = false;
  bool cancelled = false;
  FLastVerifyMismatch = kVerified;
  const uint32_t cluster = ClusterSizeOf(path);
  const int32_t totalPasses = TotalPasses();
  const bool device = IsDevicePath(path);
  {
    // Nobody sees the window of a silent overwrite: it gets none (making one costs more
    // than a small file's shredding).
    std::unique_ptr<TShredProgress> progress =
        silent && !FProgress ? std::make_unique<TSilentProgress>() : TakeProgress();
    try {
      if (!silent) progress->Show();
      // Nothing may keep the file from being opened for writing. A file that is about to go
      // and is known to be writable keeps its attributes: changing them would be a wasted call.
      const bool writable = target.attributes != INVALID_FILE_ATTRIBUTES && !(target.attributes & FILE_ATTRIBUTE_READONLY);
      if (keepFile || !writable) ::SetFileAttributesW(path.c_str(), 0);
      int64_t size = 0;
      bool sizeKnown = false;
      if (device) sizeKnown = DeviceSize(path, size);
      tk::UniqueKernelHandle h = OpenExclusive(path, device);
      if (!h) {
        failed = true;
      } else {
        if (!device) {
          LARGE_INTEGER fileSize{};
          sizeKnown = ::GetFileSizeEx(h.Get(), &fileSize) != FALSE;
          size = fileSize.QuadPart;
        }
        if (sizeKnown && size >= 0) {
          // Cover the whole last cluster: it may hold the tail of older data.
          if (size % cluster != 0) size += cluster - size % cluster;
          uint64_t start = 0;
          int64_t count = size;
          if (segmentOnly) {
            start = FSegmentOffset;
            count = std::min<int64_t>(size - static_cast<int64_t>(FSegmentOffset),
                                      static_cast<int64_t>(FSegmentLength));
          }
          progress->SetTotal(count);
          const std::wstring title = FOnOverwriteDataRequest ? fsutil::TranslateText(L"Custom") : MethodDisplayName(FMethod);
          TPassBlock block = TakePassBlock();
          struct KeepBlock {
            TShredder& engine;
            TPassBlock& block;
            ~KeepBlock() { engine.KeepPassBlock(std::move(block)); }
          } keepBlock{*this, block};
          for (int32_t pass = std::max(firstPass, 1); pass <= totalPasses && !failed; ++pass) {
            progress->SetTitle(fsutil::SubstituteParams(fsutil::TranslateText(L"Tamberlock (%1 pass %2/%3) %4"),
                                                     {title, pass, totalPasses, target.shown}));
            progress->SetDone(0);
            if (FOnStartingFileOverwritePass) FOnStartingFileOverwritePass(this, target.shown, pass, totalPasses);
            PumpMessages();
            CheckCancel(progress.get(), outerProgress);
            if (!SeekTo(h.Get(), start)) {
              failed = true;
              break;
            }
            int64_t remaining = count;
            if (!FOnOverwriteDataRequest) failed = !PreparePassBlock(pass, block);
            while (remaining > 0 && !failed) {
              progress->SetDone(progress->Total() - remaining);
              CheckCancel(progress.get(), outerProgress);
              if (FOnOverwriteDataRequest) failed = !PreparePassBlock(pass, block);
              const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(remaining, FFileBufferSize));
              DWORD written = 0;
              // A write that reports success but moves nothing would never end the pass.
              if (!failed && (chunk == 0 || !::WriteFile(h.Get(), block.bytes.data(), chunk, &written, nullptr) || written == 0))
                failed = true;
              remaining -= written;
            }
            // Write-through is a request some platforms ignore: each pass reaches the disk
            // before the next one starts (and before the file is deleted).
            if (!failed && !::FlushFileBuffers(h.Get()) && !device) failed = true;
          }
#ifdef TAMBERLOCK_TEST_HOOKS
          if (!failed && AfterLastPassHook()) AfterLastPassHook()(h.Get());
#endif
          if (!failed && FVerify && totalPasses > 0 && !FOnOverwriteDataRequest) {
            h.Reset();  // read back through a handle of its own, past the cache where allowed
            FLastVerifyMismatch = VerifyLastPass(path, device, start, count, block.bytes);
            if (FLastVerifyMismatch != kVerified) {
              failed = true;
              ++FVerifyFailures;
            }
          }
        }
      }
    } catch (...) {
      cancelled = true;
    }
    KeepProgress(std::move(progress));
  }
  if (!keepFile) ObscureAndDelete(target);
  const TShredOutcome outcome = failed ? soFailed : cancelled ? soCancelled : soCompleted;
  FLastOverwriteOutcome = outcome;
  return outcome;
}

// --- Verification ---------------------------------------------------------------------------

#ifdef TAMBERLOCK_TEST_HOOKS
TShredder::TAfterLastPassHook& TShredder::AfterLastPassHook() {
  static TAfterLastPassHook hook;
  return hook;
}
#endif

int64_t TShredder::VerifyLastPass(const std::wstring& path, bool device, uint64_t start, int64_t count,
                                  const TShredBlock& block) {
  const DWORD share = device ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | (device ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  tk::UniqueKernelHandle h(::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                         flags | FILE_FLAG_NO_BUFFERING, nullptr));
  bool unbuffered = static_cast<bool>(h);
  if (!h) h.Reset(::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!h || block.empty()) return 0;
  // Unbuffered reads start and end on sector bounds: read from the bound at or before start.
  constexpr uint64_t kAlign = 4096;
  const uint64_t first = unbuffered ? start / kAlign * kAlign : start;
  const size_t bufferSize = std::max<size_t>(block.size() / kAlign * kAlign, kAlign);
  uint8_t* buffer = static_cast<uint8_t*>(::VirtualAlloc(nullptr, bufferSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!buffer) return 0;
  struct Free { uint8_t* p; ~Free() { ::VirtualFree(p, 0, MEM_RELEASE); } } release{buffer};
  if (!SeekTo(h.Get(), first)) return static_cast<int64_t>(start);
  const uint64_t end = start + static_cast<uint64_t>(count);
  for (uint64_t at = first; at < end;) {
    DWORD got = 0;
    if (!::ReadFile(h.Get(), buffer, static_cast<DWORD>(bufferSize), &got, nullptr) || got == 0)
      return static_cast<int64_t>(std::max(at, start));  // what cannot be read back is not verified
    for (DWORD i = 0; i < got && at + i < end; ++i) {
      if (at + i < start) continue;
      const uint64_t offset = at + i;
      if (buffer[i] != block[(offset - start) % block.size()]) return static_cast<int64_t>(offset);
    }
    at += got;
  }
  return kVerified;
}

// --- ObscureAndDelete -----------------------------------------------------------------------

std::wstring TShredder::RandomizeFileName(const std::wstring& folder, const std::wstring& name) {
  std::wstring candidate = name;
  for (int attempt = 0; attempt < 5; ++attempt) {
    bool dotMet = false;
    for (size_t i = candidate.size(); i-- > 0;) {
      if (!dotMet && candidate[i] == L'.') {
        dotMet = true;
        continue;
      }
      candidate[i] = static_cast<wchar_t>(L'A' + shredrandom::Draw(26));
    }
    if (!FileExistsNotDir(folder + candidate)) return candidate;
  }
  return {};
}

std::wstring TShredder::LongObscureName(const std::wstring& folder) {
  std::wstring longName = folder + std::wstring(245, L'a') + L".aaa";
  if (longName.size() > 260) longName = longName.substr(0, 258) + longName.back();
  return longName;
}

namespace {

// The long name a file passes through, as long as the one made in `shownFolder`, given in
// `folder` (the same folder, perhaps written longer: then past the classic path limit).
std::wstring LongObscureNameIn(const std::wstring& folder, const std::wstring& shownFolder) {
  if (folder == shownFolder) return TShredder::LongObscureName(folder);
  const std::wstring name = TShredder::LongObscureName(shownFolder).substr(shownFolder.size());
  return (folder.size() + name.size() < MAX_PATH ? folder : fsutil::WithLongPathPrefix(folder)) + name;
}

}  // namespace

TShredOutcome TShredder::ObscureAndDelete(const std::wstring& path) {
  return ObscureAndDelete(TTargetPath{path, path, INVALID_FILE_ATTRIBUTES});
}

TShredOutcome TShredder::ObscureAndDelete(const TTargetPath& target) {
  try {
    const DWORD firstAttr = ::GetFileAttributesW(target.io.c_str());
    if (IsLink(firstAttr)) return RemoveLink(target.io, firstAttr);

    // The new names are made from the short form; they are given in the folder the calls use.
    std::wstring path = target.io;
    const std::wstring folder = FolderPart(path);
    const std::wstring newName = RandomizeFileName(folder, NamePart(target.shown));
    if (!newName.empty() && ::MoveFileW(path.c_str(), (folder + newName).c_str())) path = folder + newName;

    std::wstring shortTarget = path;
    for (wchar_t letter = L'a'; letter <= L'z'; ++letter) {
      const std::wstring candidate = folder + letter + L".";
      if (!FileExistsNotDir(candidate)) {
        shortTarget = candidate;
        break;
      }
    }
    const std::wstring longName = LongObscureNameIn(folder, FolderPart(target.shown));
    std::wstring finalName = path;
    if (::MoveFileW(path.c_str(), longName.c_str()))
      finalName = ::MoveFileW(longName.c_str(), shortTarget.c_str()) ? shortTarget : longName;

    const DWORD attr = ::GetFileAttributesW(finalName.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY)) {
      TShredOutcome outcome = soCompleted;
      fsutil::TFileIterator entries;
      entries.SetDirectory(finalName);
      entries.SetRecurseSubDirs(false);
      entries.SetIncludeDirNames(true);
      entries.SetOmitStartDirPrefix(false);
      entries.Reset();
      for (std::wstring entry = entries.Next(); !entry.empty(); entry = entries.Next()) {
        outcome = ObscureAndDelete(entry);
        if (outcome != soCompleted) break;
      }
      if (outcome == soCompleted) outcome = ::RemoveDirectoryW(finalName.c_str()) ? soCompleted : soFailed;
      return outcome;
    }
    if (tk::UniqueKernelHandle h = OpenExclusive(finalName, false)) {
      if (SeekTo(h.Get(), 0)) ::SetEndOfFile(h.Get());
      fsutil::SetFileTimesFromDosDateTime(h.Get(), kDos1980);
    }
    return ::DeleteFileW(finalName.c_str()) ? soCompleted : soFailed;
  } catch (...) {
    return soFailed;
  }
}

// --- DestroyDirTree -------------------------------------------------------------------------

TShredOutcome TShredder::DestroyDirTree(const std::wstring& path, bool silent) {
  TShredOutcome outcome = soCompleted;
  if (!FUseBuiltInShredder && !FExternalShredsFilesFirst && !FExternalFolderCommand.empty()) {
    LaunchExternal(FormatExternalCommand(FExternalFolderCommand, fsutil::ShortPathOf(path)), kShowMinimized);
    return soCompleted;
  }
  {
    // Hidden and system folders belong to the tree too: their files are overwritten as well.
    fsutil::TFileIterator files;
    files.SetIncludeHiddenDirs(true);
    files.SetDirectory(path);
    files.SetRecurseSubDirs(true);
    files.SetIncludeDirNames(false);
    files.SetOmitStartDirPrefix(false);
    files.Reset();
    for (std::wstring file = files.Next(); !file.empty(); file = files.Next()) {
      outcome = DestroyFileOrDir(file, false, silent, false);
      if (outcome != soCompleted) return outcome;
    }
  }
  fsutil::TDirIterator dirs;
  dirs.SetIncludeHiddenDirs(true);
  dirs.SetDirectory(path);
  dirs.SetReverseFormat(true);
  dirs.SetIncludeStartDir(true);
  dirs.Reset();
  for (std::wstring dir = dirs.Next(); !dir.empty(); dir = dirs.Next()) {
    if (!FUseBuiltInShredder && !FExternalFolderCommand.empty())
      LaunchExternal(FormatExternalCommand(FExternalFolderCommand, fsutil::ShortPathOf(dir)), kShowMinimized);
    else
      outcome = ObscureAndDelete(dir);
  }
  return outcome;
}
