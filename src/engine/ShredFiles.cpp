// Files and folders: in-place overwrite, obscuring removal, tree walks, external hand-over.
#include "engine/PassData.h"
#include "engine/ShredOpenFile.h"
#include "engine/ShredErrors.h"
#include "engine/ShredExternal.h"
#include "engine/ShredRandom.h"
#include "engine/Shredder.h"
#include "fsutil/DirIterator.h"
#include "fsutil/FileIterator.h"
#include "fsutil/PathJoin.h"
#include "fsutil/ReparsePoints.h"
#include "fsutil/Paths.h"
#include "fsutil/SystemInfo.h"
#include "fsutil/Text.h"
#include "fsutil/Handles.h"

#include <algorithm>
#include <memory>


namespace {

constexpr DWORD kAttrRoHiddenSystem =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// 1 January 1980, 00:00:00, as a DOS date-time.
constexpr uint32_t kDos1980 = 0x00210000;
constexpr int kShowMinimized = 6;

bool IsReparsePoint(DWORD attr) { return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT); }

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

using shredfile::OpenExclusive;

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

// --- DestroyTarget --------------------------------------------------------------------------

TShredResult TShredder::DestroyTarget(const std::wstring& path, bool segmentOnly, bool silent, bool keepFile) {
  // The entries of a tree go with their folders; only the name the caller gave stays in an index.
  const bool outermost = FDestroyNesting == 0;
  struct Nesting {
    int& depth;
    ~Nesting() { --depth; }
  } nesting{++FDestroyNesting};
  TFixedSettings fixed{*this};  // a window changing the level mid-way changes nothing here
  if (outermost && !FInJob && FProgress) FProgress->Reset();  // a cancel of an earlier call is over
  TShredResult result = DestroyEntry(path, segmentOnly, silent, keepFile);
  result.path = path;
  if (outermost && !FInJob) FShortFolders.clear(), FFinalFolders.clear();  // folders may be renamed from now on
  if (outermost && result.removed && !keepFile && FUseBuiltInShredder && !IsDevicePath(path)) NoteRemovedName(path);
  // Within a tree the names count against their folder, which is scrubbed before it goes.
  else if (result.removed && !keepFile && FUseBuiltInShredder && !IsDevicePath(path)) RecordRemovedName(path);
  return result;
}

TShredOutcome TShredder::DestroyFileOrDir(const std::wstring& path, bool segmentOnly, bool silent,
                                          bool keepFile) {
  return DestroyTarget(path, segmentOnly, silent, keepFile).outcome;
}

namespace {

TShredResult FailedResult(TShredKind kind, TShredStep step, DWORD error) {
  TShredResult r;
  r.kind = kind;
  r.outcome = soFailed;
  r.step = step;
  r.error = error;
  return r;
}

}  // namespace

TShredResult TShredder::DestroyEntry(const std::wstring& path, bool segmentOnly, bool silent, bool keepFile) {
  const DWORD attr = ::GetFileAttributesW(path.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return FailedResult(TShredKind::File, error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                                              ? TShredStep::Find : TShredStep::Open, error);
  }
  if (attr & FILE_ATTRIBUTE_REPARSE_POINT) {
    const fsutil::TReparseInfo reparse = fsutil::ReparseInfoOf(path);
    if (reparse.kind == fsutil::TReparseKind::Link) return RemoveLink(path, attr);
    if (reparse.kind != fsutil::TReparseKind::None) {
      // Its data may live elsewhere (a cloud, a shared store): neither overwritten nor removed.
      TShredResult r = FailedResult((attr & FILE_ATTRIBUTE_DIRECTORY) ? TShredKind::Folder : TShredKind::File,
                                    TShredStep::Reparse, ERROR_SUCCESS);
      r.reparseTag = reparse.tag;
      return r;
    }
  }
  if (attr & FILE_ATTRIBUTE_DIRECTORY) return DestroyDirTree(path, silent);
  bool attributesKnown = true;
  if (attr & kAttrRoHiddenSystem)
    attributesKnown = ::SetFileAttributesW(path.c_str(), attr & ~kAttrRoHiddenSystem) != FALSE;
  TTargetPath target = TargetPathOf(path);
  target.known = path;
  if (attributesKnown) target.attributes = attr & ~kAttrRoHiddenSystem;
  target.original = attr;
  if (FUseBuiltInShredder) return OverwriteTarget(target, segmentOnly, silent, nullptr, keepFile, 1);
  TShredResult r;
  r.kind = TShredKind::File;
  if (const DWORD error = LaunchExternal(FormatExternalCommand(FExternalFileCommand, target.shown), kShowMinimized)) {
    ::SetFileAttributesW(path.c_str(), attr);
    r = FailedResult(TShredKind::File, TShredStep::Start, error);
  }
  return r;
}

