// Free file records: after the fillers have taken every free cluster, small files take the
// free records of the file system's file table (NTFS keeps a small file's data inside its
// record, so a deleted small file stays there), each holding as much data as still fits.
#include "engine/ShredErrors.h"
#include "engine/Shredder.h"
#include "fsutil/Text.h"
#include "fsutil/Handles.h"

#include <winioctl.h>

#include <algorithm>
#include <deque>


namespace {

// Files in a row that could take no data at all: the file system keeps no data in its
// records (FAT, exFAT, most others), so further empty files reach nothing.
constexpr int kMaxEmptyInARow = 16;
constexpr DWORD kDefaultRecordSize = 1024;

// The size of one file record on an NTFS volume; the common 1 KiB elsewhere.
DWORD FileRecordSize(wchar_t letter) {
  const std::wstring volume = std::wstring(L"\\\\.\\") + letter + L":";
  tk::UniqueKernelHandle h(::CreateFileW(volume.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
  NTFS_VOLUME_DATA_BUFFER data{};
  DWORD returned = 0;
  if (h && ::DeviceIoControl(h.Get(), FSCTL_GET_NTFS_VOLUME_DATA, nullptr, 0, &data, sizeof(data), &returned,
                             nullptr) &&
      data.BytesPerFileRecordSegment >= 1024 && data.BytesPerFileRecordSegment <= 65536)
    return data.BytesPerFileRecordSegment;
  return kDefaultRecordSize;
}

// What a file may try to hold, largest first: the record less its headers and name, then
// less and less when the volume refuses.
std::vector<DWORD> DataSizesFor(DWORD recordSize) {
  std::vector<DWORD> sizes;
  for (DWORD size = recordSize - 300; size >= 64; size = size * 3 / 4) sizes.push_back(size);
  for (DWORD size : {32u, 16u, 8u, 1u, 0u}) sizes.push_back(size);
  return sizes;
}

bool WriteWhole(HANDLE h, const uint8_t* data, DWORD size) {
  DWORD written = 0;
  return ::WriteFile(h, data, size, &written, nullptr) && written == size;
}

void Fail(TShredResult& result, TShredStep step, DWORD error) {
  if (!result.Destroyed()) return;  // the first failure is the reason
  result.outcome = soFailed;
  result.step = step;
  result.error = error;
}

}  // namespace

std::wstring TShredder::RecordFolderName(const std::wstring& workFolder, int round) {
  return workFolder + L"\\~r" + std::to_wstring(round);
}

bool TShredder::CreateRecordFile(const std::wstring& path, const std::vector<DWORD>& sizes, size_t& sizeIndex,
                                 const TFillerBlock& zero, TShredResult& result) {
  tk::UniqueKernelHandle h(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
  if (!h) return false;
  // The file is made with the first pass's data; a refused write tries the same file again
  // with less, down to none.
  const int32_t passes = TotalPasses();
  TShredBlock block(std::min<size_t>(sizes[std::min(sizeIndex, sizes.size() - 1)], zero.zeros.size()));
  const uint8_t* data = zero.zeros.data();
  if (passes >= 1 && !block.empty()) {
    if (!FillPassBlock(1, block)) {
      Fail(result, TShredStep::PassData, ERROR_SUCCESS);
      return true;
    }
    data = block.data();
  }
  DWORD size = 0;
  for (; sizeIndex < sizes.size(); ++sizeIndex) {
    size = std::min<DWORD>(sizes[sizeIndex], static_cast<DWORD>(zero.zeros.size()));
    if (size == 0 || WriteWhole(h.Get(), data, size)) break;
    LARGE_INTEGER start{};
    ::SetFilePointerEx(h.Get(), start, nullptr, FILE_BEGIN);
    ::SetEndOfFile(h.Get());
  }
  if (sizeIndex >= sizes.size()) sizeIndex = sizes.size() - 1;
  if (size == 0) return true;
  // What the record took must reach the disk, as any filler's data.
  if (!::FlushFileBuffers(h.Get())) {
    Fail(result, TShredStep::Flush, ::GetLastError());
    return true;
  }
  result.bytesOverwritten += size;
  // The passes after the first over exactly what the record holds: a byte more could move the
  // data out of the record into a cluster, and there is none.
  block.assign(size, 0);
  for (int32_t pass = 2; pass <= passes; ++pass) {
    LARGE_INTEGER start{};
    if (!FillPassBlock(pass, block)) {
      Fail(result, TShredStep::PassData, ERROR_SUCCESS);
      break;
    }
    if (!::SetFilePointerEx(h.Get(), start, nullptr, FILE_BEGIN) || !WriteWhole(h.Get(), block.data(), size)) {
      Fail(result, TShredStep::Write, ::GetLastError());
      result.passesDone = pass - 1;
      break;
    }
    if (!::FlushFileBuffers(h.Get())) {
      Fail(result, TShredStep::Flush, ::GetLastError());
      result.passesDone = pass - 1;
      break;
    }
    result.bytesOverwritten += size;
  }
  return true;
}

bool TShredder::WipeFreeFileRecords(const std::wstring& workFolder, int round, const TFillerBlock& zero,
                                    TShredProgress& progress, TShredResult& result) {
  progress.SetStatusText(fsutil::TranslateText(L"Wiping free file records\u2026"));
  CheckCancel(&progress, nullptr);
  const std::vector<DWORD> sizes = DataSizesFor(FileRecordSize(workFolder[0]));
  size_t sizeIndex = 0;

  // A tree of small folders rather than one big one: a folder whose index outgrows its own
  // record needs a cluster, and there is none left. Each folder makes room for two more first.
  const std::wstring root = RecordFolderName(workFolder, round);
  if (!::CreateDirectoryW(root.c_str(), nullptr)) return true;  // not even a folder fits
  std::deque<std::wstring> folders{root};
  // A bound for a file system that lets files be made without end.
  const int limit = std::max(FFileRecordLimit, 1);
  int entries = 1, emptyInARow = 0;
  bool tableFull = false;
  while (!folders.empty() && !tableFull && entries < limit && emptyInARow < kMaxEmptyInARow) {
    const std::wstring folder = folders.front();
    folders.pop_front();
    int made = 0;
    for (const wchar_t* child : {L"\\~a", L"\\~b"}) {
      if (entries >= limit || !::CreateDirectoryW((folder + child).c_str(), nullptr)) continue;
      folders.push_back(folder + child);
      ++entries, ++made;
    }
    for (int k = 0; entries < limit && emptyInARow < kMaxEmptyInARow; ++k) {
      const std::wstring file = folder + L"\\~" + std::to_wstring(k);
      if (!CreateRecordFile(file, sizes, sizeIndex, zero, result)) break;
      ++entries, ++made;
      if (!result.Destroyed()) return false;
      emptyInARow = sizes[sizeIndex] == 0 ? emptyInARow + 1 : 0;
      CheckCancel(&progress, nullptr);
    }
    // Not even an empty file or a folder: the file table has no free record left.
    tableFull = made == 0;
  }
  // Stopped by the bound while records were still being taken: those beyond it were never
  // reached, and the wipe must not say otherwise.
  if (entries >= limit && !tableFull && emptyInARow < kMaxEmptyInARow) {
    Fail(result, TShredStep::Limit, ERROR_SUCCESS);
    return false;
  }
  return true;
}
