// Free space on the scratch drive T: (a small tmpfs), never on C: or the host.
#include "dialogs/MessageDialog.h"
#include "engine/ShredRandom.h"
#include "engine/Shredder.h"
#include "fsutil/Text.h"
#include "support/EngineHelpers.h"
#include "support/TestFiles.h"
#include "toolkit/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
#include <set>

using namespace testsupport;

namespace {

// Free bytes on T: available to this process, or -1 when the query fails; tests take it before a
// run and compare it after, so a run must hand back every byte it took.
int64_t FreeOnT() {
  ULARGE_INTEGER available{};
  return ::GetDiskFreeSpaceExW(L"T:\\", &available, nullptr, nullptr) ? int64_t(available.QuadPart) : -1;
}

// Names in the root of T: that a run leaves behind.
std::vector<std::wstring> Leftovers() {
  // An empty list means either that T: has nothing in its root or that the search could not start,
  // because a failed FindFirstFileW returns before any name is added.
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd{};
  HANDLE h = ::FindFirstFileW(L"T:\\*", &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring n = fd.cFileName;
    // The dot entries are dropped so that an empty root compares equal to an empty vector.
    if (n != L"." && n != L"..") names.push_back(n);
  } while (::FindNextFileW(h, &fd));
  ::FindClose(h);
  return names;
}

// The size of each filler as its overwrite starts, in order. The last filler is overwritten
// again once it has taken back the room it lent the file records: it counts once, as it is then.
void RecordFillerSizes(TShredder& engine, std::vector<int64_t>& sizes, std::set<std::wstring>* folders = nullptr) {
  // The shared pointer keeps the last announced path across calls, since the callback is copied
  // into the engine. When the same path is announced twice in a row, its earlier size is popped
  // and the new one pushed. For example, announcements A, B, B give two entries: A's size and B's
  // size at its second announcement.
  auto last = std::make_shared<std::wstring>();
  engine.SetOnStartingFileOverwritePass([&sizes, folders, last](tk::TComponent*, const std::wstring& item, int, int) {
    if (*last == item) sizes.pop_back();
    *last = item;
    sizes.push_back(SizeOf(item));
    // The parent folder is everything before the last backslash, so the set collects each distinct
    // folder that held a filler.
    if (folders) folders->insert(item.substr(0, item.find_last_of(L'\\')));
  });
}

class FreeSpace : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping here skips the test body as well. The assertion refuses a dirty T:, since every
    // test compares the leftovers with an empty list and free space with its starting value.
    if (!HaveScratchDrive()) GTEST_SKIP() << "no scratch drive T: (a tmpfs needs root to mount)";
    tk::Application().Initialize();
    engine.SetMethod(smZeros);
    ASSERT_TRUE(Leftovers().empty()) << "T: must start empty";
  }
  TShredder engine;
};

// Smart sizing picks the filler size from the free space: 20 GiB free gives 50 MiB, 300 MiB free
// gives 30 MiB, and both 20 MiB and 0 give 5 MiB. A set filler size caps that value, and with
// smart sizing off the set size is used as it stands.
TEST(FillerSize, SmartRuleTable) {
  TShredder e;
  struct Row { int64_t free; int64_t size; };
  for (Row r : {Row{20LL << 30, 52428800}, Row{300LL << 20, 31457280}, Row{20LL << 20, 5242880},
                Row{0, 5242880}}) {
    EXPECT_EQ(e.FillerSizeForFreeSpace(r.free), r.size) << r.free;
  }
  e.SetFillerFileSize(4194304);  // the setting caps the smart size
  EXPECT_EQ(e.FillerSizeForFreeSpace(300LL << 20), 4194304);
  e.SetSmartFillerFileSize(false);
  e.SetFillerFileSize(1000);
  EXPECT_EQ(e.FillerSizeForFreeSpace(20LL << 30), 1000);
  // A filler's name is the work folder joined with "~Tamberlocktmp." and the filler's number.
  EXPECT_EQ(TShredder::FillerFileName(L"C:\\~Tamberlock4711.tmp", 12), L"C:\\~Tamberlock4711.tmp\\~Tamberlocktmp.12");
}

