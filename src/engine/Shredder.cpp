// TShredder: defaults, pass count and the pass-data hook.
#include "engine/Shredder.h"

#include "dialogs/ProgressDialog.h"
#include "engine/PassData.h"

TShredder::TShredder(tk::TComponent* AOwner) : tk::TComponent(AOwner) {}

TShredder::~TShredder() = default;

std::unique_ptr<dialogs::TProgressDialog> TShredder::TakeProgressDialog() {
  if (!FIdleProgress) return std::make_unique<dialogs::TProgressDialog>();
  auto dialog = std::move(FIdleProgress);
  dialog->Reset();
  return dialog;
}

void TShredder::KeepProgressDialog(std::unique_ptr<dialogs::TProgressDialog> dialog) {
  dialog->Hide();
  if (!FIdleProgress) FIdleProgress = std::move(dialog);
}

int32_t TShredder::TotalPasses() const {
  const int fixed = MethodPassTableValue(FMethod);
  return fixed < 0 ? FPasses : fixed;
}

std::wstring TShredder::CurrentRcmpText() const {
  SYSTEMTIME now{};
  if (FLocalTimeSource)
    now = FLocalTimeSource();
  else
    ::GetLocalTime(&now);
  return RcmpDateText(now, UserDecimalSeparator());
}

bool TShredder::FillPassBlock(int32_t passNumber, TShredBlock& block) {
  if (FOnOverwriteDataRequest) {
    const size_t required = block.size();
    bool generatedOK = true;
    FOnOverwriteDataRequest(this, passNumber, static_cast<uint32_t>(required), generatedOK, block);
    // The caller writes up to the length it asked for; a shorter block cannot supply it.
    return generatedOK && block.size() >= required;
  }
  const std::wstring rcmpText =
      NeedsRcmpText(FMethod, passNumber) ? CurrentRcmpText() : std::wstring();
  FillBuiltInPassData(FMethod, passNumber, block, rcmpText);
  return true;
}
