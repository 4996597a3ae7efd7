// Scrub entries: empty files with meaningless names, made in a folder and removed again, that
// overwrite the free part of the folder's index or slots.
#pragma once

#include "fsutil/Handles.h"

#include <windows.h>

#include <random>
#include <string>
#include <vector>

// Makes scrub entries that all exist at once, so that together they fill the folder; each
// goes when its handle closes, even if this process ends early.
class TScrubEntries {
 public:
  explicit TScrubEntries(std::wstring base) : FBase(std::move(base)) {
    // Names from a generator of their own: the pass data's stream stays as it is.
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    FGenerator.seed(static_cast<uint32_t>(counter.QuadPart ^ ::GetCurrentProcessId()));
  }
  // Up to `count` entries with names of `length` characters (0: an upper-case 8.3 name);
  // stops at the first the folder refuses. How many were made.
  int Make(size_t length, int count) {
    int made = 0;
    for (int i = 0; i < count; ++i) {
      tk::UniqueKernelHandle h(::CreateFileW((FBase + NewName(length)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
      if (!h) {
        if (::GetLastError() == ERROR_FILE_EXISTS) continue;
        break;  // a folder we may not write to, or a full one
      }
      FEntries.push_back(std::move(h));
      ++made;
    }
    return made;
  }
  size_t Count() const { return FEntries.size(); }
  void RemoveAll() { FEntries.clear(); }

 private:
  static constexpr size_t kShortStemLength = 8;
  std::wstring NewName(size_t length) {
    static constexpr wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<int> pick(0, 35);
    if (length == 0) {
      // Upper case and 8.3: FAT gives it a single slot, with no long-name entries.
      std::wstring name(kShortStemLength + 4, L'.');
      for (size_t i = 0; i < name.size(); ++i)
        if (i != kShortStemLength) name[i] = kAlphabet[pick(FGenerator)];
      return name;
    }
    // Nine characters or more without a dot: never an 8.3 name, so FAT stores it with its
    // long-name entries.
    std::wstring name(length, L'A');
    for (wchar_t& c : name) c = kAlphabet[pick(FGenerator)];
    return name;
  }

  std::wstring FBase;
  std::mt19937 FGenerator;
  std::vector<tk::UniqueKernelHandle> FEntries;
};
