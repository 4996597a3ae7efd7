// Path forms, file times, placeholders, character counts, OS classification, partitions.
#include "fsutil/Paths.h"
#include "fsutil/ReparsePoints.h"
#include "fsutil/SystemInfo.h"
#include "fsutil/Text.h"
#include "support/TestFiles.h"
#include "fsutil/Handles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cwctype>

using namespace testsupport;
using namespace fsutil;

namespace {

// Lower-cases each code unit with towlower. It is used to compare paths whose case the conversions
// may change.
std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// The long names cannot be 8.3 names themselves, so the short form must differ from them. The
// tilde check expects generated short names, and the short form is then mapped back.
TEST(PathForms, ShortAndLongRoundTripOnRealLongNames) {
  TempDir tmp;
  const std::wstring dir = tmp / L"A Folder With A Long Name";
  const std::wstring file = dir + L"\\a file with a long name.txt";
  MakeDir(dir);
  MakeFile(file, "x");

  const std::wstring shortForm = ShortPathOf(file);
  ASSERT_FALSE(shortForm.empty());
  EXPECT_EQ(shortForm.find(L"a file with"), std::wstring::npos) << "elements are 8.3 names";
  EXPECT_NE(shortForm.find(L'~'), std::wstring::npos);

  // LongPathOf must restore each element's spelling. Only case may differ across the whole path,
  // but the last 28 characters, the backslash plus the 27-character file name, must match exactly.
  const std::wstring longForm = LongPathOf(shortForm);
  EXPECT_EQ(Lower(longForm), Lower(file));
  EXPECT_EQ(longForm.substr(longForm.size() - 28), L"\\a file with a long name.txt");
  // Lower-casing the short form must not change the long result, and the drive letter comes back
  // as an upper-case C.
  EXPECT_EQ(LongPathOf(Lower(shortForm)), longForm) << "drive letter upper-cased";
  EXPECT_EQ(longForm[0], L'C');

  // A lower-case drive letter comes back upper-case from the short form too.
  EXPECT_EQ(ShortPathOf(Lower(file))[0], L'C');
  // Gives only the last element's long name, not a full path.
  EXPECT_EQ(LongNameOfPathElement(dir), L"A Folder With A Long Name");
}

// Each conversion gives an empty string for a path that does not exist, and ShortPathOf gives
// empty for an empty path.
TEST(PathForms, MissingPathGivesEmpty) {
  TempDir tmp;
  EXPECT_EQ(ShortPathOf(tmp / L"no such file.txt"), L"");
  EXPECT_EQ(LongPathOf(tmp / L"no such file.txt"), L"");
  EXPECT_EQ(ShortPathOf(L""), L"");
  EXPECT_EQ(LongNameOfPathElement(tmp / L"missing"), L"");
}

// One template, its arguments and the expected text. As the cases show, TSubstArg values are built
// from integers, wide strings, characters and long long.
struct SubstCase {
  const wchar_t* templ;
  std::vector<TSubstArg> args;
  const wchar_t* expected;
};

class Substitute : public testing::TestWithParam<SubstCase> {};

TEST_P(Substitute, FillsNumberedPlaceholders) {
  EXPECT_EQ(SubstituteParams(GetParam().templ, GetParam().args), GetParam().expected);
}

// %10 is read as the tenth argument, not as %1 followed by 0. A placeholder with no matching
// argument stays as written, and a % with no digit after it stays too. Substituted text is never
// scanned again, so a %1 inside an argument survives.
INSTANTIATE_TEST_SUITE_P(
    Cases, Substitute,
    testing::Values(
        SubstCase{L"%1 days, %2 hours", {3, 4}, L"3 days, 4 hours"},
        SubstCase{L"%1|%10|%2", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, L"1|10|2"},
        SubstCase{L"%1 and %1", {L"x"}, L"x and x"},
        SubstCase{L"%1 left %3", {L"a"}, L"a left %3"},
        SubstCase{L"no args %1", {}, L"no args %1"},
        // What was put in is never filled again: a file named 100%3.txt keeps its name.
        SubstCase{L"%2", {L"filled", L"%1"}, L"%1"},
        SubstCase{L"(%1 pass %2/%3) %4", {L"Zeros", 1, 3, L"C:\\100%3.txt"}, L"(Zeros pass 1/3) C:\\100%3.txt"},
        SubstCase{L"%1%", {L"50"}, L"50%"},
        SubstCase{L"%1%2", {L'C', std::wstring(L"\\")}, L"C\\"},
        SubstCase{L"%1 bytes", {-1234567890123LL}, L"-1234567890123 bytes"}));

// Adjacent occurrences count separately: the two leading backslashes of the UNC path and the one
// before share make 3.
TEST(CountChar, CountsCodeUnits) {
  EXPECT_EQ(CountChar(L'\\', L"\\\\server\\share"), 3);
  EXPECT_EQ(CountChar(L'x', L""), 0);
  EXPECT_EQ(CountChar(L'a', L"banana"), 3);
}

// Each DOS value is written, then all three times are read back, converted from UTC to local time
// and packed again; the result must match. In the second value the date packs year 21 counted from
// 1980, month 6 and day 20, and the time packs 13, 45 and 15 two-second units, which is 30
// seconds.
TEST(FileTimes, SetFromDosDateTimeAndReadBack) {
  TempDir tmp;
  const std::wstring file = tmp / L"t.bin";
  MakeFile(file, "abc");
  // 1 January 1980, 00:00:00 and 20 June 2001, 13:45:30.
  for (uint32_t dos : {0x00210000u, (uint32_t((21 << 9) | (6 << 5) | 20) << 16) | (13 << 11) | (45 << 5) | 15}) {
    {
      // The write handle lives in its own block, so it is closed before the read open. Its share
      // mode is 0, which would make the second CreateFileW fail while it stayed open.
      tk::UniqueKernelHandle h(::CreateFileW(file.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                                             0, nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(h.Valid());
      // 0 means success; BadHandleReportsTheError expects a nonzero code on failure.
      EXPECT_EQ(SetFileTimesFromDosDateTime(h.Get(), dos), 0u);
    }
    tk::UniqueKernelHandle h(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    FILETIME created{}, accessed{}, written{};
    ASSERT_TRUE(::GetFileTime(h.Get(), &created, &accessed, &written));
    // The value must appear in the creation and access times as well, not just the write time.
    for (const FILETIME& utc : {created, accessed, written}) {
      FILETIME local{};
      WORD date = 0, time = 0;
      ASSERT_TRUE(::FileTimeToLocalFileTime(&utc, &local));
      ASSERT_TRUE(::FileTimeToDosDateTime(&local, &date, &time));
      EXPECT_EQ((uint32_t(date) << 16) | time, dos);
    }
  }
}

TEST(FileTimes, BadHandleReportsTheError) {
  EXPECT_NE(SetFileTimesFromDosDateTime(INVALID_HANDLE_VALUE, 0x00210000u), 0u);
}

// Both a plain file and a missing path give false. PartitionNumber still holds 77 afterward, so
// the record is left as it was.
TEST(Partition, NotADeviceGivesFalseAndLeavesTheRecord) {
  TempDir tmp;
  MakeFile(tmp / L"plain.bin", "data");
  PARTITION_INFORMATION record{};
  record.PartitionNumber = 77;
  EXPECT_FALSE(GetPartitionInformation(tmp / L"plain.bin", record));
  EXPECT_FALSE(GetPartitionInformation(tmp / L"missing.bin", record));
  EXPECT_EQ(record.PartitionNumber, 77u);
  static_assert(sizeof(PARTITION_INFORMATION) == 32);
}

// The inputs the classifier takes: platform id, major and minor version, product type byte and the
// integer metric.
struct VersionCase {
  DWORD platform, major, minor;
  BYTE product;
  int metric;
  TOSVersionClass expected;
};

class OSVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(OSVersion, Classifies) {
  const auto& c = GetParam();
  EXPECT_EQ(ClassifyOSVersion(c.platform, c.major, c.minor, c.product, c.metric), c.expected);
}

constexpr DWORD NT = VER_PLATFORM_WIN32_NT, W9X = VER_PLATFORM_WIN32_WINDOWS;
constexpr BYTE WS = VER_NT_WORKSTATION, SRV = VER_NT_SERVER;

INSTANTIATE_TEST_SUITE_P(
    Table, OSVersion,
    testing::Values(VersionCase{W9X, 4, 0, 0, 0, ovWin95}, VersionCase{W9X, 4, 10, 0, 0, ovWin98},
                    VersionCase{W9X, 4, 90, 0, 0, ovWinMe}, VersionCase{NT, 4, 0, WS, 0, ovWinNT},
                    VersionCase{NT, 5, 0, WS, 0, ovWin2000}, VersionCase{NT, 5, 3, WS, 0, ovWin2000},
                    VersionCase{NT, 5, 1, WS, 0, ovWinXP}, VersionCase{NT, 5, 2, SRV, 1, ovWin52Metric},
                    VersionCase{NT, 5, 2, SRV, 0, ovWin52}, VersionCase{NT, 6, 0, WS, 0, ovWinVista},
                    VersionCase{NT, 6, 0, SRV, 0, ovWinServer2008},
                    VersionCase{NT, 6, 1, SRV, 0, ovWinServer2008R2},
                    VersionCase{NT, 6, 1, WS, 0, ovWin7}, VersionCase{NT, 6, 2, WS, 0, ovWinVista},
                    VersionCase{NT, 6, 3, SRV, 0, ovWinVista}, VersionCase{NT, 10, 0, WS, 0, ovWin7}));

// Runs against the host system, so it expects a version of at least the Vista class.
TEST(OSVersion, RunningSystemIsVistaOrLater) {
  EXPECT_TRUE(IsVistaOrLater());
}

// A plain folder exists but is not a directory link. An empty path and the drive root, with or
// without the backslash, are never links.
TEST(Links, PathExistsFollowsLinksAndDirectoryLinkNeedsTheReparseFlag) {
  TempDir tmp;
  MakeDir(tmp / L"plain");
  EXPECT_TRUE(PathExists(tmp / L"plain"));
  EXPECT_FALSE(IsDirectoryLink(tmp / L"plain"));
  EXPECT_FALSE(PathExists(tmp / L"gone"));
  EXPECT_FALSE(IsDirectoryLink(L""));
  EXPECT_FALSE(IsDirectoryLink(L"C:\\"));
  EXPECT_FALSE(IsDirectoryLink(L"C:"));
}

}  // namespace

// --- Reparse points by tag -----------------------------------------------------------------
// Wine makes none of these but links; the decision is fed the tags Windows reports.

struct ReparseCase {
  // Printed with each failure and turned into the generated test name.
  const char* name;
  DWORD attributes;
  DWORD tag;
  fsutil::TReparseKind kind;
  const wchar_t* reasonStart;  // empty: no reason (removed as a link, or no reparse point)
};

class ReparseDecision : public testing::TestWithParam<ReparseCase> {};

// The reason must begin with reasonStart and must be empty exactly when reasonStart is empty. Only
// the start is pinned, so any text after it is free.
TEST_P(ReparseDecision, KindAndReasonComeFromTheTag) {
  const ReparseCase c = GetParam();
  EXPECT_EQ(fsutil::ClassifyReparse(c.attributes, c.tag), c.kind) << c.name;
  const std::wstring reason = fsutil::ReparseReason(c.kind, c.tag);
  EXPECT_EQ(reason.substr(0, wcslen(c.reasonStart)), c.reasonStart) << c.name;
  EXPECT_EQ(reason.empty(), wcslen(c.reasonStart) == 0) << c.name;
}

// Attribute sets for a file and a folder with the reparse flag. Without the flag, even a non-zero
// tag gives None, as the second case shows.
constexpr DWORD kReparseFile = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;
constexpr DWORD kReparseDir = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
using K = fsutil::TReparseKind;

// Every link case gives Link with no reason, including a folder with the flag and tag 0. Tags
// without a kind of their own give Other, with the tag in hexadecimal in the reason.
INSTANTIATE_TEST_SUITE_P(
    Tags, ReparseDecision,
    testing::Values(ReparseCase{"plain file", FILE_ATTRIBUTE_ARCHIVE, 0, K::None, L""},
                    ReparseCase{"plain file, stray tag", FILE_ATTRIBUTE_ARCHIVE, 0x9000001A, K::None, L""},
                    ReparseCase{"symbolic link to a file", kReparseFile, 0xA000000C, K::Link, L""},
                    ReparseCase{"symbolic link to a folder", kReparseDir, 0xA000000C, K::Link, L""},
                    ReparseCase{"junction", kReparseDir, 0xA0000003, K::Link, L""},
                    ReparseCase{"WSL link", kReparseFile, 0xA000001D, K::Link, L""},
                    ReparseCase{"Wine's unix link (no tag)", kReparseDir, 0, K::Link, L""},
                    ReparseCase{"OneDrive file", kReparseFile, 0x9000001A, K::CloudFile, L"cloud file (OneDrive)"},
                    ReparseCase{"OneDrive folder (Known Folder Move)", kReparseDir, 0x9000701A, K::CloudFile,
                                L"cloud file (OneDrive)"},
                    ReparseCase{"older OneDrive tag", kReparseFile, 0x80000021, K::CloudFile, L"cloud file (OneDrive)"},
                    ReparseCase{"deduplicated file", kReparseFile, 0x80000013, K::Deduplicated, L"deduplicated"},
                    ReparseCase{"CompactOS file", kReparseFile, 0x80000017, K::Compressed, L"compressed by Windows (WOF)"},
                    ReparseCase{"app execution alias", kReparseFile, 0x8000001B, K::Other,
                                L"unknown kind of reparse point 0x8000001B"},
                    ReparseCase{"HSM archive", kReparseFile, 0xC0000004, K::Other, L"unknown kind of reparse point 0xC0000004"}),
    [](const testing::TestParamInfo<ReparseCase>& info) {
      // Keeps letters and digits and turns every other character into an underscore, as gtest
      // names require. isalnum gets the char as unsigned char, so negative values never reach it.
      std::string name;
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });
