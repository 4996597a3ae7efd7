// TShredder: defaults, pass count and the pass-data hook.
#include "engine/Shredder.h"

#include "engine/PassData.h"
#include "toolkit/Application.h"

#include <algorithm>
#include <cwctype>

TShredder::TShredder(tk::TComponent* AOwner) : tk::TComponent(AOwner) {}

TShredder::~TShredder() = default;

std::unique_ptr<TShredProgress> TShredder::TakeProgress() {
  if (FProgress) return std::make_unique<TForwardedProgress>(*FProgress);
  if (!FIdleProgress) {
    auto progress = std::make_unique<TDialogProgress>();
    progress->SetInJob(FInJob);
    return progress;
  }
  auto progress = std::move(FIdleProgress);
  progress->Reset();
  progress->SetInJob(FInJob);
  return progress;
}

void TShredder::KeepProgress(std::unique_ptr<TShredProgress> progress) {
  // Within a job the window waits on screen for the next entry.
  const bool keep = !FIdleProgress && dynamic_cast<TDialogProgress*>(progress.get());
  if (!keep || !FInJob) progress->Hide();
  if (keep) FIdleProgress = std::move(progress);
}

void TShredder::HideProgressWindow() {
  if (FIdleProgress) FIdleProgress->Hide();
}

void TShredder::BeginJob() {
  FInJob = true;
  FJobClusterSizes.clear();
  FShortFolders.clear();
  DeferIndexScrubs();
}

void TShredder::EndJob() {
  FInJob = false;
  FJobClusterSizes.clear();
  FShortFolders.clear();
  HideProgressWindow();
  ScrubPendingFolderIndexes();
}

uint32_t TShredder::ClusterSizeOf(const std::wstring& path) {
  const bool onDrive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
  if (!FInJob || !onDrive) return QueryClusterSize(path);
  const wchar_t drive = static_cast<wchar_t>(std::towupper(path[0]));
  auto known = FJobClusterSizes.find(drive);
  if (known != FJobClusterSizes.end()) return known->second;
  const uint32_t cluster = QueryClusterSize(path);
  FJobClusterSizes[drive] = cluster;
  return cluster;
}

TShredder::TPassBlock TShredder::TakePassBlock() {
  TPassBlock block = std::move(FIdlePassBlock);
  FIdlePassBlock = TPassBlock();
  return block;
}

void TShredder::KeepPassBlock(TPassBlock block) {
  if (FIdlePassBlock.bytes.empty()) FIdlePassBlock = std::move(block);
}

bool TShredder::PreparePassBlock(int32_t passNumber, TPassBlock& block) {
  const size_t size = static_cast<size_t>(std::max(FFileBufferSize, 0));
  if (block.bytes.size() != size) {
    block.bytes.resize(size);
    block.filledWith = -1;
  }
  const int byte = FOnOverwriteDataRequest ? -1 : PassFillByte(FMethod, passNumber);
  if (byte >= 0 && byte == block.filledWith) return true;
  block.filledWith = -1;
  if (!FillPassBlock(passNumber, block.bytes)) return false;
  block.filledWith = byte;
  return true;
}

void TShredder::PumpMessages() {
  constexpr ULONGLONG kPumpIntervalMs = 15;
  const ULONGLONG tick = ::GetTickCount64();
  if (FLastPump != 0 && tick - FLastPump < kPumpIntervalMs) return;
  FLastPump = tick;
  tk::Application().ProcessMessages();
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
