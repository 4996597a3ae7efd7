// Reparse points by tag.
#include "fsutil/ReparsePoints.h"

#include "fsutil/Handles.h"

#include <cwchar>

namespace fsutil {

namespace {

// A reparse tag with this bit set is a name surrogate: the entry is another name for something
// elsewhere.
constexpr DWORD kNameSurrogateBit = 0x20000000;
constexpr DWORD kCloudTag = 0x9000001A;       // IO_REPARSE_TAG_CLOUD, and CLOUD_1 to CLOUD_F
// The mask clears the 0x0000F000 digit, so each tag from 0x9000001A to 0x9000F01A matches
// kCloudTag.
constexpr DWORD kCloudTagMask = 0xFFFF0FFF;
constexpr DWORD kOneDriveTag = 0x80000021;    // IO_REPARSE_TAG_ONEDRIVE
constexpr DWORD kDedupTag = 0x80000013;       // IO_REPARSE_TAG_DEDUP
constexpr DWORD kWofTag = 0x80000017;         // IO_REPARSE_TAG_WOF

}  // namespace

TReparseKind ClassifyReparse(DWORD attributes, DWORD tag) {
  // Both an entry that could not be read and one without the reparse attribute count as None.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return TReparseKind::None;
  // Link is tested before the data-holding kinds, so any tag with the surrogate bit is treated as
  // a link, whatever its other bits.
  if (tag == 0 || (tag & kNameSurrogateBit)) return TReparseKind::Link;
  if ((tag & kCloudTagMask) == kCloudTag || tag == kOneDriveTag) return TReparseKind::CloudFile;
  if (tag == kDedupTag) return TReparseKind::Deduplicated;
  if (tag == kWofTag) return TReparseKind::Compressed;
  return TReparseKind::Other;
}

std::wstring ReparseReason(TReparseKind kind, DWORD tag) {
  switch (kind) {
    case TReparseKind::CloudFile:
      return L"cloud file (OneDrive): make it 'Always keep on this device' or delete it in OneDrive";
    case TReparseKind::Deduplicated:
      return L"deduplicated by Windows: its data is shared in the volume's store and cannot be overwritten in place";
    case TReparseKind::Compressed:
      return L"compressed by Windows (WOF): its data lies elsewhere and cannot be overwritten in place";
    // Example: tag 0x8000001B is written as "unknown kind of reparse point 0x8000001B"; the
    // 64-character buffer holds this text with room to spare.
    case TReparseKind::Other: {
      wchar_t text[64];
      std::swprintf(text, 64, L"unknown kind of reparse point 0x%08lX", static_cast<unsigned long>(tag));
      return text;
    }
    case TReparseKind::None:
    case TReparseKind::Link: break;
  }
  return {};
}

TReparseInfo ReparseInfoOf(const std::wstring& path) {
  TReparseInfo info;
  info.attributes = ::GetFileAttributesW(path.c_str());
  // A path that cannot be read keeps the default result: invalid attributes, tag 0 and kind None.
  if (info.attributes == INVALID_FILE_ATTRIBUTES) return info;
  // The tag comes from the entry itself; Wine follows the link even here and reports no tag,
  // and then the attribute of the path alone speaks.
  tk::UniqueKernelHandle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  FILE_ATTRIBUTE_TAG_INFO tagInfo{};
  // Opening the reparse point itself, with only attribute-read access, gives the entry's own tag.
  // If the open or the query fails, the tag stays 0, and a path whose attributes show a reparse
  // point is classed as Link.
  if (h && ::GetFileInformationByHandleEx(h.Get(), FileAttributeTagInfo, &tagInfo, sizeof(tagInfo)) &&
      (tagInfo.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // The entry's own reparse attribute is merged in, so it counts even when the path's
    // attributes, read through the link, lack it.
    info.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    info.tag = tagInfo.ReparseTag;
  }
  info.kind = ClassifyReparse(info.attributes, info.tag);
  return info;
}

}  // namespace fsutil
