// TDialogLabel, and TTruncatingLabel, which draws a caption too wide for it cut short with "...".
#pragma once

#include "toolkit/StdCtrls.h"

namespace dialogs {

class TDialogLabel : public tk::TLabel {
 public:
  using tk::TLabel::TLabel;
  std::wstring ClassName() const override { return L"TDialogLabel"; }
};

class TTruncatingLabel : public TDialogLabel {
 public:
  using TDialogLabel::TDialogLabel;
  std::wstring ClassName() const override { return L"TTruncatingLabel"; }
  // What the label draws; the caption itself is never changed.
  std::wstring GetLabelText() const override;
  // A path is shortened in its middle instead, so its root and its file's name stay.
  void SetShortensPath(bool value) { FShortensPath = value; }

 private:
  bool FShortensPath = false;
};

}  // namespace dialogs
