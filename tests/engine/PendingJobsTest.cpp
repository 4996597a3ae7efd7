// Holders of files in use (named through a table of fake Restart Manager lists, and the real
// one, which Wine leaves empty) and the job file of a job for the next sign-in: what it keeps,
// what reading it refuses, and the short command that runs it.
#include "engine/PendingJobs.h"
#include "engine/ShredHolders.h"
#include "engine/Shredder.h"
#include "support/TestFiles.h"
#include "toolkit/Application.h"
#include "fsutil/Handles.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// --- Naming the holder ----------------------------------------------------------------------

struct HolderRow {
  const char* name;
  std::vector<TFileHolder> holders;
  std::wstring words;  // DescribeShredResult of a file that could not be opened for sharing
};

class HolderWords : public testing::TestWithParam<HolderRow> {};

// A failure to open with ERROR_SHARING_VIOLATION makes NameFileHolders ask the lookup, exactly
// once, for the result's own path; DescribeShredResult then builds the words from what the lookup
// returned.
TEST_P(HolderWords, NameWhatWindowsListsAndStayGenericOtherwise) {
  const HolderRow& row = GetParam();
  TShredResult r;
  r.path = L"C:\\Users\\me\\mail.pst";
  r.outcome = soFailed;
  r.step = TShredStep::Open;
  r.error = ERROR_SHARING_VIOLATION;
  int asked = 0;
  NameFileHolders(r, [&](const std::wstring& path) {
    ++asked;
    EXPECT_EQ(path, L"C:\\Users\\me\\mail.pst");
    return row.holders;
  });
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(DescribeShredResult(r), row.words);
}

// From the rows: the image name comes first, with the app name in brackets when the two differ
// other than in case; an empty image falls back to the app name; an entry with neither, or no
// entry, gives the generic words; duplicates count once; at most three names are shown, joined by
// commas and "and", and the rest are counted as "other program" or "other programs".
INSTANTIATE_TEST_SUITE_P(
    FakeLists, HolderWords,
    testing::Values(
        HolderRow{"Empty", {}, L"in use by another program"},
        HolderRow{"ImageAndApp", {{L"OUTLOOK.EXE", L"Microsoft Outlook"}}, L"in use by OUTLOOK.EXE (Microsoft Outlook)"},
        HolderRow{"AppSameAsImage", {{L"notepad.exe", L"NOTEPAD.EXE"}}, L"in use by notepad.exe"},
        HolderRow{"ImageUnknown", {{L"", L"Windows Explorer"}}, L"in use by Windows Explorer"},
        HolderRow{"NoNameAtAll", {{L"", L""}}, L"in use by another program"},
        HolderRow{"SameProgramTwice",
                  {{L"chrome.exe", L"Google Chrome"}, {L"chrome.exe", L"Google Chrome"}},
                  L"in use by chrome.exe (Google Chrome)"},
        HolderRow{"Two",
                  {{L"OUTLOOK.EXE", L"Microsoft Outlook"}, {L"SearchIndexer.exe", L"Windows Search"}},
                  L"in use by OUTLOOK.EXE (Microsoft Outlook) and SearchIndexer.exe (Windows Search)"},
        HolderRow{"Three", {{L"a.exe", L""}, {L"b.exe", L""}, {L"c.exe", L""}}, L"in use by a.exe, b.exe and c.exe"},
        HolderRow{"Five",
                  {{L"a.exe", L""}, {L"b.exe", L""}, {L"c.exe", L""}, {L"d.exe", L""}, {L"e.exe", L""}},
                  L"in use by a.exe, b.exe, c.exe and 2 other programs"},
        HolderRow{"Four", {{L"a.exe", L""}, {L"b.exe", L""}, {L"c.exe", L""}, {L"d.exe", L""}},
                  L"in use by a.exe, b.exe, c.exe and 1 other program"}),
    [](const testing::TestParamInfo<HolderRow>& info) { return std::string(info.param.name); });