TShredResult TShredder::RemoveLink(const std::wstring& path, DWORD attr) {
  TShredResult r;
  r.kind = TShredKind::Link;
  auto remove = [&] {
    return (attr & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str());
  };
  if (remove()) {
    r.removed = true;
    return r;
  }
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
  if (remove()) {
    r.removed = true;
    return r;
  }
  r = FailedResult(TShredKind::Link, TShredStep::Delete, ::GetLastError());
  return r;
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
  TFixedSettings fixed{*this};
  return OverwriteTarget(TTargetPath{.shown = path, .io = path}, segmentOnly, silent, outerProgress, keepFile,
                         firstPass)
      .outcome;
}

TShredResult TShredder::OverwriteTarget(const TTargetPath& target, bool segmentOnly, bool silent,
                                        TShredProgress* outerProgress, bool keepFile, int32_t firstPass) {
  const std::wstring& path = target.io;
  TShredResult r;
  r.kind = IsDevicePath(path) ? TShredKind::Device : TShredKind::File;
  auto fail = [&r](TShredStep step, DWORD error) {
    r.outcome = soFailed;
    r.step = step;
    r.error = error;
  };
  FLastVerifyMismatch = kVerified;
  const uint32_t cluster = ClusterSizeOf(path);
  const int32_t totalPasses = TotalPasses();
  const int32_t skippedPasses = std::clamp(firstPass - 1, 0, std::max(totalPasses, 0));
  r.passesTotal = totalPasses;
  r.passesDone = skippedPasses;
  const bool device = r.kind == TShredKind::Device;
  TShredProgress* progress = OverwriteProgress(silent);
  int64_t originalSize = -1;
  std::wstring finalPath;
  shredfile::TOpenFile kept;  // the handle the file is removed through
  try {
    if (!silent) progress->Show();
    // Nothing may keep the file from being opened for writing. A file that is about to go
    // and is known to be writable keeps its attributes: changing them would be a wasted call.
    const bool writable = target.attributes != INVALID_FILE_ATTRIBUTES && !(target.attributes & FILE_ATTRIBUTE_READONLY);
    if (keepFile || !writable) ::SetFileAttributesW(path.c_str(), 0);
    int64_t size = 0;
    bool sizeKnown = false;
    if (device) sizeKnown = DeviceSize(path, size);
#ifdef TAMBERLOCK_TEST_HOOKS
    if (BeforeOpenHook()) BeforeOpenHook()(path);
#endif
    shredfile::TOpenFile open = OpenExclusive(path, device);
    tk::UniqueKernelHandle& h = open.handle;
    if (!h) {
      fail(TShredStep::Open, open.error);
    } else if (!device && !CheckOpenTarget(target, h.Get(), r, finalPath)) {
      h.Reset();  // not the file that was chosen, or not one to overwrite: left as it is
    } else {
      if (!device) {
        LARGE_INTEGER fileSize{};
        sizeKnown = ::GetFileSizeEx(h.Get(), &fileSize) != FALSE;
        size = fileSize.QuadPart;
        if (sizeKnown) originalSize = size;
      }
      if (!sizeKnown || size < 0) fail(TShredStep::Size, sizeKnown ? ERROR_SUCCESS : ::GetLastError());
      // Cover the whole last cluster: it may hold the tail of older data.
      if (r.Destroyed() && size % cluster != 0) size += cluster - size % cluster;
      uint64_t start = 0;
      int64_t count = size;
      if (r.Destroyed() && segmentOnly) {
        start = FSegmentOffset;
        count = std::min<int64_t>(size - static_cast<int64_t>(FSegmentOffset), static_cast<int64_t>(FSegmentLength));
        // A segment that starts past the end has nothing of the file to overwrite.
        if (count < 0 || (count == 0 && size > 0)) fail(TShredStep::Segment, ERROR_SUCCESS);
      }
      if (r.Destroyed()) {
        const std::wstring title =
            FOnOverwriteDataRequest ? fsutil::TranslateText(L"Custom") : MethodDisplayName(ActiveSettings().method);
        TPassBlock block = TakePassBlock();
        struct KeepBlock {
          TShredder& engine;
          TPassBlock& block;
          ~KeepBlock() { engine.KeepPassBlock(std::move(block)); }
        } keepBlock{*this, block};
        for (int32_t pass = skippedPasses + 1; pass <= totalPasses && r.Destroyed(); ++pass) {
          progress->SetTitle(fsutil::SubstituteParams(fsutil::TranslateText(L"Tamberlock (%1 pass %2/%3) %4"),
                                                   {title, pass, totalPasses, target.known.empty() ? target.io : target.known}));
          progress->SetTotal(count);  // after the caption: a caption still waiting is the last file's
          if (FOnStartingFileOverwritePass) FOnStartingFileOverwritePass(this, target.shown, pass, totalPasses);
          CheckCancel(progress, outerProgress);
          if (!SeekTo(h.Get(), start)) {
            fail(TShredStep::Write, ::GetLastError());
            r.offset = static_cast<int64_t>(start);
            break;
          }
          int64_t remaining = count;
          if (!FOnOverwriteDataRequest && !PreparePassBlock(pass, block)) fail(TShredStep::PassData, ERROR_SUCCESS);
          while (remaining > 0 && r.Destroyed()) {
            progress->SetDone(count - remaining);
            CheckCancel(progress, outerProgress);
            if (FOnOverwriteDataRequest && !PreparePassBlock(pass, block)) {
              fail(TShredStep::PassData, ERROR_SUCCESS);
              break;
            }
            const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(remaining, FFileBufferSize));
            DWORD written = 0;
            // A write that reports success but moves nothing would never end the pass.
            if (chunk == 0 || !::WriteFile(h.Get(), block.bytes.data(), chunk, &written, nullptr) || written == 0) {
              const DWORD error = ::GetLastError();
              fail(TShredStep::Write, chunk == 0 ? ERROR_INVALID_PARAMETER : error);
              r.offset = static_cast<int64_t>(start) + (count - remaining);
              break;
            }
            remaining -= written;
            r.bytesOverwritten += written;
          }
          // Write-through is a request some platforms ignore: each pass reaches the disk
          // before the next one starts (and before the file is deleted).
          if (r.Destroyed() && !::FlushFileBuffers(h.Get()) && !device) fail(TShredStep::Flush, ::GetLastError());
          if (r.Destroyed()) ++r.passesDone;
        }
#ifdef TAMBERLOCK_TEST_HOOKS
        if (r.Destroyed() && AfterLastPassHook()) AfterLastPassHook()(h.Get());
#endif
        if (r.Destroyed() && ActiveSettings().verify && totalPasses > 0 && !FOnOverwriteDataRequest) {
          h.Reset();  // read back through a handle of its own, past the cache where allowed
          FLastVerifyMismatch = VerifyLastPass(path, device, start, count, block.bytes);
          if (FLastVerifyMismatch != kVerified) {
            fail(TShredStep::Verify, ERROR_SUCCESS);
            r.offset = FLastVerifyMismatch;
            ++FVerifyFailures;
          } else {
            r.verified = true;
            // The file is taken again for its removal; it must still be the one verified.
            if (!device) {
              open = OpenExclusive(path, false);
              if (!h) {
                fail(TShredStep::Open, open.error);
              } else {
                const shredfile::TFileFacts again = shredfile::ReadFacts(h.Get(), true);
                if (!finalPath.empty() && !shredfile::SamePath(again.finalPath, finalPath)) {
                  fail(TShredStep::Outside, ERROR_SUCCESS);
                  r.elsewhere = again.finalPath;
                  h.Reset();
                }
              }
            }
          }
        }
        if (r.Destroyed() && !keepFile && !device) kept = std::move(open);
      }
    }
  } catch (const EShredCancelled&) {
    r.outcome = soCancelled;
    r.step = TShredStep::Cancel;
  } catch (...) {
    if (r.Destroyed()) fail(TShredStep::None, ERROR_SUCCESS);
  }
  if (!FInJob) progress->Hide();
  // A survivor keeps its length: the passes covered the rest of its last cluster too.
  if (!r.Destroyed() && !keepFile && !device && r.bytesOverwritten > 0 && originalSize >= 0) {
    if (tk::UniqueKernelHandle h = OpenExclusive(path, false).handle)
      if (SeekTo(h.Get(), static_cast<uint64_t>(originalSize))) ::SetEndOfFile(h.Get());
  }
  // Only a file whose every pass went out loses its name; anything less stays as it was.
  if (r.Destroyed() && !keepFile) {
    DWORD error = ERROR_SUCCESS;
    const TShredStep step = RemoveOverwrittenFile(target, kept, finalPath, error);
    if (step == TShredStep::None)
      r.removed = true;
    else
      fail(step, error);
  } else if (!r.Destroyed() && !keepFile && target.original != INVALID_FILE_ATTRIBUTES) {
    ::SetFileAttributesW(path.c_str(), target.original);
  }
  FLastOverwriteOutcome = r.outcome;
  return r;
}

