// File slack: the unused tail of a file's last cluster, overwritten past the end of the file.
#include "engine/ShredErrors.h"
#include "engine/Shredder.h"
#include "fsutil/FileIterator.h"
#include "fsutil/Paths.h"
#include "fsutil/Text.h"
#include "fsutil/Handles.h"

#include <algorithm>
#include <cwctype>
#include <memory>

namespace {

constexpr uint32_t kUnknownClusterSlack = 131072;

// Puts a file back as it was found, on every way out: length, all three times, attributes.
// The times go back as the exact values read, so backup tools see no change.
class SlackRestore {
 public:
  SlackRestore(const std::wstring& name, DWORD attributes, HANDLE h)
      : FName(name), FAttributes(attributes), FHandle(h) {}
  ~SlackRestore() { Restore(); }
  SlackRestore(const SlackRestore&) = delete;
  SlackRestore& operator=(const SlackRestore&) = delete;
  HANDLE Handle() const { return FHandle.Get(); }
  bool RememberTimes() {
    FHaveTimes = ::GetFileTime(FHandle.Get(), &FCreation, &FLastAccess, &FLastWrite) != FALSE;
    return FHaveTimes;
  }
  void CutBackTo(int64_t length) {
    FLength = length;
    FCutBack = true;
  }
  // 0, or the error of cutting the file back to its length (it is then longer than before).
  DWORD Restore() {
    if (!FHandle) return FCutBackError;
    if (FCutBack) {
      LARGE_INTEGER pos;
      pos.QuadPart = FLength;
      if (!::SetFilePointerEx(FHandle.Get(), pos, nullptr, FILE_BEGIN) || !::SetEndOfFile(FHandle.Get()))
        FCutBackError = ::GetLastError();
    }
    // Set last, after every write and the cut: nothing on this handle moves them again.
    if (FHaveTimes) ::SetFileTime(FHandle.Get(), &FCreation, &FLastAccess, &FLastWrite);
    FHandle.Reset();
    ::SetFileAttributesW(FName.c_str(), FAttributes);
    return FCutBackError;
  }

 private:
  std::wstring FName;
  DWORD FAttributes;
  tk::UniqueKernelHandle FHandle;
  FILETIME FCreation{}, FLastAccess{}, FLastWrite{};
  bool FHaveTimes = false;
  int64_t FLength = 0;
  bool FCutBack = false;
  DWORD FCutBackError = 0;
};

TShredResult SlackResult(const std::wstring& path, int32_t passes) {
  TShredResult result;
  result.path = path;
  result.kind = TShredKind::Slack;
  result.passesTotal = std::max(passes, 0);
  return result;
}

TShredResult Failed(TShredResult result, TShredStep step, DWORD error) {
  result.outcome = soFailed;
  result.step = step;
  result.error = error;
  return result;
}

// The walk: every file of the tree, hidden and system folders included; a linked folder is
// handed out by the iterator but never entered.
void PrepareWalk(fsutil::TFileIterator& it, const std::wstring& root) {
  it.SetIncludeHiddenDirs(true);
  it.SetDirectory(root);
  it.SetRecurseSubDirs(true);
  it.SetIncludeDirNames(false);
  it.SetOmitStartDirPrefix(false);
  it.Reset();
}

}  // namespace

