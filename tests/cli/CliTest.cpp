// tamberlock-cli as scripts use it: the real program, started with its output redirected to
// files, on real files in the test prefix. The cancel path runs in this process, through the
// same function the Ctrl+C handler calls.
#include "cli/CliCommands.h"
#include "cli/Console.h"
#include "support/EngineHelpers.h"
#include "support/LinkFixture.h"
#include "support/TestFiles.h"
#include "fsutil/Handles.h"
#include "TamberlockVersion.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <cstring>
#include <map>
#include <regex>
#include <thread>

using namespace testsupport;

namespace {

// Wine's services may inherit the program's output handles and keep them open: read shared.
std::string ReadShared(const std::wstring& path) {
  // Opening with all three share modes lets the read succeed while another process still holds the
  // file for writing or deletion; if the open fails, h tests false, the loop never reads, and the
  // result is an empty string.
  tk::UniqueKernelHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
  std::string text;
  // The loop reads 64 KiB at a time and appends only the bytes each read returned; it stops when
  // ReadFile fails or reports zero bytes at end of file.
  char buffer[65536];
  DWORD got = 0;
  while (h && ::ReadFile(h.Get(), buffer, sizeof(buffer), &got, nullptr) && got) text.append(buffer, got);
  return text;
}

// exitCode stays 99 when the process could not be started, because Cli returns before
// GetExitCodeProcess; 99 differs from the 0, 1 and 2 these tests expect.
struct TRun {
  DWORD exitCode = 99;
  std::string out, err;  // UTF-8, as the program writes when redirected
};

// Runs the program with standard input from NUL and its output in files.
TRun Cli(const std::wstring& args, const wchar_t* exe = L"tamberlock-cli.exe",
         const std::map<std::wstring, std::wstring>& env = {}) {
  // io holds out.txt and err.txt for this call only; both are read back into the result before io
  // goes out of scope.
  TempDir io;
  // bInheritHandle is TRUE here and CreateProcessW is called with inheritance on; together they
  // let the child use these handles through STARTF_USESTDHANDLES.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  auto open = [&](const std::wstring& p, DWORD access, DWORD disposition) {
    return tk::UniqueKernelHandle(::CreateFileW(p.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                                disposition, 0, nullptr));
  };
  // With standard input from NUL the program reads end of input at once, so a confirmation prompt
  // can never be answered; the refusal tests rely on this.
  tk::UniqueKernelHandle in = open(L"NUL", GENERIC_READ, OPEN_EXISTING);
  tk::UniqueKernelHandle out = open(io / L"out.txt", GENERIC_WRITE, CREATE_ALWAYS);
  tk::UniqueKernelHandle err = open(io / L"err.txt", GENERIC_WRITE, CREATE_ALWAYS);
  // The variables go into this process's environment because CreateProcessW gets a null
  // environment and the child inherits a copy of it.
  for (const auto& [name, value] : env) ::SetEnvironmentVariableW(name.c_str(), value.c_str());
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in.Get();
  si.hStdOutput = out.Get();
  si.hStdError = err.Get();
  // The program path is quoted so that a path with spaces stays one argument; args are appended as
  // given, so callers quote their own paths with Arg.
  std::wstring cmd = L"\"" + ProgramOnC(exe) + L"\" " + args;
  PROCESS_INFORMATION pi{};
  TRun run;
  // A start the system refuses (seen once under Wine, with no error kept) is tried once more; a
  // second refusal fails the test with its error in `err`.
  BOOL started = FALSE;
  DWORD startError = ERROR_SUCCESS;
  // There are at most two attempts, 200 ms apart; startError keeps the error of the last failed
  // one.
  for (int attempt = 0; attempt < 2 && !started; ++attempt) {
    if (attempt > 0) ::Sleep(200);
    started = ::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    if (!started) startError = ::GetLastError();
  }
  // A null value deletes each variable, whether or not the start succeeded, so a hook set for one
  // run does not reach later runs.
  for (const auto& [name, value] : env) ::SetEnvironmentVariableW(name.c_str(), nullptr);
  if (!started) {
    run.err = "the program could not be started (error " + std::to_string(startError) + ")";
    return run;
  }
  ::CloseHandle(pi.hThread);
  ::WaitForSingleObject(pi.hProcess, 120000);
  ::GetExitCodeProcess(pi.hProcess, &run.exitCode);
  ::CloseHandle(pi.hProcess);
  // Closing this process's write handles before reading means only the child's inherited copies
  // could still hold the files, which ReadShared's sharing allows.
  out.Reset();
  err.Reset();
  run.out = ReadShared(io / L"out.txt");
  run.err = ReadShared(io / L"err.txt");
  return run;
}

// Passing length -1 makes the first call count the terminating null, and pop_back drops it; for
// example L"Grüße" measures 8 bytes (ü and ß take two each) and ends as 7. An empty input gives an
// empty string.
std::string Utf8(const std::wstring& w) {
  std::string s(static_cast<size_t>(::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr)), 0);
  ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), static_cast<int>(s.size()), nullptr, nullptr);
  s.pop_back();
  return s;
}

