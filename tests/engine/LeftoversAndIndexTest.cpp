// What an unfinished free-space wipe leaves in a drive's root, found and removed at the next
// start; and the scrub of a folder's index after a removal.
#include "engine/ShredRandom.h"
#include "engine/Shredder.h"
#include "support/FolderWatch.h"
#include "support/TestFiles.h"
#include "toolkit/Application.h"
#include "fsutil/Handles.h"
#include "fsutil/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

using namespace testsupport;

namespace {

// Collects every name a FindFirstFileW/FindNextFileW search of folder\* returns, "." and ".."
// included, which is why the expected listings below contain them; a folder that cannot be
// searched gives an empty set.
std::set<std::wstring> Listing(const std::wstring& folder) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW fd{};
  tk::UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &fd));
  if (!find) return names;
  // A do-while, because FindFirstFileW has already put the first entry in fd, and a plain while
  // loop would skip it.
  do names.insert(fd.cFileName);
  while (::FindNextFileW(find.Get(), &fd));
  return names;
}

// Builds every case's folder under one temporary root, runs a single RemoveInterruptedWipeFolders
// over that root, then checks each folder's name test, whether it still exists and which report
// list names it.
TEST(WipeLeftovers, OnlyTheWipesOwnFoldersAreRemoved) {
  TempDir root;
  struct Case {
    const wchar_t* folder;
    std::vector<const wchar_t*> files;  // relative to the folder; a trailing \ makes a folder
    bool isWorkFolder;                  // the name is one a wipe gives its work folder
    // When false and isWorkFolder is true, the folder must be listed in the report's leftAlone
    // list.
    bool removed;
  };
  // From the rows: a folder goes only when its name passes IsWorkFolderName and it is empty or
  // holds nothing but filler names, a record tree under ~r1, renamed leftovers or a marker at its
  // top; a foreign file, a record name at the top, or a marker inside a subfolder keeps the whole
  // folder.
  const std::vector<Case> cases = {
      {L"~Tamberlock4711.tmp", {L"~Tamberlocktmp.1", L"~Tamberlocktmp.2"}, true, true},
      {L"~Tamberlock12.tmp", {L"~r1\\", L"~r1\\~a\\", L"~r1\\~a\\~0", L"~r1\\~1", L"~r1\\~b\\"}, true, true},
      // Killed while its removal renamed the files: random capitals, the run of a's, a letter.
      {L"~Tamberlock3.tmp", {L"QWERTYUIOPASDF.GH", L"aaaaaaaaaaaa.aaa", L"b"}, true, true},
      {L"~Tamberlock8.tmp", {}, true, true},
      // The power went while the run held its marker: nobody holds it now.
      {L"~Tamberlock21.tmp", {L"~Tamberlock.live", L"~Tamberlocktmp.1"}, true, true},
      {L"~Tamberlock22.tmp", {L"~r1\\", L"~r1\\~Tamberlock.live"}, true, false},  // only in the folder itself
      {L"~Tamberlock99.tmp", {L"~Tamberlocktmp.1", L"notes.txt"}, true, false},
      {L"~Tamberlock7.tmp", {L"~5"}, true, false},  // record names belong in the record tree only
      {L"~Tamberlock6.tmp", {L"~r1\\", L"~r1\\Report.docx"}, true, false},
      {L"~TamberlockAB.tmp", {L"~Tamberlocktmp.1"}, false, false},
      {L"Tamberlock5.tmp", {L"~Tamberlocktmp.1"}, false, false},
  };
  for (const Case& c : cases) {
    MakeDir(root / c.folder);
    for (const wchar_t* f : c.files) {
      const std::wstring path = root / c.folder + L"\\" + f;
      // Each file list names parents before children, so creating in order always finds the
      // parent; a trailing backslash is cut off before MakeDir.
      if (path.back() == L'\\') MakeDir(path.substr(0, path.size() - 1));
      else MakeFile(path, "filler");
    }
  }
  // A plain file whose name would pass as a work folder's; the sweep must leave files alone, which
  // the content check after the sweep confirms.
  MakeFile(root / L"~Tamberlock5.tmp", "a file, not a folder");

  TShredder engine;
  const TLeftoverReport report = engine.RemoveInterruptedWipeFolders({root.Path()});
  // Sets, so that the order in which the sweep reports folders does not matter to the checks.
  const std::set<std::wstring> removed(report.removed.begin(), report.removed.end());
  const std::set<std::wstring> leftAlone(report.leftAlone.begin(), report.leftAlone.end());
  for (const Case& c : cases) {
    const std::wstring path = root / c.folder;
    EXPECT_EQ(TShredder::IsWorkFolderName(c.folder), c.isWorkFolder) << c.folder;
    EXPECT_EQ(Exists(path), !c.removed) << c.folder;
    EXPECT_EQ(removed.count(path), c.removed ? 1u : 0u) << c.folder;
    // Folders whose names are not work-folder names must be in neither list: the sweep does not
    // report them at all.
    EXPECT_EQ(leftAlone.count(path), c.isWorkFolder && !c.removed ? 1u : 0u) << c.folder;
    if (!c.removed) {
      // A kept folder must keep every planted entry, not only itself, so a half-done removal fails
      // here.
      for (const wchar_t* f : c.files) EXPECT_TRUE(Exists(path + L"\\" + f)) << c.folder << L"\\" << f;
    }
  }
  EXPECT_EQ(ReadFileBytes(root / L"~Tamberlock5.tmp"), "a file, not a folder");
  // A drive letter taken to be absent and an empty root must give no removals rather than break
  // the call.
  EXPECT_TRUE(engine.RemoveInterruptedWipeFolders({L"Q:\\", L""}).removed.empty()) << "no such drive";
}

