// Dangerous targets: drive roots and the system's folders are refused, what is inside them is not.
#include "fsutil/ProtectedPaths.h"
#include "support/TestFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using fsutil::ProtectedPathReason;
using fsutil::TProtectedFolders;

// A fixed set of folders, so the table does not depend on the machine. In order, it holds the
// Windows folder, the two Program Files folders, ProgramData, a user profile and the program's own
// folder, matching the reasons the table expects.
const TProtectedFolders kFolders{L"C:\\Windows",
                                 {L"C:\\Program Files", L"C:\\Program Files (x86)"},
                                 L"C:\\ProgramData",
                                 L"C:\\Users\\ann",
                                 L"D:\\Tools\\Tamberlock"};

struct Row {
  const wchar_t* path;
  const wchar_t* reason;  // "" when the path may be added
};

class ProtectedPaths : public testing::TestWithParam<Row> {};

TEST_P(ProtectedPaths, RefusedWithTheReasonOrAllowed) {
  const Row r = GetParam();
  EXPECT_EQ(ProtectedPathReason(r.path, kFolders), r.reason);
}

// Reasons are compared as whole strings, so this text must match the function's wording exactly.
constexpr wchar_t kRoot[] = L"it is the root of a drive; use Drive Wipe to clean a drive's free space";
constexpr wchar_t kWindows[] =
    L"it is the Windows folder, which Windows needs to run; choose the files or folders inside it that you mean";
constexpr wchar_t kProgramFiles[] =
    L"it is a Program Files folder, where programs are installed; uninstall a program to remove it, or choose the "
    L"files or folders inside it that you mean";
constexpr wchar_t kProgramData[] =
    L"it is the ProgramData folder, which programs share; choose the files or folders inside it that you mean";
constexpr wchar_t kProfile[] =
    L"it is your user profile folder, which Windows needs to sign you in; choose the folders inside it that you "
    L"mean, such as Documents";
constexpr wchar_t kHoldsProfile[] =
    L"it holds your user profile folder, which Windows needs to sign you in; choose the folders inside it that you "
    L"mean";
constexpr wchar_t kOwn[] = L"it is Tamberlock's own folder; uninstall Tamberlock to remove it";
constexpr wchar_t kHoldsOwn[] =
    L"it holds Tamberlock's own folder; uninstall Tamberlock to remove it, or choose the files or folders inside it "
    L"that you mean";

INSTANTIATE_TEST_SUITE_P(
    Table, ProtectedPaths,
    testing::Values(Row{L"C:\\", kRoot}, Row{L"c:", kRoot}, Row{L"D:/", kRoot}, Row{L"\\\\server\\share", kRoot},
                    Row{L"\\\\server\\share\\", kRoot}, Row{L"\\\\?\\C:\\", kRoot},
                    Row{L"\\\\server\\share\\reports", L""}, Row{L"C:\\Windows", kWindows},
                    Row{L"c:\\WINDOWS\\", kWindows}, Row{L"\\\\?\\C:\\Windows", kWindows},
                    Row{L"C:\\Windows\\Temp", L""}, Row{L"C:\\Windows\\Temp\\setup.log", L""},
                    Row{L"C:\\Program Files", kProgramFiles}, Row{L"C:\\Program Files (x86)\\", kProgramFiles},
                    Row{L"C:\\Program Files\\Old App", L""}, Row{L"C:\\ProgramData", kProgramData},
                    Row{L"C:\\ProgramData\\Cache", L""}, Row{L"C:\\Users\\ann", kProfile},
                    Row{L"C:\\users\\ANN\\", kProfile}, Row{L"C:\\Users\\ann\\Documents", L""},
                    Row{L"C:\\Users\\annie", L""}, Row{L"C:\\Users", kHoldsProfile},
                    Row{L"D:\\Tools\\Tamberlock", kOwn}, Row{L"D:\\Tools", kHoldsOwn},
                    Row{L"D:\\Tools\\Tamberlock\\help.html", L""}, Row{L"D:\\Tools\\Other", L""},
                    Row{L"", L""}));

// On this system: the real folders, reached also by 8.3 names and relative spellings.
TEST(ProtectedPathsOnThisSystem, TheSystemsFoldersAreRefusedAndTheirContentsAreNot) {
  // Uses the one-argument form of ProtectedPathReason, which must recognize the folders that
  // SystemProtectedFolders returns.
  const TProtectedFolders f = fsutil::SystemProtectedFolders();
  ASSERT_FALSE(f.windows.empty());
  ASSERT_FALSE(f.programFiles.empty());
  ASSERT_FALSE(f.userProfile.empty());
  ASSERT_FALSE(f.programFolder.empty());
  EXPECT_EQ(ProtectedPathReason(f.windows), kWindows);
  EXPECT_EQ(ProtectedPathReason(f.windows + L"\\system32\\..\\"), kWindows);
  EXPECT_EQ(ProtectedPathReason(f.userProfile), kProfile);
  // Run from a host folder without a drive letter, Wine names the program by a path that is
  // not a full one; the table above covers the own folder then.
  if (f.programFolder.size() > 3 && f.programFolder[1] == L':') {
    EXPECT_EQ(ProtectedPathReason(f.programFolder), kOwn) << f.programFolder;
  }
  EXPECT_EQ(ProtectedPathReason(L"C:\\"), kRoot);
  wchar_t shortName[MAX_PATH] = {};
  // The 8.3 name of the first Program Files folder must differ from the long name yet still be
  // refused, so short names are matched in their long form.
  ASSERT_GT(::GetShortPathNameW(f.programFiles[0].c_str(), shortName, MAX_PATH), 0u);
  EXPECT_NE(std::wstring(shortName), f.programFiles[0]) << "Wine gives it an 8.3 name";
  EXPECT_EQ(ProtectedPathReason(shortName), kProgramFiles);
  testsupport::TempDir tmp;
  // A temporary folder lies outside every protected folder. A file directly inside the Windows
  // folder is allowed like any other content.
  EXPECT_EQ(ProtectedPathReason(tmp.Path()), L"");
  EXPECT_EQ(ProtectedPathReason(f.windows + L"\\win.ini"), L"");
}

}  // namespace