// --- Verification ---------------------------------------------------------------------------

#ifdef TAMBERLOCK_TEST_HOOKS
TShredder::TAfterLastPassHook& TShredder::AfterLastPassHook() {
  static TAfterLastPassHook hook;
  return hook;
}

TShredder::TBeforeOpenHook& TShredder::BeforeOpenHook() {
  static TBeforeOpenHook hook;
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

std::wstring TShredder::RandomizedName(const std::wstring& name) {
  std::wstring candidate = name;
  bool dotMet = false;
  for (size_t i = candidate.size(); i-- > 0;) {
    if (!dotMet && candidate[i] == L'.') {
      dotMet = true;
      continue;
    }
    candidate[i] = static_cast<wchar_t>(L'A' + shredrandom::Draw(26));
  }
  return candidate;
}

std::wstring TShredder::RandomizeFileName(const std::wstring& folder, const std::wstring& name) {
  for (int attempt = 0; attempt < kRandomNameAttempts; ++attempt) {
    std::wstring candidate = RandomizedName(name);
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
  return ObscureAndDelete(TTargetPath{.shown = path, .io = path});
}

TShredder::TObscuredName TShredder::ObscureName(const TTargetPath& target) {
  // The new names are made from the short form; they are given in the folder the calls use.
  std::wstring path = target.io;
  const std::wstring folder = FolderPart(path);
  TObscuredName result{path, ERROR_SUCCESS};
  const std::wstring newName = RandomizeFileName(folder, NamePart(target.shown));
  if (!newName.empty()) {
    if (::MoveFileW(path.c_str(), (folder + newName).c_str()))
      path = folder + newName;
    else
      result.error = ::GetLastError();
  }
  std::wstring shortTarget = path;
  for (wchar_t letter = L'a'; letter <= L'z'; ++letter) {
    const std::wstring candidate = folder + letter + L".";
    if (!FileExistsNotDir(candidate)) {
      shortTarget = candidate;
      break;
    }
  }
  const std::wstring longName = LongObscureNameIn(folder, FolderPart(target.shown));
  result.path = path;
  if (::MoveFileW(path.c_str(), longName.c_str()))
    result.path = ::MoveFileW(longName.c_str(), shortTarget.c_str()) ? shortTarget : longName;
  return result;
}

TShredStep TShredder::RemoveOverwrittenFile(const TTargetPath& target, shredfile::TOpenFile& open,
                                             const std::wstring& finalPath, DWORD& error) {
  try {
    if (!open.handle || !open.canDelete || finalPath.empty()) {
      open.handle.Reset();
      return RemoveOverwrittenFileByName(target, error);
    }
    // Every step goes through the handle the passes were written through: whatever happens to
    // the names around it, only this file is renamed and deleted.
    const HANDLE h = open.handle.Get();
    const size_t cut = finalPath.find_last_of(L'\\');
    const std::wstring finalFolder = finalPath.substr(0, cut);
    const std::wstring ownName = finalPath.substr(cut + 1);
    // A name that is taken makes its rename fail, and the next candidate is tried: no look
    // before each rename, which costs as much as the rename itself.
    for (int attempt = 0; attempt < kRandomNameAttempts; ++attempt)
      if (shredfile::RenameOpenFile(h, finalFolder, RandomizedName(NamePart(target.shown)))) break;
    shredfile::RenameOpenFile(h, finalFolder, LongObscureNamePart(FolderPart(target.shown)));
    for (wchar_t letter = L'a'; letter <= L'z'; ++letter)
      if (shredfile::RenameOpenFile(h, finalFolder, std::wstring(1, letter))) break;
    if (SeekTo(h, 0)) ::SetEndOfFile(h);
    fsutil::SetFileTimesFromDosDateTime(h, kDos1980);
    if (shredfile::DeleteOpenFile(h)) {
      open.handle.Reset();  // the name goes as the handle closes
      return TShredStep::None;
    }
    error = ::GetLastError();
    // Its data is gone, but its name could not be: it goes back to the name the user knows.
    shredfile::RenameOpenFile(h, finalFolder, ownName);
    open.handle.Reset();
    if (target.original != INVALID_FILE_ATTRIBUTES) ::SetFileAttributesW(target.io.c_str(), target.original);
    return TShredStep::Delete;
  } catch (...) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return TShredStep::Delete;
  }
}

TShredStep TShredder::RemoveOverwrittenFileByName(const TTargetPath& target, DWORD& error) {
  try {
    const TObscuredName obscured = ObscureName(target);
    if (tk::UniqueKernelHandle h = OpenExclusive(obscured.path, false).handle) {
      if (SeekTo(h.Get(), 0)) ::SetEndOfFile(h.Get());
      fsutil::SetFileTimesFromDosDateTime(h.Get(), kDos1980);
    }
    if (::DeleteFileW(obscured.path.c_str())) return TShredStep::None;
    error = ::GetLastError();
    if (obscured.path != target.io) ::MoveFileW(obscured.path.c_str(), target.io.c_str());
    if (target.original != INVALID_FILE_ATTRIBUTES) ::SetFileAttributesW(target.io.c_str(), target.original);
    return TShredStep::Delete;
  } catch (...) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return TShredStep::Delete;
  }
}