TEST_F(FreeSpace, FillsEverythingThenLeavesNothingBehind) {
  const int64_t before = FreeOnT();
  std::vector<int64_t> sizes;
  std::set<std::wstring> folders;
  RecordFillerSizes(engine, sizes, &folders);
  EXPECT_EQ(engine.OverwriteDriveFreeSpace(L"t:", true), soCompleted);
  ASSERT_GE(sizes.size(), 2u);
  // Fillers end on a cluster's end, so that the last cluster of each gets every pass.
  const int64_t cluster = TShredder::QueryClusterSize(L"T:\\");
  // The expected size is rounded up to a whole number of clusters as (s + c - 1) / c * c; for
  // example, with 4096-byte clusters a size of 5000 becomes 8192, while 5242880 stays as it is.
  const int64_t filler = (engine.FillerSizeForFreeSpace(before) + cluster - 1) / cluster * cluster;
  for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], filler) << "filler " << i + 1;
  EXPECT_LE(sizes.back(), filler) << "the last filler takes what is left";
  int64_t total = 0;
  for (int64_t s : sizes) total += s;
  // Up to 2 MiB of the starting free space may go uncovered.
  EXPECT_GE(total, before - 2 * 1048576) << "nearly all free space was covered";
  // All fillers must share one work folder, whose name is ~Tamberlock followed by one to four
  // digits and .tmp.
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(std::regex_match(*folders.begin(), std::wregex(L"T:\\\\~Tamberlock[0-9]{1,4}\\.tmp")));
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_EQ(FreeOnT(), before);
}

// The phases of a wipe in words, in their order, with the fill's figures growing.
TEST_F(FreeSpace, ThePhasesAreNamedInWords) {
  struct TPhaseLog : public TSilentProgress {
    std::vector<std::wstring> texts;
    void SetStatusText(const std::wstring& text) override { texts.push_back(text); }
  } log;
  engine.SetProgress(&log);
  EXPECT_EQ(engine.OverwriteDriveFreeSpace(L"T:", true), soCompleted);
  engine.SetProgress(nullptr);
  // At least three texts are needed: a fill text, the file-record text and the removal text.
  ASSERT_GE(log.texts.size(), 3u);
  EXPECT_EQ(log.texts.front().rfind(L"Filling free space: 0 bytes of ", 0), 0u) << fsutil::ToUtf8(log.texts.front());
  const auto records = std::find_if(log.texts.begin(), log.texts.end(),
                                    [](const std::wstring& t) { return t.rfind(L"Wiping free file records", 0) == 0; });
  ASSERT_NE(records, log.texts.end());
  EXPECT_EQ(log.texts.back(), L"Removing the filler files");
  // Only the texts before the first file-record text are checked to be fill texts.
  for (auto it = log.texts.begin(); it != records; ++it)
    EXPECT_EQ(it->rfind(L"Filling free space: ", 0), 0u) << "the fill comes first";
}

TEST_F(FreeSpace, FixedFillerSizeWithoutSmartSizing) {
  engine.SetSmartFillerFileSize(false);
  engine.SetFillerFileSize(20 << 20);
  std::vector<int64_t> sizes;
  RecordFillerSizes(engine, sizes);
  EXPECT_EQ(engine.OverwriteDriveFreeSpace(L"T", true), soCompleted);
  ASSERT_GE(sizes.size(), 2u);
  // The last filler is not checked, since it takes whatever room remains.
  for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 20 << 20);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(FreeSpace, CancelDuringTheThirdFillerLeavesNothing) {
  const int64_t before = FreeOnT();
  int fillers = 0;
  // Each pass start is counted, and the cancel check answers yes once the third has started. An
  // exact count of three then shows that the engine stops before a fourth filler.
  engine.SetOnStartingFileOverwritePass([&](tk::TComponent*, const std::wstring&, int, int) { ++fillers; });
  engine.SetOnCheckForUserCancel([&](tk::TComponent*, bool& cancel) { cancel = fillers == 3; });
  EXPECT_EQ(engine.OverwriteDriveFreeSpace(L"T:\\", true), soCancelled);
  EXPECT_EQ(fillers, 3);
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_EQ(FreeOnT(), before);
}

