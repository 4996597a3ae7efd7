// What a reparse point is, decided by its tag: a link (removed as a link, never followed) or
// a file whose data may live elsewhere (left alone and named). The one place that decides.
#pragma once

#include <windows.h>

#include <string>

namespace fsutil {

enum class TReparseKind {
  None,          // no reparse point: an ordinary file or folder
  Link,          // symbolic link, junction, mount point: a name for something elsewhere
  CloudFile,     // OneDrive and other cloud placeholders
  Deduplicated,  // data deduplication keeps the data in the volume's chunk store
  Compressed,    // compressed by Windows (WOF, CompactOS)
  Other,         // any other kind: its data may live anywhere
};

// The decision for an entry's attributes and reparse tag. A reparse point whose tag is not
// known (0: Wine reports its links so) counts as a link: removing a name never reaches
// what it points to.
TReparseKind ClassifyReparse(DWORD attributes, DWORD tag);

// Why an entry of that kind is left alone, in plain words; empty for None and Link.
std::wstring ReparseReason(TReparseKind kind, DWORD tag);

// The attributes and reparse tag of a path, without following it where the system allows.
struct TReparseInfo {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  DWORD tag = 0;
  TReparseKind kind = TReparseKind::None;
};
TReparseInfo ReparseInfoOf(const std::wstring& path);

// The same from a directory listing (the tag is in dwReserved0 there).
inline TReparseKind ClassifyFindData(const WIN32_FIND_DATAW& data) {
  return ClassifyReparse(data.dwFileAttributes,
                         (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0);
}

}  // namespace fsutil
