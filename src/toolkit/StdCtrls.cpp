// Standard controls over the platform's BUTTON, STATIC, COMBOBOX, EDIT, LISTBOX and RichEdit.
#include "toolkit/StdCtrls.h"

#include "toolkit/Forms.h"

#include <commctrl.h>
#include <richedit.h>

namespace tk {

// Walks up the Parent chain starting at the control itself, so a TForm passed in returns itself; a
// control with no TForm among its ancestors gets nullptr, and callers then skip the form-level
// step.
TForm* ParentFormOf(TWinControl* control) {
  for (TWinControl* c = control; c; c = c->Parent())
    if (auto* form = dynamic_cast<TForm*>(c)) return form;
  return nullptr;
}

// --- TPanel -------------------------------------------------------------------------------

TPanel::TPanel(TComponent* AOwner, TWinControl* AParent) : TWinControl(AOwner, AParent) {
  // A null class name makes CreateHandle use the container class; WS_EX_CONTROLPARENT lets Tab
  // move into the panel's children, and the clip styles keep Paint from drawing over child
  // windows.
  CreateHandle(nullptr, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
}

void TPanel::SetCaption(const std::wstring& value) {
  // Paint draws the caption itself, so changing the window text alone would not show until the
  // next repaint.
  TWinControl::SetCaption(value);
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

void TPanel::SetColor(COLORREF background, COLORREF text) {
  FColor = background;
  FTextColor = text;
  // With CLR_INVALID no brush is kept, so BackgroundBrush falls back to the inherited brush and
  // WndProc stops answering colour messages itself.
  FBrush.Reset(background == CLR_INVALID ? nullptr : ::CreateSolidBrush(background));
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

// Fills the whole client area, then draws the outer and inner bevels, each shrinking r through
// BF_ADJUST, then centres the caption in what is left inside both bevels.
void TPanel::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(Handle(), &ps);
  RECT r{};
  ::GetClientRect(Handle(), &r);
  ::FillRect(dc, &r, BackgroundBrush());
  // bvLowered and any other non-raised cut take the sunken branch; the outer/inner flag picks
  // which half of the edge is drawn.
  auto edge = [&](TBevelCut cut, bool outer) {
    if (cut == bvNone) return;
    UINT kind = cut == bvRaised ? (outer ? BDR_RAISEDOUTER : BDR_RAISEDINNER)
                                : (outer ? BDR_SUNKENOUTER : BDR_SUNKENINNER);
    ::DrawEdge(dc, &r, kind, BF_RECT | BF_ADJUST);
  };
  edge(FBevelOuter, true);
  edge(FBevelInner, false);
  const std::wstring text = Caption();
  if (!text.empty()) {
    // The label's font is selected only for the caption and the previous font restored before
    // EndPaint releases the device context.
    HGDIOBJ old = ::SelectObject(dc, Font());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, FTextColor == CLR_INVALID ? ::GetSysColor(COLOR_BTNTEXT) : FTextColor);
    ::DrawTextW(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(dc, old);
  }
  ::EndPaint(Handle(), &ps);
}

bool TPanel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_PAINT:
      Paint();
      result = 0;
      return true;
    // Paint fills the whole client rect itself, so reporting the background as erased avoids a
    // second fill and the flicker it would cause.
    case WM_ERASEBKGND:
      result = 1;
      return true;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // A child's own CNCtlColor wins first, e.g. a TLabel with its own text colour; child != this
      // keeps a message naming the panel from being handed back to it.
      if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam)); child && child != this)
        if (HBRUSH brush = child->CNCtlColor(reinterpret_cast<HDC>(wParam))) {
          result = reinterpret_cast<LRESULT>(brush);
          return true;
        }
      // Without a panel brush the message goes on to TWinControl::WndProc, which asks the child
      // again and otherwise leaves the colours to default processing.
      if (FBrush) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetBkColor(dc, FColor);
        if (FTextColor != CLR_INVALID) ::SetTextColor(dc, FTextColor);
        result = reinterpret_cast<LRESULT>(FBrush.Get());
        return true;
      }
      break;
    default:
      break;
  }
  return TWinControl::WndProc(msg, wParam, lParam, result);
}