// The JSON objects of --json, one per line, read as flat maps of their fields.
std::vector<std::map<std::string, std::string>> JsonLines(const std::string& text) {
  std::vector<std::map<std::string, std::string>> objects;
  // Group 1 is a lowercase field name and group 2 the raw value. Group 3 is the inside of a quoted
  // string with escapes left as written, so a path keeps its doubled backslashes. An unquoted
  // value runs to the next comma or brace, so "summary":true gives "true" and "passes":35 gives
  // "35".
  const std::regex field("\"([a-z]+)\":(\"((?:[^\"\\\\]|\\\\.)*)\"|[^,}]+)");
  size_t start = 0;
  // Only lines ended by '\n' are examined; any text after the last newline is ignored.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    // Lines that are not a whole brace-delimited object, such as plain progress or summary text,
    // are skipped.
    if (line.empty() || line.front() != '{' || line.back() != '}') continue;
    std::map<std::string, std::string> object;
    for (std::sregex_iterator it(line.begin(), line.end(), field), stop; it != stop; ++it)
      object[(*it)[1]] = (*it)[3].matched ? (*it)[3].str() : (*it)[2].str();
    objects.push_back(object);
  }
  return objects;
}

// A path ending in a backslash must not be wrapped this way, because the backslash would escape
// the closing quote.
std::wstring Arg(const std::wstring& path) { return L"\"" + path + L"\""; }

// Each row must exit with code 2 and put its phrase on standard error; the arguments are streamed
// with a failure so the row can be identified.
TEST(Cli, UsageErrorsAreClearAndExitTwo) {
  struct Row { const wchar_t* args; const char* says; };
  for (Row r : {Row{L"", "no command given"}, Row{L"shred --bogus x", "unknown option --bogus"},
                Row{L"frobnicate", "unknown command"}, Row{L"shred --level fast x", "unknown level \"fast\""},
                Row{L"shred --level dod3 --passes 2 x", "--passes applies to the zeros and random levels only"},
                Row{L"shred --passes 0 x", "--passes needs a number"}, Row{L"shred", "no path or drive given"},
                Row{L"wipe-free nowhere", "is not a drive"},
                Row{L"wipe-free --recycle-bin C:", "--recycle-bin goes with shred only"}}) {
    const TRun run = Cli(r.args);
    EXPECT_EQ(run.exitCode, 2u) << Utf8(r.args);
    EXPECT_NE(run.err.find(r.says), std::string::npos) << Utf8(r.args) << ": " << run.err;
  }
  // --help writes to standard output and exits with 0, unlike the usage errors above.
  const TRun help = Cli(L"--help");
  EXPECT_EQ(help.exitCode, 0u);
  EXPECT_NE(help.out.find("tamberlock-cli wipe-free"), std::string::npos);
  // TAMBERLOCK_VERSION is a string literal that joins the surrounding literals by concatenation,
  // so the whole line is compared exactly, newline included.
  EXPECT_EQ(Cli(L"--version").out, "tamberlock-cli " TAMBERLOCK_VERSION "\n");
}

// The fixed part of a program's version resource, read without running the program.
VS_FIXEDFILEINFO FixedVersionOf(const std::wstring& program) {
  // Because info starts zeroed, a program without a version resource returns dwSignature 0, which
  // the caller's ASSERT reports.
  VS_FIXEDFILEINFO info{};
  // Loading as a data file maps the resources without running the program or calling any entry
  // point.
  HMODULE module = ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return info;
  // Resource type 16 is RT_VERSION.
  if (HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16))) {
    const auto* bytes = static_cast<const unsigned char*>(::LockResource(::LoadResource(module, found)));
    const DWORD size = ::SizeofResource(module, found);
    // Instead of walking the VS_VERSIONINFO headers, the loop scans in 4-byte steps for the
    // signature that opens VS_FIXEDFILEINFO. The bound keeps the memcpy inside the resource, and a
    // null bytes pointer skips the scan.
    for (DWORD at = 0; bytes && at + sizeof(info) <= size; at += 4) {
      if (*reinterpret_cast<const DWORD*>(bytes + at) != VS_FFI_SIGNATURE) continue;
      std::memcpy(&info, bytes + at, sizeof(info));
      break;
    }
  }
  ::FreeLibrary(module);
  return info;
}

