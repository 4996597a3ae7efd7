// The progress dialog on a real window: percent, estimates from an injected clock, the cancel
// flow by click, Enter and Escape, the status panel, and responsiveness during a long loop.
#include "dialogs/DialogProgress.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/PathShortening.h"
#include "dialogs/ProgressDialog.h"
#include "fsutil/Text.h"
#include "toolkit/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace dialogs;

namespace {

constexpr double kSecond = 1.0 / 86400.0;

class ProgressTest : public testing::Test {
 protected:
  void SetUp() override { tk::Application().Initialize(); }
  TProgressDialog dlg;
  int Bar() const { return dlg.overallBar->Position(); }
};

TEST_F(ProgressTest, PercentOfThe64BitRange) {
  dlg.Seti64Max(1000);
  dlg.Seti64Min(0);
  struct Row { int64_t pos; int bar; };
  for (Row r : {Row{999, 99}, Row{1000, 100}, Row{1500, 100}, Row{-5, 0}, Row{0, 0}, Row{500, 50}}) {
    dlg.Seti64Position(r.pos);
    EXPECT_EQ(Bar(), r.bar) << r.pos;
  }
  EXPECT_EQ(dlg.overallBar->Min(), 0);
  EXPECT_EQ(dlg.overallBar->Max(), 100);
  dlg.Seti64InversePosition(250);  // 750 done
  EXPECT_EQ(Bar(), 75);
  dlg.i64IncPosition();
  EXPECT_EQ(dlg.i64Position(), 751);
}

TEST_F(ProgressTest, EqualNonZeroMinAndMaxShowsComplete) {
  dlg.Seti64Min(7);
  dlg.Seti64Max(7);
  dlg.Seti64Position(3);
  EXPECT_EQ(Bar(), 100);
}

TEST_F(ProgressTest, ZeroMaxLeavesTheBarAndDispatchesNothing) {
  dlg.Seti64Max(100);
  dlg.Seti64Position(40);
  ASSERT_EQ(Bar(), 40);
  ::PostThreadMessageW(::GetCurrentThreadId(), WM_APP + 7, 0, 0);
  dlg.Seti64Max(0);
  dlg.Seti64Position(77);
  EXPECT_EQ(Bar(), 40);
  EXPECT_EQ(dlg.overallBar->Max(), 100);
  MSG msg;
  EXPECT_TRUE(::PeekMessageW(&msg, nullptr, WM_APP + 7, WM_APP + 7, PM_REMOVE)) << "still queued";
}

TEST_F(ProgressTest, TimeRemainingTexts) {
  double now = 45000.0;
  dlg.SetNowFunction([&] { return now; });
  dlg.SetShowTimeRemaining(true);
  EXPECT_TRUE(dlg.remainingLabel->Visible());
  dlg.Show();
  dlg.Seti64Max(100);
  struct Row { double elapsed; int64_t pos; const wchar_t* text; };
  const Row rows[] = {
      {60 * kSecond, 25, L"3 minutes, 0 seconds"},
      {1 * kSecond, 50, L"1 seconds"},
      {3600 * kSecond, 50, L"1 hours, 0 minutes"},
      {86400 * kSecond, 25, L"3 days, 0 hours"},
      // Work remains: never "0 seconds", and the fraction below a percent counts.
      {1 * kSecond, 99, L"1 seconds"},
      {10 * kSecond, 0, L"estimating"},
  };
  for (const Row& r : rows) {
    now = 45000.0 + r.elapsed;
    dlg.Seti64Position(r.pos);
    EXPECT_EQ(dlg.remainingLabel->Caption(), r.text);
  }
  // At the very moment of showing the label is left as it was.
  now = 45000.0;
  dlg.Seti64Position(50);
  EXPECT_EQ(dlg.remainingLabel->Caption(), L"estimating");
}

TEST_F(ProgressTest, CancelByClickIsFinal) {
  dlg.Show();
  EXPECT_FALSE(dlg.Cancel);
  ::SendMessageW(dlg.cancelButton->Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(dlg.Cancel);
  EXPECT_FALSE(dlg.cancelButton->Enabled());
  dlg.Seti64Max(10);
  dlg.Seti64Position(5);
  EXPECT_TRUE(dlg.Cancel);
  EXPECT_FALSE(dlg.cancelButton->Enabled());
  EXPECT_TRUE(dlg.Visible()) << "cancel does not close the dialog";
}

TEST_F(ProgressTest, EnterAndEscapePressCancel) {
  for (WPARAM key : {WPARAM(VK_RETURN), WPARAM(VK_ESCAPE)}) {
    TProgressDialog d;
    d.Show();
    ::SetActiveWindow(d.Handle());
    d.cancelButton->SetFocus();
    ::PostMessageW(d.cancelButton->Handle(), WM_KEYDOWN, key, 0);
    ::PostMessageW(d.cancelButton->Handle(), WM_KEYUP, key, 0xC0000000);
    tk::Application().ProcessMessages();
    EXPECT_TRUE(d.Cancel) << "key " << key;
    EXPECT_FALSE(d.cancelButton->Enabled());
  }
}

TEST_F(ProgressTest, ConfirmCancelShowsTheMessageBeforeReturning) {
  std::wstring shown;
  SetMessageDialogFunction([&](const std::wstring& text, uint8_t kind, TMsgDlgButtons) {
    EXPECT_EQ(kind, mtInformation);
    shown = text;
    return IDOK;
  });
  dlg.SetConfirmCancel(true);
  dlg.cancelButton->Press();
  SetMessageDialogFunction(nullptr);
  EXPECT_EQ(shown, L"Operation cancelled by user");
  EXPECT_TRUE(dlg.Cancel);
}

TEST_F(ProgressTest, CancelSetsModalResultWhenAsked) {
  dlg.SetCancelSetsModalResult(true);
  dlg.cancelButton->Press();
  EXPECT_EQ(dlg.ModalResult(), tk::mrCancel);
}

TEST_F(ProgressTest, StatusPanelGrowsAndShrinksTheFormOnce) {
  const int hidden = dlg.Height();
  const int panel = dlg.statusPanel->Height();
  EXPECT_EQ(panel, tk::Scale(29));
  EXPECT_FALSE(dlg.ShowStatusText());
  dlg.SetShowStatusText(true);
  EXPECT_EQ(dlg.Height(), hidden + panel);
  dlg.SetShowStatusText(true);
  EXPECT_EQ(dlg.Height(), hidden + panel);
  EXPECT_TRUE(dlg.statusPanel->Visible());
  dlg.SetShowStatusText(false);
  EXPECT_EQ(dlg.Height(), hidden);
  EXPECT_FALSE(dlg.statusPanel->Visible());
}

// The engine reuses one dialog for file after file: a reset must leave it as a new one.
TEST_F(ProgressTest, ResetLeavesTheFormAsNew) {
  double now = 0.5;
  dlg.SetNowFunction([&] { return now; });
  const int height = dlg.Height();
  for (bool statusShown : {false, true}) {
    dlg.SetShowStatusText(statusShown);
    dlg.Show();
    dlg.Seti64Max(100);
    dlg.Seti64Position(60);
    dlg.cancelButton->Press();
    now += 3600 * kSecond;  // the last file took an hour
    dlg.Reset();
    EXPECT_EQ(dlg.Height(), height) << statusShown;
    EXPECT_FALSE(dlg.ShowStatusText());
    EXPECT_FALSE(dlg.statusPanel->Visible());
    EXPECT_FALSE(dlg.Cancel);
    EXPECT_TRUE(dlg.cancelButton->Enabled());
    EXPECT_EQ(Bar(), 0);
    EXPECT_TRUE(dlg.Visible());  // the next file's window is the same one, still on screen
    // The next file's estimate counts from the reset, not from the first show.
    dlg.SetShowTimeRemaining(true);
    dlg.Seti64Max(100);
    now += 10 * kSecond;
    dlg.Seti64Position(50);
    EXPECT_EQ(dlg.remainingLabel->Caption(), L"10 seconds") << statusShown;
  }
}

TEST_F(ProgressTest, CreationState) {
  EXPECT_EQ(dlg.Caption(), L"Progress");
  EXPECT_TRUE(dlg.cancelButton->Enabled());
  EXPECT_FALSE(dlg.Indeterminate());
  EXPECT_FALSE(dlg.remainingLabel->Visible());
  EXPECT_EQ(dlg.remainingLabel->Caption(), L"estimating");
  EXPECT_EQ(dlg.StatusText(), L"");
  EXPECT_EQ(dlg.ClientWidth(), tk::Scale(383));
  dlg.SetIndeterminate(true);
  EXPECT_TRUE(dlg.Indeterminate());
  EXPECT_FALSE(dlg.overallBar->Visible());
}

TProgressDialog* g_timerTarget = nullptr;

void CALLBACK PressCancel(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (g_timerTarget) ::SendMessageW(g_timerTarget->cancelButton->Handle(), BM_CLICK, 0, 0);
}

TEST_F(ProgressTest, LongLoopSeesCancelPressedByATimer) {
  dlg.Show();
  dlg.Seti64Max(1000000);
  g_timerTarget = &dlg;
  ::SetTimer(nullptr, 0, 200, PressCancel);
  int64_t i = 0;
  for (; i < 1000000 && !dlg.Cancel; ++i) {
    dlg.Seti64Position(i);
    ::Sleep(1);
  }
  g_timerTarget = nullptr;
  EXPECT_TRUE(dlg.Cancel);
  EXPECT_LT(i, 1000000) << "the loop stopped early";
  EXPECT_GT(i, 10) << "the cancel came from the timer, during the loop";
}

}  // namespace

std::string Utf8Of(const std::wstring& text) { return fsutil::ToUtf8(text); }

// --- The progress of a whole job -----------------------------------------------------------

// Two entries of three passes each: the bar runs once over the whole job and never goes back
// at a new pass or a new file, and the line above it says which entry is in hand.
TEST(JobProgress, TheBarRunsOverTheWholeJobAndNeverGoesBack) {
  tk::Application().Initialize();
  TDialogProgress progress;
  progress.Show();
  const int64_t fileBytes[] = {4096, 8192};
  progress.BeginEntries(2, (4096 + 8192) * 3);
  std::vector<int64_t> positions;
  for (int entry = 0; entry < 2; ++entry) {
    progress.StartEntry(entry, entry == 0 ? L"C:\\one.txt" : L"C:\\two.txt");
    EXPECT_EQ(progress.Dialog().StatusText().rfind(L"Entry " + std::to_wstring(entry + 1) + L" of 2", 0), 0u)
        << Utf8Of(progress.Dialog().StatusText());
    for (int pass = 0; pass < 3; ++pass) {
      progress.SetTotal(fileBytes[entry]);
      for (int64_t done = 0; done <= fileBytes[entry]; done += 1024) {
        progress.SetDone(done);
        positions.push_back(progress.Dialog().i64Position());
      }
    }
  }
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << "monotone over passes and entries";
  EXPECT_EQ(positions.back(), (4096 + 8192) * 3);
  EXPECT_EQ(progress.Dialog().i64Max(), (4096 + 8192) * 3);
  progress.EndEntries();
  progress.Hide();
}

// One character, one unit: the shortening is exact to the character.
int CharacterCount(const std::wstring& text) { return static_cast<int>(text.size()); }

struct ShortenedPath {
  const wchar_t* path;
  int width;
  const wchar_t* expected;
};

class PathShortening : public testing::TestWithParam<ShortenedPath> {};

TEST_P(PathShortening, KeepsTheRootAndTheNameAndDropsFoldersFromTheMiddle) {
  const ShortenedPath& c = GetParam();
  const std::wstring shortened = ShortenPathToFit(c.path, c.width, CharacterCount);
  EXPECT_EQ(shortened, c.expected);
  EXPECT_LE(static_cast<int>(shortened.size()), std::max(c.width, 3));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathShortening,
    testing::Values(
        ShortenedPath{L"C:\\a\\b.txt", 40, L"C:\\a\\b.txt"},
        // The folders nearest the file stay longest.
        ShortenedPath{L"C:\\Users\\me\\Documents\\Taxes\\2026\\return.pdf", 34,
                      L"C:\\Users\\...\\Taxes\\2026\\return.pdf"},
        ShortenedPath{L"C:\\Users\\me\\Documents\\Taxes\\2026\\return.pdf", 26, L"C:\\...\\2026\\return.pdf"},
        ShortenedPath{L"C:\\Users\\me\\Documents\\Taxes\\2026\\return.pdf", 17, L"C:\\...\\return.pdf"},
        // A name too long for any room keeps its end, extension and all.
        ShortenedPath{L"C:\\Users\\a-very-long-file-name.docx", 16, L"C:\\...\\...e.docx"},
        ShortenedPath{L"\\\\server\\share\\deep\\deeper\\file.txt", 30, L"\\\\server\\share\\...\\file.txt"},
        ShortenedPath{L"just-a-rather-long-name.txt", 12, L"...-name.txt"}));

TEST(JobProgress, ALongCaptionKeepsItsStartAndTheFileName) {
  const std::wstring path = L"C:\\Users\\me\\Documents\\" + std::wstring(120, L'x') + L"\\tax return 2026.pdf";
  const std::wstring start = L"Tamberlock (Zeros pass 1/1) ";
  const std::wstring title = TDialogProgress::FittedTitle(start + path, 70, CharacterCount);
  EXPECT_LE(title.size(), 70u);
  EXPECT_EQ(title, start + L"C:\\...\\tax return 2026.pdf");
  EXPECT_EQ(TDialogProgress::FittedTitle(start + L"C:\\short.txt", 70, CharacterCount), start + L"C:\\short.txt");
}

// On the real window: the caption a long path gets fits the title bar in the caption's font,
// and the file line names the entry, shortened in the middle in the label's font.
TEST(JobProgress, TheWindowNamesTheFileWithinItsWidth) {
  tk::Application().Initialize();
  TDialogProgress progress;
  const std::wstring path = L"C:\\users\\me\\Documents\\Tax papers of the family\\2026 and before\\"
                            L"Backups of the old laptop\\backup 2026.iso";
  progress.BeginEntries(1, 4096);
  progress.SetTitle(L"Tamberlock (Zeros pass 1/1) " + path);
  progress.Show();
  progress.StartEntry(0, path);
  const std::wstring caption = progress.Dialog().Title();
  EXPECT_LT(caption.size(), path.size());
  EXPECT_TRUE(caption.starts_with(L"Tamberlock (Zeros pass 1/1) C:\\")) << Utf8Of(caption);
  EXPECT_TRUE(caption.ends_with(L"\\backup 2026.iso")) << Utf8Of(caption);
  TTruncatingLabel& fileLine = *progress.Dialog().fileLabel;
  EXPECT_TRUE(fileLine.Visible());
  EXPECT_EQ(fileLine.Caption(), path);
  const std::wstring drawn = fileLine.GetLabelText();
  EXPECT_LE(fileLine.TextWidth(drawn), fileLine.Width());
  EXPECT_NE(drawn.find(L"..."), std::wstring::npos) << Utf8Of(drawn);
  EXPECT_TRUE(drawn.ends_with(L"\\backup 2026.iso")) << Utf8Of(drawn);
  // The file line takes room only while a job runs.
  const int jobHeight = progress.Dialog().Height();
  progress.EndEntries();
  EXPECT_FALSE(fileLine.Visible());
  EXPECT_LT(progress.Dialog().Height(), jobHeight);
  progress.Hide();
}