// --- TLabel -------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner, TWinControl* AParent) : TWinControl(AOwner, AParent) {
  // SS_NOTIFY makes the STATIC report clicks as STN_CLICKED, which reaches CNCommand; SS_NOPREFIX
  // shows '&' as itself rather than as a mnemonic marker.
  CreateHandle(L"STATIC", SS_LEFT | SS_NOPREFIX | SS_NOTIFY, 0);
}

TLabel::~TLabel() = default;

bool TLabel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Answered only while the hand cursor is on; returning TRUE tells the system the cursor is set,
  // so the default arrow does not replace it.
  if (msg == WM_SETCURSOR && FHandCursor) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    result = TRUE;
    return true;
  }
  return TWinControl::WndProc(msg, wParam, lParam, result);
}

// Arrives through the parent's WM_COMMAND routing in TWinControl::WndProc.
void TLabel::CNCommand(WORD code) {
  if (code == STN_CLICKED) Click();
}

void TLabel::SetTextColor(COLORREF color) {
  FTextColor = color;
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

// nullptr leaves the colours to the parent's own handling; with a colour set, the text is drawn
// transparently over the parent's background brush, so the label blends into a coloured TPanel.
HBRUSH TLabel::CNCtlColor(HDC dc) {
  if (FTextColor == CLR_INVALID) return nullptr;
  ::SetTextColor(dc, FTextColor);
  ::SetBkMode(dc, TRANSPARENT);
  return Parent() ? Parent()->BackgroundBrush() : ::GetSysColorBrush(COLOR_BTNFACE);
}

// Starts from DefaultFont, not the current font, so each call replaces earlier settings; points
// convert to pixels as 9 pt at 96 DPI giving -MulDiv(9, 96, 72) = -12, a negative height meaning
// character height.
void TLabel::SetFontStyle(bool bold, bool underline, int pointSize) {
  LOGFONTW lf{};
  ::GetObjectW(DefaultFont(), sizeof(lf), &lf);
  if (bold) lf.lfWeight = FW_BOLD;
  lf.lfUnderline = underline;
  if (pointSize > 0) lf.lfHeight = -::MulDiv(pointSize, ScreenDpi(), 72);
  UniqueGdiObject font(::CreateFontIndirectW(&lf));
  // The window switches to the new font before FOwnFont takes it over, so the handle is held for
  // as long as the label uses it.
  SetFont(static_cast<HFONT>(font.Get()));
  FOwnFont = std::move(font);
  // A new font changes the text's size, so an auto-sized label is measured again.
  if (FAutoSize) ApplyCaption();
}

// Measures one line of text in the label's current font through a DC of the label's window; no
// wrapping is taken into account.
int TLabel::TextWidth(const std::wstring& text) const {
  HDC dc = ::GetDC(Handle());
  HGDIOBJ old = ::SelectObject(dc, Font());
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(Handle(), dc);
  return size.cx;
}

void TLabel::SetCaption(const std::wstring& value) {
  // The same caption again: measuring it costs two device contexts, for nothing.
  if (FCaptionApplied && value == FCaption) return;
  // FCaptionApplied makes the first call apply even when value equals the initial empty FCaption.
  FCaption = value;
  ApplyCaption();
}

// Width comes from TextWidth and height from the font's tmHeight; TWinControl::SetBounds is called
// directly so TLabel::SetBounds does not refresh the text a second time before the UpdateText
// below.
void TLabel::ApplyCaption() {
  FCaptionApplied = true;
  if (FAutoSize) {
    HDC dc = ::GetDC(Handle());
    HGDIOBJ old = ::SelectObject(dc, Font());
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(Handle(), dc);
    // E.g. a caption 17 px wide in a font with tmHeight 15 makes the label 17 x 15 at its current
    // position.
    TWinControl::SetBounds(Left(), Top(), TextWidth(FCaption), tm.tmHeight);
  }
  UpdateText();
}

// Turning AutoSize off keeps the current size; turning it on measures the caption at once.
void TLabel::SetAutoSize(bool value) {
  FAutoSize = value;
  if (value) ApplyCaption();
}

// GetLabelText is virtual and may produce text other than FCaption, so the shown text is refreshed
// after every move or resize.
void TLabel::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  UpdateText();
}

