// File slack, registry keys and devices.
#include "engine/ShredRegistry.h"
#include "engine/Shredder.h"
#include "support/EngineHelpers.h"
#include "support/LinkFixture.h"
#include "support/TestFiles.h"
#include "toolkit/Application.h"
#include "fsutil/Handles.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Ticks joins the high and low halves of a FILETIME into one signed count of 100 ns ticks, so
// times can be compared and printed as single numbers.
int64_t Ticks(FILETIME t) { return (int64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// A UTC time to the 100 ns tick: `extraTicks` lands between whole seconds.
FILETIME Utc(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, int64_t extraTicks = 0) {
  // The third field is the day of the week, which SystemTimeToFileTime ignores; milliseconds are
  // 0, so any part of a second comes only from extraTicks.
  SYSTEMTIME st{year, month, 0, day, hour, minute, second, 0};
  FILETIME ft{};
  ::SystemTimeToFileTime(&st, &ft);
  // For example, extraTicks 1234567 puts the time 0.1234567 s after the whole second; the sum is
  // split back into the low and high DWORDs.
  const int64_t t = Ticks(ft) + extraTicks;
  return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// Defaulted equality lets EXPECT_EQ compare all three times in one check, and the PrintTo below
// lets a mismatch print them as tick counts.
struct FileTimes {
  int64_t creation, lastAccess, lastWrite;
  bool operator==(const FileTimes&) const = default;
};

void PrintTo(const FileTimes& t, std::ostream* os) {
  *os << "{creation " << t.creation << ", access " << t.lastAccess << ", write " << t.lastWrite << "}";
}

// FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder as well as a file; all three share
// modes are given so this handle does not block other openers that share.
tk::UniqueKernelHandle OpenForTimes(const std::wstring& path, DWORD access) {
  return tk::UniqueKernelHandle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The FILETIMEs start zeroed, so a failed open or GetFileTime records a non-fatal failure and
// returns all zeros rather than garbage.
FileTimes TimesOf(const std::wstring& path) {
  FILETIME c{}, a{}, w{};
  tk::UniqueKernelHandle h = OpenForTimes(path, FILE_READ_ATTRIBUTES);
  EXPECT_TRUE(h && ::GetFileTime(h.Get(), &c, &a, &w)) << "times of " << testing::PrintToString(path);
  return {Ticks(c), Ticks(a), Ticks(w)};
}

// ASSERT_TRUE inside a void helper ends only this helper on failure; the calling test keeps
// running.
void SetTimes(const std::wstring& path, FILETIME creation, FILETIME lastAccess, FILETIME lastWrite) {
  tk::UniqueKernelHandle h = OpenForTimes(path, FILE_WRITE_ATTRIBUTES);
  ASSERT_TRUE(h && ::SetFileTime(h.Get(), &creation, &lastAccess, &lastWrite));
}

// content is the text the caller wrote, not text read back from the file.
struct FileState {
  int64_t size;
  DWORD attributes;
  std::string content;
  FileTimes times;
};

// The file's state, without reading it: a read may move its last-access time. The caller
// knows the content it wrote.
FileState StateOf(const std::wstring& path, const std::string& content) {
  return FileState{SizeOf(path), Attributes(path), content, TimesOf(path)};
}

// Length, content, attributes and the three times are exactly as they were before the call.
void ExpectRestored(const std::wstring& f, const FileState& before) {
  // Times are compared before anything reads the file, so a read that moves the last-access time
  // cannot spoil the check.
  EXPECT_EQ(TimesOf(f), before.times);
  EXPECT_EQ(SizeOf(f), before.size);
  EXPECT_EQ(Attributes(f), before.attributes);
  ::SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFileBytes(f), before.content);
  ::SetFileAttributesW(f.c_str(), before.attributes);
}

// Holds a file open without sharing, as a program that locks its file does.
tk::UniqueKernelHandle HoldExclusively(const std::wstring& path) {
  // Share mode 0 makes every later open of the file fail with a sharing violation until this
  // handle is reset.
  return tk::UniqueKernelHandle(
      ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

// Each test gets a fresh engine, a progress object and a temporary folder; SetUp initialises the
// application first.
class Slack : public testing::Test {
 protected:
  void SetUp() override { tk::Application().Initialize(); }
  // A last-write time on an even second in the past, creation and access earlier still.
  static void SetOldTimes(const std::wstring& f) {
    SetTimes(f, Utc(2018, 1, 2, 3, 4, 6), Utc(2019, 6, 1, 0, 0, 0), Utc(2019, 6, 4, 10, 20, 30));
  }
  TShredder engine;
  TSilentProgress progress;
  TempDir tmp;
};

// With 4096-byte clusters, 5000 bytes fill two clusters (8192 bytes), which leaves 8192 - 5000 =
// 3192 bytes of slack; RCMP runs 3 passes, so 9576 bytes are written in all.
TEST_F(Slack, FiveThousandBytesGetTheRestOfTheClusterPerPass) {
  const std::wstring f = tmp / L"slack.bin";
  const std::string content(5000, 'q');
  MakeFile(f, content);
  SetOldTimes(f);
  const FileState before = StateOf(f, content);
  engine.SetMethod(smRCMP);
  std::vector<int64_t> sizeAtPass;
  std::vector<uint32_t> required;
  // The hook records the file's length at each pass and the length the engine asks for, then fills
  // the block with 0x5A.
  engine.SetOnOverwriteDataRequest([&](tk::TComponent*, int32_t, uint32_t bytes, bool&, TShredBlock& block) {
    sizeAtPass.push_back(SizeOf(f));
    required.push_back(bytes);
    std::fill(block.begin(), block.end(), 0x5A);
  });
  const TShredResult r = engine.OverwriteFileSlack(f);
  EXPECT_TRUE(r.Destroyed()) << testing::PrintToString(DescribeShredResult(r));
  EXPECT_EQ(r.kind, TShredKind::Slack);
  EXPECT_EQ(r.passesDone, 3);
  EXPECT_EQ(r.bytesOverwritten, 3 * 3192);
  // Pass 1 wrote 3192 bytes at 5000..8191, so every later pass finds 8192 bytes.
  EXPECT_EQ(sizeAtPass, (std::vector<int64_t>{5000, 8192, 8192}));
  // Each pass asks for a whole 4096-byte cluster, even though only 3192 bytes of it land in the
  // slack.
  EXPECT_EQ(required, (std::vector<uint32_t>{4096, 4096, 4096}));
  // After the call the file is 5000 bytes again, holding its old content, attributes and times.
  ExpectRestored(f, before);
}

// 4096 bytes fill exactly one cluster, so there is no slack: the three passes still call the hook,
// the length never moves from 4096 and zero bytes are counted as overwritten.
TEST_F(Slack, WholeClusterFileHasNoSlack) {
  const std::wstring f = tmp / L"whole.bin";
  MakeFile(f, std::string(4096, 'w'));
  std::vector<int64_t> sizeAtPass;
  engine.SetMethod(smRCMP);
  engine.SetOnOverwriteDataRequest([&](tk::TComponent*, int32_t, uint32_t, bool&, TShredBlock&) { sizeAtPass.push_back(SizeOf(f)); });
  const TShredResult r = engine.OverwriteFileSlack(f);
  EXPECT_TRUE(r.Destroyed());
  EXPECT_EQ(r.bytesOverwritten, 0);
  EXPECT_EQ(sizeAtPass, (std::vector<int64_t>{4096, 4096, 4096}));
  EXPECT_EQ(ReadFileBytes(f), std::string(4096, 'w'));
}

// A read-only file is still processed, and the read-only attribute is back in place afterwards.
TEST_F(Slack, ReadOnlyFileIsReadOnlyAgain) {
  const std::wstring f = tmp / L"ro.bin";
  MakeFile(f, std::string(100, 'r'));
  ::SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY);
  const DWORD before = Attributes(f);
  ASSERT_TRUE(before & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(engine.OverwriteFileSlack(f).Destroyed());
  EXPECT_EQ(Attributes(f), before);
  EXPECT_EQ(SizeOf(f), 100);
}

// The hook throws on pass 2 of 3. The exception leaves OverwriteFileSlack, but only after the
// length, content, attributes and times have been put back.
TEST_F(Slack, HookExceptionRestoresTheFileBeforePassingOn) {
  const std::wstring f = tmp / L"throw.bin";
  const std::string content(5000, 't');
  MakeFile(f, content);
  ::SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  SetOldTimes(f);
  const FileState before = StateOf(f, content);
  engine.SetPasses(3);
  engine.SetOnOverwriteDataRequest([&](tk::TComponent*, int32_t pass, uint32_t, bool&, TShredBlock&) {
    if (pass == 2) throw std::runtime_error("hook failed");
  });
  EXPECT_THROW(engine.OverwriteFileSlack(f), std::runtime_error);
  ExpectRestored(f, before);
}

// --- Times and folders the walk must keep and enter -------------------------------------------

struct WalkCase {
  const char* name;
  const wchar_t* folder;
  DWORD folderAttributes;
  FILETIME creation, lastAccess, lastWrite;
};

// The fixture is combined with a parameter so that each walk case gets its own engine and
// temporary folder.
class SlackWalk : public Slack, public testing::WithParamInterface<WalkCase> {};

// The file's slack is overwritten wherever it lies, and its times come back to the tick.
TEST_P(SlackWalk, FileIsOverwrittenAndItsTimesComeBackExactly) {
  const WalkCase& c = GetParam();
  const std::wstring folder = tmp / c.folder;
  MakeDir(folder);
  const std::wstring f = folder + L"\\file.bin";
  const std::string content(5000, 'k');
  MakeFile(f, content);
  // FILE_ATTRIBUTE_DIRECTORY is OR-ed in with the hidden and system bits; the next line checks
  // that those bits took hold, so the case really tests such a folder.
  ASSERT_TRUE(::SetFileAttributesW(folder.c_str(), c.folderAttributes | FILE_ATTRIBUTE_DIRECTORY));
  ASSERT_EQ(Attributes(folder) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), c.folderAttributes);
  SetTimes(f, c.creation, c.lastAccess, c.lastWrite);
  const FileState before = StateOf(f, content);
  // If the file system rounded the times, the test would be measuring the file system and not the
  // engine, so this is asserted before the engine runs.
  ASSERT_EQ(before.times.lastWrite, Ticks(c.lastWrite)) << "the file system keeps the time as set";
  ASSERT_EQ(before.times.lastAccess, Ticks(c.lastAccess));
  engine.SetMethod(smRCMP);
  std::vector<int64_t> sizeAtPass;
  engine.SetOnOverwriteDataRequest([&](tk::TComponent*, int32_t, uint32_t, bool&, TShredBlock&) { sizeAtPass.push_back(SizeOf(f)); });

  // The one file is counted even when it sits in a hidden or hidden-system folder.
  EXPECT_EQ(TShredder::CountFilesUnder(tmp.Path()), 1);
  const TShredResult r = engine.OverwriteSlacksInTree(tmp.Path(), &progress);
  EXPECT_TRUE(r.Destroyed()) << testing::PrintToString(DescribeShredResult(r));
  EXPECT_TRUE(r.survivors.empty());
  EXPECT_EQ(r.filesDestroyed, 1);
  EXPECT_EQ(r.bytesOverwritten, 3 * 3192);
  EXPECT_EQ(sizeAtPass, (std::vector<int64_t>{5000, 8192, 8192})) << "the slack was written";
  ExpectRestored(f, before);
  // Walking through the folder leaves its hidden and system bits as they were.
  EXPECT_EQ(Attributes(folder) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), c.folderAttributes);
}

// The cases cover odd seconds with sub-second ticks, times before 1980, a hidden folder, and a
// hidden system folder named like the recycle bin.
INSTANTIATE_TEST_SUITE_P(
    TimesAndFolders, SlackWalk,
    testing::Values(
        WalkCase{"OddSecond", L"plain", 0, Utc(2019, 6, 1, 8, 0, 3, 1111111), Utc(2019, 6, 5, 9, 1, 7, 7654321),
                 Utc(2019, 6, 4, 10, 20, 31, 1234567)},
        WalkCase{"Before1980", L"old", 0, Utc(1975, 3, 1, 8, 9, 11), Utc(1976, 1, 2, 3, 4, 5),
                 Utc(1975, 3, 1, 8, 9, 11)},
        WalkCase{"HiddenFolder", L"AppData", FILE_ATTRIBUTE_HIDDEN, Utc(2020, 2, 29, 23, 59, 59),
                 Utc(2021, 1, 1, 0, 0, 1), Utc(2020, 12, 31, 12, 0, 1)},
        WalkCase{"HiddenSystemFolder", L"$Recycle.Bin", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                 Utc(2022, 5, 5, 5, 5, 5), Utc(2022, 6, 6, 6, 6, 7), Utc(2022, 5, 6, 7, 8, 9, 5)}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// --- Survivors ----------------------------------------------------------------------------------

enum class Obstacle { HeldWithoutSharing, Missing, PassDataRefused };

// step, error and reason are what the failed result must carry: the stage it stopped at, the
// Windows error code, and the text DescribeShredResult gives for it.
struct SurvivorCase {
  const char* name;
  Obstacle obstacle;
  TShredStep step;
  DWORD error;
  const wchar_t* reason;
};

class SlackSurvivor : public Slack, public testing::WithParamInterface<SurvivorCase> {};

// A file whose slack was not overwritten is never reported as done, and is left as it was.
TEST_P(SlackSurvivor, FileIsASurvivorWithItsReasonAndStaysAsItWas) {
  const SurvivorCase& c = GetParam();
  const std::wstring f = tmp / L"survivor.bin";
  tk::UniqueKernelHandle holder;
  FileState before{};
  // In the Missing case no file is made, so before stays zeroed and the file is never checked
  // afterwards.
  if (c.obstacle != Obstacle::Missing) {
    const std::string content(5000, 's');
    MakeFile(f, content);
    ::SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    SetOldTimes(f);
    before = StateOf(f, content);
  }
  // Opening a read-only file for write access fails, so read-only is taken off long enough for
  // HoldExclusively to open the file and is then put back.
  if (c.obstacle == Obstacle::HeldWithoutSharing) {
    ::SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_ARCHIVE);
    holder = HoldExclusively(f);
    ASSERT_TRUE(holder);
    ::SetFileAttributesW(f.c_str(), before.attributes);
  }
  int passDataCalls = 0;
  engine.SetOnOverwriteDataRequest([&](tk::TComponent*, int32_t, uint32_t, bool& ok, TShredBlock&) {
    ++passDataCalls;
    // The hook refuses, by clearing ok, only in the PassDataRefused case.
    ok = c.obstacle != Obstacle::PassDataRefused;
  });

  const TShredResult r = engine.OverwriteFileSlack(f);
  // The exclusive handle is released before the checks, because ExpectRestored has to open and
  // read the file.
  holder.Reset();
  EXPECT_EQ(r.outcome, soFailed);
  EXPECT_EQ(r.kind, TShredKind::Slack);
  EXPECT_EQ(r.step, c.step);
  EXPECT_EQ(r.error, c.error);
  EXPECT_EQ(r.path, f);
  // None of the three obstacles lets a single pass finish.
  EXPECT_EQ(r.passesDone, 0);
  EXPECT_EQ(DescribeShredResult(r), c.reason);
  // When data is refused, the hook is asked exactly once, so the engine stops at the first
  // refusal; when the file cannot be found or opened, the hook is never reached.
  EXPECT_EQ(passDataCalls, c.obstacle == Obstacle::PassDataRefused ? 1 : 0);
  if (c.obstacle != Obstacle::Missing) ExpectRestored(f, before);
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, SlackSurvivor,
    testing::Values(SurvivorCase{"HeldWithoutSharing", Obstacle::HeldWithoutSharing, TShredStep::Open,
                                 ERROR_SHARING_VIOLATION, L"in use by another program"},
                    SurvivorCase{"Missing", Obstacle::Missing, TShredStep::Find, ERROR_FILE_NOT_FOUND, L"not found"},
                    SurvivorCase{"PassDataRefused", Obstacle::PassDataRefused, TShredStep::PassData, 0,
                                 L"the pass data could not be made"}),
    [](const testing::TestParamInfo<SurvivorCase>& info) { return std::string(info.param.name); });

// In a tree, the held file is named with its reason; the others' slack goes all the same.
TEST_F(Slack, HeldFileInATreeIsNamedAndTheRestIsOverwritten) {
  MakeDir(tmp / L"sub");
  for (const wchar_t* n : {L"a.bin", L"sub\\held.bin", L"z.bin"}) MakeFile(tmp / n, std::string(100, 'h'));
  tk::UniqueKernelHandle holder = HoldExclusively(tmp / L"sub\\held.bin");
  ASSERT_TRUE(holder);
  const TShredResult r = engine.OverwriteSlacksInTree(tmp.Path(), &progress);
  holder.Reset();
  EXPECT_EQ(r.outcome, soFailed);
  // A tree with a survivor fails at the Contents step; the survivor keeps its own reason, and the
  // tree's summary only counts survivors.
  EXPECT_EQ(r.step, TShredStep::Contents);
  EXPECT_EQ(r.filesDestroyed, 2);
  ASSERT_EQ(r.survivors.size(), 1u);
  EXPECT_EQ(r.survivors[0].path, tmp / L"sub\\held.bin");
  EXPECT_EQ(DescribeShredResult(r.survivors[0]), L"in use by another program");
  EXPECT_EQ(DescribeShredResult(r), L"1 item inside it survived");
  // The held file was not touched.
  EXPECT_EQ(ReadFileBytes(tmp / L"sub\\held.bin"), std::string(100, 'h'));
}

// Cancel is answered yes only at the first ask, yet one file is counted done and progress shows
// one, so the walk stops after a single file.
TEST_F(Slack, CancelStopsTheWalkAndSaysSo) {
  for (const wchar_t* n : {L"1.bin", L"2.bin", L"3.bin"}) MakeFile(tmp / n, "c");
  int asked = 0;
  engine.SetOnCheckForUserCancel([&](tk::TComponent*, bool& cancel) { cancel = ++asked == 1; });
  const TShredResult r = engine.OverwriteSlacksInTree(tmp.Path(), &progress);
  EXPECT_EQ(r.outcome, soCancelled);
  EXPECT_EQ(r.step, TShredStep::Cancel);
  EXPECT_EQ(r.filesDestroyed, 1);
  EXPECT_EQ(progress.Done(), 1);
  EXPECT_EQ(DescribeShredResult(r), L"cancelled");
}

// A start folder that does not exist gives a failure at Find, not an empty walk reported as
// success.
TEST_F(Slack, MissingTreeIsNotReportedAsDone) {
  const TShredResult r = engine.OverwriteSlacksInTree(tmp / L"nowhere", &progress);
  EXPECT_EQ(r.outcome, soFailed);
  EXPECT_EQ(r.step, TShredStep::Find);
  EXPECT_EQ(DescribeShredResult(r), L"not found");
}

// A linked folder inside the tree, or given as the start, is never entered: what it points
// to is outside the walk.
struct LinkCase {
  // start is appended to kLinkFixture, and files is how many files the walk must find and process
  // under it.
  const char* name;
  const wchar_t* start;
  int files;
};

class SlackLinks : public Slack, public testing::WithParamInterface<LinkCase> {};

TEST_P(SlackLinks, LinkedFolderIsNeverEntered) {
  const std::wstring outside = kLinkFixture + L"\\outside\\keep.txt";
  // The fixture folder with its links is made outside the test, so the test asserts the fixture is
  // there before relying on it.
  ASSERT_TRUE(Exists(outside)) << "link fixture missing: run the tests through ctest";
  const FileTimes outsideBefore = TimesOf(outside);
  int passDataCalls = 0;
  engine.SetPasses(2);
  engine.SetOnOverwriteDataRequest([&](tk::TComponent*, int32_t, uint32_t, bool&, TShredBlock&) { ++passDataCalls; });
  const std::wstring start = kLinkFixture + GetParam().start;
  EXPECT_EQ(TShredder::CountFilesUnder(start), GetParam().files);
  const TShredResult r = engine.OverwriteSlacksInTree(start, &progress);
  EXPECT_TRUE(r.Destroyed()) << testing::PrintToString(DescribeShredResult(r));
  EXPECT_EQ(r.filesDestroyed, GetParam().files);
  // With 2 passes the hook runs twice per file: 4 calls for the tree holding a link, and none when
  // the link itself is the start.
  EXPECT_EQ(passDataCalls, 2 * GetParam().files);
  // The file behind the link keeps its times and content, which shows the walk never reached it.
  EXPECT_EQ(TimesOf(outside), outsideBefore);
  EXPECT_EQ(ReadFileBytes(outside), "keep\n");
}

// A tree holding a link should yield its 2 real files; a link given as the start should yield no
// files at all.
INSTANTIATE_TEST_SUITE_P(Starts, SlackLinks,
                         testing::Values(LinkCase{"TreeHoldingALink", L"\\tree", 2},
                                         LinkCase{"LinkAsTheStart", L"\\dirlink", 0}),
                         [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// The whole drive, its hidden system folders included; the engine shows nothing and the
// caller gets the survivors.
TEST_F(Slack, DriveRunNamesTheFilesThatSurvived) {
  // Runs only when drive T: is present; it writes to the drive itself.
  if (!HaveScratchDrive()) GTEST_SKIP() << "no scratch drive T:";
  const std::wstring bin = L"T:\\$Recycle.Bin";
  const std::vector<std::wstring> files{L"T:\\a.txt", L"T:\\b.txt", bin + L"\\c.txt"};
  // The drive is shared with the other tests: whatever happens here, it is left empty.
  struct Cleanup {
    // These are references to the vector and string declared above, which outlive this object
    // because they were declared first.
    const std::vector<std::wstring>& files;
    const std::wstring& bin;
    // The destructor runs however the test ends, including an early return from a failed ASSERT.
    ~Cleanup() {
      for (const auto& n : files) ::DeleteFileW(n.c_str());
      ::SetFileAttributesW(bin.c_str(), FILE_ATTRIBUTE_NORMAL);
      ::RemoveDirectoryW(bin.c_str());
    }
  } cleanup{files, bin};
  ::CreateDirectoryW(bin.c_str(), nullptr);
  // The folder is made hidden and system so the drive run has to enter such a folder.
  ASSERT_TRUE(::SetFileAttributesW(bin.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  for (const auto& n : files) MakeFile(n, "slack");
  tk::UniqueKernelHandle holder = HoldExclusively(L"T:\\b.txt");
  ASSERT_TRUE(holder);
  // The whole-drive call takes no progress argument, so the progress object is handed to the
  // engine beforehand.
  engine.SetProgress(&progress);
  // The drive letter is given in lower case, and the result's path comes back as "T:".
  const TShredResult r = engine.OverwriteAllFileSlacks('t', true);
  holder.Reset();
  EXPECT_EQ(r.path, L"T:");
  EXPECT_EQ(r.outcome, soFailed);
  EXPECT_EQ(r.step, TShredStep::Contents);
  EXPECT_EQ(r.filesDestroyed, 2) << "a.txt and the one in the hidden system folder";
  ASSERT_EQ(r.survivors.size(), 1u);
  EXPECT_EQ(r.survivors[0].path, L"T:\\b.txt");
  EXPECT_EQ(DescribeShredResult(r.survivors[0]), L"in use by another program");
  const int64_t cluster = TShredder::QueryClusterSize(L"T:\\");
  // Each 5-byte file has cluster - 5 bytes of slack per pass, and only the two files that were not
  // held are counted.
  EXPECT_EQ(r.bytesOverwritten, 2 * (cluster - 5) * engine.TotalPasses());
  // The file content stays "slack" in all three files, the held one included.
  for (const auto& n : files) EXPECT_EQ(ReadFileBytes(n), "slack");
}

// --- Registry keys ---------------------------------------------------------------------------

const wchar_t kTestKey[] = L"Software\\TamberlockTest";

// TearDown removes the whole test key tree even when a test fails, so no run leaves keys behind.
class RegistryKeys : public testing::Test {
 protected:
  void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }
  // Errors from RegCreateKeyExW are not checked; if creation fails, the returned key is empty.
  static tk::UniqueRegKey Create(const std::wstring& path) {
    tk::UniqueRegKey k;
    ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, k.Put(), nullptr);
    return k;
  }
  // Sizes are in bytes and include the terminators: "abc" is 4 wide chars (8 bytes), "%TEMP%" is 7
  // (14 bytes), and the multi-string is "a", "b" and a final empty string, 5 wide chars (10
  // bytes).
  static void FillEveryType(HKEY k) {
    ::RegSetValueExW(k, L"str", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"abc"), 8);
    ::RegSetValueExW(k, L"exp", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(L"%TEMP%"), 14);
    const DWORD dw = 1234;
    ::RegSetValueExW(k, L"dw", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), 4);
    const BYTE bin[3] = {1, 2, 3};
    ::RegSetValueExW(k, L"bin", 0, REG_BINARY, bin, 3);
    ::RegSetValueExW(k, L"multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(L"a\0b\0"), 10);
    const ULONGLONG qw = 99;
    ::RegSetValueExW(k, L"qw", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&qw), 8);
  }
  static bool KeyExists(const std::wstring& path) {
    tk::UniqueRegKey k;
    return ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, k.Put()) == ERROR_SUCCESS;
  }
};

// The target key and two levels of subkeys each hold every value type. The "HKCU\" prefix names
// the root, and the whole subtree is removed while its parent key remains.
TEST_F(RegistryKeys, KeyWithEveryValueTypeAndSubKeysIsGone) {
  const std::wstring key = std::wstring(kTestKey) + L"\\Target";
  FillEveryType(Create(key).Get());
  FillEveryType(Create(key + L"\\A").Get());
  FillEveryType(Create(key + L"\\B\\Deeper").Get());
  TShredder engine;
  engine.DestroyRegKey(L"HKCU\\" + key);
  EXPECT_FALSE(KeyExists(key));
  EXPECT_TRUE(KeyExists(kTestKey)) << "only the key named goes";
}

TEST_F(RegistryKeys, ValuesAreOverwrittenInPlaceBeforeDeletion) {
  tk::UniqueRegKey k = Create(kTestKey);
  FillEveryType(k.Get());
  OverwriteRegValues(k.Get());
  // Reads at most 64 bytes, reports the value's type through the reference, and trims the buffer
  // to the size the registry returned.
  auto read = [&](const wchar_t* name, DWORD& type) {
    std::vector<BYTE> data(64);
    DWORD size = 64;
    ::RegQueryValueExW(k.Get(), name, nullptr, &type, data.data(), &size);
    data.resize(size);
    return data;
  };
  DWORD type = 0;
  auto str = read(L"str", type);
  EXPECT_EQ(type, DWORD(REG_SZ));
  // Each string value becomes one space per stored byte, less one: 8 bytes give 7 spaces, and the
  // 14-byte expandable string gives 13.
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(str.data())), std::wstring(7, L' '));
  auto exp = read(L"exp", type);
  EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(exp.data())), std::wstring(13, L' '));
  // The DWORD is zeroed and each binary byte becomes 0xFF; the multi-string keeps its 10 bytes
  // starting with 'a', and the QWORD keeps its first byte of 99.
  EXPECT_EQ(read(L"dw", type), (std::vector<BYTE>{0, 0, 0, 0}));
  EXPECT_EQ(read(L"bin", type), (std::vector<BYTE>{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(read(L"multi", type).size(), 10u);
  EXPECT_EQ(read(L"multi", type)[0], 'a');
  EXPECT_EQ(read(L"qw", type)[0], 99);
}

TEST_F(RegistryKeys, PrefixesResolveAndUnknownOnesAreRefused) {
  const auto a = ResolveRegKey(L"HKU\\S-1-5-21-X\\Software\\Old");
  // A space between the prefix and the backslash is accepted and gives the same root and path.
  const auto b = ResolveRegKey(L"HKU \\S-1-5-21-X\\Software\\Old");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->root, HKEY_USERS);
  EXPECT_EQ(a->path, L"S-1-5-21-X\\Software\\Old");
  EXPECT_EQ(b->root, a->root);
  EXPECT_EQ(b->path, a->path);
  struct Row { const wchar_t* key; HKEY root; };
  for (Row r : {Row{L"HKCR\\x", HKEY_CLASSES_ROOT}, Row{L"HKCU\\x", HKEY_CURRENT_USER}, Row{L"HKLM\\x", HKEY_LOCAL_MACHINE},
                Row{L"HKCC\\x", HKEY_CURRENT_CONFIG}, Row{L"HKDD\\x", HKEY_DYN_DATA}}) {
    const auto t = ResolveRegKey(r.key);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->root, r.root);
    EXPECT_EQ(t->path, L"x");
  }
  // An unknown prefix and a leading space are both refused, rather than guessed at.
  EXPECT_FALSE(ResolveRegKey(L"XXXX\\Software"));
  EXPECT_FALSE(ResolveRegKey(L" HKCU\\Software"));

  // Without the refusal, "XXXX\" would be cut off and HKCU\Software\TamberlockTest destroyed.
  tk::UniqueRegKey k = Create(kTestKey);
  FillEveryType(k.Get());
  k.Reset();
  TShredder engine;
  // An unknown prefix and a bare root with no subkey both leave everything in place.
  engine.DestroyRegKey(std::wstring(L"XXXX\\") + kTestKey);
  engine.DestroyRegKey(L"HKCU\\");
  EXPECT_TRUE(KeyExists(kTestKey));
  EXPECT_TRUE(KeyExists(L"Software"));
}

