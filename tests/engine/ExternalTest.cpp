// External shredder programs: command templates and starting them.
#include "engine/ShredExternal.h"
#include "engine/Shredder.h"
#include "support/EngineHelpers.h"
#include "support/TestFiles.h"
#include "toolkit/Application.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

std::string Utf8(const std::wstring& w) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

struct FormatCase {
  const char* name;
  const char* templ;
  const wchar_t* argument;
  const wchar_t* expected;
};

class ExternalFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(ExternalFormat, ArgumentTakesThePlaceOfTheFirstPlaceholder) {
  EXPECT_EQ(FormatExternalCommand(GetParam().templ, GetParam().argument), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, ExternalFormat,
    testing::Values(
        FormatCase{"Plain", "shred.exe /q %s", L"C:\\a b.txt", L"shred.exe /q C:\\a b.txt"},
        FormatCase{"Unicode", "\"C:\\x\\s.exe\" \"%s\"", L"C:\\ÄÖÜ-日本語.txt", L"\"C:\\x\\s.exe\" \"C:\\ÄÖÜ-日本語.txt\""},
        FormatCase{"PercentSigns", "s.exe 100%% %s %%s", L"x", L"s.exe 100% x %s"},
        FormatCase{"PlaceholdersInTheArgumentStay", "s.exe %s", L"100%3%s%%.txt", L"s.exe 100%3%s%%.txt"},
        FormatCase{"NoPlaceholder", "wipe-all.exe", L"C:\\x", L"wipe-all.exe"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

class External : public testing::Test {
 protected:
  void SetUp() override { tk::Application().Initialize(); }
  TempDir tmp;
};

// A program that is not there is a failure with the system's reason, never a success.
TEST_F(External, MissingProgramFailsWithItsError) {
  EXPECT_EQ(LaunchExternal(L"\"" + (tmp / L"no-such-shredder.exe") + L"\" x", SW_SHOWMINNOACTIVE),
            DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_NE(LaunchExternal(L"", SW_SHOWMINNOACTIVE), 0u);
}

// The name reaches the program as it is, in every character: nothing passes through a code page.
TEST_F(External, ProgramGetsAUnicodeArgumentIntact) {
  const std::wstring out = tmp / L"calls.txt";
  const std::wstring target = tmp / L"ÄÖÜ-日本語.txt";
  EXPECT_EQ(LaunchExternal(FormatExternalCommand(RecordTemplate(out), target), SW_SHOWMINNOACTIVE), 0u);
  const std::string line = WaitForLines(out, 1);
  EXPECT_NE(line.find(" " + Utf8(target) + "\n"), std::string::npos) << line;
}

// Through the engine: a file handed to a program that cannot start survives with the reason.
TEST_F(External, FileHandedToAMissingProgramSurvives) {
  const std::wstring f = tmp / L"ÄÖÜ-日本語.txt";
  MakeFile(f, "keep");
  TShredder engine;
  engine.SetUseBuiltInShredder(false);
  engine.SetExternalFileCommand("C:\\no-such-shredder.exe %s");
  const TShredResult r = engine.DestroyTarget(f, false, true, false);
  EXPECT_EQ(r.outcome, soFailed);
  EXPECT_EQ(r.step, TShredStep::Start);
  EXPECT_EQ(r.error, DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(DescribeShredResult(r), L"the external program could not be started (not found)");
  EXPECT_EQ(ReadFileBytes(f), "keep");
}

}  // namespace
