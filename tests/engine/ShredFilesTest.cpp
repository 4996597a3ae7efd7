// Files and folders on real disks: passes, bytes on disk, removal, trees, names, captions,
// external programs and links.
#include "dialogs/DialogProgress.h"
#include "engine/PassData.h"
#include "engine/ShredRandom.h"
#include "engine/Shredder.h"
#include "fsutil/Paths.h"
#include "support/EngineHelpers.h"
#include "support/FolderWatch.h"
#include "support/GuiHelpers.h"
#include "support/LinkFixture.h"
#include "support/TestFiles.h"
#include "toolkit/Application.h"
#include "fsutil/Handles.h"

#include <gtest/gtest.h>

#include <regex>

using namespace testsupport;

namespace {

class ShredFiles : public testing::Test {
 protected:
  void SetUp() override { tk::Application().Initialize(); }
  TShredder engine;
  TempDir tmp;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Repeat(const std::string& s, size_t length) {
  std::string out;
  while (out.size() < length) out += s;
  out.resize(length);
  return out;
}

TEST_F(ShredFiles, ProtectedFileIsShreddedAndGone) {
  const std::wstring f = tmp / L"protected.doc";
  MakeFile(f, "secret");
  ASSERT_TRUE(::SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(engine.DestroyFileOrDir(f, false, true, false), soCompleted);
  EXPECT_FALSE(Exists(f));
  EXPECT_EQ(Attributes(tmp.Path() + L"\\a"), INVALID_FILE_ATTRIBUTES) << "no renamed leftover";
}

TEST_F(ShredFiles, SmallFileGetsAWholeClusterPerPass) {
  ASSERT_EQ(TShredder::QueryClusterSize(tmp.Path()), 4096u);
  const std::wstring f = tmp / L"small.txt";
  MakeFile(f, std::string(100, 'S'));
  engine.SetMethod(smOnes);
  engine.SetPasses(2);
  std::vector<int> passes;
  engine.SetOnStartingFileOverwritePass([&](tk::TComponent*, const std::wstring&, int pass, int total) {
    passes.push_back(pass);
    EXPECT_EQ(total, 2);
  });
  EXPECT_EQ(engine.DestroyFileOrDir(f, false, true, true), soCompleted);
  EXPECT_EQ(passes, (std::vector<int>{1, 2}));
  EXPECT_EQ(ReadFileBytes(f), std::string(4096, '\xFF'));
  EXPECT_EQ(Attributes(f) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
  EXPECT_EQ(engine.LastOverwriteOutcome(), soCompleted);
}

TEST_F(ShredFiles, EmptyFileStillRunsItsPassesAndIsRemoved) {
  const std::wstring f = tmp / L"empty.txt";
  MakeFile(f);
  engine.SetMethod(smRCMP);
  int starts = 0;
  engine.SetOnStartingFileOverwritePass([&](tk::TComponent*, const std::wstring&, int, int) { ++starts; });
  EXPECT_EQ(engine.DestroyFileOrDir(f, false, true, false), soCompleted);
  EXPECT_EQ(starts, 3);
  EXPECT_FALSE(Exists(f));
}

TEST_F(ShredFiles, SegmentOnlyOverwritesTheFirstMegabyte) {
  const std::wstring f = tmp / L"big.bin";
  const size_t size = 10u << 20;
  MakeFile(f, std::string(size, '\xAB'));
  engine.SetMethod(smZeros);
  EXPECT_EQ(engine.DestroyFileOrDir(f, true, true, true), soCompleted);
  const std::string after = ReadFileBytes(f);
  ASSERT_EQ(after.size(), size);
  EXPECT_EQ(after.find_first_not_of('\0'), 1048576u);
  EXPECT_EQ(after.find_first_not_of('\xAB', 1048576), std::string::npos);

  // A segment beyond the end overwrites nothing, so nothing was destroyed and nothing goes.
  engine.SetSegmentOffset(20u << 20);
  MakeFile(f, std::string(size, '\xAB'));
  const TShredResult past = engine.DestroyTarget(f, true, true, false);
  EXPECT_EQ(past.outcome, soFailed);
  EXPECT_EQ(past.step, TShredStep::Segment);
  EXPECT_FALSE(past.removed);
  EXPECT_EQ(ReadFileBytes(f), std::string(size, '\xAB'));
}

// A file another program holds stays whole under its own name, whether the holder shares
// nothing or shares everything (as indexers and viewers do): the engine cannot have it to
// itself, so it never starts on it, and it says why.
struct HolderCase {
  const char* name;
  DWORD share;
  bool inTree;
};

class HeldFile : public ShredFiles, public testing::WithParamInterface<HolderCase> {};

TEST_P(HeldFile, StaysWholeUnderItsOwnNameAndIsNamedWithItsReason) {
  const HolderCase c = GetParam();
  const std::wstring tree = tmp / L"tree";
  MakeDir(tree);
  const std::wstring f = c.inTree ? tree + L"\\held report.txt" : tmp / L"held report.txt";
  const std::wstring other = tree + L"\\other.txt";
  MakeFile(f, "held secret");
  MakeFile(other, "goes");
  ::SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY);
  tk::UniqueKernelHandle held(::CreateFileW(f.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.Valid());
  const TShredResult r = engine.DestroyTarget(c.inTree ? tree : f, false, true, false);
  held.Reset();
  EXPECT_EQ(r.outcome, soFailed) << c.name;
  EXPECT_FALSE(r.removed);
  EXPECT_EQ(ReadFileBytes(f), "held secret") << "not overwritten, not truncated";
  EXPECT_EQ(Attributes(f) & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) << "as it was";
  const TShredResult& file = c.inTree ? r.survivors.at(0) : r;
  EXPECT_EQ(file.path, f);
  EXPECT_EQ(file.step, TShredStep::Open);
  EXPECT_EQ(file.error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(DescribeShredResult(file), L"in use by another program");
  if (c.inTree) {
    EXPECT_EQ(r.survivors.size(), 1u);
    EXPECT_EQ(r.step, TShredStep::Contents);
    EXPECT_EQ(DescribeShredResult(r), L"1 item inside it survived");
    EXPECT_EQ(r.filesDestroyed, 1);
    EXPECT_FALSE(Exists(other)) << "the rest of the tree still goes";
    EXPECT_TRUE(Exists(tree)) << "the folder stays with what survived in it";
  }
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldFile,
                         testing::Values(HolderCase{"shares nothing", 0, false},
                                         HolderCase{"shares read, write and delete",
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
                                         HolderCase{"shares nothing, in a tree", 0, true},
                                         HolderCase{"shares read, write and delete, in a tree",
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true}));

TEST_F(ShredFiles, CancelInPassTwoOfThreeLeavesTheFileInPlace) {
  const std::wstring f = tmp / L"cancel.bin";
  MakeFile(f, std::string(300000, 'c'));
  engine.SetMethod(smUSDOD_E);
  engine.SetFileBufferSize(65536);
  int currentPass = 0, writesInPass2 = 0;
  engine.SetOnStartingFileOverwritePass([&](tk::TComponent*, const std::wstring&, int pass, int) { currentPass = pass; });
  engine.SetOnCheckForUserCancel([&](tk::TComponent*, bool& cancel) {
    if (currentPass == 2 && ++writesInPass2 == 3) cancel = true;
  });
  const TShredResult r = engine.DestroyTarget(f, false, true, false);
  EXPECT_EQ(r.outcome, soCancelled);
  EXPECT_EQ(currentPass, 2) << "pass 3 never started";
  EXPECT_EQ(r.passesDone, 1);
  EXPECT_EQ(DescribeShredResult(r), L"cancelled after pass 1 of 3");
  EXPECT_FALSE(r.removed);
  // Still there under its name and length, partly overwritten: the user can run it again.
  const std::string after = ReadFileBytes(f);
  ASSERT_EQ(after.size(), 300000u);
  EXPECT_EQ(after.find('c'), std::string::npos) << "pass 1 covered it all";
}

TEST_F(ShredFiles, MissingPathFails) {
  const TShredResult r = engine.DestroyTarget(tmp / L"does not exist.txt", false, true, false);
  EXPECT_EQ(r.outcome, soFailed);
  EXPECT_EQ(DescribeShredResult(r), L"not found");
}

// Cancel stops the whole tree: the file in hand and everything not reached stay.
TEST_F(ShredFiles, CancelInATreeStopsTheTree) {
  const std::wstring r = tmp / L"tree";
  MakeDir(r);
  MakeDir(r + L"\\sub");
  for (const wchar_t* n : {L"\\a.txt", L"\\b.txt", L"\\c.txt", L"\\sub\\d.txt"}) MakeFile(r + n, "data");
  int files = 0;
  engine.SetOnStartingFileOverwritePass([&](tk::TComponent*, const std::wstring&, int, int) { ++files; });
  engine.SetOnCheckForUserCancel([&](tk::TComponent*, bool& cancel) { cancel = files == 2; });
  const TShredResult result = engine.DestroyTarget(r, false, true, false);
  EXPECT_EQ(result.outcome, soCancelled);
  EXPECT_EQ(result.filesDestroyed, 1);
  EXPECT_FALSE(Exists(r + L"\\a.txt"));
  EXPECT_EQ(ReadFileBytes(r + L"\\b.txt"), "data");
  EXPECT_EQ(ReadFileBytes(r + L"\\c.txt"), "data");
  EXPECT_EQ(ReadFileBytes(r + L"\\sub\\d.txt"), "data");
}

TEST_F(ShredFiles, TreeIsDestroyedIncludingHiddenFolders) {
  const std::wstring r = tmp / L"tree";
  MakeDir(r);
  MakeDir(r + L"\\Hidden");
  MakeDir(r + L"\\Hidden\\deeper");
  MakeFile(r + L"\\top.txt", "t");
  MakeFile(r + L"\\Hidden\\deeper\\secret.txt", std::string(5000, 's'));
  ::SetFileAttributesW((r + L"\\Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
  std::vector<std::wstring> overwritten;
  engine.SetOnStartingFileOverwritePass([&](tk::TComponent*, const std::wstring& item, int, int) {
    overwritten.push_back(fsutil::LongPathOf(item));
  });
  EXPECT_EQ(engine.DestroyFileOrDir(r, false, true, false), soCompleted);
  EXPECT_FALSE(Exists(r));
  // The file in the hidden folder was overwritten, not just deleted.
  ASSERT_EQ(overwritten.size(), 2u);
  EXPECT_NE(overwritten[0].find(L"secret.txt") == std::wstring::npos, overwritten[1].find(L"secret.txt") == std::wstring::npos);
}

TEST_F(ShredFiles, RandomNamesKeepLengthAndOnlyTheLastDot) {
  struct Row { const wchar_t* name; const wchar_t* shape; };
  for (Row r : {Row{L"a.b.txt", L"[A-Z]{3}\\.[A-Z]{3}"}, Row{L"abcdef", L"[A-Z]{6}"}, Row{L"name.", L"[A-Z]{4}\\."},
                Row{L".hidden", L"\\.[A-Z]{6}"}}) {
    const std::wstring out = engine.RandomizeFileName(tmp.Path() + L"\\", r.name);
    EXPECT_TRUE(std::regex_match(out, std::wregex(r.shape))) << std::string(out.begin(), out.end());
  }
}

TEST_F(ShredFiles, RandomNameGivesUpAfterFiveTakenCandidates) {
  shredrandom::SetState(777);
  for (int k = 0; k < 5; ++k) {
    std::wstring name;
    name += wchar_t(L'A' + shredrandom::Draw(26));
    name += wchar_t(L'A' + shredrandom::Draw(26));
    name = std::wstring(1, name[1]) + name[0];  // drawn from the last character to the first
    MakeFile(tmp / name);
  }
  shredrandom::SetState(777);
  EXPECT_EQ(engine.RandomizeFileName(tmp.Path() + L"\\", L"ab"), L"");
}

// The renames go through the file's handle and never replace what they meet: a taken random
// name, a file called "a" or "b" and a folder called "c" all stay as they were, and the file
// still goes.
TEST_F(ShredFiles, RenamesNeverReplaceTheNamesTheyMeet) {
  shredrandom::SetState(777);
  std::vector<std::wstring> taken;
  for (int k = 0; k < TShredder::kRandomNameAttempts; ++k) {
    std::wstring name;
    name += wchar_t(L'A' + shredrandom::Draw(26));
    name += wchar_t(L'A' + shredrandom::Draw(26));
    taken.push_back(tmp / (std::wstring(1, name[1]) + name[0]));  // drawn from the last character
  }
  taken.push_back(tmp / L"a");
  taken.push_back(tmp / L"b");
  for (const std::wstring& f : taken) MakeFile(f, "taken");
  MakeDir(tmp / L"c");
  const std::wstring target = tmp / L"ab";
  MakeFile(target, "secret");
  engine.SetMethod(smZeros);
  shredrandom::SetState(777);
  ASSERT_EQ(engine.RandomizeFileName(tmp.Path() + L"\\", L"ab"), L"") << "every random name the shred will try is taken";
  shredrandom::SetState(777);
  EXPECT_EQ(engine.DestroyFileOrDir(target, false, true, false), soCompleted);
  EXPECT_FALSE(Exists(target));
  for (const std::wstring& f : taken) EXPECT_EQ(ReadFileBytes(f), "taken") << std::string(f.begin(), f.end());
  EXPECT_TRUE(::GetFileAttributesW((tmp / L"c").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(ShredFiles, LongNameIsCutTo259Characters) {
  EXPECT_EQ(TShredder::LongObscureName(L"C:\\x\\").size(), 5u + 249u);
  const std::wstring deep = L"C:\\" + std::wstring(20, 'd') + L"\\";
  const std::wstring cut = TShredder::LongObscureName(deep);
  EXPECT_EQ(cut.size(), 259u);
  EXPECT_EQ(cut.substr(cut.size() - 2), L"aa");
  // A file in a folder that deep is still removed completely.
  std::wstring folder = tmp.Path();
  while (folder.size() < 40) folder += L"\\deepfolder", MakeDir(folder);
  MakeFile(folder + L"\\f.txt", "x");
  EXPECT_GT((folder + L"\\").size() + 249, 260u);
  EXPECT_EQ(engine.DestroyFileOrDir(folder + L"\\f.txt", false, true, false), soCompleted);
  EXPECT_FALSE(Exists(folder + L"\\f.txt"));
}

// Whatever form of the path the system calls take, the title, the events and the names a file
// passes through come from its short form: a name as long as the short name, the long name made
// for the short folder, then one letter. Alone and in a job (where folders are looked up once).
TEST_F(ShredFiles, NamesComeFromTheShortFormAloneAndInAJob) {
  const std::wstring folder = tmp / L"A Long Folder Name";
  MakeDir(folder);
  engine.SetMethod(smZeros);
  for (bool inJob : {false, true}) {
    std::unique_ptr<TShredJob> job = inJob ? std::make_unique<TShredJob>(engine) : nullptr;
    for (const wchar_t* name : {L"plain.txt", L"Long File Name.document", L"two.dots.txt", L"UPPER.TXT", L"a+b.txt"}) {
      const std::wstring f = folder + L"\\" + name;
      MakeFile(f, "secret");
      const std::wstring shortPath = fsutil::ShortPathOf(f);
      const size_t cut = shortPath.rfind(L'\\') + 1;
      const std::wstring shortFolder = shortPath.substr(0, cut), shortName = shortPath.substr(cut);
      std::vector<std::wstring> items;
      engine.SetOnStartingFileOverwritePass(
          [&](tk::TComponent*, const std::wstring& item, int, int) { items.push_back(item); });
      const TFolderChanges changes =
          WatchFolder(folder, [&] { EXPECT_EQ(engine.DestroyFileOrDir(f, false, true, false), soCompleted); });
      const std::string what = std::string(inJob ? "in a job: " : "alone: ") + std::string(name, name + wcslen(name));
      EXPECT_EQ(items, std::vector<std::wstring>{shortPath}) << what;
      ASSERT_EQ(changes.renamedTo.size(), 3u) << what;
      EXPECT_EQ(changes.renamedTo[0].size(), shortName.size()) << what;
      EXPECT_NE(changes.renamedTo[0], shortName) << what;
      EXPECT_EQ(changes.renamedTo[1], TShredder::LongObscureName(shortFolder).substr(shortFolder.size())) << what;
      EXPECT_EQ(changes.renamedTo[2], L"a") << what;
      EXPECT_FALSE(Exists(f)) << what;
    }
  }
  EXPECT_TRUE(::RemoveDirectoryW(folder.c_str())) << "nothing left in the folder";
}

// The progress window's caption names `path` after `start`: whole, or shortened in the middle
// of the path to fit the title bar (what is left on each side of "..." is the path's own start
// and end), never in its 8.3 form.
bool CaptionNames(const std::wstring& caption, const std::wstring& start, const std::wstring& path) {
  if (!caption.starts_with(start)) return false;
  const std::wstring shown = caption.substr(start.size());
  if (shown == path) return true;
  const size_t cut = shown.find(L"...");
  if (cut == std::wstring::npos) return false;
  const std::wstring head = shown.substr(0, cut), tail = shown.substr(cut + 3);
  return path.starts_with(head) && path.ends_with(tail) && head.size() + tail.size() < path.size() &&
         path.substr(path.find_last_of(L'\\')).size() <= tail.size();
}

// The progress window whose caption names `path` after `start`.
HWND FindProgressWindow(const std::wstring& start, const std::wstring& path) {
  HWND wnd = FindOwnWindowStartingWith(start);
  if (!wnd) return nullptr;
  wchar_t text[1024] = {};
  ::GetWindowTextW(wnd, text, 1024);
  return CaptionNames(text, start, path) ? wnd : nullptr;
}

TEST_F(ShredFiles, ProgressCaptionNamesMethodPassAndPath) {
  TDialogProgress window;
  engine.SetProgress(&window);
  const std::wstring f = tmp / L"caption.txt";
  MakeFile(f, "x");
  const std::wstring shortPath = fsutil::ShortPathOf(f);
  engine.SetMethod(smRCMP);
  std::vector<bool> found;
  engine.SetOnStartingFileOverwritePass([&](tk::TComponent*, const std::wstring& item, int pass, int) {
    EXPECT_EQ(item, shortPath);
    // The caption names the file as the user knows it, not in its 8.3 form.
    found.push_back(FindProgressWindow(L"Tamberlock (RCMP (DSX) pass " + std::to_wstring(pass) + L"/3) ", f) != nullptr);
  });
  EXPECT_EQ(engine.DestroyFileOrDir(f, false, false, true), soCompleted);
  EXPECT_EQ(found, (std::vector<bool>{true, true, true}));

  found.clear();
  engine.SetOnOverwriteDataRequest([](tk::TComponent*, int32_t, uint32_t, bool&, TShredBlock&) {});
  engine.SetOnStartingFileOverwritePass([&](tk::TComponent*, const std::wstring&, int pass, int) {
    found.push_back(FindProgressWindow(L"Tamberlock (Custom pass " + std::to_wstring(pass) + L"/3) ", f) != nullptr);
  });
  EXPECT_EQ(engine.DestroyFileOrDir(f, false, false, false), soCompleted);
  EXPECT_EQ(found, (std::vector<bool>{true, true, true}));
}

TEST_F(ShredFiles, CancelButtonStopsOneFileAndTheNextStartsAfresh) {
  TDialogProgress window;
  engine.SetProgress(&window);
  const std::wstring first = tmp / L"first.bin", second = tmp / L"second.bin";
  MakeFile(first, std::string(200000, 'f'));
  MakeFile(second, std::string(200000, 's'));
  engine.SetMethod(smUSDOD_E);
  engine.SetFileBufferSize(65536);
  bool pressed = false;
  engine.SetOnStartingFileOverwritePass([&](tk::TComponent*, const std::wstring&, int pass, int) {
    if (pressed || pass != 2) return;
    // The user presses Cancel on the progress window of the first file.
    HWND dialog = FindProgressWindow(L"Tamberlock (US DoD 5220.22-M (E) pass 2/3) ", first);
    ASSERT_TRUE(dialog);
    HWND cancel = nullptr;
    for (HWND panel = ::FindWindowExW(dialog, nullptr, nullptr, nullptr); panel && !cancel;
         panel = ::FindWindowExW(dialog, panel, nullptr, nullptr))
      cancel = ::FindWindowExW(panel, nullptr, L"Button", L"&Cancel");
    ASSERT_TRUE(cancel);
    ::SendMessageW(cancel, BM_CLICK, 0, 0);
    pressed = true;
  });
  EXPECT_EQ(engine.DestroyFileOrDir(first, false, false, false), soCancelled);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(ReadFileBytes(first).size(), 200000u) << "a cancelled file stays in place";
  // The window is kept for the next call, which must not inherit the cancel.
  EXPECT_EQ(engine.DestroyFileOrDir(second, false, false, false), soCompleted);
  EXPECT_FALSE(Exists(second));
}

std::wstring WindowText(HWND wnd) {
  wchar_t text[512] = {};
  ::GetWindowTextW(wnd, text, 512);
  return text;
}

// A job keeps one window on screen from entry to entry (no window flashing up per file) and
// takes it away when it ends; a lone call still takes its window away when it returns.
TEST_F(ShredFiles, AJobKeepsOneProgressWindowOnScreenUntilItEnds) {
  TDialogProgress progressWindow;
  engine.SetProgress(&progressWindow);
  std::vector<std::wstring> files;
  for (const wchar_t* name : {L"j1.txt", L"j2.txt", L"j3.txt", L"alone.txt"}) {
    files.push_back(tmp / name);
    MakeFile(files.back(), "job");
  }
  engine.SetMethod(smZeros);
  HWND window = nullptr;
  {
    TShredJob job{engine};
    EXPECT_EQ(engine.DestroyFileOrDir(files[0], false, false, false), soCompleted);
    window = FindOwnWindowStartingWith(L"Tamberlock (");
    ASSERT_TRUE(window) << "the window stays up between the entries of a job";
    EXPECT_EQ(engine.DestroyFileOrDir(files[1], false, false, false), soCompleted);
    EXPECT_EQ(FindOwnWindowStartingWith(L"Tamberlock ("), window);
    // A caption that has been up for a while gives way to the next at once.
    ::Sleep(300);
    EXPECT_EQ(engine.DestroyFileOrDir(files[2], false, false, false), soCompleted);
    EXPECT_TRUE(CaptionNames(WindowText(window), L"Tamberlock (" + MethodDisplayName(smZeros) + L" pass 1/1) ", files[2]))
        << fsutil::ToUtf8(WindowText(window));
  }
  EXPECT_FALSE(::IsWindowVisible(window)) << "the end of the job takes the window away";
  EXPECT_EQ(engine.DestroyFileOrDir(files[3], false, false, false), soCompleted);
  EXPECT_EQ(FindOwnWindowStartingWith(L"Tamberlock ("), nullptr);
  for (const std::wstring& f : files) EXPECT_FALSE(Exists(f));
}

// A window that changes the level while a job runs changes the next job, never the passes
// of the one running: alone and in a job.
TEST_F(ShredFiles, ALevelChangedMidwayChangesNothingThatRuns) {
  for (bool inJob : {false, true}) {
    const std::wstring f = tmp / L"level.bin", g = tmp / L"next.bin";
    MakeFile(f, std::string(5000, 'L'));
    MakeFile(g, std::string(5000, 'L'));
    engine.SetMethod(smGutmann);
    std::vector<std::pair<int, int>> passes;
    engine.SetOnStartingFileOverwritePass([&](tk::TComponent*, const std::wstring&, int pass, int total) {
      passes.emplace_back(pass, total);
      if (pass == 2) engine.SetMethod(smZeros);  // the user picks another level mid-way
    });
    {
      std::unique_ptr<TShredJob> job = inJob ? std::make_unique<TShredJob>(engine) : nullptr;
      EXPECT_EQ(engine.DestroyFileOrDir(f, false, true, false), soCompleted);
      if (inJob) {
        EXPECT_EQ(engine.DestroyFileOrDir(g, false, true, false), soCompleted);
      }
    }
    const size_t expected = inJob ? 70 : 35;
    ASSERT_EQ(passes.size(), expected) << (inJob ? "in a job" : "alone");
    EXPECT_EQ(passes.back(), std::make_pair(35, 35)) << (inJob ? "in a job" : "alone");
    // The next call (or job) takes the new level.
    passes.clear();
    MakeFile(f, "again");
    EXPECT_EQ(engine.DestroyFileOrDir(f, false, true, false), soCompleted);
    EXPECT_EQ(passes, (std::vector<std::pair<int, int>>{{1, 1}}));
    ::DeleteFileW(g.c_str());
  }
}

TEST_F(ShredFiles, HookFailureFailsTheOverwrite) {
  const std::wstring f = tmp / L"hook.txt";
  MakeFile(f, "x");
  engine.SetOnOverwriteDataRequest([](tk::TComponent*, int32_t, uint32_t, bool& ok, TShredBlock&) { ok = false; });
  const TShredResult r = engine.DestroyTarget(f, false, true, false);
  EXPECT_EQ(r.outcome, soFailed);
  EXPECT_EQ(r.step, TShredStep::PassData);
  EXPECT_EQ(ReadFileBytes(f), "x") << "nothing overwritten, so nothing removed";
}

// --- Bytes on disk --------------------------------------------------------------------------

struct BytesCase {
  TShredMethod method;
  int randomBlocksBefore;  // pseudorandom passes (whole blocks) before the last one
};

class BytesOnDisk : public ShredFiles, public testing::WithParamInterface<BytesCase> {};

TEST_P(BytesOnDisk, LastPassDataOverTheClusterRoundedLength) {
  const auto c = GetParam();
  const std::wstring f = tmp / L"marker.bin";
  MakeFile(f, Repeat("MARKER-7f3a!", 10000));
  engine.SetMethod(c.method);
  engine.SetFileBufferSize(65536);
  SYSTEMTIME at{};
  at.wYear = 2024; at.wMonth = 3; at.wDay = 15; at.wHour = 9; at.wMinute = 30; at.wSecond = 5;
  engine.SetLocalTimeSource([at] { return at; });
  shredrandom::SetState(4242);
  ASSERT_EQ(engine.DestroyFileOrDir(f, false, true, true), soCompleted);
  const std::string after = ReadFileBytes(f);
  ASSERT_EQ(after.size(), 12288u);
  EXPECT_EQ(after.find("MARKER"), std::string::npos);
  std::string expected;
  switch (c.method) {
    case smZeros: expected.assign(12288, '\0'); break;
    case smOnes: expected.assign(12288, '\xFF'); break;
    case smRCMP: {
      const std::wstring text = RcmpDateText(at, UserDecimalSeparator());
      expected = Repeat(std::string(text.begin(), text.end()), 12288);
      break;
    }
    default: {
      std::vector<uint8_t> block(65536);
      shredrandom::SetState(4242);
      for (int i = 0; i <= c.randomBlocksBefore; ++i) shredrandom::FillBytes(block.data(), block.size());
      expected.assign(block.begin(), block.begin() + 12288);
    }
  }
  EXPECT_TRUE(after == expected);
}

INSTANTIATE_TEST_SUITE_P(Methods, BytesOnDisk,
                         testing::Values(BytesCase{smZeros, 0}, BytesCase{smOnes, 0}, BytesCase{smRCMP, 0},
                                         BytesCase{smUSDOD_ECE, 1}, BytesCase{smGutmann, 7}));

// --- External programs ----------------------------------------------------------------------

// One engine shreds file after file from the block it keeps: whatever the last file left in
// it, each file gets its own method's data, random data straight from the generator.
TEST_F(ShredFiles, EachFileOfARunGetsItsOwnPassData) {
  engine.SetFileBufferSize(65536);
  shredrandom::SetState(99);
  struct Row { TShredMethod method; const char* name; };
  int file = 0;
  for (Row r : {Row{smOnes, "ones"}, Row{smZeros, "zeros"}, Row{smZeros, "zeros again"}, Row{smPseudorandom, "random"},
                Row{smZeros, "zeros after random"}, Row{smUSDOD_E, "DoD, its last pass random"},
                Row{smOnes, "ones after DoD"}, Row{smPseudorandom, "random again"}}) {
    const std::wstring f = tmp / (L"run" + std::to_wstring(++file) + L".bin");
    MakeFile(f, std::string(3000, 'u'));
    engine.SetMethod(r.method);
    const uint32_t before = shredrandom::State();
    ASSERT_EQ(engine.DestroyFileOrDir(f, false, true, true), soCompleted) << r.name;
    const uint32_t after = shredrandom::State();
    std::string expected;
    if (r.method == smZeros) expected.assign(4096, '\0');
    if (r.method == smOnes) expected.assign(4096, '\xFF');
    if (r.method == smPseudorandom || r.method == smUSDOD_E) {
      std::vector<uint8_t> block(65536);
      shredrandom::SetState(before);
      shredrandom::FillBytes(block.data(), block.size());
      EXPECT_EQ(shredrandom::State(), after) << r.name << ": one block drawn";
      expected.assign(block.begin(), block.begin() + 4096);
    } else {
      EXPECT_EQ(after, before) << r.name << ": nothing drawn";
    }
    EXPECT_TRUE(ReadFileBytes(f) == expected) << r.name;
  }
}

TEST_F(ShredFiles, ExternalFileProgramGetsTheShortPath) {
  const std::wstring f = tmp / L"a long file name.txt";
  MakeFile(f, "x");
  const std::wstring out = tmp / L"calls.txt";
  engine.SetUseBuiltInShredder(false);
  engine.SetExternalFileCommand(RecordTemplate(out));
  EXPECT_EQ(engine.DestroyFileOrDir(f, false, true, false), soCompleted);
  const std::string calls = WaitForLines(out, 1);
  const std::wstring shortPath = fsutil::ShortPathOf(f);
  EXPECT_NE(calls.find(std::string(shortPath.begin(), shortPath.end())), std::string::npos) << calls;
  EXPECT_TRUE(Exists(f)) << "the external program decides what happens to it";
}

TEST_F(ShredFiles, ExternalFolderProgramGetsTheWholeFolderOrEachPiece) {
  const std::wstring r = tmp / L"ext";
  MakeDir(r);
  MakeDir(r + L"\\sub");
  MakeFile(r + L"\\one.txt", "1");
  const std::wstring dirOut = tmp / L"dirs.txt", fileOut = tmp / L"files.txt";
  engine.SetUseBuiltInShredder(false);
  engine.SetExternalFolderCommand(RecordTemplate(dirOut));
  engine.SetExternalFileCommand(RecordTemplate(fileOut));
  EXPECT_EQ(engine.DestroyFileOrDir(r, false, true, false), soCompleted);
  EXPECT_NE(Lower(WaitForLines(dirOut, 1)).find("\\ext\n"), std::string::npos);

  ::DeleteFileW(dirOut.c_str());
  engine.SetExternalShredsFilesFirst(true);
  EXPECT_EQ(engine.DestroyFileOrDir(r, false, true, false), soCompleted);
  EXPECT_NE(Lower(WaitForLines(fileOut, 1)).find("\\one.txt\n"), std::string::npos);
  const std::string dirs = Lower(WaitForLines(dirOut, 2));
  EXPECT_NE(dirs.find("\\ext\\sub\n"), std::string::npos) << dirs;
  EXPECT_NE(dirs.find("\\ext\n"), std::string::npos) << dirs;
  EXPECT_TRUE(Exists(r + L"\\one.txt"));
}

// --- Links ----------------------------------------------------------------------------------

const std::wstring kShredLinks = L"C:\\tamberlock-fixtures\\shredlinks";

TEST_F(ShredFiles, TreeWithALinkNeverTouchesWhatTheLinkPointsTo) {
  const std::wstring tree = kShredLinks + L"\\tree", outside = kShredLinks + L"\\outside";
  ASSERT_TRUE(Exists(tree + L"\\dirlink")) << "link fixture missing: run the tests through ctest";
  const TShredOutcome outcome = engine.DestroyFileOrDir(tree, false, true, false);
  EXPECT_EQ(ReadFileBytes(outside + L"\\keep.txt"), "keep\n");
  EXPECT_EQ(ReadFileBytes(outside + L"\\deep\\keep2.txt"), "keep2\n");
  EXPECT_FALSE(Exists(tree + L"\\top.txt"));
  EXPECT_FALSE(Exists(tree + L"\\real"));
  if (RunningOnWine()) {
    // Wine cannot remove a unix symlink through the file API: the link stays, and so does
    // the folder that holds it.
    EXPECT_EQ(outcome, soFailed);
  } else {
    EXPECT_EQ(outcome, soCompleted);
    EXPECT_FALSE(Exists(tree));
  }
  // A link given directly is never followed either.
  engine.DestroyFileOrDir(kShredLinks + L"\\dirlink", false, true, false);
  EXPECT_EQ(ReadFileBytes(outside + L"\\keep.txt"), "keep\n");
  EXPECT_EQ(ReadFileBytes(outside + L"\\deep\\keep2.txt"), "keep2\n");
}

// Wine shows a unix link to a file as a plain file; the file it opens lies outside the tree,
// so it is left alone and named (on Windows the link is removed as a link).
TEST_F(ShredFiles, ALinkToAFileElsewhereIsNeverWritten) {
  const std::wstring tree = kShredLinks + L"\\tree", outside = kShredLinks + L"\\outside";
  if (!RunningOnWine()) GTEST_SKIP() << "the fixture's file link is a Wine case";
  ASSERT_TRUE(Exists(tree + L"\\filelink.txt")) << "link fixture missing: run the tests through ctest";
  const TShredResult r = engine.DestroyTarget(tree + L"\\filelink.txt", false, true, false);
  EXPECT_EQ(r.outcome, soFailed);
  EXPECT_EQ(r.step, TShredStep::Outside);
  EXPECT_NE(DescribeShredResult(r).find(L"outside what was chosen"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(outside + L"\\keep.txt"), "keep\n");
}


// A folder swapped for a link between the listing and the open sends nothing outside: the
// file that opens lies outside the tree, and it is left alone. Wine moves a link's target
// when asked to move the link, so the link is made on the host, mid-walk.
std::string HostPath(const std::wstring& path) {
  using TUnixName = char* (*)(const wchar_t*);
  auto unixName = reinterpret_cast<TUnixName>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name"));
  char* name = unixName ? unixName(path.c_str()) : nullptr;
  std::string result = name ? name : "";
  if (name) ::HeapFree(::GetProcessHeap(), 0, name);
  return result;
}

bool RunOnHost(const std::wstring& command) {
  std::wstring line = L"start.exe /wait /unix " + command;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return false;
  ::WaitForSingleObject(pi.hProcess, 20000);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return true;
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST_F(ShredFiles, AFolderSwappedForALinkMidWalkSendsNothingOutside) {
  if (!RunningOnWine()) GTEST_SKIP() << "the swap is made with a host link";
  const std::wstring tree = tmp / L"chosen", outside = tmp / L"outside";
  MakeDir(tree);
  MakeDir(tree + L"\\swap");
  MakeDir(outside);
  MakeFile(tree + L"\\swap\\same.txt", "inside");
  MakeFile(outside + L"\\same.txt", "outside, same name");
  const std::string hostOutside = HostPath(outside), hostSwap = HostPath(tree + L"\\swap");
  ASSERT_FALSE(hostOutside.empty());
  bool swapped = false;
  TShredder::BeforeOpenHook() = [&](const std::wstring& path) {
    if (swapped || path.find(L"same.txt") == std::wstring::npos) return;
    const bool moved = ::MoveFileW((tree + L"\\swap").c_str(), (tmp / L"swapped-away").c_str());
    const bool linked = moved && RunOnHost(L"/bin/ln -s " + Wide(hostOutside) + L" " + Wide(hostSwap));
    // The host's program may still be on its way when its starter returns.
    for (int i = 0; linked && i < 500 && !swapped; ++i) {
      swapped = Attributes(tree + L"\\swap") != INVALID_FILE_ATTRIBUTES;
      if (!swapped) ::Sleep(10);
    }
    if (!swapped) ADD_FAILURE() << "moved " << moved << " linked " << linked << " host " << hostSwap;
  };
  const TShredResult r = engine.DestroyTarget(tree, false, true, false);
  TShredder::BeforeOpenHook() = nullptr;
  ASSERT_TRUE(swapped) << "the hook could not swap the folder";
  EXPECT_EQ(ReadFileBytes(outside + L"\\same.txt"), "outside, same name");
  EXPECT_EQ(r.outcome, soFailed);
  bool named = false;
  for (const TShredResult& s : r.survivors) named = named || s.step == TShredStep::Outside;
  EXPECT_TRUE(named) << "the file that resolved outside is named";
  RunOnHost(L"/bin/rm -f " + Wide(hostSwap));  // Wine cannot remove a host link itself
}

// A drive's root resolves with its separator ("T:\"), a file in it without: it is still where
// it was chosen.
TEST_F(ShredFiles, AFileInADriveRootIsDestroyed) {
  if (!HaveScratchDrive()) GTEST_SKIP() << "no scratch drive T:";
  const std::wstring f = L"T:\\root secret.txt";
  MakeFile(f, "root secret");
  const TShredResult r = engine.DestroyTarget(f, false, true, false);
  EXPECT_EQ(r.outcome, soCompleted) << DescribeShredResult(r);
  EXPECT_FALSE(Exists(f));
  EXPECT_FALSE(Exists(L"T:\\a")) << "no renamed leftover";
}

// A file with another name is not overwritten: the other name, inside the tree or outside
// it, would lose its data too.
class HardLinked : public ShredFiles, public testing::WithParamInterface<bool> {};

TEST_P(HardLinked, FileWithOtherNamesSurvivesWhole) {
  const bool otherInside = GetParam();
  const std::wstring tree = tmp / L"chosen", elsewhere = tmp / L"elsewhere";
  MakeDir(tree);
  MakeDir(elsewhere);
  const std::wstring file = tree + L"\\report.txt";
  const std::wstring other = (otherInside ? tree : elsewhere) + L"\\report-link.txt";
  MakeFile(file, "shared data");
  ASSERT_TRUE(::CreateHardLinkW(other.c_str(), file.c_str(), nullptr)) << ::GetLastError();
  const TShredResult r = engine.DestroyTarget(tree, false, true, false);
  EXPECT_EQ(r.outcome, soFailed);
  ASSERT_FALSE(r.survivors.empty());
  EXPECT_EQ(r.survivors[0].step, TShredStep::HardLinks);
  EXPECT_EQ(DescribeShredResult(r.survivors[0]), L"has 1 other name elsewhere; overwriting it would destroy them too");
  EXPECT_EQ(ReadFileBytes(file), "shared data");
  EXPECT_EQ(ReadFileBytes(other), "shared data");
}

INSTANTIATE_TEST_SUITE_P(OtherName, HardLinked, testing::Values(false, true));

// A folder so deep that the long name would reach into it: the file still goes, under the
// whole long name.
TEST_F(ShredFiles, AFileInAFolderPastThePathLimitIsDestroyed) {
  std::wstring folder = L"\\\\?\\" + tmp.Path();
  while (folder.size() < 4 + 262) {
    folder += L"\\" + std::wstring(40, L'd');
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << ::GetLastError();
  }
  const std::wstring file = folder + L"\\deep secret.txt";
  MakeFile(file, "deep secret");
  EXPECT_EQ(TShredder::LongObscureNamePart(folder.substr(4) + L"\\").size(), 249u);
  const TShredResult r = engine.DestroyTarget(file, false, true, false);
  EXPECT_EQ(r.outcome, soCompleted) << DescribeShredResult(r);
  EXPECT_FALSE(Exists(file));
  WIN32_FIND_DATAW fd{};
  tk::UniqueFindHandle left(::FindFirstFileW((folder + L"\\*.*").c_str(), &fd));
  int entries = 0;
  if (left) do { if (fd.cFileName[0] != L'.') ++entries; } while (::FindNextFileW(left.Get(), &fd));
  EXPECT_EQ(entries, 0) << "no renamed leftover";
  // The folders go too, so that the temporary folder can be removed.
  EXPECT_EQ(engine.DestroyTarget(tmp / L"dddddddddddddddddddddddddddddddddddddddd", false, true, false).outcome, soCompleted);
}

}  // namespace
