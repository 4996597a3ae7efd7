// TReportDialog: layout and the long-path conversion on show.
#include "dialogs/ReportDialog.h"

#include "fsutil/Paths.h"
#include "fsutil/Text.h"

namespace dialogs {

using namespace tk;

// Builds every control at a fixed design size. The file list and the rich edit share the panel's
// bounds and both start hidden, so a caller shows whichever one it fills. The show handler is
// attached before DoCreate runs.
TReportDialog::TReportDialog(TComponent* AOwner) : TDialogForm(AOwner) {
  SetCaption(fsutil::TranslateText(L"Report"));
  SetBorderStyle(bsSizeable);
  SetDesignClientSize(443, 357);

  titleLabel = new TLabel(this, this);
  titleLabel->SetName(L"lblTitle");
  titleLabel->SetDesignBounds(8, 4, 0, 13);
  titleLabel->SetCaption(L"This is a placeholder for the title of this report");
  placeholderPanel = new TPanel(this, this);
  placeholderPanel->SetName(L"pnlPlaceholder");
  placeholderPanel->SetDesignBounds(8, 24, 429, 289);
  // Anchored on all four sides, the panel grows and shrinks with the sizeable form, and so do the
  // two controls inside it once FormShow aligns them to it.
  placeholderPanel->SetAnchors(akLeft | akTop | akRight | akBottom);
  fileList = new TListBox(this, placeholderPanel);
  fileList->SetName(L"lbFiles");
  fileList->SetDesignBounds(0, 0, 429, 289);
  fileList->SetVisible(false);
  reportText = new TRichEdit(this, placeholderPanel);
  reportText->SetName(L"reReport");
  reportText->SetDesignBounds(0, 0, 429, 289);
  reportText->SetVisible(false);
  okButton = new TButton(this, this, fsutil::TranslateText(L"OK"));
  okButton->SetName(L"pbOK");
  okButton->SetDesignBounds(360, 324, 75, 25);
  okButton->SetAnchors(akRight | akBottom);
  okButton->SetDefault(true);
  // OK is both the default and the cancel button, so Enter and Esc both close the dialog with
  // mrOk.
  okButton->SetCancel(true);
  okButton->SetModalResult(mrOk);
  nextSignInButton = new TButton(this, this, fsutil::TranslateText(L"Shred at next sign-in"));
  nextSignInButton->SetName(L"pbNextSignIn");
  nextSignInButton->SetDesignBounds(8, 324, 160, 25);
  nextSignInButton->SetAnchors(akLeft | akBottom);
  nextSignInButton->SetVisible(false);

  SetOnShow([this](TComponent* s) { FormShow(s); });
  DoCreate();
}

void TReportDialog::FormShow(TComponent*) {
  // The bevel is removed and alClient is set only at show time, so both inner controls fill the
  // panel whatever their design bounds were.
  placeholderPanel->SetBevelOuter(bvNone);
  fileList->SetAlign(alClient);
  reportText->SetAlign(alClient);
  // Each item is replaced in place, index by index, so paths added before the dialog is shown are
  // the ones converted; the item count is read again on every pass.
  for (int i = 0; i < fileList->ItemCount(); ++i) fileList->SetItem(i, fsutil::LongPathOf(fileList->Item(i)));
}

}  // namespace dialogs