TEST_F(FreeSpace, ExistingWorkFolderNamesArePassedOverAndLeftIntact) {
  // The names the generator gives next, taken already: a folder of someone else's, holding a
  // file, and a file.
  shredrandom::SetState(99);
  const uint32_t number = shredrandom::Draw(10000);
  shredrandom::SetState(99);
  const std::wstring foreign = L"T:\\~Tamberlock" + std::to_wstring(number) + L".tmp";
  // The file takes the following number, wrapping to 0 after 9999.
  const std::wstring foreignFile = L"T:\\~Tamberlock" + std::to_wstring((number + 1) % 10000) + L".tmp";
  MakeDir(foreign);
  MakeFile(foreign + L"\\old.txt", "left over");
  MakeFile(foreignFile, "a file by that name");
  std::vector<int64_t> sizes;
  std::set<std::wstring> folders;
  RecordFillerSizes(engine, sizes, &folders);

  const TShredResult result = engine.WipeDriveFreeSpace(L"T", true);
  EXPECT_EQ(result.outcome, soCompleted) << DescribeShredResult(result);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_NE(*folders.begin(), foreign);
  EXPECT_NE(*folders.begin(), foreignFile);
  EXPECT_EQ(ReadFileBytes(foreign + L"\\old.txt"), "left over");
  EXPECT_EQ(ReadFileBytes(foreignFile), "a file by that name");
  std::vector<std::wstring> left = Leftovers();
  std::sort(left.begin(), left.end());
  // The "T:\\" prefix is stripped to match the bare names that Leftovers returns, and both sides
  // are sorted because the listing order is not fixed.
  EXPECT_EQ(left, (std::vector<std::wstring>{foreign.substr(3), foreignFile.substr(3)})) << "nothing else is left";
  ::DeleteFileW((foreign + L"\\old.txt").c_str());
  ::RemoveDirectoryW(foreign.c_str());
  ::DeleteFileW(foreignFile.c_str());
}

// A wipe that cannot go on fails with the step and the error, and leaves nothing behind.
struct FailureCase {
  // Each case names the hook that breaks the run, along with the step and the system error that
  // the result must report.
  const char* name;
  std::function<void(TShredder&)> arrange;
  TShredStep step;
  DWORD error;
};

// Deriving from FreeSpace brings its skip, its engine setup and its check that T: is empty.
class FreeSpaceFailure : public FreeSpace, public testing::WithParamInterface<FailureCase> {};

TEST_P(FreeSpaceFailure, NamesItsStepAndLeavesNothing) {
  const int64_t before = FreeOnT();
  GetParam().arrange(engine);
  const TShredResult result = engine.WipeDriveFreeSpace(L"T", true);
  EXPECT_EQ(result.outcome, soFailed);
  EXPECT_EQ(result.kind, TShredKind::Drive);
  EXPECT_EQ(result.path, L"T:");
  EXPECT_EQ(result.step, GetParam().step);
  EXPECT_EQ(result.error, GetParam().error);
  EXPECT_FALSE(DescribeShredResult(result).empty());
  // The hooks stay on the engine, so the second run meets the same obstacle and the plain outcome
  // call must report failure as well.
  EXPECT_EQ(engine.OverwriteDriveFreeSpace(L"T", true), soFailed) << "the outcome alone says the same";
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_EQ(FreeOnT(), before);
}

// Each filler is announced as it is made: the name of the next one is taken by a folder then.
void BlockSecondFiller(TShredder& engine) {
  // On the first pass of filler 1, a folder is made under the name of filler 2, so creating filler
  // 2 as a file fails with access denied.
  engine.SetOnStartingFileOverwritePass([](tk::TComponent*, const std::wstring& item, int pass, int) {
    const std::wstring first = L"\\~Tamberlocktmp.1";
    if (pass == 1 && item.size() > first.size() && item.substr(item.size() - first.size()) == first)
      MakeDir(TShredder::FillerFileName(item.substr(0, item.size() - first.size()), 2));
  });
}

// Wine's flush of a file never fails: every flush after the first one is made to.
void FailFlushes(TShredder& engine) {
  // The counter is shared by every copy of the hook: only the first flush reaches the system, and
  // each later one fails with ERROR_IO_DEVICE.
  auto flushes = std::make_shared<int>(0);
  engine.SetFillerFlush([flushes](HANDLE h) {
    if (++*flushes == 1) return ::FlushFileBuffers(h);
    ::SetLastError(ERROR_IO_DEVICE);
    return FALSE;
  });
}

// A round that stops at its cap has not reached every free record.
void CapTheFileRecords(TShredder& engine) { engine.SetFileRecordLimit(8); }