// Does nothing before the window exists; TWinControl::Caption reads the window's own text, since
// TLabel::Caption returns FCaption, and the text is written only when it differs, avoiding a
// repaint.
void TLabel::UpdateText() {
  if (!Handle()) return;
  const std::wstring text = GetLabelText();
  if (TWinControl::Caption() != text) ::SetWindowTextW(Handle(), text.c_str());
}

// --- TButton ------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner, TWinControl* AParent, const std::wstring& caption)
    : TWinControl(AOwner, AParent) {
  // The caption is the initial window text, so no SetCaption is needed after creation.
  CreateHandle(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, caption);
}

// BM_SETSTYLE with TRUE redraws the button with or without the default border; clearing
// unregisters only if this button is the form's current default, so another button's registration
// survives.
void TButton::SetDefault(bool value) {
  FDefault = value;
  ::SendMessageW(Handle(), BM_SETSTYLE, value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  if (TForm* form = ParentFormOf(this)) {
    if (value) form->SetDefaultButton(this);
    else if (form->DefaultButton() == this) form->SetDefaultButton(nullptr);
  }
}

// Same rule as SetDefault: clearing leaves the form's cancel button alone unless it is this one.
void TButton::SetCancel(bool value) {
  FCancel = value;
  if (TForm* form = ParentFormOf(this)) {
    if (value) form->SetCancelButton(this);
    else if (form->CancelButton() == this) form->SetCancelButton(nullptr);
  }
}

void TButton::CNCommand(WORD code) {
  if (code == BN_CLICKED) Click();
}

// OnClick runs before the modal result is passed on; a zero FModalResult leaves the form
// untouched.
void TButton::Click() {
  TWinControl::Click();
  if (FModalResult != 0)
    if (TForm* form = ParentFormOf(this)) form->SetModalResult(FModalResult);
}

// --- TCheckBox, TRadioButton --------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner, TWinControl* AParent, const std::wstring& caption)
    : TCheckBox(AOwner, AParent, caption, BS_AUTOCHECKBOX) {}

// Lets TRadioButton reuse the construction with BS_AUTORADIOBUTTON instead of BS_AUTOCHECKBOX.
TCheckBox::TCheckBox(TComponent* AOwner, TWinControl* AParent, const std::wstring& caption,
                     DWORD style)
    : TWinControl(AOwner, AParent) {
  CreateHandle(L"BUTTON", style | WS_TABSTOP, 0, caption);
}

// Reads the window's state each time rather than a cached flag; BST_INDETERMINATE counts as
// unchecked.
bool TCheckBox::Checked() const {
  return ::SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// An unchanged value returns before Click, so OnClick runs only on an actual change, as the class
// contract requires.
void TCheckBox::SetChecked(bool value) {
  if (value == Checked()) return;
  ::SendMessageW(Handle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
  Click();
}

// The auto styles toggle the check before BN_CLICKED arrives, so OnClick already sees the new
// Checked state.
void TCheckBox::CNCommand(WORD code) {
  if (code == BN_CLICKED) Click();
}

TRadioButton::TRadioButton(TComponent* AOwner, TWinControl* AParent, const std::wstring& caption)
    : TCheckBox(AOwner, AParent, caption, BS_AUTORADIOBUTTON) {}

// Only radio-button siblings under the same parent are cleared, through BM_SETCHECK directly so
// their OnClick does not run; unchecking touches no sibling, and the base call then sets this one
// and runs its OnClick.
void TRadioButton::SetChecked(bool value) {
  if (value == Checked()) return;
  if (value && Parent()) {
    for (TWinControl* sibling : Parent()->Controls())
      if (sibling != this && dynamic_cast<TRadioButton*>(sibling))
        ::SendMessageW(sibling->Handle(), BM_SETCHECK, BST_UNCHECKED, 0);
  }
  TCheckBox::SetChecked(value);
}

// --- TComboBox ----------------------------------------------------------------------------

TComboBox::TComboBox(TComponent* AOwner, TWinControl* AParent, TComboBoxStyle style)
    : TWinControl(AOwner, AParent), FStyle(style) {
  // csDropDownList allows only picking from the list; csDropDown adds an editable field whose text
  // scrolls horizontally past the field's width.
  CreateHandle(L"COMBOBOX",
               WS_TABSTOP | WS_VSCROLL | (style == csDropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN | CBS_AUTOHSCROLL),
               0);
}

// FHeight keeps the height asked for, while the window gets Scale(200) more for the list, e.g. 300
// px at 144 DPI; this MoveWindow runs even when the base call skipped its own.
void TComboBox::SetBounds(int left, int top, int width, int height) {
  // The window's height includes the list that drops down.
  TWinControl::SetBounds(left, top, width, height);
  if (Handle()) ::MoveWindow(Handle(), left, top, width, height + Scale(200), TRUE);
}

void TComboBox::AddItem(const std::wstring& item) {
  ::SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

void TComboBox::ClearItems() { ::SendMessageW(Handle(), CB_RESETCONTENT, 0, 0); }

int TComboBox::ItemCount() const { return static_cast<int>(::SendMessageW(Handle(), CB_GETCOUNT, 0, 0)); }

// The length query doubles as an index check: CB_ERR gives an empty string; the buffer has room
// for the terminating null and is then trimmed to n.
std::wstring TComboBox::Item(int index) const {
  LRESULT n = ::SendMessageW(Handle(), CB_GETLBTEXTLEN, index, 0);
  if (n == CB_ERR) return {};
  std::wstring s(n + 1, L'\0');
  ::SendMessageW(Handle(), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(s.data()));
  s.resize(n);
  return s;
}

// -1 when nothing is selected.
int TComboBox::ItemIndex() const { return static_cast<int>(::SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }

void TComboBox::SetItemIndex(int index) {
  if (index == ItemIndex()) return;  // leaves typed text alone
  // The flag is up while the selection changes, so any notification raised meanwhile is dropped by
  // CNCommand instead of reaching OnChange.
  FSettingByCode = true;
  ::SendMessageW(Handle(), CB_SETCURSEL, index, 0);
  FSettingByCode = false;
}

// A list-style box can only show an item, so the text is matched against items (CB_FINDSTRINGEXACT
// ignores case) and no match clears the selection with -1; an editable box just takes the text.
void TComboBox::SetText(const std::wstring& value) {
  FSettingByCode = true;
  if (FStyle == csDropDownList) {
    LRESULT i = ::SendMessageW(Handle(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(value.c_str()));
    ::SendMessageW(Handle(), CB_SETCURSEL, i == CB_ERR ? -1 : i, 0);
  } else {
    SetCaption(value);
  }
  FSettingByCode = false;
}

void TComboBox::CNCommand(WORD code) {
  if (FSettingByCode) return;
  // Both picking an item and typing in the field count as a change.
  if ((code == CBN_SELCHANGE || code == CBN_EDITCHANGE) && FOnChange) FOnChange(this);
}

// --- TEdit --------------------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner, TWinControl* AParent) : TWinControl(AOwner, AParent) {
  // Single-line edit; ES_AUTOHSCROLL lets text run past the visible width.
  CreateHandle(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
}

// 0 shows the text plainly; the invalidate redraws text already in the box with or without
// masking.
void TEdit::SetPasswordChar(wchar_t value) {
  FPasswordChar = value;
  ::SendMessageW(Handle(), EM_SETPASSWORDCHAR, value, 0);
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

// Unlike TComboBox there is no guard flag here, so any EN_CHANGE the control sends reaches
// OnChange.
void TEdit::CNCommand(WORD code) {
  if (code == EN_CHANGE && FOnChange) FOnChange(this);
}

// --- TListBox -----------------------------------------------------------------------------

TListBox::TListBox(TComponent* AOwner, TWinControl* AParent) : TWinControl(AOwner, AParent) {
  // LBS_NOTIFY makes the list report selection and clicks; LBS_NOINTEGRALHEIGHT keeps the exact
  // height given instead of rounding it to whole rows.
  CreateHandle(L"LISTBOX", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
               WS_EX_CLIENTEDGE);
}

// Without LBS_SORT the item is appended at the end.
void TListBox::AddItem(const std::wstring& item) {
  ::SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

void TListBox::ClearItems() { ::SendMessageW(Handle(), LB_RESETCONTENT, 0, 0); }

int TListBox::ItemCount() const { return static_cast<int>(::SendMessageW(Handle(), LB_GETCOUNT, 0, 0)); }

std::wstring TListBox::Item(int index) const {
  LRESULT n = ::SendMessageW(Handle(), LB_GETTEXTLEN, index, 0);
  if (n == LB_ERR) return {};
  std::wstring s(n + 1, L'\0');
  ::SendMessageW(Handle(), LB_GETTEXT, index, reinterpret_cast<LPARAM>(s.data()));
  s.resize(n);
  return s;
}

// The text is replaced by deleting the row and inserting the new string at the same index, so
// every other row keeps its position.
void TListBox::SetItem(int index, const std::wstring& value) {
  ::SendMessageW(Handle(), LB_DELETESTRING, index, 0);
  ::SendMessageW(Handle(), LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(value.c_str()));
}

std::vector<std::wstring> TListBox::Items() const {
  std::vector<std::wstring> items;
  // Each item costs two messages, a length query and a text copy.
  for (int i = 0; i < ItemCount(); ++i) items.push_back(Item(i));
  return items;
}

int TListBox::ItemIndex() const { return static_cast<int>(::SendMessageW(Handle(), LB_GETCURSEL, 0, 0)); }
// -1 clears the selection.
void TListBox::SetItemIndex(int index) { ::SendMessageW(Handle(), LB_SETCURSEL, index, 0); }

// --- TRichEdit ----------------------------------------------------------------------------

namespace {

// Resolved once per process: Msftedit.dll with MSFTEDIT_CLASS when it loads, otherwise
// Riched20.dll with RICHEDIT_CLASSW; neither library is freed, so the class stays registered.
const wchar_t* RichEditClass() {
  static const wchar_t* cls = [] {
    if (::LoadLibraryW(L"Msftedit.dll")) return MSFTEDIT_CLASS;
    ::LoadLibraryW(L"Riched20.dll");
    return RICHEDIT_CLASSW;
  }();
  return cls;
}

}  // namespace

// Multiline and read-only; EM_SETBKGNDCOLOR gives it the button-face colour so it matches the
// surrounding dialog rather than the usual window colour.
TRichEdit::TRichEdit(TComponent* AOwner, TWinControl* AParent) : TWinControl(AOwner, AParent) {
  CreateHandle(RichEditClass(),
               WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                   ES_AUTOHSCROLL,
               WS_EX_CLIENTEDGE);
  ::SendMessageW(Handle(), EM_SETBKGNDCOLOR, 0, ::GetSysColor(COLOR_BTNFACE));
}

}  // namespace tk