// A marker held open with share mode 0 stands for a running wipe: the sweep must list the folder
// as inUse and touch nothing in it.
TEST(WipeLeftovers, HeldMarkerKeepsTheFolderUntilItIsReleased) {
  TempDir root;
  const std::wstring work = root / L"~Tamberlock42.tmp";
  MakeDir(work);
  MakeFile(TShredder::FillerFileName(work, 1), "filler");
  // Held as a running wipe holds it: shared with nobody.
  tk::UniqueKernelHandle marker(::CreateFileW(TShredder::LiveMarkerPath(work).c_str(), GENERIC_WRITE | DELETE, 0,
                                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(marker.Valid());
  TShredder engine, otherEngine;
  // Two separate engines both see it as in use, so the result rests on the held file and not on
  // state inside the engine that sweeps.
  for (TShredder* e : {&engine, &otherEngine}) {
    const TLeftoverReport held = e->RemoveInterruptedWipeFolders({root.Path()});
    EXPECT_EQ(held.inUse, std::vector<std::wstring>{work});
    EXPECT_TRUE(held.removed.empty());
    EXPECT_TRUE(held.leftAlone.empty());
    EXPECT_EQ(ReadFileBytes(TShredder::FillerFileName(work, 1)), "filler");
  }
  // Closing the handle leaves the marker on disk; the next sweep treats the folder like any
  // interrupted one and removes it, marker and all.
  marker.Reset();  // the run is gone, its marker file stays
  const TLeftoverReport released = engine.RemoveInterruptedWipeFolders({root.Path()});
  EXPECT_EQ(released.removed, std::vector<std::wstring>{work});
  EXPECT_TRUE(released.inUse.empty());
  EXPECT_FALSE(Exists(work));
}

// ScrubFolderIndex runs while WatchFolder records every name created and deleted, so the test sees
// temporary names although none remain afterwards.
TEST(FolderIndex, ScrubMakesAndRemovesLongMeaninglessNames) {
  TempDir tmp;
  MakeFile(tmp / L"keep.txt", "kept");
  // The scrub must not draw from shredrandom; a draw would shift the pass data that later fills
  // produce from a set seed.
  const uint32_t state = shredrandom::State();
  TShredder engine;
  const TFolderChanges changes = WatchFolder(tmp.Path(), [&] { engine.ScrubFolderIndex(tmp.Path() + L"\\"); });
  EXPECT_EQ(shredrandom::State(), state) << "the pass data's generator is not touched";
  EXPECT_EQ(Listing(tmp.Path()), (std::set<std::wstring>{L".", L"..", L"keep.txt"}));
  EXPECT_EQ(ReadFileBytes(tmp / L"keep.txt"), "kept");
  ASSERT_GE(changes.added.size(), 8u);
  std::set<std::wstring> added(changes.added.begin(), changes.added.end());
  EXPECT_EQ(added.size(), changes.added.size()) << "every name is new";
  // 250-character names are the ones that fill index blocks, per the comment below.
  EXPECT_GE(std::count_if(added.begin(), added.end(), [](const std::wstring& n) { return n.size() == 250; }), 8);
  for (const std::wstring& name : changes.added) {
    // Long names for the index blocks, shorter ones for the gaps, 8.3 names for single slots.
    const bool shortName = name.size() == 12 && name[8] == L'.';
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [&](wchar_t c) {
      return iswupper(c) || iswdigit(c) || (shortName && c == L'.');
    })) << fsutil::ToUtf8(name);
  }
  // Every added name was deleted again and nothing else was deleted, so keep.txt never took part.
  EXPECT_EQ(std::set<std::wstring>(changes.removed.begin(), changes.removed.end()), added);
}

