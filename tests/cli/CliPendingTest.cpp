// Jobs for the next sign-in through the real console program. Wine does not run RunOnce at a
// restart, so the tests read the registered command and run it themselves, as Windows would:
// the value goes first, then the command runs.
#include "engine/PendingJobs.h"
#include "support/EngineHelpers.h"
#include "support/TestFiles.h"
#include "fsutil/Handles.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// What a finished command gave back: its exit code and the text of its standard output and
// standard error.
struct TRunResult {
  // 99 stays when the process could not be started, which sets it apart from the 0, 1 and 2 the
  // tests expect.
  DWORD exitCode = 99;
  std::wstring out, err;
};

// Reads a whole file as UTF-8 and returns it as wide text. If the file cannot be opened, the
// result is empty.
std::wstring ReadText(const std::wstring& path) {
  // All share modes are allowed, so the file can be read even while another handle to it is still
  // open.
  tk::UniqueKernelHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
  std::string bytes;
  char buffer[65536];
  // Reads in 64 KiB pieces until ReadFile fails or reports 0 bytes, which marks the end of the
  // file.
  DWORD got = 0;
  while (h && ::ReadFile(h.Get(), buffer, sizeof(buffer), &got, nullptr) && got) bytes.append(buffer, got);
  std::wstring text;
  FromUtf8(bytes, text);
  return text;
}

// Runs a whole command line with input from NUL and output in files.
TRunResult RunCommand(std::wstring command) {
  // The two output files live in this temporary folder only for the length of one run.
  TempDir io;
  // bInheritHandle is TRUE, so the three handles opened below can be passed to the child, which
  // CreateProcessW allows with its inherit flag set to TRUE.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  auto open = [&](const std::wstring& p, DWORD access, DWORD disposition) {
    return tk::UniqueKernelHandle(
        ::CreateFileW(p.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition, 0, nullptr));
  };
  // Standard input comes from NUL, so any prompt reads end of input instead of waiting for a key.
  tk::UniqueKernelHandle in = open(L"NUL", GENERIC_READ, OPEN_EXISTING);
  tk::UniqueKernelHandle out = open(io / L"out.txt", GENERIC_WRITE, CREATE_ALWAYS);
  tk::UniqueKernelHandle err = open(io / L"err.txt", GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  // STARTF_USESTDHANDLES makes the child use the three handles set below for its standard streams.
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in.Get();
  si.hStdOutput = out.Get();
  si.hStdError = err.Get();
  PROCESS_INFORMATION pi{};
  TRunResult run;
  // CreateProcessW may write into the command line buffer, so it gets command.data() of a copy
  // taken by value. On failure, the result keeps exit code 99 and empty text. Otherwise the
  // process is waited on for up to 120 seconds before its exit code is read.
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return run;
  ::CloseHandle(pi.hThread);
  ::WaitForSingleObject(pi.hProcess, 120000);
  ::GetExitCodeProcess(pi.hProcess, &run.exitCode);
  ::CloseHandle(pi.hProcess);
  // This process's write handles are closed before the files are read back.
  out.Reset();
  err.Reset();
  run.out = ReadText(io / L"out.txt");
  run.err = ReadText(io / L"err.txt");
  return run;
}

// The program path is quoted so that a path with spaces stays one argument; the arguments follow
// after a space.
TRunResult Cli(const std::wstring& args) { return RunCommand(L"\"" + ProgramOnC(L"tamberlock-cli.exe") + L"\" " + args); }

// The ids that have a value under RunOnce.
std::vector<std::wstring> RegisteredIds() {
  // Lists only jobs marked as registered, whether or not their job file is still there.
  std::vector<std::wstring> ids;
  for (const TPendingListing& j : ListPendingJobs())
    if (j.registered) ids.push_back(j.id);
  return ids;
}

// Reads the RunOnce value for a job id. On any error, including a missing value or one longer than
// the buffer, it returns an empty string.
std::wstring RegisteredCommand(const std::wstring& id) {
  wchar_t buffer[1024] = {};
  // RegGetValueW takes the size in bytes: 1024 wide characters are 2048 bytes.
  DWORD size = sizeof(buffer);
  // A nonzero return is an error code, so any failure gives the empty result.
  if (::RegGetValueW(HKEY_CURRENT_USER, kRunOnceKey, PendingValueName(id).c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size))
    return {};
  return buffer;
}

// What Windows does at sign-in: removes the value, then runs its command.
TRunResult RunAtSignIn(const std::wstring& id) {
  // The command is read before the value is deleted; an empty command makes the test fail here,
  // but the run still goes ahead.
  const std::wstring command = RegisteredCommand(id);
  EXPECT_FALSE(command.empty());
  ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunOnceKey, PendingValueName(id).c_str());
  // The value is already gone when the command runs, as with a RunOnce entry at sign-in, so the
  // job cannot depend on finding it.
  return RunCommand(command);
}

