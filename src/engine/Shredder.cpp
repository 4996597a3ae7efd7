// TShredder: defaults, pass count and the pass-data hook.
#include "engine/Shredder.h"

#include "engine/PassData.h"

#include <algorithm>
#include <cwctype>

TShredder::TShredder(tk::TComponent* AOwner) : tk::TComponent(AOwner) {}

TShredder::~TShredder() = default;

// Never returns null: the caller's progress when one is set, otherwise the member silent one; the
// silent flag is ignored.
TShredProgress* TShredder::OverwriteProgress(bool silent) {
  // Silent or not, the caller's progress hears of it (a console line counts the bytes); only
  // a window's showing depends on it.
  (void)silent;
  return FProgress ? FProgress : &FSilentProgress;
}

void TShredder::HideProgressWindow() {
  if (FProgress) FProgress->Hide();
}

void TShredder::BeginJob() {
  FInJob = true;
  // FFixDepth counts nested jobs, and settings are captured only at the outermost start, so
  // method, pass or verify changes during a job do not affect it.
  if (FFixDepth++ == 0) FActive = TShredSettings{FMethod, FPasses, FVerify};
  if (FProgress) {
    FProgress->Reset();  // a cancel from an earlier job does not stop this one
    FProgress->SetInJob(true);
  }
  // Per-job caches start empty so values from an earlier job are never reused.
  FJobClusterSizes.clear();
  FShortFolders.clear();
  FFinalFolders.clear();
  DeferIndexScrubs();
}

void TShredder::EndJob() {
  FInJob = false;
  --FFixDepth;
  if (FProgress) FProgress->SetInJob(false);
  FJobClusterSizes.clear();
  FShortFolders.clear();
  FFinalFolders.clear();
  HideProgressWindow();
  // Folder index scrubs deferred in BeginJob are carried out here, after the progress window is
  // hidden.
  ScrubPendingFolderIndexes();
}

uint32_t TShredder::ClusterSizeOf(const std::wstring& path) {
  const bool onDrive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
  // Caching applies only inside a job and to drive-letter paths; UNC paths are queried every time.
  if (!FInJob || !onDrive) return QueryClusterSize(path);
  // Upper-cased so "c:\\a" and "C:\\b" share one cached query.
  const wchar_t drive = static_cast<wchar_t>(std::towupper(path[0]));
  auto known = FJobClusterSizes.find(drive);
  if (known != FJobClusterSizes.end()) return known->second;
  const uint32_t cluster = QueryClusterSize(path);
  FJobClusterSizes[drive] = cluster;
  return cluster;
}

TShredder::TPassBlock TShredder::TakePassBlock() {
  // Moves the idle block out and leaves an empty one, so two users never hold the same buffer.
  TPassBlock block = std::move(FIdlePassBlock);
  FIdlePassBlock = TPassBlock();
  return block;
}

void TShredder::KeepPassBlock(TPassBlock block) {
  // Keeps the returned block only when the slot is empty; otherwise the returned block is dropped.
  if (FIdlePassBlock.bytes.empty()) FIdlePassBlock = std::move(block);
}

bool TShredder::PreparePassBlock(int32_t passNumber, TPassBlock& block) {
  const size_t size = static_cast<size_t>(std::max(FFileBufferSize, 0));
  if (block.bytes.size() != size) {
    block.bytes.resize(size);
    // A resized block holds no known fill, so -1 forces a refill.
    block.filledWith = -1;
  }
  // filledWith records a constant byte the block already holds; with the hook set it is -1, so
  // hook data is regenerated on every pass.
  const int byte = FOnOverwriteDataRequest ? -1 : PassFillByte(ActiveSettings().method, passNumber);
  if (byte >= 0 && byte == block.filledWith) return true;
  // Cleared before filling so a failed fill leaves no stale marker.
  block.filledWith = -1;
  if (!FillPassBlock(passNumber, block.bytes)) return false;
  block.filledWith = byte;
  return true;
}

void TShredder::PumpMessages() {
  // Called for its side effects only; the cancel answer is discarded.
  if (FProgress) (void)FProgress->CancelRequested();
}

// Each operation gets its own object forwarding to the caller's progress, or a silent one.
std::unique_ptr<TShredProgress> TShredder::OperationProgress() {
  if (FProgress) return std::make_unique<TForwardedProgress>(*FProgress);
  return std::make_unique<TSilentProgress>();
}

int32_t TShredder::TotalPasses() const {
  const TShredSettings active = ActiveSettings();
  const int fixed = MethodPassTableValue(active.method);
  // A negative table value means the method takes the user's pass count instead of a fixed one.
  return fixed < 0 ? active.passes : fixed;
}

std::wstring TShredder::CurrentRcmpText() const {
  SYSTEMTIME now{};
  // A set time source overrides the system clock for the RCMP date text.
  if (FLocalTimeSource)
    now = FLocalTimeSource();
  else
    ::GetLocalTime(&now);
  return RcmpDateText(now, UserDecimalSeparator());
}

bool TShredder::FillPassBlock(int32_t passNumber, TShredBlock& block) {
  if (FOnOverwriteDataRequest) {
    // The block's current size is the length asked of the hook.
    const size_t required = block.size();
    bool generatedOK = true;
    FOnOverwriteDataRequest(this, passNumber, static_cast<uint32_t>(required), generatedOK, block);
    // The caller writes up to the length it asked for; a shorter block cannot supply it.
    return generatedOK && block.size() >= required;
  }
  const TShredMethod method = ActiveSettings().method;
  // The RCMP text is built only for passes that need it.
  const std::wstring rcmpText = NeedsRcmpText(method, passNumber) ? CurrentRcmpText() : std::wstring();
  FillBuiltInPassData(method, passNumber, block, rcmpText);
  return true;
}