// For a folder, the lookup goes through its survivors and asks only about the one that failed with
// a sharing violation; neither the access-denied survivor nor the folder itself, which has no
// error, is looked up.
TEST(HolderLookup, OnlyInUseSurvivorsAreLookedUpInsideFoldersToo) {
  TShredResult folder;
  folder.path = L"C:\\Tree";
  folder.kind = TShredKind::Folder;
  folder.outcome = soFailed;
  folder.step = TShredStep::Contents;
  TShredResult held;
  held.path = L"C:\\Tree\\held.docx";
  held.outcome = soFailed;
  held.step = TShredStep::Delete;
  held.error = ERROR_SHARING_VIOLATION;
  TShredResult denied = held;
  denied.path = L"C:\\Tree\\denied.txt";
  denied.step = TShredStep::Open;
  denied.error = ERROR_ACCESS_DENIED;
  folder.survivors = {held, denied};
  std::vector<std::wstring> asked;
  NameFileHolders(folder, [&](const std::wstring& path) {
    asked.push_back(path);
    return std::vector<TFileHolder>{{L"WINWORD.EXE", L"Microsoft Word"}};
  });
  EXPECT_EQ(asked, std::vector<std::wstring>{L"C:\\Tree\\held.docx"});
  // A sharing violation at the Delete step, after the overwrite, keeps that wording and gets the
  // holders appended in brackets.
  EXPECT_EQ(DescribeShredResult(folder.survivors[0]),
            L"overwritten, but its name could not be removed (in use by WINWORD.EXE (Microsoft Word))");
  EXPECT_EQ(DescribeShredResult(folder.survivors[1]), L"access denied");
}

// This process opens the file with share mode 0, so DestroyTarget cannot open it and the real
// Restart Manager lookup should name this very executable.
TEST(HolderLookup, ARealHeldFileIsNamedAsWindowsTellsIt) {
  tk::Application().Initialize();
  TempDir tmp;
  const std::wstring path = tmp / L"held by me.txt";
  MakeFile(path, "held");
  tk::UniqueKernelHandle holder(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.Valid());
  TShredder engine;
  TShredResult r = engine.DestroyTarget(path, false, true, false);
  ASSERT_FALSE(r.Destroyed());
  // Without a callback NameFileHolders uses the real lookup; FindFileHolders is asked directly
  // only to choose which expectation applies.
  NameFileHolders(r);
  const std::vector<TFileHolder> holders = FindFileHolders(path);
  if (holders.empty()) {
    // Wine: the Restart Manager lists nobody.
    EXPECT_EQ(DescribeShredResult(r), L"in use by another program");
  } else {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The image name is the module path after its last backslash.
    const std::wstring image = std::wstring(self).substr(std::wstring(self).find_last_of(L'\\') + 1);
    EXPECT_NE(DescribeShredResult(r).find(L"in use by " + image), std::wstring::npos) << DescribeShredResult(r);
  }
  holder.Reset();
  // After the failed shred and the handle's release, the content is intact.
  EXPECT_EQ(ReadFileBytes(path), "held");
}

// --- The job file ----------------------------------------------------------------------------

std::wstring Long300() {
  std::wstring p = L"C:\\users\\Public\\";
  while (p.size() < 290) p += L"deep folder \u00e9\u4e2d\\";
  p += L"it's \"quoted\".txt";
  return L"\\\\?\\" + p;
}

// A job written by PendingJobText and read back by ParsePendingJob must give the same paths,
// method, pass count and verify flag.
TEST(PendingJobFile, KeepsEveryPathExactly) {
  TPendingJob job;
  job.method = smPseudorandom;
  job.passes = 7;
  job.verify = true;
  job.paths = {L"C:\\with space\\a b.txt", L"C:\\Users\\me\\it's \"quoted\" =x.txt",
               L"C:\\\u65e5\u672c\u8a9e\\\u00fcber \U0001F512.txt", L"\\\\server\\share\\x.doc", Long300(),
               L"D:\\path=with=equals"};
  ASSERT_GE(Long300().size(), 300u);
  const std::string text = PendingJobText(job);
  TPendingJob read;
  std::wstring error;
  ASSERT_TRUE(ParsePendingJob(text, read, error)) << error;
  EXPECT_EQ(read.paths, job.paths);
  EXPECT_EQ(read.method, smPseudorandom);
  EXPECT_EQ(read.passes, std::optional<int>(7));
  EXPECT_TRUE(read.verify);
  // LF line ends and a byte-order mark read the same.
  std::string lf = "\xEF\xBB\xBF";
  for (char c : text)
    if (c != '\r') lf += c;
  ASSERT_TRUE(ParsePendingJob(lf, read, error)) << error;
  EXPECT_EQ(read.paths, job.paths);
}

struct RefusedRow {
  const char* name;
  std::string text;
  std::wstring reason;  // part of the error
};

class PendingJobRefused : public testing::TestWithParam<RefusedRow> {};

