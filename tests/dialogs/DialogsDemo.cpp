// Shows the progress and report dialogs side by side for a few seconds, for a screenshot.
#include "dialogs/ReportDialog.h"
#include "dialogs/ProgressDialog.h"
#include "toolkit/Application.h"

#include <windows.h>

int wmain() {
  tk::Application().Initialize();
  dialogs::TProgressDialog progress;
  progress.SetTitle(L"Shredding C:\\Users\\me\\Documents\\tax return 2025.pdf (pass 2 of 7)");
  progress.SetShowTimeRemaining(true);
  progress.SetShowStatusText(true);
  progress.SetStatusText(L"US DoD 5220.22-M (ECE): a very long status line that has to be cut short at its end");
  progress.Show();
  // SetBounds comes after Show and reuses the dialog's own width and height, so only the position
  // changes; the report below is placed at x=500 beside it.
  progress.SetBounds(40, 40, progress.Width(), progress.Height());
  progress.Seti64Max(1000);
  // With a maximum of 1000, position 430 leaves the bar part way along, at about 43 percent.
  progress.Seti64Position(430);

  dialogs::TReportDialog report;
  report.titleLabel->SetCaption(L"The following files could not have their slack space shredded:");
  report.fileList->SetVisible(true);
  report.fileList->AddItem(L"C:\\windows\\win.ini");
  report.fileList->AddItem(L"C:\\windows\\system.ini");
  report.Show();
  report.SetBounds(500, 40, report.Width(), report.Height());
  const DWORD end = ::GetTickCount() + 4000;
  // The difference is computed unsigned and then cast to int, so the loop still ends after four
  // seconds even if the tick count wraps past zero.
  while (static_cast<int>(end - ::GetTickCount()) > 0) {
    // Pumping messages keeps both windows painted while the demo waits.
    tk::Application().ProcessMessages();
    ::Sleep(20);
  }
  return 0;
}