std::wstring TShredder::LongObscureNamePart(const std::wstring& shownFolder) {
  // Within the classic path limit as long as the folder leaves room; past it the rename goes
  // through the system's own path form, and the whole name fits.
  if (shownFolder.size() + 1 < MAX_PATH - 2) return LongObscureName(shownFolder).substr(shownFolder.size());
  return std::wstring(245, L'a') + L".aaa";
}

bool TShredder::CheckOpenTarget(const TTargetPath& target, HANDLE h, TShredResult& r, std::wstring& finalPath) {
  const shredfile::TFileFacts facts = shredfile::ReadFacts(h, true);
  auto fail = [&r](TShredStep step) {
    r.outcome = soFailed;
    r.step = step;
    r.error = ERROR_SUCCESS;
    return false;
  };
  if (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    r.reparseTag = facts.tag;
    return fail(TShredStep::Reparse);  // it turned into a reparse point since it was looked at
  }
  if (facts.links > 1) {
    r.otherNames = facts.links - 1;
    return fail(TShredStep::HardLinks);
  }
  finalPath = facts.finalPath;
  if (finalPath.empty()) return true;  // the system cannot tell where it is: the name alone
  // Where the file really is must be where it was chosen: in its folder (a link to a file
  // elsewhere resolves elsewhere) and, in a tree, inside the tree.
  const size_t cut = finalPath.find_last_of(L'\\');
  const std::wstring finalFolder = finalPath.substr(0, cut), finalName = finalPath.substr(cut + 1);
  const std::wstring folder = fsutil::StripTrailingBackslash(FolderPart(target.io));
  auto known = FFinalFolders.find(folder);
  if (known == FFinalFolders.end()) known = FFinalFolders.emplace(folder, shredfile::FinalFolderPath(folder)).first;
  const std::wstring ownName = NamePart(target.io);
  const bool nameMatches = shredfile::SamePath(finalName, ownName) || ownName.find(L'~') != std::wstring::npos;
  // A drive's root comes back as "U:\", a file in it as "U:\name": compare without the separator.
  auto bare = [](std::wstring p) {
    while (!p.empty() && p.back() == L'\\') p.pop_back();
    return p;
  };
  const bool folderMatches = known->second.empty() || shredfile::SamePath(bare(finalFolder), bare(known->second));
  const bool insideTree = FWalkRoot.empty() || shredfile::LiesWithin(finalPath, FWalkRoot);
  if (nameMatches && folderMatches && insideTree) return true;
  r.elsewhere = finalPath;
  finalPath.clear();
  return fail(TShredStep::Outside);
}