// Every row must fail, and the error must contain the row's reason, so each refusal names its
// cause.
TEST_P(PendingJobRefused, IsRefusedWhole) {
  TPendingJob job;
  std::wstring error;
  EXPECT_FALSE(ParsePendingJob(GetParam().text, job, error));
  EXPECT_NE(error.find(GetParam().reason), std::wstring::npos) << error;
  // A refused file must not look like an empty success: if the job kept paths, an error has to be
  // set.
  EXPECT_TRUE(job.paths.empty() || !error.empty());
}

// A valid head shared by most rows: the header line, then level and verify, with CRLF ends; each
// row adds what follows.
const std::string kHead = "Tamberlock pending job 1\r\nlevel=zeros\r\nverify=0\r\n";

INSTANTIATE_TEST_SUITE_P(
    Tampered, PendingJobRefused,
    testing::Values(
        RefusedRow{"NoHeader", "level=zeros\r\npath=C:\\a\r\nend\r\n", L"does not start"},
        RefusedRow{"CutShort", kHead + "path=C:\\a\r\n", L"\"end\" line is missing"},
        RefusedRow{"CutMidLine", kHead + "path=C:\\a\r\nen", L"cut short"},
        RefusedRow{"Relative", kHead + "path=a.txt\r\nend\r\n", L"not a full path"},
        RefusedRow{"DotDot", kHead + "path=C:\\Users\\..\\Windows\r\nend\r\n", L"\"..\" part"},
        RefusedRow{"Wildcard", kHead + "path=C:\\Users\\*.doc\r\nend\r\n", L"wildcard"},
        RefusedRow{"Device", kHead + "path=\\\\.\\PhysicalDrive0\r\nend\r\n", L"not a full path"},
        RefusedRow{"ControlCharacter", kHead + "path=C:\\a\tb\r\nend\r\n", L"control character"},
        RefusedRow{"UnknownKey", kHead + "run=cmd.exe\r\npath=C:\\a\r\nend\r\n", L"line 4"},
        RefusedRow{"UnknownLevel", "Tamberlock pending job 1\r\nlevel=fast\r\npath=C:\\a\r\nend\r\n", L"level"},
        RefusedRow{"PassesForFixedLevel",
                   "Tamberlock pending job 1\r\nlevel=gutmann\r\npasses=3\r\npath=C:\\a\r\nend\r\n", L"fixed number"},
        RefusedRow{"TooManyPasses", kHead + "passes=1001\r\npath=C:\\a\r\nend\r\n", L"1 to 1000"},
        RefusedRow{"NoPath", kHead + "end\r\n", L"no path"},
        RefusedRow{"AfterEnd", kHead + "path=C:\\a\r\nend\r\npath=C:\\b\r\n", L"follows"},
        RefusedRow{"NotUtf8", kHead + "path=C:\\\xff\xfe\r\nend\r\n", L"not UTF-8"}),
    [](const testing::TestParamInfo<RefusedRow>& info) { return std::string(info.param.name); });

// A fresh id must pass the check; the refused forms cover empty, a parent step, a space, a drive,
// a forward slash and an added extension.
TEST(PendingJobFile, IdsNameOnlyFilesOfThePendingFolder) {
  EXPECT_TRUE(IsPendingJobId(NewPendingJobId()));
  for (const wchar_t* bad : {L"", L"..\\x", L"a b", L"C:", L"a/b", L"x.job"}) EXPECT_FALSE(IsPendingJobId(bad)) << bad;
}

TEST(PendingRunCommand, StaysUnder260CharactersAndNamesNoPath) {
  TempDir tmp;
  std::wstring folder = tmp.Path();
  // Nests folders until the path reaches 220 characters, so the quoted executable plus "
  // run-pending " and the id comes near or past 260.
  while (folder.size() < 220) {
    folder += L"\\a long folder name";
    MakeDir(folder);
  }
  const std::wstring cli = folder + L"\\tamberlock-cli.exe";
  // The command is only built here, never run.
  MakeFile(cli, "MZ");
  const std::wstring id = NewPendingJobId();
  const std::wstring command = PendingRunCommand(cli, id);
  ASSERT_FALSE(command.empty());
  EXPECT_LT(command.size(), 260u);
  // However the executable's path is written, it must end in a closing quote followed by
  // run-pending and the id.
  EXPECT_NE(command.find(L"\" run-pending " + id), std::wstring::npos) << command;
  // A short path is used as it is: quoted, then " run-pending " and the id, with no job path on
  // the line.
  EXPECT_EQ(PendingRunCommand(tmp / L"tamberlock-cli.exe", id), L"\"" + tmp / L"tamberlock-cli.exe" + L"\" run-pending " + id);
}

}  // namespace