// Each test starts and ends with no pending job and no unread report, so jobs or reports left by a
// failed test do not count in the next.
class NextSignIn : public testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  // Cancels every listed job and ignores any error text. It then takes all reports so they are
  // discarded.
  static void Clear() {
    for (const TPendingListing& j : ListPendingJobs()) {
      std::wstring ignored;
      CancelPendingJob(j.id, ignored);
    }
    TakePendingReports();
  }
  // A file at `relative`, its folders made on the way; `\\?\` makes any length possible.
  std::wstring Planted(const std::wstring& relative, const std::string& content = "secret") {
    // The "\\?\" prefix lifts the MAX_PATH limit for the folder and file calls below.
    const std::wstring full = L"\\\\?\\" + tmp.Path() + L"\\" + relative;
    // The search starts one past the backslash that follows tmp's path, at index 4 + size + 1.
    // Each later backslash ends a folder to create. For tmp "C:\T" and relative "a\b.txt", it
    // creates "\\?\C:\T\a". Folders that already exist make CreateDirectoryW fail, which is
    // ignored.
    for (size_t at = full.find(L'\\', 4 + tmp.Path().size() + 1); at != std::wstring::npos; at = full.find(L'\\', at + 1))
      ::CreateDirectoryW(full.substr(0, at).c_str(), nullptr);
    MakeFile(full, content);
    // Paths shorter than MAX_PATH are returned without the prefix, as a user would type them;
    // longer ones keep it.
    return full.size() < MAX_PATH ? full.substr(4) : full;
  }
  // Puts each path in double quotes, each with a leading space, ready to append to a command line.
  static std::wstring Quoted(const std::vector<std::wstring>& paths) {
    std::wstring args;
    for (const std::wstring& p : paths) args += L" \"" + p + L"\"";
    return args;
  }
  TempDir tmp;
};

std::wstring LongRelative() {
  std::wstring p;
  while (p.size() < 250) p += L"deep \u00e9t\u00e9 folder\\";
  // Each segment is 16 characters and the loop stops at 256, so with the 21-character file name
  // the relative path is 277 characters.
  return p + L"it's the last one.txt";
}

// Schedules four files of awkward names and one folder, checks what the command printed and what
// it registered and wrote, then runs the registered command the way sign-in would and checks the
// result.
TEST_F(NextSignIn, IsScheduledWithAShortCommandAndRunsOnceFromIt) {
  // The names cover spaces, apostrophes, accented and Cyrillic letters, CJK characters, a
  // character outside the BMP, a path over MAX_PATH, and a file inside a folder.
  const std::vector<std::wstring> paths = {
      Planted(L"with space\\a b.txt"), Planted(L"it's quoted 'here'.txt"),
      Planted(L"\u00dcn\u00efc\u00f6d\u00e9 \u65e5\u672c\\\u0444\u0430\u0439\u043b \U0001F512.txt"),
      Planted(LongRelative()), Planted(L"Tree folder\\inside.txt")};
  ASSERT_GE(paths[3].size(), 300u);
  for (const auto& p : paths) ASSERT_TRUE(Exists(p)) << p.size();
  // The folder is given as a target itself, so five targets hold five files in all, counting
  // inside.txt.
  const std::vector<std::wstring> targets = {paths[0], paths[1], paths[2], paths[3], tmp / L"Tree folder"};

  const TRunResult scheduled = Cli(L"shred --at-next-sign-in --yes --level random --passes 2" + Quoted(targets));
  ASSERT_EQ(scheduled.exitCode, 0u) << scheduled.err;
  const std::vector<std::wstring> ids = RegisteredIds();
  ASSERT_EQ(ids.size(), 1u);
  const std::wstring id = ids[0];
  // Four planted files plus inside.txt, reached through the folder, make 5 files.
  EXPECT_NE(scheduled.out.find(L"Scheduled: 5 files and 1 folder"), std::wstring::npos) << scheduled.out;
  EXPECT_NE(scheduled.out.find(L"at your next sign-in"), std::wstring::npos) << scheduled.out;
  EXPECT_NE(scheduled.out.find(L"To cancel it: tamberlock-cli cancel-pending " + id), std::wstring::npos) << scheduled.out;
  for (const auto& p : paths) EXPECT_TRUE(Exists(p)) << "nothing is touched when the job is scheduled";

  // Only the program and the job id are registered; the paths stay in the job file.
  const std::wstring command = RegisteredCommand(id);
  // The command stays under 260 characters however long the targets are.
  EXPECT_LT(command.size(), 260u);
  EXPECT_EQ(command, L"\"" + ProgramOnC(L"tamberlock-cli.exe") + L"\" run-pending " + id);
  const std::wstring jobText = ReadText(PendingJobFile(id));
  for (const auto& t : targets) EXPECT_NE(jobText.find(L"path=" + t + L"\r\n"), std::wstring::npos) << t;
  EXPECT_NE(jobText.find(L"level=random\r\npasses=2\r\n"), std::wstring::npos) << jobText;

  // Nothing has been touched so far; this run is what destroys the files.
  const TRunResult ran = RunAtSignIn(id);
  EXPECT_EQ(ran.exitCode, 0u) << ran.err;
  for (const auto& p : paths) EXPECT_FALSE(Exists(p)) << p;
  EXPECT_FALSE(Exists(tmp / L"Tree folder"));
  // The job file, the RunOnce value, the report file and the pending folder are all gone after one
  // run and one TakePendingReports.
  EXPECT_FALSE(Exists(PendingJobFile(id))) << "the job file goes once it has run";
  EXPECT_TRUE(RegisteredIds().empty());
  const std::vector<TPendingReport> reports = TakePendingReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].id, id);
  // Outcomes come in the order of the targets, one each.
  ASSERT_EQ(reports[0].outcomes.size(), targets.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    EXPECT_EQ(reports[0].outcomes[i].path, targets[i]);
    EXPECT_TRUE(reports[0].outcomes[i].destroyed) << reports[0].outcomes[i].reason;
  }
  // Taking the reports removed the report file.
  EXPECT_FALSE(Exists(PendingReportFile(id))) << "a report is shown once";
  EXPECT_FALSE(Exists(PendingFolder())) << "nothing waits, so the pending folder goes too";
  // Run again (a copy of the value somewhere): there is no job any more, and nothing happens.
  const TRunResult again = Cli(L"run-pending " + id);
  EXPECT_EQ(again.exitCode, 1u);
  EXPECT_NE(again.err.find(L"cannot be read"), std::wstring::npos) << again.err;
}