TShredStep TShredder::RemoveEmptyFolder(const std::wstring& folder, DWORD& error) {
  // RemoveDirectoryW takes only an empty folder: whatever is inside stays with it.
  WIN32_FIND_DATAW data{};
  {
    tk::UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (find) {
      do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") {
          error = ERROR_DIR_NOT_EMPTY;
          return TShredStep::Contents;
        }
      } while (::FindNextFileW(find.Get(), &data));
    }
  }
  const DWORD attr = ::GetFileAttributesW(folder.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & kAttrRoHiddenSystem))
    ::SetFileAttributesW(folder.c_str(), attr & ~kAttrRoHiddenSystem);
  ScrubFolderBeforeRemoval(folder);
  const TObscuredName obscured = ObscureName(TTargetPath{.shown = folder, .io = folder});
  if (::RemoveDirectoryW(obscured.path.c_str())) return TShredStep::None;
  error = ::GetLastError();
  if (obscured.path != folder) ::MoveFileW(obscured.path.c_str(), folder.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES) ::SetFileAttributesW(folder.c_str(), attr);
  return TShredStep::Delete;
}

// Removes one of the engine's own items (a work folder and what it holds) under meaningless
// names; what the user chose goes through RemoveOverwrittenFile and RemoveEmptyFolder instead.
TShredOutcome TShredder::ObscureAndDelete(const TTargetPath& target) {
  try {
    const DWORD firstAttr = ::GetFileAttributesW(target.io.c_str());
    // The engine's own folders hold no reparse points it made: whatever it meets is not followed.
    if (IsReparsePoint(firstAttr)) return RemoveLink(target.io, firstAttr).outcome;
    const std::wstring finalName = ObscureName(target).path;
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
    if (tk::UniqueKernelHandle h = OpenExclusive(finalName, false).handle) {
      if (SeekTo(h.Get(), 0)) ::SetEndOfFile(h.Get());
      fsutil::SetFileTimesFromDosDateTime(h.Get(), kDos1980);
    }
    return ::DeleteFileW(finalName.c_str()) ? soCompleted : soFailed;
  } catch (...) {
    return soFailed;
  }
}