// Shredding one file scrubs its folder at once; after DeferIndexScrubs the scrub waits for
// ScrubPendingFolderIndexes, which scrubs each pending folder once however many files it lost.
TEST(FolderIndex, ShreddingAFileScrubsItsFolderOnceAndAJobDefersIt) {
  tk::Application().Initialize();
  TempDir tmp;
  for (const wchar_t* n : {L"a.txt", L"b.txt", L"c.txt"}) MakeFile(tmp / n, "secret");
  TShredder engine;
  engine.SetMethod(smZeros);
  auto longNamesAdded = [](const TFolderChanges& c) {
    return std::count_if(c.added.begin(), c.added.end(), [](const std::wstring& n) { return n.size() == 250; });
  };
  const TFolderChanges single =
      WatchFolder(tmp.Path(), [&] { EXPECT_EQ(engine.DestroyFileOrDir(tmp / L"a.txt", false, true, false), soCompleted); });
  // Exactly eight: a three-file folder needs a single round.
  EXPECT_EQ(longNamesAdded(single), 8) << "a small folder: one round of eight";

  engine.DeferIndexScrubs();
  const TFolderChanges deferred = WatchFolder(tmp.Path(), [&] {
    engine.DestroyFileOrDir(tmp / L"b.txt", false, true, false);
    engine.DestroyFileOrDir(tmp / L"c.txt", false, true, false);
  });
  EXPECT_EQ(longNamesAdded(deferred), 0) << "nothing until the job ends";
  const TFolderChanges atEnd = WatchFolder(tmp.Path(), [&] { engine.ScrubPendingFolderIndexes(); });
  // Both files were in one folder, so eight rather than sixteen: pending entries for the same
  // folder are merged.
  EXPECT_EQ(longNamesAdded(atEnd), 8) << "one scrub for the folder of both files";
  EXPECT_EQ(Listing(tmp.Path()), (std::set<std::wstring>{L".", L".."}));

  const TFolderChanges kept = WatchFolder(tmp.Path(), [&] {
    MakeFile(tmp / L"d.txt", "kept");
    // With the fourth argument true the file is expected to stay, so no long names follow.
    engine.DestroyFileOrDir(tmp / L"d.txt", false, true, true);
  });
  EXPECT_EQ(longNamesAdded(kept), 0) << "a file that stays leaves no removed name";
}

}  // namespace
