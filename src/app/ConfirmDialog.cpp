// Confirmation dialog: topmost, "&Yes" runs the context-menu job, "&No" hides to the tray.
#include "app/ConfirmDialog.h"

#include "app/Icons.h"
#include "app/MainWindow.h"
#include "fsutil/Text.h"

using namespace tk;

TConfirmDialog* ConfirmDialog = nullptr;

TConfirmDialog::TConfirmDialog(TComponent* AOwner) : TForm(AOwner) {
  SetName(L"confirm");
  SetCaption(fsutil::TranslateText(L"Confirm"));
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  SetDesignClientSize(431, 153);

  auto* picture = new TLabel(this, this);
  ::SetWindowLongW(picture->Handle(), GWL_STYLE, ::GetWindowLongW(picture->Handle(), GWL_STYLE) | SS_ICON);
  picture->SetAutoSize(false);
  picture->SetDesignBounds(16, 16, 64, 64);
  ::SendMessageW(picture->Handle(), STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_WARNING)), 0);
  questionLabel = new TLabel(this, this);
  questionLabel->SetAutoSize(false);
  questionLabel->SetDesignBounds(88, 24, 336, 60);
  questionLabel->SetCaption(
      fsutil::TranslateText(L"Are you sure you want to permanently delete the selected\r\n file(s) or folder(s)?"));
  yesButton = new TButton(this, this, fsutil::TranslateText(L"&Yes"));
  yesButton->SetName(L"yesButton");
  yesButton->SetDesignBounds(205, 111, 102, 30);
  yesButton->SetOnClick([this](TComponent* s) { OnYesClick(s); });
  noButton = new TButton(this, this, fsutil::TranslateText(L"&No"));
  noButton->SetName(L"noButton");
  noButton->SetDesignBounds(317, 111, 102, 30);
  noButton->SetDefault(true);  // Enter never destroys anything by accident
  noButton->SetCancel(true);
  noButton->SetOnClick([this](TComponent* s) { OnNoClick(s); });
  SetOnShow([this](TComponent* s) { FormShow(s); });
  DoCreate();
}

void TConfirmDialog::FormShow(TComponent*) {
  ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TConfirmDialog::OnYesClick(TComponent*) {
  Close();
  MainWindow->RunConfirmedJob();
}

void TConfirmDialog::OnNoClick(TComponent*) {
  MainWindow->HideToTray();
  Close();
}