// --- DestroyDirTree -------------------------------------------------------------------------

TShredResult TShredder::DestroyDirTree(const std::wstring& path, bool silent) {
  TShredResult r;
  r.kind = TShredKind::Folder;
  r.path = path;
  auto launch = [&](const std::wstring& folder) {
    const DWORD error =
        LaunchExternal(FormatExternalCommand(FExternalFolderCommand, fsutil::ShortPathOf(folder)), kShowMinimized);
    if (error && r.outcome != soCancelled) {
      r.outcome = soFailed;
      r.step = TShredStep::Start;
      r.error = error;
    }
  };
  if (!FUseBuiltInShredder && !FExternalShredsFilesFirst && !FExternalFolderCommand.empty()) {
    launch(path);
    return r;
  }
  {
    // The tree as the system resolves it now, its root held so that it cannot be swapped for
    // something else while its files are overwritten: a file that resolves outside it (through a
    // folder swapped for a link, or a link the listing did not show) is left alone.
    tk::UniqueKernelHandle rootHold(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    struct TWalkRoot {
      std::wstring& root;
      std::wstring saved;
      ~TWalkRoot() { root = saved; }
    } walkRoot{FWalkRoot, FWalkRoot};
    if (FWalkRoot.empty() && rootHold) FWalkRoot = shredfile::FinalPathOf(rootHold.Get());
    // Hidden and system folders belong to the tree too: their files are overwritten as well.
    // A file that survives stays where it is, with its folders; the rest of the tree still goes.
    fsutil::TFileIterator files;
    files.SetIncludeHiddenDirs(true);
    files.SetDirectory(path);
    files.SetRecurseSubDirs(true);
    files.SetIncludeDirNames(false);
    files.SetOmitStartDirPrefix(false);
    files.Reset();
    for (std::wstring file = files.Next(); !file.empty(); file = files.Next()) {
      TShredResult inner = DestroyTarget(file, false, silent, false);
      if (inner.Cancelled()) {
        // The job stops here: the file in hand stays as it is, and so does everything not reached.
        r.outcome = soCancelled;
        r.step = TShredStep::Cancel;
        r.survivors.push_back(std::move(inner));
        return r;
      }
      if (inner.Destroyed()) {
        ++(inner.kind == TShredKind::Link ? r.linksRemoved : r.filesDestroyed);
      } else {
        r.survivors.push_back(std::move(inner));
      }
    }
  }
  fsutil::TDirIterator dirs;
  dirs.SetIncludeHiddenDirs(true);
  dirs.SetDirectory(path);
  dirs.SetReverseFormat(true);
  dirs.SetIncludeStartDir(true);
  dirs.Reset();
  const std::wstring start = fsutil::StripTrailingBackslash(path);
  auto holdsSurvivor = [&r](const std::wstring& folder) {
    const std::wstring prefix = folder + L"\\";
    for (const TShredResult& s : r.survivors)
      if (s.path.size() > prefix.size() && _wcsnicmp(s.path.c_str(), prefix.c_str(), prefix.size()) == 0) return true;
    return false;
  };
  bool startRemoved = false;
  DWORD startError = ERROR_SUCCESS;
  for (std::wstring dir = dirs.Next(); !dir.empty(); dir = dirs.Next()) {
    if (!FUseBuiltInShredder && !FExternalFolderCommand.empty()) {
      launch(dir);
      continue;
    }
    const bool isStart = _wcsicmp(fsutil::StripTrailingBackslash(dir).c_str(), start.c_str()) == 0;
    const DWORD attr = ::GetFileAttributesW(dir.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT) && !isStart) {
      // The walk never entered it. A link goes as a link; any other reparse point (a OneDrive
      // folder, say) keeps its data elsewhere and is left alone, by the same decision as files.
      TShredResult entry = DestroyEntry(dir, false, silent, false);
      entry.path = dir;
      if (entry.removed)
        ++r.linksRemoved;
      else
        r.survivors.push_back(std::move(entry));
      continue;
    }
    // A folder that keeps a survivor stays with it: the survivor already says why.
    if (holdsSurvivor(dir)) continue;
    DWORD error = ERROR_SUCCESS;
    const TShredStep step = RemoveEmptyFolder(dir, error);
    if (step == TShredStep::None) {
      ++r.foldersRemoved;
      if (isStart) startRemoved = true;
      else RecordRemovedName(dir);
    } else if (isStart) {
      startError = error;
    } else {
      TShredResult folder = FailedResult(TShredKind::Folder, TShredStep::Delete, error);
      folder.path = dir;
      r.survivors.push_back(std::move(folder));
    }
  }
  if (!FUseBuiltInShredder && !FExternalFolderCommand.empty()) return r;
  if (startRemoved && r.survivors.empty()) {
    r.removed = true;
  } else if (r.outcome == soCompleted) {
    r.outcome = soFailed;
    r.step = r.survivors.empty() ? TShredStep::Delete : TShredStep::Contents;
    r.error = r.survivors.empty() ? startError : ERROR_SUCCESS;
  }
  return r;
}