INSTANTIATE_TEST_SUITE_P(
    Cases, FreeSpaceFailure,
    testing::Values(FailureCase{"FillerCannotBeCreated", BlockSecondFiller, TShredStep::Create, ERROR_ACCESS_DENIED},
                    FailureCase{"FlushFails", FailFlushes, TShredStep::Flush, ERROR_IO_DEVICE},
                    FailureCase{"FileRecordsReachTheCap", CapTheFileRecords, TShredStep::Limit, ERROR_SUCCESS}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(FreeSpace, WorkFolderThatCannotBeMadeFailsAtCreate) {
  // The error for a missing drive is taken from the system rather than written out, and the
  // assertion makes sure that Q: really is absent.
  ASSERT_FALSE(::CreateDirectoryW(L"Q:\\probe", nullptr)) << "no drive Q:";
  const DWORD noDrive = ::GetLastError();
  const TShredResult result = engine.WipeDriveFreeSpace(L"Q:", true);
  EXPECT_EQ(result.outcome, soFailed);
  EXPECT_EQ(result.step, TShredStep::Create);
  EXPECT_EQ(result.error, noDrive);
  EXPECT_EQ(result.path, L"Q:");
}

TEST_F(FreeSpace, RunningWipesFolderIsLeftAloneByEveryCleanup) {
  TShredder otherEngine;
  std::wstring work;
  bool markerThere = false;
  TLeftoverReport sameEngine, other;
  // The hook acts only at the first pass start. It takes the work folder from the filler's path,
  // checks that the live marker exists, and runs the cleanup from this engine and from a second
  // one, spelling the drive as "T:" and as "T:\\".
  engine.SetOnStartingFileOverwritePass([&](tk::TComponent*, const std::wstring& item, int, int) {
    if (!work.empty()) return;
    work = item.substr(0, item.find_last_of(L'\\'));
    markerThere = Exists(TShredder::LiveMarkerPath(work));
    sameEngine = engine.RemoveInterruptedWipeFolders({L"T:"});
    other = otherEngine.RemoveInterruptedWipeFolders({L"T:\\"});
  });
  EXPECT_EQ(engine.WipeDriveFreeSpace(L"T", true).outcome, soCompleted);
  ASSERT_FALSE(work.empty());
  EXPECT_TRUE(markerThere);
  for (const TLeftoverReport* report : {&sameEngine, &other}) {
    // Both cleanups must report the running folder as in use and neither remove it nor list it as
    // left alone.
    EXPECT_EQ(report->inUse, std::vector<std::wstring>{work});
    EXPECT_TRUE(report->removed.empty());
    EXPECT_TRUE(report->leftAlone.empty());
  }
  EXPECT_TRUE(Leftovers().empty()) << "the run removed its folder and its marker";
}

// Whether the round of free file records runs, by the volume's file system and the two options.
struct RoundCase {
  const wchar_t* fileSystem;
  bool onNtfs, onFat;
  bool runs;
};

// Both options default to on. NTFS follows its own option; FAT, FAT32 and exFAT follow the FAT
// option; names are matched without regard to case. Any other name, including an empty one, runs
// the round even with both options off.
TEST(FileRecordRound, FollowsTheOptionForItsFileSystem) {
  TShredder e;
  EXPECT_TRUE(e.WipeFileRecordsOnNtfs());
  EXPECT_TRUE(e.WipeFileRecordsOnFat());
  for (RoundCase c : {RoundCase{L"NTFS", true, true, true}, RoundCase{L"NTFS", false, true, false},
                      RoundCase{L"NTFS", true, false, true}, RoundCase{L"ntfs", false, true, false},
                      RoundCase{L"FAT32", true, false, false}, RoundCase{L"FAT32", false, true, true},
                      RoundCase{L"exFAT", true, false, false}, RoundCase{L"EXFAT", false, true, true},
                      RoundCase{L"FAT", true, false, false}, RoundCase{L"ext4", false, false, true},
                      RoundCase{L"", false, false, true}}) {
    e.SetWipeFileRecordsOnNtfs(c.onNtfs);
    e.SetWipeFileRecordsOnFat(c.onFat);
    EXPECT_EQ(e.WipesFileRecordsOn(c.fileSystem), c.runs) << c.fileSystem << " " << c.onNtfs << c.onFat;
  }
}

// The work folder's tree of small files for the free file records, while it exists.
std::wstring RecordTree() {
  // This returns the "~r1" tree inside a root entry that counts as a work folder, or an empty
  // string when no such tree exists at the moment.
  for (const std::wstring& name : Leftovers())
    if (TShredder::IsWorkFolderName(name) && Exists(L"T:\\" + name + L"\\~r1")) return L"T:\\" + name + L"\\~r1";
  return {};
}

TEST_F(FreeSpace, FreeFileRecordsComeLastAndGoWithTheRest) {
  const int64_t before = FreeOnT();
  bool fillersAlive = false, recordsSeen = false;
  // The cancel check is used only as a probe and never asks to cancel. Because each call
  // overwrites fillersAlive, the value kept is the one from the last check that saw the record
  // tree.
  engine.SetOnCheckForUserCancel([&](tk::TComponent*, bool&) {
    const std::wstring tree = RecordTree();
    if (tree.empty()) return;
    recordsSeen = true;
    // The presence of filler 1 beside the record tree shows that the fillers still exist while the
    // records are filled.
    fillersAlive = Exists(tree.substr(0, tree.find_last_of(L'\\')) + L"\\~Tamberlocktmp.1");
  });
  EXPECT_EQ(engine.OverwriteDriveFreeSpace(L"T", true), soCompleted);
  EXPECT_TRUE(recordsSeen) << "the free file records were filled";
  EXPECT_TRUE(fillersAlive) << "while the fillers still held every cluster";
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_EQ(FreeOnT(), before);
}

class FileRecordOptions : public FreeSpace, public testing::WithParamInterface<RoundCase> {};

TEST_P(FileRecordOptions, TurnTheRoundOnAndOff) {
  const RoundCase& c = GetParam();
  // The file-system name comes from the case, and the source must be asked only about drive T.
  engine.SetFileSystemNameSource([&c](wchar_t letter) {
    EXPECT_EQ(letter, L'T');
    return std::wstring(c.fileSystem);
  });
  engine.SetWipeFileRecordsOnNtfs(c.onNtfs);
  engine.SetWipeFileRecordsOnFat(c.onFat);
  bool recordsSeen = false;
  // Once the record tree has been seen, the flag stays true for the rest of the run.
  engine.SetOnCheckForUserCancel([&](tk::TComponent*, bool&) { recordsSeen = recordsSeen || !RecordTree().empty(); });
  EXPECT_EQ(engine.WipeDriveFreeSpace(L"T", true).outcome, soCompleted);
  EXPECT_EQ(recordsSeen, c.runs);
  EXPECT_TRUE(Leftovers().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FileRecordOptions,
                         testing::Values(RoundCase{L"NTFS", false, true, false}, RoundCase{L"NTFS", true, false, true},
                                         RoundCase{L"exFAT", true, false, false},
                                         RoundCase{L"FAT32", false, true, true}));

TEST_F(FreeSpace, CancelDuringTheFileRecordsLeavesNothing) {
  const int64_t before = FreeOnT();
  engine.SetOnCheckForUserCancel([&](tk::TComponent*, bool& cancel) {
    const std::wstring tree = RecordTree();
    // The cancel fires once the record tree holds an entry named "~0", that is, in the middle of
    // the round.
    cancel = !tree.empty() && Exists(tree + L"\\~0");
  });
  EXPECT_EQ(engine.OverwriteDriveFreeSpace(L"T", true), soCancelled);
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_EQ(FreeOnT(), before);
}

TEST_F(FreeSpace, ExternalProgramIsStartedWithTheDrive) {
  TempDir tmp;
  const std::wstring out = tmp / L"free.txt";
  engine.SetUseBuiltInFreeSpaceWipe(false);
  engine.SetExternalFreeSpaceCommand(RecordTemplate(out));
  EXPECT_EQ(engine.OverwriteDriveFreeSpace(L"T:", true), soCompleted);
  const std::string line = WaitForLines(out, 1);
  // The program's recorded line must end with the drive spelled as "T:".
  EXPECT_EQ(line.substr(line.size() - 4), " T:\n") << line;
}

TEST_F(FreeSpace, ExternalProgramThatCannotStartFailsWithoutAMessage) {
  int shown = 0;
  // Each message the engine might show is counted and answered with OK; the real dialog is
  // restored after the run.
  dialogs::SetMessageDialogFunction([&](const std::wstring&, uint8_t, dialogs::TMsgDlgButtons) {
    ++shown;
    return IDOK;
  });
  engine.SetUseBuiltInFreeSpaceWipe(false);
  // Because the folder exists, the failure can only come from the missing program file.
  engine.SetExternalFreeSpaceCommand("C:\\windows\\no-such-shredder.exe %s");  // the folder is there
  const TShredResult result = engine.WipeDriveFreeSpace(L"T", true);
  dialogs::SetMessageDialogFunction(nullptr);
  EXPECT_EQ(result.outcome, soFailed);
  EXPECT_EQ(result.step, TShredStep::Start);
  EXPECT_EQ(result.error, DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(shown, 0) << "the engine shows nothing; the caller reports the result";
  EXPECT_TRUE(Leftovers().empty());
}

// An empty drive fails at the Find step, and only the step is checked here, not the error code.
TEST_F(FreeSpace, EmptyDriveIsRefusedAndTouchesNothing) {
  const int64_t before = FreeOnT();
  const TShredResult result = engine.WipeDriveFreeSpace(L"", true);
  EXPECT_EQ(result.outcome, soFailed);
  EXPECT_EQ(result.step, TShredStep::Find);
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_EQ(FreeOnT(), before);
}

}  // namespace
