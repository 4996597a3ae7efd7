// The names of removed entries: how a folder's scrub is sized and which name lengths fill the
// gaps between live entries; a tree's folders scrubbed before they go; the folder walk of a
// wipe's names step, which never enters a link.
#include "engine/FolderNameScrub.h"
#include "engine/Shredder.h"
#include "support/EngineHelpers.h"
#include "support/FolderWatch.h"
#include "support/LinkFixture.h"
#include "support/TestFiles.h"
#include "toolkit/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace testsupport;

namespace {

// The names of the files made anywhere below a folder while some work runs (the folder itself
// stays; what is below it may go).
template <typename Work>
std::vector<std::wstring> NamesMadeBelow(const std::wstring& folder, Work work) {
  std::vector<std::wstring> names;
  tk::UniqueKernelHandle dir(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
  tk::UniqueKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!dir || !event) return names;
  std::vector<DWORD> buffer(1 << 18);
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.Get();
  auto arm = [&] {
    ::ResetEvent(event.Get());
    return ::ReadDirectoryChangesW(dir.Get(), buffer.data(), DWORD(buffer.size() * sizeof(DWORD)), TRUE,
                                   FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &overlapped, nullptr);
  };
  if (!arm()) return names;
  work();
  DWORD bytes = 0;
  while (::WaitForSingleObject(event.Get(), 1000) == WAIT_OBJECT_0 &&
         ::GetOverlappedResult(dir.Get(), &overlapped, &bytes, FALSE) && bytes > 0) {
    for (auto* p = reinterpret_cast<BYTE*>(buffer.data());;) {
      auto* info = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(p);
      const std::wstring path(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (info->Action == FILE_ACTION_ADDED) names.push_back(path.substr(path.find_last_of(L'\\') + 1));
      if (!info->NextEntryOffset) break;
      p += info->NextEntryOffset;
    }
    if (!arm()) break;
  }
  ::CancelIo(dir.Get());
  return names;
}

int ExfatEntries(size_t length) { return 2 + static_cast<int>((length + 14) / 15); }

// Every gap a FAT folder can have between live entries (2 to 20 slots: one long-name slot per
// 13 characters and the short entry) and every exFAT gap (3 to 18 entries: two and one per 15
// characters) has a length that fills it exactly; the longest (19 exFAT entries, 21 FAT slots)
// is the scrub's long name itself.
TEST(GapFillLengths, OneLengthForEveryGapSize) {
  const std::vector<size_t> lengths = namescrub::GapFillLengths(250);
  EXPECT_TRUE(std::is_sorted(lengths.rbegin(), lengths.rend())) << "longest first";
  std::set<int> fat, exfat;
  for (size_t n : lengths) {
    EXPECT_LE(n, 250u);
    fat.insert(namescrub::FatSlots(n, false));
    exfat.insert(ExfatEntries(n));
  }
  for (int slots = 2; slots <= 20; ++slots) EXPECT_TRUE(fat.count(slots)) << slots << " FAT slots";
  for (int entries = 3; entries <= 18; ++entries) EXPECT_TRUE(exfat.count(entries)) << entries << " exFAT entries";
  EXPECT_EQ(namescrub::FatSlots(250, false), 21);
  EXPECT_EQ(ExfatEntries(250), 19);
  // A folder deep enough to allow only short names gets only lengths it can take.
  for (size_t n : namescrub::GapFillLengths(40)) EXPECT_LE(n, 40u);
}

struct TPlanCase {
  const char* what;
  int64_t liveBytes;
  int64_t liveEntries;
  int removedNames;
  size_t removedLength;
};

class ScrubPlan : public testing::TestWithParam<TPlanCase> {};

// What a folder can still hold of the removed names is covered by long names, with room to
// spare: a folder's blocks are about half full, so the long names fill each block of its index;
// never fewer than eight and never more than the bound. Each gap between live entries gets a
// name of every fitting length and a single slot. And the scrub follows the size of the folder,
// not the number of names it lost: a folder a job emptied of thousands of files has one gap.
TEST_P(ScrubPlan, CoversWhatTheFolderCanHoldAndNoMore) {
  const TPlanCase& c = GetParam();
  namescrub::TRemovedNames removedNames;
  for (int i = 0; i < c.removedNames; ++i) removedNames.Add(c.removedLength);
  const int64_t removed = removedNames.Bytes();
  const namescrub::TScrubPlan plan = namescrub::PlanFolderScrub(c.liveBytes, c.liveEntries, removed, 250);
  const int64_t longBytes = int64_t(plan.longEntries) * namescrub::EntryBytes(250);
  const int64_t held = c.liveBytes + removed;
  EXPECT_GE(plan.longEntries, 8);
  EXPECT_LE(plan.longEntries, 4096);
  EXPECT_GE(longBytes, std::min<int64_t>(removed, 4096 * namescrub::EntryBytes(250)));
  // Half-full blocks of 4 KiB hold about 2 KiB each: eight long entries per such block.
  EXPECT_GE(plan.longEntries, std::min<int64_t>(8 * ((2 * held + 4095) / 4096), 4096));
  EXPECT_LE(longBytes, std::max<int64_t>(3 * held, 0) + 8 * namescrub::EntryBytes(250)) << "no more than the folder";
  const int64_t gaps = c.liveEntries + 1;
  EXPECT_GE(plan.fillEntries, 1);
  EXPECT_LE(plan.fillEntries, std::max<int64_t>(gaps, 1));
  EXPECT_EQ(plan.shortEntries, c.removedNames == 0 ? 0 : std::min<int64_t>(gaps, (removed + 31) / 32));
}

INSTANTIATE_TEST_SUITE_P(Folders, ScrubPlan,
                         testing::Values(TPlanCase{"empty", 0, 0, 0, 0}, TPlanCase{"one short name", 0, 0, 1, 8},
                                         TPlanCase{"21 names, one 152 long", 2000, 12, 21, 152},
                                         TPlanCase{"a big live folder", 400000, 3000, 1, 20},
                                         TPlanCase{"thousands removed, folder emptied", 0, 0, 5000, 40},
                                         TPlanCase{"thousands removed among thousands kept", 300000, 2500, 5000, 12}),
                         [](const testing::TestParamInfo<TPlanCase>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// The removed names were all in the folder at once; the names each removal passed a file through
// (as long, 249 characters, one) were there one file at a time, so only a few chains count.
TEST(RemovedNames, CountEachNameAndOnlyAFewRenameChains) {
  using namescrub::EntryBytes;
  namescrub::TRemovedNames one;
  one.Add(1);
  EXPECT_EQ(one.Bytes(), 3 * EntryBytes(1) + EntryBytes(249));
  namescrub::TRemovedNames many;
  for (int i = 0; i < 5000; ++i) many.Add(40);
  many.Add(152);
  EXPECT_EQ(many.Bytes(), 5000 * EntryBytes(40) + EntryBytes(152) +
                              namescrub::TRemovedNames::kChainAllowance * namescrub::RenameChainBytes(152))
      << "the largest chain, a few times";
  EXPECT_EQ(EntryBytes(250), 21 * 32) << "FAT: 20 long-name slots and the short entry";
}

// Every folder of a shredded tree is filled with meaningless names before it goes, with long
// ones and with shorter ones for the gaps: its slots go to the free space with what they hold.
TEST(FolderNames, EachFolderOfATreeIsScrubbedBeforeItGoes) {
  tk::Application().Initialize();
  TempDir tmp;
  const std::wstring tree = tmp / L"tree", inner = tree + L"\\inner";
  ASSERT_TRUE(::CreateDirectoryW(tree.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(inner.c_str(), nullptr));
  // 19 characters: the removal's own names are as long, or 249 or 1 characters.
  for (int i = 0; i < 5; ++i) MakeFile(inner + L"\\secret-number-" + std::to_wstring(i) + L".txt", "secret");
  TShredder engine;
  engine.SetMethod(smZeros);
  const std::vector<std::wstring> made = NamesMadeBelow(tmp.Path(), [&] {
    EXPECT_EQ(engine.DestroyFileOrDir(tree, false, true, false), soCompleted);
  });
  EXPECT_FALSE(Exists(tree));
  std::map<size_t, int> lengths;
  for (const std::wstring& name : made) ++lengths[name.size()];
  // Two folders, each with at least eight long names (the tree's own long rename is 249).
  EXPECT_GE(lengths[250], 16) << "long names in both folders";
  EXPECT_GE(lengths[13], 2) << "names of two FAT slots";
  EXPECT_GE(lengths[12], 2) << "an 8.3 name for the gap of each folder";
}

// A job that empties a folder of many small files scrubs it once, by what the folder held: the
// names the removals passed each file through were there one at a time and leave no gaps in a
// folder with nothing left in it.
TEST(FolderNames, AJobOfManyFilesScrubsByTheFolderNotByTheFile) {
  tk::Application().Initialize();
  TempDir tmp;
  const std::wstring folder = tmp / L"many";
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  constexpr int kFiles = 200;
  std::vector<std::wstring> files;
  for (int i = 0; i < kFiles; ++i) {
    files.push_back(folder + L"\\file-" + std::to_wstring(1000 + i) + L".txt");
    MakeFile(files.back(), "small");
  }
  TShredder engine;
  engine.SetMethod(smZeros);
  const std::vector<std::wstring> made = NamesMadeBelow(tmp.Path(), [&] {
    TShredJob job{engine};
    for (const std::wstring& f : files) EXPECT_EQ(engine.DestroyFileOrDir(f, false, true, false), soCompleted);
  });
  for (const std::wstring& f : files) EXPECT_FALSE(Exists(f));
  const auto longNames = std::count_if(made.begin(), made.end(), [](const std::wstring& n) { return n.size() == 250; });
  // 200 names of 13 characters take about 20 KiB of index: a few long names per 4 KiB block.
  EXPECT_GE(longNames, 8 * 5) << "long names for every block the names took";
  EXPECT_LT(made.size(), size_t(2 * kFiles)) << "the scrub is sized by the folder, not once over for every file";
}

// The names step walks every folder by handle from the start, and a link to a folder (here a
// unix link, which Wine shows as a reparse folder) is not entered, nor is the skipped folder.
TEST(FolderNames, WalkSkipsLinksAndTheWorkFolder) {
  const std::wstring root = kLinkFixture;
  const std::vector<std::wstring> all = TShredder::FoldersUnder(root, L"");
  const std::set<std::wstring> got(all.begin(), all.end());
  EXPECT_EQ(all.front(), root);
  EXPECT_EQ(got, (std::set<std::wstring>{root, root + L"\\outside", root + L"\\outside\\deep", root + L"\\tree",
                                         root + L"\\tree\\real"}));
  const std::vector<std::wstring> skipped = TShredder::FoldersUnder(root, root + L"\\outside");
  EXPECT_EQ(std::set<std::wstring>(skipped.begin(), skipped.end()),
            (std::set<std::wstring>{root, root + L"\\tree", root + L"\\tree\\real"}));
}

struct TNamesStepCase {
  const char* what;
  const wchar_t* fileSystem;
  bool namesOption;
  bool recordsOption;
  bool runs;
};

class NamesStep : public testing::TestWithParam<TNamesStepCase> {};

// The names step of a wipe fills a folder of the drive with meaningless names, as its own phase,
// when the file system's record round runs and the option is on (the default).
TEST_P(NamesStep, FollowsTheRecordRoundAndItsOwnOption) {
  if (!HaveScratchDrive()) GTEST_SKIP() << "no scratch drive T: (a tmpfs needs root to mount)";
  tk::Application().Initialize();
  const TNamesStepCase& c = GetParam();
  const std::wstring folder = L"T:\\kept-folder";
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  MakeFile(folder + L"\\kept.txt", "kept");
  TShredder engine;
  engine.SetMethod(smZeros);
  engine.SetFileSystemNameSource([&c](wchar_t) { return std::wstring(c.fileSystem); });
  engine.SetWipeFileRecordsOnNtfs(c.recordsOption);
  engine.SetWipeFileRecordsOnFat(c.recordsOption);
  EXPECT_TRUE(engine.WipeFolderNames()) << "on by default";
  engine.SetWipeFolderNames(c.namesOption);
  struct TPhaseLog : public TSilentProgress {
    std::vector<std::wstring> texts;
    void SetStatusText(const std::wstring& text) override { texts.push_back(text); }
  } log;
  engine.SetProgress(&log);
  const TFolderChanges changes = WatchFolder(folder, [&] { EXPECT_EQ(engine.WipeDriveFreeSpace(L"T", true).outcome, soCompleted); });
  engine.SetProgress(nullptr);
  const auto names = std::count_if(log.texts.begin(), log.texts.end(), [](const std::wstring& t) {
    return t.rfind(L"Wiping the names of deleted files: folder ", 0) == 0;
  });
  EXPECT_EQ(names > 0, c.runs);
  EXPECT_EQ(std::count_if(changes.added.begin(), changes.added.end(), [](const std::wstring& n) { return n.size() == 250; }) >= 8,
            c.runs);
  if (c.runs) {
    EXPECT_EQ(log.texts.back(), L"Removing the filler files") << "the names come before the removal";
  }
  EXPECT_EQ(ReadFileBytes(folder + L"\\kept.txt"), "kept");
  ::DeleteFileW((folder + L"\\kept.txt").c_str());
  ::RemoveDirectoryW(folder.c_str());
}

INSTANTIATE_TEST_SUITE_P(Options, NamesStep,
                         testing::Values(TNamesStepCase{"ntfs_default", L"NTFS", true, true, true},
                                         TNamesStepCase{"ntfs_no_names", L"NTFS", false, true, false},
                                         TNamesStepCase{"ntfs_no_records", L"NTFS", true, false, false},
                                         TNamesStepCase{"exfat_default", L"exFAT", true, true, true},
                                         TNamesStepCase{"fat32_no_names", L"FAT32", false, true, false}),
                         [](const testing::TestParamInfo<TNamesStepCase>& info) { return std::string(info.param.what); });

}  // namespace
