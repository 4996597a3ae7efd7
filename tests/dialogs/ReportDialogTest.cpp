// The report dialog: listed short paths are shown long, missing ones empty, on every showing.
#include "dialogs/ReportDialog.h"
#include "fsutil/Paths.h"
#include "support/GuiHelpers.h"
#include "support/TestFiles.h"
#include "toolkit/Application.h"

#include <gtest/gtest.h>

using namespace dialogs;
using namespace testsupport;

namespace {

TEST(FileList, ShortPathsBecomeLongAndMissingOnesEmpty) {
  tk::Application().Initialize();
  TempDir tmp;
  MakeDir(tmp / L"Long Folder Name");
  const std::wstring longFile = tmp / L"Long Folder Name\\Foo bar document.txt";
  MakeFile(longFile, "x");
  MakeFile(tmp / L"gone soon.txt", "y");
  // The short form is taken while the file exists under its long folder and file names.
  const std::wstring shortFile = fsutil::ShortPathOf(longFile);
  // Taken while the file still exists; the file is deleted below, so this entry then names
  // nothing.
  const std::wstring goneShort = fsutil::ShortPathOf(tmp / L"gone soon.txt");
  // This guard makes the test meaningful: if the volume gave no short names, short and long would
  // match and the expansion check would prove nothing.
  ASSERT_NE(shortFile, fsutil::LongPathOf(shortFile));
  ::DeleteFileW((tmp / L"gone soon.txt").c_str());

  TReportDialog report;
  report.titleLabel->SetCaption(L"The following files could not have their slack space shredded:");
  report.fileList->SetVisible(true);
  report.fileList->AddItem(shortFile);
  report.fileList->AddItem(goneShort);
  const std::wstring expectedLong = fsutil::LongPathOf(shortFile);
  // Shown twice: on the second showing the entries are already long or empty, and they must stay
  // exactly as they are.
  for (int showing = 0; showing < 2; ++showing) {
    CommandWhenShown closer(L"Report", IDOK);
    EXPECT_EQ(report.ShowModal(), tk::mrOk);
    EXPECT_TRUE(closer.Found());
    EXPECT_EQ(report.fileList->Items(), (std::vector<std::wstring>{expectedLong, L""}));
  }
  EXPECT_EQ(report.Caption(), L"Report");
}

TEST(FileList, EmptyListShowsHeadingAndOk) {
  tk::Application().Initialize();
  TReportDialog report;
  report.fileList->SetVisible(true);
  CommandWhenShown closer(L"Report", IDCANCEL);  // Escape presses OK too
  EXPECT_EQ(report.ShowModal(), tk::mrOk);
  // An empty list stays empty after showing; no placeholder entry is added.
  EXPECT_EQ(report.fileList->ItemCount(), 0);
}

}  // namespace
