// TTruncatingLabel: shortens the drawn text, measured in the label's own font.
#include "dialogs/TruncatingLabel.h"

#include "dialogs/PathShortening.h"

namespace dialogs {

std::wstring TTruncatingLabel::GetLabelText() const {
  std::wstring t = Caption();
  if (t.empty() || TextWidth(t) <= Width()) return t;
  if (FShortensPath) return ShortenPathToFit(t, Width(), [this](const std::wstring& s) { return TextWidth(s); });
  std::wstring s = t;
  t = s + L"...";
  while (TextWidth(t) > Width() && !t.empty()) {
    if (!s.empty()) {
      s.pop_back();
      t = s + L"...";
    } else {
      t.pop_back();
    }
  }
  return t;
}

}  // namespace dialogs