// --- Devices -----------------------------------------------------------------------------------

TEST(Devices, PlainFileIsNotADevice) {
  // A plain file path handed to DestroyDevice fails and the file keeps its content. For the \\.\T:
  // form, the drive letter is read from the path and the cluster size comes back as 1.
  tk::Application().Initialize();
  TempDir tmp;
  MakeFile(tmp / L"x.txt", "keep");
  TShredder engine;
  EXPECT_EQ(engine.DestroyDevice(tmp / L"x.txt", false, true), soFailed);
  EXPECT_EQ(ReadFileBytes(tmp / L"x.txt"), "keep");
  EXPECT_TRUE(TShredder::IsDevicePath(L"\\\\.\\T:"));
  EXPECT_EQ(TShredder::DeviceDriveLetter(L"\\\\.\\T:"), L'T');
  EXPECT_EQ(TShredder::QueryClusterSize(L"\\\\.\\T:"), 1u);
}

TEST(Devices, DeviceWithoutPartitionInformationIsLeftAlone) {
  // Runs only with the scratch drive. The witness file shows that the volume was not written, and
  // the pass hook never firing shows that no pass started.
  if (!HaveScratchDrive()) GTEST_SKIP() << "no scratch drive T:";
  tk::Application().Initialize();
  MakeFile(L"T:\\witness.txt", "witness");
  TShredder engine;
  int passes = 0;
  engine.SetOnStartingFileOverwritePass([&](tk::TComponent*, const std::wstring&, int, int) { ++passes; });
  // Nothing was written, so nothing was destroyed: an unknown size is a failure, not success.
  EXPECT_EQ(engine.DestroyDevice(L"\\\\.\\T:", false, true), soFailed);
  EXPECT_EQ(passes, 0);
  EXPECT_EQ(ReadFileBytes(L"T:\\witness.txt"), "witness");
  ::DeleteFileW(L"T:\\witness.txt");
}

}  // namespace