// Schedules one file, lists it, cancels it, and checks that the file is untouched and the job
// cannot be cancelled again.
TEST_F(NextSignIn, CancelRemovesTheJobFileAndItsValueAndTouchesNothing) {
  const std::wstring kept = Planted(L"keep me.txt");
  // With no --level given, the listing shows "zeros".
  ASSERT_EQ(Cli(L"shred --at-next-sign-in --yes \"" + kept + L"\"").exitCode, 0u);
  const std::vector<std::wstring> ids = RegisteredIds();
  ASSERT_EQ(ids.size(), 1u);
  const TRunResult listed = Cli(L"pending");
  // The listing shows the id, two spaces and the timing with its level, then each path on its own
  // line indented by four spaces.
  EXPECT_NE(listed.out.find(ids[0] + L"  runs at the next sign-in, zeros\n    " + kept), std::wstring::npos)
      << listed.out;
  const TRunResult cancelled = Cli(L"cancel-pending " + ids[0]);
  EXPECT_EQ(cancelled.exitCode, 0u) << cancelled.err;
  EXPECT_TRUE(RegisteredCommand(ids[0]).empty());
  EXPECT_FALSE(Exists(PendingJobFile(ids[0])));
  // Cancelling leaves the file's contents as they were.
  EXPECT_EQ(ReadFileBytes(kept), "secret");
  EXPECT_NE(Cli(L"pending").out.find(L"No job is waiting"), std::wstring::npos);
  // A second cancel of the same id exits with 1.
  EXPECT_EQ(Cli(L"cancel-pending " + ids[0]).exitCode, 1u) << "a job that is gone cannot be cancelled twice";
}

// When a command names the Windows folder and the drive root along with an ordinary file, the job
// is still scheduled but holds only the ordinary file, and the command exits with 1.
TEST_F(NextSignIn, RefusedTargetsAreNotScheduled) {
  const std::wstring fine = Planted(L"fine.txt");
  wchar_t windows[MAX_PATH] = {};
  ::GetWindowsDirectoryW(windows, MAX_PATH);
  const TRunResult r = Cli(L"shred --at-next-sign-in --yes \"" + fine + L"\" \"" + windows + L"\" C:\\");
  EXPECT_EQ(r.exitCode, 1u);
  const std::vector<std::wstring> ids = RegisteredIds();
  ASSERT_EQ(ids.size(), 1u);
  TPendingJob job;
  std::wstring error;
  ASSERT_TRUE(ReadPendingJob(ids[0], job, error)) << error;
  // The refused paths are left out of the job file itself, not only when it runs.
  EXPECT_EQ(job.paths, std::vector<std::wstring>{fine});
  // Scheduling a free-space wipe for the next sign-in is refused with exit code 2, and this test
  // does not look for a job from it.
  EXPECT_EQ(Cli(L"wipe-free --at-next-sign-in C:").exitCode, 2u);
}