// What --version prints and the program's version resource both come from the build's version.
TEST(Cli, VersionResourceMatchesVersionSwitch) {
  const VS_FIXEDFILEINFO info = FixedVersionOf(ProgramOnC(L"tamberlock-cli.exe"));
  ASSERT_EQ(info.dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE)) << "no version resource";
  // The high word holds major and the low word minor; for version 1.4.2 the MS word would be
  // 0x00010004 and the LS word 0x00020000, with the fourth part zero.
  EXPECT_EQ(info.dwFileVersionMS, static_cast<DWORD>(MAKELONG(TAMBERLOCK_VERSION_MINOR, TAMBERLOCK_VERSION_MAJOR)));
  EXPECT_EQ(info.dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, TAMBERLOCK_VERSION_PATCH)));
  EXPECT_EQ(info.dwProductVersionMS, info.dwFileVersionMS);
  EXPECT_EQ(Cli(L"--version").out, "tamberlock-cli " + std::to_string(TAMBERLOCK_VERSION_MAJOR) + "." +
                                       std::to_string(TAMBERLOCK_VERSION_MINOR) + "." +
                                       std::to_string(TAMBERLOCK_VERSION_PATCH) + "\n");
}

TEST(Cli, LevelsListsEveryLevelWithItsPasses) {
  const TRun run = Cli(L"levels --json");
  ASSERT_EQ(run.exitCode, 0u);
  std::map<std::string, std::string> passes;
  // Each JSON line contributes its level and pass count; a level listed twice would keep its last
  // count.
  for (auto& o : JsonLines(run.out)) passes[o["level"]] = o["passes"];
  EXPECT_EQ(passes, (std::map<std::string, std::string>{{"zeros", "1"}, {"rcmp", "3"}, {"dod3", "3"}, {"dod7", "7"},
                                                        {"gutmann", "35"}, {"random", "1"}}));
}

// Each level on a small file: what its last pass left in the file (kept by the test build's
// hook), its pass count, and the file gone.
TEST(Cli, EachLevelOverwritesThenRemoves) {
  TempDir tmp;
  const std::string secret(3000, 'S');
  struct Row { const wchar_t* level; int passes; bool zeros; };
  // For zeros and random, --passes rides in the level text, so it lands on the command line after
  // --level.
  for (Row r : {Row{L"zeros --passes 2", 2, true}, Row{L"rcmp", 3, false}, Row{L"dod3", 3, false},
                Row{L"dod7", 7, false}, Row{L"gutmann", 35, false}, Row{L"random --passes 3", 3, false}}) {
    // The same two names are used in every row, and MakeFile creates the file again after the
    // previous row removed it.
    const std::wstring file = tmp / L"secret.txt", copy = tmp / L"last-pass.bin";
    MakeFile(file, secret);
    const TRun run = Cli(std::wstring(L"shred --yes --json --level ") + r.level + L" " + Arg(file),
                         L"tamberlock_cli_testhooks.exe", {{L"TAMBERLOCK_TEST_LAST_PASS_COPY", copy}});
    EXPECT_EQ(run.exitCode, 0u) << Utf8(r.level) << run.err;
    const auto objects = JsonLines(run.out);
    // One result object for the file plus the summary line.
    ASSERT_EQ(objects.size(), 2u) << run.out;
    EXPECT_EQ(objects[0].at("passes"), std::to_string(r.passes)) << Utf8(r.level);
    EXPECT_EQ(objects[0].at("outcome"), "destroyed");
    EXPECT_FALSE(Exists(file)) << Utf8(r.level);
    const std::string last = ReadFileBytes(copy);
    // The copy must cover at least the 3000 original bytes for the absence of "SSSS" to mean
    // anything.
    ASSERT_GE(last.size(), secret.size()) << Utf8(r.level);
    EXPECT_EQ(last.find("SSSS"), std::string::npos) << Utf8(r.level) << ": nothing of the content is left";
    if (r.zeros) EXPECT_EQ(last, std::string(last.size(), '\0'));
    else EXPECT_NE(last, std::string(last.size(), last[0])) << Utf8(r.level) << ": the last pass is not one byte";
  }
}

