// TDirIterator: directory tree walk in pre-order or post-order.
#include "fsutil/DirIterator.h"

#include "fsutil/PathJoin.h"
#include "fsutil/Paths.h"
#include "fsutil/Handles.h"

#include <windows.h>

namespace fsutil {

TDirIterator::TDirIterator(tk::TComponent* AOwner) : tk::TComponent(AOwner) {}

void TDirIterator::SetDirectory(const std::wstring& value) {
  FRootDirectory = value;
  Reset();
}

void TDirIterator::SetDirMask(const std::wstring& value) {
  FDirMask = value;
  Reset();
}

// Any walk in progress is dropped and restarted from the root, which is why SetDirectory and
// SetDirMask call this.
void TDirIterator::Reset() {
  ClearLevels();
  PushStartLevel(FRootDirectory);
}

void TDirIterator::PushLevel(const std::wstring& dir) {
  auto level = std::make_unique<TDirIteratorLevel>();
  level->parentDir = dir;
  // A junction or directory symlink is handed out, but what lies behind it is not ours.
  if (!IsDirectoryLink(dir)) {
    WIN32_FIND_DATAW fd{};
    tk::UniqueFindHandle find(::FindFirstFileW(JoinPath(dir, FDirMask).c_str(), &fd));
    if (find) {
      do {
        const DWORD attr = fd.dwFileAttributes;
        // Only directories matching FDirMask are listed; hidden or system ones are dropped unless
        // FIncludeHiddenDirs is set.
        if (!FIncludeHiddenDirs && (attr & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) continue;
        if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) continue;
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        level->items.push_back(name);
      } while (::FindNextFileW(find.Get(), &fd));
    }
  }
  searchLevel.push_back(std::move(level));
}

void TDirIterator::PushStartLevel(const std::wstring& root) {
  if (root.empty()) return;
  auto level = std::make_unique<TDirIteratorLevel>();
  level->parentDir = StripTrailingBackslash(root);
  // The single empty item stands for the root itself, so the root is returned first in normal
  // order and last in reverse order; an empty root pushes nothing and the walk is over at once.
  level->items.push_back(std::wstring());
  searchLevel.push_back(std::move(level));
}

std::wstring TDirIterator::Next() { return FReverseFormat ? NextReverse() : NextNormal(); }

std::wstring TDirIterator::NextNormal() {
  while (!searchLevel.empty()) {
    TDirIteratorLevel& top = *searchLevel.back();
    ++top.itemPos;
    if (top.itemPos >= static_cast<int>(top.items.size())) {
      PopLevel();
      continue;
    }
    std::wstring path = JoinPath(top.parentDir, top.items[top.itemPos]);
    // Pre-order: the directory's level is pushed before it is returned, so the next call continues
    // with its children.
    PushLevel(path);
    return StripTrailingBackslash(path);
  }
  return {};
}

std::wstring TDirIterator::NextReverse() {
  // Descend to the deepest unvisited directory; an exhausted level yields its own directory.
  while (!searchLevel.empty()) {
    TDirIteratorLevel& top = *searchLevel.back();
    ++top.itemPos;
    // Post-order: a level that has run out is popped, and the parent's current item, which is the
    // directory that level listed, is returned after everything below it.
    if (top.itemPos >= static_cast<int>(top.items.size())) {
      PopLevel();
      // The root's start level had no parent, so popping it ends the walk with an empty string.
      if (searchLevel.empty()) return {};
      const TDirIteratorLevel& parent = *searchLevel.back();
      return StripTrailingBackslash(JoinPath(parent.parentDir, parent.items[parent.itemPos]));
    }
    PushLevel(JoinPath(top.parentDir, top.items[top.itemPos]));
  }
  return {};
}

}  // namespace fsutil