// A job file written by someone else: the run applies the checks of any job to its paths, and
// a file that is not a well-formed job is refused whole.
TEST_F(NextSignIn, AJobFileIsDataCheckedLikeAnyJob) {
  // The handmade job lists the Windows folder, a file with two hard links, and an ordinary file,
  // in that order.
  const std::wstring plain = Planted(L"plain.txt");
  const std::wstring linked = Planted(L"linked.txt", "two names");
  // A second name for the same file: the run refuses it, so its contents survive under both names.
  ASSERT_TRUE(::CreateHardLinkW((tmp / L"other name.txt").c_str(), linked.c_str(), nullptr));
  wchar_t windows[MAX_PATH] = {};
  ::GetWindowsDirectoryW(windows, MAX_PATH);
  ::CreateDirectoryW(PendingFolder().substr(0, PendingFolder().find_last_of(L'\\')).c_str(), nullptr);
  ::CreateDirectoryW(PendingFolder().c_str(), nullptr);
  // The pending folder and its parent are created first, since they are removed once no job is
  // waiting. The job file is then written by hand in the format the program itself writes.
  std::wstring error;
  ASSERT_TRUE(WriteFileWhole(PendingJobFile(L"handmade"), ToUtf8Text(L"Tamberlock pending job 1\r\nlevel=zeros\r\nverify=0\r\npath=" +
                                                                         std::wstring(windows) + L"\r\npath=" + linked +
                                                                         L"\r\npath=" + plain + L"\r\nend\r\n"),
                             error))
      << error;
  // One path is destroyed and the others are refused, which makes the exit code 1.
  const TRunResult ran = Cli(L"run-pending handmade");
  EXPECT_EQ(ran.exitCode, 1u);
  EXPECT_FALSE(Exists(plain));
  EXPECT_EQ(ReadFileBytes(linked), "two names");
  EXPECT_EQ(ReadFileBytes(tmp / L"other name.txt"), "two names");
  EXPECT_TRUE(Exists(std::wstring(windows) + L"\\system32"));
  std::vector<TPendingReport> reports = TakePendingReports();
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_EQ(reports[0].outcomes.size(), 3u);
  // Outcomes follow the file's order: the Windows folder is refused with a reason, the linked file
  // is refused with a reason naming its one other name, and the plain file is destroyed.
  EXPECT_FALSE(reports[0].outcomes[0].destroyed);
  EXPECT_FALSE(reports[0].outcomes[0].reason.empty());
  EXPECT_FALSE(reports[0].outcomes[1].destroyed);
  EXPECT_NE(reports[0].outcomes[1].reason.find(L"1 other name"), std::wstring::npos) << reports[0].outcomes[1].reason;
  EXPECT_TRUE(reports[0].outcomes[2].destroyed);

  // A wildcard would name more than was chosen: the whole job is refused, nothing goes.
  const std::wstring spared = Planted(L"spared.txt");
  ::CreateDirectoryW(PendingFolder().c_str(), nullptr);
  // The second path ends in "*.txt", which would match spared.txt too.
  ASSERT_TRUE(WriteFileWhole(PendingJobFile(L"wild"), ToUtf8Text(L"Tamberlock pending job 1\r\nlevel=zeros\r\npath=" + spared +
                                                                     L"\r\npath=" + tmp.Path() + L"\\*.txt\r\nend\r\n"),
                             error));
  const TRunResult refused = Cli(L"run-pending wild");
  EXPECT_EQ(refused.exitCode, 1u);
  EXPECT_EQ(ReadFileBytes(spared), "secret");
  // A refused job file is deleted, so it is not tried again at a later sign-in.
  EXPECT_FALSE(Exists(PendingJobFile(L"wild"))) << "a refused job does not wait for another sign-in";
  reports = TakePendingReports();
  ASSERT_EQ(reports.size(), 1u);
  // A refused job reports no outcomes at all, only one note saying why nothing was destroyed.
  EXPECT_TRUE(reports[0].outcomes.empty());
  ASSERT_EQ(reports[0].notes.size(), 1u);
  EXPECT_NE(reports[0].notes[0].find(L"refused, so nothing was destroyed: it holds a path with a wildcard"), std::wstring::npos)
      << reports[0].notes[0];
  // An id that climbs out with "..\.." is refused with exit code 2, so an id can only name a file
  // in the pending folder.
  EXPECT_EQ(Cli(L"run-pending ..\\..\\settings").exitCode, 2u) << "an id names a file of the pending folder only";
}

}  // namespace
