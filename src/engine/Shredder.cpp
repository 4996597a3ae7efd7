// TShredder: defaults, pass count and the pass-data hook.
#include "engine/Shredder.h"

#include "engine/PassData.h"

TShredder::TShredder(tk::TComponent* AOwner) : tk::TComponent(AOwner) {}

TShredder::~TShredder() = default;

std::unique_ptr<TShredProgress> TShredder::TakeProgress() {
  if (FProgress) return std::make_unique<TForwardedProgress>(*FProgress);
  if (!FIdleProgress) return std::make_unique<TDialogProgress>();
  auto progress = std::move(FIdleProgress);
  progress->Reset();
  return progress;
}

void TShredder::KeepProgress(std::unique_ptr<TShredProgress> progress) {
  progress->Hide();
  if (!FIdleProgress && dynamic_cast<TDialogProgress*>(progress.get())) FIdleProgress = std::move(progress);
}

std::unique_ptr<TShredProgress> TShredder::OperationProgress() {
  if (FProgress) return std::make_unique<TForwardedProgress>(*FProgress);
  return std::make_unique<TDialogProgress>();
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