TEST(Cli, VerifyCatchesACorruptedPass) {
  TempDir tmp;
  const std::wstring file = tmp / L"verify-me.bin";
  MakeFile(file, std::string(10000, 'v'));
  // The hook variable gives offset 4242, which the verify error is then expected to name.
  const TRun run = Cli(L"shred --yes --verify " + Arg(file), L"tamberlock_cli_testhooks.exe",
                       {{L"TAMBERLOCK_TEST_FLIP_BYTE", L"4242"}});
  EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
  EXPECT_NE(run.err.find("verify mismatch"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("offset 4242"), std::string::npos) << run.err;
  // What did not verify is not reported destroyed, and so it is not deleted either.
  EXPECT_TRUE(Exists(file));
  EXPECT_EQ(ReadFileBytes(file).size(), 10000u);
  // A second run on the same surviving file, with offset 17, must report the first JSON object as
  // survived.
  EXPECT_EQ(JsonLines(Cli(L"shred --yes --verify --json " + Arg(file), L"tamberlock_cli_testhooks.exe",
                          {{L"TAMBERLOCK_TEST_FLIP_BYTE", L"17"}})
                          .out)
                .at(0)
                .at("outcome"),
            "survived");
  // The file is rewritten with its original 'v' content, replacing whatever the failed passes
  // left.
  MakeFile(file, std::string(10000, 'v'));
  // Without the hook variable, the verified shred must succeed and delete the file.
  EXPECT_EQ(Cli(L"shred --yes --verify " + Arg(file), L"tamberlock_cli_testhooks.exe").exitCode, 0u)
      << "an honest pass verifies";
  EXPECT_FALSE(Exists(file));
}

TEST(Cli, DryRunTouchesNothingAndListsLinksAsLinks) {
  const std::wstring tree = kLinkFixture + L"\\tree";
  auto snapshot = [&] {
    std::map<std::wstring, std::string> files;
    // Besides the two files inside the tree, the two under outside are read as well, so a change
    // made outside the tree would also show.
    for (const wchar_t* f : {L"\\tree\\top.txt", L"\\tree\\real\\inner.txt", L"\\outside\\keep.txt", L"\\outside\\deep\\keep2.txt"})
      files[f] = ReadFileBytes(kLinkFixture + f);
    return files;
  };
  const auto before = snapshot();
  const TRun run = Cli(L"shred --dry-run " + Arg(tree) + L" " + Arg(kLinkFixture + L"\\dirlink"));
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  // Byte-for-byte equality of all four files before and after shows that the dry run wrote
  // nothing.
  EXPECT_EQ(snapshot(), before);
  EXPECT_NE(run.out.find(Utf8(kLinkFixture) + "\\dirlink  (link, removed as a link)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Would destroy"), std::string::npos);
}

TEST(Cli, ALinkInATreeLeavesTheOutsideIntact) {
  // The fixture tree and the outside folder already exist on C: with the contents checked below.
  const std::wstring root = L"C:\\tamberlock-fixtures\\clilinks";
  const TRun run = Cli(L"shred --yes " + Arg(root + L"\\tree"));
  EXPECT_EQ(ReadFileBytes(root + L"\\outside\\keep.txt"), "keep\n");
  EXPECT_EQ(ReadFileBytes(root + L"\\outside\\deep\\keep2.txt"), "keep2\n");
  EXPECT_FALSE(Exists(root + L"\\tree\\top.txt"));
  EXPECT_FALSE(Exists(root + L"\\tree\\real\\inner.txt"));
  // Wine may not remove a host's directory link: then the tree survives with the link in it,
  // and the exit code says so.
  const bool treeLeft = Exists(root + L"\\tree");
  // The exit code is tied to whether the tree remains: 1 if it is left, 0 if it is gone.
  EXPECT_EQ(run.exitCode, treeLeft ? 1u : 0u) << run.err;
  if (!RunningOnWine()) {
    EXPECT_FALSE(treeLeft);
  }
}

TEST(Cli, RefusesWithoutYesWhenNobodyCanAnswer) {
  TempDir tmp;
  MakeFile(tmp / L"keep.txt", "keep");
  // Without --yes, and with standard input from NUL, the program can only refuse.
  const TRun run = Cli(L"shred " + Arg(tmp / L"keep.txt"));
  EXPECT_EQ(run.exitCode, 2u);
  EXPECT_NE(run.err.find("add --yes"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFileBytes(tmp / L"keep.txt"), "keep");
}

TEST(Cli, JsonAndExitCodesForMixedTargets) {
  TempDir tmp;
  MakeFile(tmp / L"a.log", "aaaa");
  MakeFile(tmp / L"b.log", "bb");
  MakeFile(tmp / L"held.txt", "held");
  MakeDir(tmp / L"folder");
  MakeFile(tmp / L"folder\\inside.txt", "inside");
  // Share mode 0 makes every other open of held.txt fail while this handle lives.
  tk::UniqueKernelHandle held(::CreateFileW((tmp / L"held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  // Forward slashes and a wildcard, a folder, a file held open elsewhere, a missing file.
  std::wstring fwd = tmp / L"*.log";
  // Every backslash becomes a forward slash, so the program must accept forward-slash paths.
  for (wchar_t& c : fwd) if (c == L'\\') c = L'/';
  const TRun run = Cli(L"shred --yes --json " + Arg(fwd) + L" " + Arg(tmp / L"folder") + L" " + Arg(tmp / L"held.txt") +
                       L" " + Arg(tmp / L"missing.txt") + L" " + Arg(tmp / L"*.none"));
  EXPECT_EQ(run.exitCode, 1u);
  const auto objects = JsonLines(run.out);
  // The wildcard matches a.log and b.log; with folder, held.txt, missing.txt and *.none that makes
  // 6 result objects, plus the summary, for 7.
  ASSERT_EQ(objects.size(), 7u) << run.out;
  std::map<std::string, std::string> outcome, error;
  // i + 1 < size stops before the summary line, which has no path; each name is the text after the
  // last backslash.
  for (size_t i = 0; i + 1 < objects.size(); ++i) {
    const std::string name = objects[i].at("path").substr(objects[i].at("path").find_last_of('\\') + 1);
    outcome[name] = objects[i].at("outcome");
    error[name] = objects[i].at("error");
  }
  EXPECT_EQ(outcome["a.log"], "destroyed");
  EXPECT_EQ(outcome["b.log"], "destroyed");
  EXPECT_EQ(outcome["folder"], "destroyed");
  EXPECT_EQ(outcome["held.txt"], "survived");
  EXPECT_EQ(error["held.txt"], "in use by another program");
  EXPECT_EQ(error["missing.txt"], "not found");
  EXPECT_EQ(error["*.none"], "no file matches the wildcard");
  EXPECT_EQ(objects.back().at("summary"), "true");
  // done counts a.log, b.log and folder; survived counts held.txt, missing.txt and *.none.
  EXPECT_EQ(objects.back().at("done"), "3");
  EXPECT_EQ(objects.back().at("survived"), "3");
  EXPECT_EQ(objects.back().at("exit"), "1");
  EXPECT_NE(run.err.find("held.txt: in use by another program"), std::string::npos) << run.err;
  held.Reset();
  // The content is read after the handle is released; share mode 0 would block the read before.
  EXPECT_EQ(ReadFileBytes(tmp / L"held.txt"), "held");
  EXPECT_FALSE(Exists(tmp / L"folder"));
}

TEST(Cli, UnicodeRelativeAndLongPaths) {
  TempDir tmp;
  const std::wstring unicode = tmp / L"Grüße-日本-файл.txt";
  MakeFile(unicode, "unicode");
  // A path past the classic limit of 260 characters.
  std::wstring deep = L"\\\\?\\" + tmp.Path();
  for (int i = 0; i < 5; ++i) {
    deep += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + i));
    ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr));
  }
  const std::wstring longFile = deep + L"\\long.txt";
  MakeFile(longFile, "long");
  const std::wstring longPlain = longFile.substr(4);
  ASSERT_GT(longPlain.size(), 300u);
  const TRun run = Cli(L"shred --yes --json " + Arg(unicode) + L" " + Arg(longPlain));
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_NE(run.out.find(Utf8(L"Grüße-日本-файл.txt")), std::string::npos) << "UTF-8 when redirected";
  EXPECT_FALSE(Exists(unicode));
  // The check uses the prefixed path, since the plain one is too long for the classic API.
  EXPECT_EQ(::GetFileAttributesW(longFile.c_str()), INVALID_FILE_ATTRIBUTES);
  // A relative path is taken from the working folder.
  MakeFile(tmp / L"relative.txt", "rel");
  TRun relative;
  {
    // The child is started with a null current directory, so it inherits this process's directory,
    // which the scope sets to tmp for the block.
    CurrentDirectoryScope inTemp(tmp.Path());
    ASSERT_TRUE(inTemp.Entered());
    relative = Cli(L"shred --yes relative.txt");
  }
  EXPECT_EQ(relative.exitCode, 0u) << relative.err;
  EXPECT_FALSE(Exists(tmp / L"relative.txt"));
}

TEST(Cli, WipeFreeAndSlack) {
  // No drive Q: is expected to exist here.
  const TRun network = Cli(L"wipe-free --yes Q:");
  EXPECT_EQ(network.exitCode, 1u);
  EXPECT_NE(network.err.find("Q:: no such drive"), std::string::npos) << network.err;
  TempDir tmp;
  MakeFile(tmp / L"slack.txt", "short");
  // slack runs without --yes and must leave the file's content and length as they were.
  const TRun slack = Cli(L"slack " + Arg(tmp / L"slack.txt"));
  EXPECT_EQ(slack.exitCode, 0u) << slack.err;
  EXPECT_EQ(ReadFileBytes(tmp / L"slack.txt"), "short") << "slack leaves the content";
  // The checks above have already run when the test is marked skipped.
  if (!HaveScratchDrive()) GTEST_SKIP() << "no scratch drive T:";
  // The root is passed with its trailing backslash but reported as "T:".
  const TRun wipe = Cli(L"wipe-free --yes --json T:\\");
  EXPECT_EQ(wipe.exitCode, 0u) << wipe.err;
  const auto objects = JsonLines(wipe.out);
  ASSERT_EQ(objects.size(), 2u) << wipe.out;
  EXPECT_EQ(objects[0].at("outcome"), "wiped");
  EXPECT_EQ(objects[0].at("path"), "T:");
}

// A file held without sharing keeps its slack: named on standard error with the reason, and
// the exit code says something survived, whether it was the target or a file in the tree.
struct SlackHeldCase {
  // Gives the instantiated test its name suffix through the lambda below.
  const char* name;
  bool inTree;
};

class CliSlackHeld : public testing::TestWithParam<SlackHeldCase> {};

TEST_P(CliSlackHeld, HeldFileIsNamedWithItsReason) {
  TempDir tmp;
  MakeDir(tmp / L"tree");
  // The non-ASCII name checks that standard error carries the path as UTF-8.
  const std::wstring held = tmp / L"tree\\held-ÄÖÜ.txt";
  MakeFile(held, "held");
  MakeFile(tmp / L"tree\\free.txt", "free");
  tk::UniqueKernelHandle holder(
      ::CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder);
  // The target is either the held file itself or the folder that holds it.
  const std::wstring target = GetParam().inTree ? tmp / L"tree" : held;
  const TRun run = Cli(L"slack --json " + Arg(target));
  // The handle is released right after the run so the read and the cleanup can open the file.
  holder.Reset();
  EXPECT_EQ(run.exitCode, 1u) << run.err;
  EXPECT_NE(run.err.find("tamberlock-cli: " + Utf8(held) + ": in use by another program\n"), std::string::npos)
      << run.err;
  const auto objects = JsonLines(run.out);
  ASSERT_EQ(objects.size(), 2u) << run.out;
  // In both cases the output is one result object and the summary.
  EXPECT_EQ(objects[0].at("outcome"), "failed");
  EXPECT_EQ(objects[1].at("survived"), "1");
  EXPECT_EQ(objects[1].at("done"), "0");
  EXPECT_EQ(ReadFileBytes(held), "held");
}

INSTANTIATE_TEST_SUITE_P(Targets, CliSlackHeld,
                         testing::Values(SlackHeldCase{"TheFile", false}, SlackHeldCase{"AFileInTheTree", true}),
                         [](const testing::TestParamInfo<SlackHeldCase>& info) { return std::string(info.param.name); });

// Ctrl+C in a shred stops the job, not just the file: the file in hand stays where it is,
// partly overwritten, and the targets not reached are untouched.
TEST(Cli, CancelInAShredStopsTheJobAndLeavesTheFileInHand) {
  TempDir tmp;
  const std::wstring first = tmp / L"first.bin", second = tmp / L"second.bin";
  // 8u << 20 is 8,388,608 bytes, so the 35 gutmann passes take long enough for the cancel to
  // arrive mid-way.
  const std::string content(8u << 20, 'k');
  MakeFile(first, content);
  MakeFile(second, "untouched");
  // The cancel flag is shared by this whole process, and RunCliCommand runs here rather than in a
  // child, so a flag left over from earlier must be cleared first.
  ClearCancelRequest();
  // An old time on the first file: its change shows that the passes have begun. The watcher
  // only lists the folder, so it never holds the file itself.
  {
    // The handle is closed when the block ends, before the watcher thread or the shred touch the
    // file.
    tk::UniqueKernelHandle h(::CreateFileW(first.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    FILETIME old{0x2AC18000, 0x01A8E79F};  // 1 January 2000
    ASSERT_TRUE(::SetFileTime(h.Get(), &old, &old, &old));
  }
  auto lastWrite = [&] {
    WIN32_FIND_DATAW fd{};
    tk::UniqueFindHandle find(::FindFirstFileW(first.c_str(), &fd));
    return (static_cast<uint64_t>(fd.ftLastWriteTime.dwHighDateTime) << 32) | fd.ftLastWriteTime.dwLowDateTime;
  };
  const uint64_t before = lastWrite();
  std::thread pressCtrlC([&] {
    // The watcher polls about once a millisecond for up to 20000 rounds; it requests the cancel
    // when the time changes, or when the rounds run out.
    for (int i = 0; i < 20000 && lastWrite() == before; ++i) ::Sleep(1);
    RequestCancel();
  });
  TCliOptions options;
  std::wstring error;
  ASSERT_TRUE(ParseCliArguments({L"shred", L"--yes", L"--quiet", L"--level", L"gutmann", first, second}, options, error));
  // The command runs on this thread while the watcher cancels it from the other.
  const int code = RunCliCommand(options);
  pressCtrlC.join();
  // Cleared again so that tests run later in this process start without a pending cancel.
  ClearCancelRequest();
  EXPECT_EQ(code, kExitCancelled);
  ASSERT_TRUE(Exists(first)) << "the file in hand keeps its name";
  const std::string after = ReadFileBytes(first);
  EXPECT_EQ(after.size(), content.size()) << "and its length";
  // The length is unchanged but the content differs, so some pass had written before the cancel.
  EXPECT_NE(after, content) << "it was cancelled mid-way, not before it began";
  EXPECT_EQ(ReadFileBytes(second), "untouched");
}

// A file with another name is listed by the dry run and left by the shred, with the same
// reason, whether it is given itself or lies in a folder.
TEST(Cli, HardLinkedFilesAreNamedAndLeftWhole) {
  TempDir tmp;
  MakeDir(tmp / L"chosen");
  const std::wstring file = tmp / L"chosen\\report.txt", other = tmp / L"report-link.txt";
  MakeFile(file, "shared");
  ASSERT_TRUE(::CreateHardLinkW(other.c_str(), file.c_str(), nullptr));
  const std::string reason = "has 1 other name elsewhere; overwriting it would destroy them too";
  // The file is given by itself first, then through the folder that holds it.
  for (const std::wstring& target : {file, tmp / L"chosen"}) {
    const TRun dry = Cli(L"shred --dry-run " + Arg(target));
    EXPECT_EQ(dry.exitCode, 1u) << dry.err;
    EXPECT_NE(dry.err.find(reason), std::string::npos) << dry.err;
    const TRun run = Cli(L"shred --yes " + Arg(target));
    EXPECT_EQ(run.exitCode, 1u) << run.err;
    EXPECT_NE(run.err.find(Utf8(file) + ": " + reason), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(file), "shared");
    EXPECT_EQ(ReadFileBytes(other), "shared");
  }
}

// A holder that shares everything (an indexer, a viewer) still keeps the engine from having
// the file to itself: it survives whole, and the exit code and JSON say so.
class CliHeld : public testing::TestWithParam<DWORD> {};

TEST_P(CliHeld, SurvivesWholeAndIsReportedSurvived) {
  TempDir tmp;
  const std::wstring file = tmp / L"held.docx";
  MakeFile(file, "held content");
  // The parameter is the share mode of this holder: none at all, or read, write and delete.
  tk::UniqueKernelHandle held(::CreateFileW(file.c_str(), GENERIC_READ, GetParam(), nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  const TRun run = Cli(L"shred --yes --json " + Arg(file));
  held.Reset();
  EXPECT_EQ(run.exitCode, 1u) << run.err;
  const auto objects = JsonLines(run.out);
  ASSERT_EQ(objects.size(), 2u) << run.out;
  EXPECT_EQ(objects[0].at("outcome"), "survived");
  EXPECT_EQ(objects[0].at("error"), "in use by another program");
  EXPECT_EQ(objects[1].at("done"), "0");
  EXPECT_EQ(ReadFileBytes(file), "held content");
}

INSTANTIATE_TEST_SUITE_P(ShareModes, CliHeld,
                         testing::Values(DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}));

// Ctrl+C calls RequestCancel: the wipe stops and its work folder goes; the exit code is 3.
TEST(Cli, CancelLeavesNoWorkFolder) {
  if (!HaveScratchDrive()) GTEST_SKIP() << "no scratch drive T:";
  auto workFolders = [] {
    WIN32_FIND_DATAW fd{};
    // The search is true while any folder matching the work folder pattern exists on T:.
    tk::UniqueFindHandle find(::FindFirstFileW(L"T:\\~Tamberlock*.tmp", &fd));
    return static_cast<bool>(find);
  };
  ClearCancelRequest();
  std::thread pressCtrlC([&] {
    // The watcher waits up to 2000 rounds of 5 ms for the work folder to appear, then cancels
    // either way.
    for (int i = 0; i < 2000 && !workFolders(); ++i) ::Sleep(5);
    RequestCancel();
    RequestCancel();  // a second Ctrl+C changes nothing
  });
  TCliOptions options;
  std::wstring error;
  ASSERT_TRUE(ParseCliArguments({L"wipe-free", L"--yes", L"--quiet", L"--level", L"gutmann", L"T:"}, options, error));
  const int code = RunCliCommand(options);
  pressCtrlC.join();
  ClearCancelRequest();
  EXPECT_EQ(code, kExitCancelled);
  EXPECT_FALSE(workFolders());
}

// Drive roots and the system's folders are refused with the reason, and what is inside them is
// not; a dry run keeps this test from destroying anything should the refusal ever fail.
TEST(Cli, DangerousTargetsAreRefusedWithTheReason) {
  wchar_t windows[MAX_PATH] = {}, programFiles[MAX_PATH] = {}, programData[MAX_PATH] = {}, profile[MAX_PATH] = {};
  ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
  ::GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH);
  ::GetEnvironmentVariableW(L"ProgramData", programData, MAX_PATH);
  ::GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
  const std::wstring cli = ProgramOnC(L"tamberlock-cli.exe");
  // The program's own folder is everything before the last backslash of its path.
  const std::wstring ownFolder = cli.substr(0, cli.find_last_of(L'\\'));
  struct Row { std::wstring path; const char* says; };
  const std::vector<Row> refused{{L"C:\\", "use Drive Wipe to clean a drive's free space"},
                                 {windows, "the Windows folder"},
                                 {programFiles, "a Program Files folder"},
                                 {programData, "the ProgramData folder"},
                                 {profile, "your user profile folder"},
                                 {ownFolder, "Tamberlock's own folder"}};
  std::wstring args = L"shred --dry-run --json";
  // "C:\\" unquoted: a backslash before a closing quote would escape the quote.
  for (const Row& r : refused) args += L" " + (r.path.back() == L'\\' ? r.path : Arg(r.path));
  const std::wstring inside = std::wstring(windows) + L"\\win.ini";
  args += L" " + Arg(inside);
  const TRun run = Cli(args);
  EXPECT_EQ(run.exitCode, 1u) << run.err;
  const auto objects = JsonLines(run.out);
  // 6 refused rows plus the file inside Windows give at least 7 objects before the summary.
  ASSERT_GE(objects.size(), refused.size() + 1) << run.out;
  for (size_t i = 0; i < refused.size(); ++i) {
    EXPECT_EQ(objects[i].at("outcome"), "left alone") << Utf8(refused[i].path);
    EXPECT_NE(objects[i].at("error").find(refused[i].says), std::string::npos) << objects[i].at("error");
    EXPECT_NE(run.err.find(Utf8(refused[i].path) + ": it "), std::string::npos) << run.err;
  }
  // The object after the refused rows belongs to win.ini, which was added last.
  EXPECT_EQ(objects[refused.size()].at("outcome"), "listed") << "a file inside the Windows folder may be chosen";
  // Refused in a real run too, before anything is asked or touched: a letter no drive has here.
  wchar_t unused = 0;
  // Letters run from Y down to E; bit 0 of GetLogicalDrives is A, so Y checks bit 24.
  for (wchar_t letter = L'Y'; letter > L'D' && !unused; --letter)
    if (!(::GetLogicalDrives() & (1u << (letter - L'A')))) unused = letter;
  ASSERT_NE(unused, 0);
  const std::wstring rootPath = std::wstring(1, unused) + L":\\";
  // The root is passed unquoted because it ends in a backslash.
  const TRun root = Cli(L"shred --yes " + rootPath);
  EXPECT_EQ(root.exitCode, 1u);
  EXPECT_NE(root.err.find(Utf8(rootPath) + ": it is the root of a drive; use Drive Wipe to clean a drive's free space"),
            std::string::npos)
      << root.err;
}

// --recycle-bin: the user's bin on C:, planted as Windows lays it out, beside another user's.
std::string BinRecord(const std::wstring& original) {
  // The count includes the terminating null: "C:\Users\me\keys.txt" is 20 characters, so chars is
  // 21 and the record is 28 + 42 = 70 bytes.
  const uint32_t chars = static_cast<uint32_t>(original.size() + 1);
  std::string b(28 + chars * 2, '\0');
  b[0] = 2;  // version 2; size and deletion time stay zero
  // Bytes 24 to 27 hold the character count, and the UTF-16 name starts at byte 28.
  std::memcpy(&b[24], &chars, 4);
  std::memcpy(&b[28], original.c_str(), chars * 2);
  return b;
}

TEST(Cli, RecycleBinAsksListsShredsAndSaysWhenEmpty) {
  // The current user's SID in string form names that user's own folder in the bin.
  const std::wstring sid = [] {
    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    tk::UniqueKernelHandle owned(token);
    char buffer[256] = {};
    DWORD size = 0;
    wchar_t* text = nullptr;
    // If the 256-byte buffer is too small or a call fails, the lambda returns an empty string and
    // the ASSERT below stops the test.
    if (!::GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size) ||
        !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text))
      return std::wstring();
    std::wstring s = text;
    ::LocalFree(text);
    return s;
  }();
  ASSERT_FALSE(sid.empty());
  // The decoy is a second SID-shaped folder that must not be touched.
  const std::wstring root = L"C:\\$Recycle.Bin", bin = root + L"\\" + sid, decoy = root + L"\\S-1-5-21-7-7-7-1001";
  // Any earlier bin is removed first so that leftovers cannot change the counts and sizes checked
  // below.
  RemoveTree(root);
  MakeDir(root);
  MakeDir(bin);
  MakeDir(decoy);
  MakeFile(bin + L"\\$RK9L8M7.txt", std::string(2048, 'k'));
  MakeFile(bin + L"\\$IK9L8M7.txt", BinRecord(L"C:\\Users\\me\\keys.txt"));
  MakeFile(decoy + L"\\$RDECOY1.txt", "theirs");

  TRun run = Cli(L"shred --recycle-bin --dry-run");
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_NE(run.out.find("$RK9L8M7.txt  (C:\\Users\\me\\keys.txt, 2.0 KB)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Would shred 1 item in the Recycle Bin (2.0 KB); nothing was touched."), std::string::npos);

  run = Cli(L"shred --recycle-bin");
  // Without --yes the question is printed to standard error and cannot be answered, so the exit
  // code is 2.
  EXPECT_EQ(run.exitCode, 2u);
  EXPECT_NE(run.err.find("\"Shred 1 item (2.0 KB) in the Recycle Bin?\""), std::string::npos) << run.err;
  EXPECT_TRUE(Exists(bin + L"\\$RK9L8M7.txt")) << "nothing without an answer";

  run = Cli(L"shred --recycle-bin --yes --json");
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  const auto lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0].at("outcome"), "destroyed");
  EXPECT_EQ(lines[1].at("done"), "1");
  EXPECT_FALSE(Exists(bin + L"\\$RK9L8M7.txt"));
  EXPECT_FALSE(Exists(bin + L"\\$IK9L8M7.txt"));
  EXPECT_EQ(ReadFileBytes(decoy + L"\\$RDECOY1.txt"), "theirs") << "another user's bin stays";

  // Once this user's items are gone, a second run finds the bin empty and still exits with 0.
  run = Cli(L"shred --recycle-bin --yes");
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_NE(run.out.find("The Recycle Bin is empty. Nothing was touched."), std::string::npos) << run.out;
  RemoveTree(root);
}

}  // namespace