TShredResult TShredder::OverwriteFileSlack(const std::wstring& filename) {
  TShredResult result = SlackResult(filename, TotalPasses());
  const std::wstring io = filename.size() >= MAX_PATH ? fsutil::WithLongPathPrefix(filename) : filename;
  const DWORD attributes = ::GetFileAttributesW(io.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failed(result, TShredStep::Find, ::GetLastError());
  // Slack belongs to this file only: a link has none of its own, and its target is not ours.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    result.kind = TShredKind::Link;
    return result;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Failed(result, TShredStep::Open, ERROR_DIRECTORY);
  if (!::SetFileAttributesW(io.c_str(), FILE_ATTRIBUTE_ARCHIVE)) return Failed(result, TShredStep::Open, ::GetLastError());
  HANDLE raw = ::CreateFileW(io.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (raw == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    ::SetFileAttributesW(io.c_str(), attributes);
    return Failed(result, TShredStep::Open, error);
  }
  SlackRestore file(io, attributes, raw);
  // Decided on the handle: the name may have become a link since its attributes were read.
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (::GetFileInformationByHandleEx(file.Handle(), FileAttributeTagInfo, &tag, sizeof(tag)) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    result.kind = TShredKind::Link;
    return result;
  }
  // Without the times to put back, the file would come out looking changed: leave it alone.
  if (!file.RememberTimes()) return Failed(result, TShredStep::Open, ::GetLastError());
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Handle(), &size)) return Failed(result, TShredStep::Size, ::GetLastError());
  uint32_t cluster = QueryClusterSize(filename);
  if (cluster == 1) cluster = kUnknownClusterSlack;
  const int64_t slack = size.QuadPart % cluster ? cluster - size.QuadPart % cluster : 0;
  file.CutBackTo(size.QuadPart);
  TShredBlock block(cluster);
  for (int32_t pass = 1; pass <= result.passesTotal; ++pass) {
    if (!FillPassBlock(pass, block)) return Failed(result, TShredStep::PassData, 0);
    DWORD written = 0, error = 0;
    if (!::SetFilePointerEx(file.Handle(), size, nullptr, FILE_BEGIN) ||
        !::WriteFile(file.Handle(), block.data(), static_cast<DWORD>(slack), &written, nullptr))
      error = ::GetLastError();
    if (error || written < slack) {
      result.offset = size.QuadPart + written;
      return Failed(result, TShredStep::Write, error);
    }
    if (slack > 0 && !::FlushFileBuffers(file.Handle())) return Failed(result, TShredStep::Flush, ::GetLastError());
    ++result.passesDone;
    result.bytesOverwritten += slack;
  }
  if (const DWORD error = file.Restore()) return Failed(result, TShredStep::Truncate, error);
  return result;
}

int TShredder::CountFilesUnder(const std::wstring& root) {
  fsutil::TFileIterator it;
  PrepareWalk(it, root);
  return it.Count();
}

TShredResult TShredder::OverwriteSlacksInTree(const std::wstring& root, TShredProgress* progress) {
  TShredResult result = SlackResult(root, TotalPasses());
  if (::GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES)
    return Failed(result, TShredStep::Find, ::GetLastError());
  fsutil::TFileIterator it;
  PrepareWalk(it, root);
  for (std::wstring file = it.Next(); !file.empty(); file = it.Next()) {
    TShredResult one;
    try {
      one = OverwriteFileSlack(file);
    } catch (const EShredCancelled&) {
      result.outcome = soCancelled;
      result.step = TShredStep::Cancel;
      return result;
    }
    if (!one.Destroyed()) {
      result.survivors.push_back(std::move(one));
    } else if (one.kind == TShredKind::Slack) {
      ++result.filesDestroyed;
      result.bytesOverwritten += one.bytesOverwritten;
    }
    progress->SetDone(progress->Done() + 1);
    if (progress->CancelRequested() || EventCancelled()) {
      result.outcome = soCancelled;
      result.step = TShredStep::Cancel;
      return result;
    }
  }
  if (!result.survivors.empty()) {
    result.outcome = soFailed;
    result.step = TShredStep::Contents;
  }
  return result;
}

TShredResult TShredder::OverwriteAllFileSlacks(char driveLetter, bool silent) {
  const wchar_t letter = static_cast<wchar_t>(std::towupper(static_cast<unsigned char>(driveLetter)));
  const std::wstring root = std::wstring(1, letter) + L":\\";
  auto progress = OperationProgress();
  progress->SetTitle(fsutil::SubstituteParams(fsutil::TranslateText(L"Shredding file slack on drive %1:"), {letter}));
  progress->SetTotal(CountFilesUnder(root));
  if (!silent) progress->Show();
  TShredResult result = OverwriteSlacksInTree(root, progress.get());
  result.path = std::wstring(1, letter) + L":";
  progress->Hide();
  return result;
}
