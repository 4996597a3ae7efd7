// Middle ellipsis for paths.
#include "dialogs/PathShortening.h"

#include <vector>

namespace dialogs {

namespace {

constexpr wchar_t kEllipsis[] = L"...";

// The part of a path kept whole: "C:\", "\\server\share\", or nothing for a relative path.
size_t RootLength(const std::wstring& path) {
  // A drive root such as "C:\" keeps 3 characters.
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return 3;
  // For "\\srv\share\a.txt", the backslash after srv is at 5 and the one after share is at 11, so
  // the root is 12 characters. Without that second backslash the whole path counts as root.
  if (path.rfind(L"\\\\", 0) == 0) {
    size_t end = path.find(L'\\', 2);
    if (end != std::wstring::npos) end = path.find(L'\\', end + 1);
    return end == std::wstring::npos ? path.size() : end + 1;
  }
  return 0;
}

// Two backslashes in a row give an empty part; a trailing backslash adds none.
std::vector<std::wstring> SplitFolders(const std::wstring& text) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\\', start);
    if (end == std::wstring::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::wstring ShortenPathToFit(const std::wstring& path, int width, const TTextMeasure& measure) {
  if (measure(path) <= width) return path;
  const size_t rootLength = RootLength(path);
  const size_t nameStart = path.find_last_of(L'\\');
  // With no backslash after the root, as in "C:\name", there are no folders, so only the end of
  // the whole path is kept behind "...".
  if (nameStart == std::wstring::npos || nameStart < rootLength) {
    // Only a name: keep its end.
    for (size_t cut = 1; cut <= path.size(); ++cut) {
      const std::wstring candidate = kEllipsis + path.substr(cut);
      if (measure(candidate) <= width) return candidate;
    }
    return kEllipsis;
  }
  const std::wstring root = path.substr(0, rootLength);
  const std::wstring name = path.substr(nameStart + 1);
  const std::vector<std::wstring> folders = SplitFolders(path.substr(rootLength, nameStart - rootLength));
  // Keep `kept` folders: half of them from the root's side, the rest (the larger half) from
  // the file's side, and drop the ones between.
  for (size_t kept = folders.size(); kept-- > 0;) {
    const size_t head = kept / 2, tail = kept - head;
    std::wstring candidate = root;
    for (size_t i = 0; i < head; ++i) candidate += folders[i] + L"\\";
    candidate += std::wstring(kEllipsis) + L"\\";
    for (size_t i = folders.size() - tail; i < folders.size(); ++i) candidate += folders[i] + L"\\";
    candidate += name;
    if (measure(candidate) <= width) return candidate;
  }
  // With every folder gone the text is "C:\...\name", after which the name's start is cut behind a
  // second "...".
  const std::wstring prefix = root + kEllipsis + L"\\";
  for (size_t cut = 0; cut <= name.size(); ++cut) {
    const std::wstring candidate = prefix + (cut == 0 ? name : kEllipsis + name.substr(cut));
    if (measure(candidate) <= width) return candidate;
  }
  // When even that is too wide, the root goes too.
  for (size_t cut = 1; cut <= name.size(); ++cut) {
    const std::wstring candidate = kEllipsis + name.substr(cut);
    if (measure(candidate) <= width) return candidate;
  }
  return kEllipsis;
}

std::wstring ShortenTrailingPathToFit(const std::wstring& text, int width, const TTextMeasure& measure) {
  if (measure(text) <= width) return text;
  size_t pathStart = text.find(L":\\");
  // The path starts at the drive letter before ":\", or else at a "\\" share; a ":\" at the very
  // start has no letter before it.
  pathStart = pathStart == std::wstring::npos || pathStart == 0 ? text.find(L"\\\\") : pathStart - 1;
  if (pathStart == std::wstring::npos) return text;
  const std::wstring start = text.substr(0, pathStart);
  // The room may be negative; a negative room fits no candidate of positive width, which leaves
  // just "...".
  const int room = width - measure(start);
  return start + ShortenPathToFit(text.substr(pathStart), room, measure);
}

}  // namespace dialogs
