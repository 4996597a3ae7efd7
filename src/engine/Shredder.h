// TShredder: the shredding engine component: its settings, events and pass data.
#pragma once

#include "engine/ShredTypes.h"
#include "toolkit/Component.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dialogs {
class TProgressDialog;
}

class TShredder : public tk::TComponent {
 public:
  explicit TShredder(tk::TComponent* AOwner = nullptr);
  ~TShredder() override;
  std::wstring ClassName() const override { return L"TShredder"; }

  // Files and folders are shredded by the engine itself; False hands them to ExternalFileCommand/ExternalFolderCommand.
  bool UseBuiltInShredder() const { return FUseBuiltInShredder; }
  void SetUseBuiltInShredder(bool v) { FUseBuiltInShredder = v; }
  // Free space is overwritten by the engine itself; False hands it to ExternalFreeSpaceCommand.
  bool UseBuiltInFreeSpaceWipe() const { return FUseBuiltInFreeSpaceWipe; }
  void SetUseBuiltInFreeSpaceWipe(bool v) { FUseBuiltInFreeSpaceWipe = v; }
  // Command templates of external shredders (system code page).
  const std::string& ExternalFileCommand() const { return FExternalFileCommand; }
  void SetExternalFileCommand(const std::string& v) { FExternalFileCommand = v; }
  const std::string& ExternalFolderCommand() const { return FExternalFolderCommand; }
  void SetExternalFolderCommand(const std::string& v) { FExternalFolderCommand = v; }
  const std::string& ExternalFreeSpaceCommand() const { return FExternalFreeSpaceCommand; }
  void SetExternalFreeSpaceCommand(const std::string& v) { FExternalFreeSpaceCommand = v; }
  bool ExternalShredsFilesFirst() const { return FExternalShredsFilesFirst; }
  void SetExternalShredsFilesFirst(bool v) { FExternalShredsFilesFirst = v; }
  // The segment overwritten when a caller asks for segment-only overwriting.
  uint64_t SegmentOffset() const { return FSegmentOffset; }
  void SetSegmentOffset(uint64_t v) { FSegmentOffset = v; }
  uint64_t SegmentLength() const { return FSegmentLength; }
  void SetSegmentLength(uint64_t v) { FSegmentLength = v; }
  TShredMethod Method() const { return FMethod; }
  void SetMethod(TShredMethod v) { FMethod = v; }
  // Pass count of the zeros, ones and pseudorandom methods.
  int32_t Passes() const { return FPasses; }
  void SetPasses(int32_t v) { FPasses = v; }
  int32_t FillerFileSize() const { return FFillerFileSize; }
  void SetFillerFileSize(int32_t v) { FFillerFileSize = v; }
  bool SmartFillerFileSize() const { return FSmartFillerFileSize; }
  void SetSmartFillerFileSize(bool v) { FSmartFillerFileSize = v; }
  int32_t FillerBlockSize() const { return FFillerBlockSize; }
  void SetFillerBlockSize(int32_t v) { FFillerBlockSize = v; }
  int32_t FileBufferSize() const { return FFileBufferSize; }
  void SetFileBufferSize(int32_t v) { FFileBufferSize = v; }

  const TGenerateOverwriteDataEvent& OnOverwriteDataRequest() const { return FOnOverwriteDataRequest; }
  void SetOnOverwriteDataRequest(TGenerateOverwriteDataEvent h) { FOnOverwriteDataRequest = std::move(h); }
  const TNotifyStartingFileOverwritePass& OnStartingFileOverwritePass() const {
    return FOnStartingFileOverwritePass;
  }
  void SetOnStartingFileOverwritePass(TNotifyStartingFileOverwritePass h) {
    FOnStartingFileOverwritePass = std::move(h);
  }
  const TCheckForUserCancel& OnCheckForUserCancel() const { return FOnCheckForUserCancel; }
  void SetOnCheckForUserCancel(TCheckForUserCancel h) { FOnCheckForUserCancel = std::move(h); }

  // The local time the RCMP date pass stamps into its data; the system clock by default.
  using TLocalTimeSource = std::function<SYSTEMTIME()>;
  void SetLocalTimeSource(TLocalTimeSource source) { FLocalTimeSource = std::move(source); }

  // --- Operations -------------------------------------------------------------------------

  // Overwrites a file with every pass of the method, then renames, truncates, back-dates and
  // deletes it (unless keepFile); a folder is shredded file by file and removed deepest first.
  // A link (junction, symbolic link) is removed as a link; what it points to is never touched.
  TShredOutcome DestroyFileOrDir(const std::wstring& path, bool segmentOnly, bool silent, bool keepFile);
  // Fills the drive's free space with filler files, overwrites and removes them.
  TShredOutcome OverwriteDriveFreeSpace(const std::wstring& drive, bool silent);
  // Overwrites the unused tail of the file's last cluster; length, time and attributes stay.
  bool OverwriteFileSlack(const std::wstring& filename);
  TShredOutcome OverwriteAllFileSlacks(char driveLetter, bool silent);
  // Overwrites a raw device such as \\.\X:; nothing is deleted.
  TShredOutcome DestroyDevice(const std::wstring& devicePath, bool segmentOnly, bool silent);
  // Overwrites the values of a key and everything below it, then deletes it. Keys must start
  // with HKCR\, HKCU\, HKLM\, HKU\ (or "HKU \"), HKCC\ or HKDD\; others are refused.
  void DestroyRegKey(const std::wstring& key);

  // --- Building blocks, used by the operations above ----------------------------------------

  TShredOutcome OverwriteTarget(const std::wstring& path, bool segmentOnly, bool silent,
                                dialogs::TProgressDialog* outerProgress, bool keepFile);
  TShredOutcome ObscureAndDelete(const std::wstring& path);
  TShredOutcome DestroyDirTree(const std::wstring& path, bool silent);
  // A random name of the same length (only the last dot survives), free in folder; empty when
  // five candidates in a row name existing files.
  std::wstring RandomizeFileName(const std::wstring& folder, const std::wstring& name);
  static uint32_t QueryClusterSize(const std::wstring& path);
  static bool IsDevicePath(const std::wstring& path);
  static std::wstring FillerFileName(const std::wstring& folder, int k);
  // Size of every filler but the last, for the free space measured at the start.
  int64_t FillerSizeForFreeSpace(int64_t freeBytes) const;
  // The 249-character name a file passes through before deletion, cut to 259 characters of path.
  static std::wstring LongObscureName(const std::wstring& folder);
  TShredOutcome WriteFillerFile(const std::wstring& fileName, const TFillerBlock& zeroBlock,
                                int64_t size, dialogs::TProgressDialog* progress);
  TShredOutcome OverwriteSlacksInTree(const std::wstring& root, dialogs::TProgressDialog* progress,
                                      std::vector<std::wstring>& failures);
  static int CountFilesUnder(const std::wstring& root);
  static wchar_t DeviceDriveLetter(const std::wstring& devicePath);

  TShredOutcome LastOverwriteOutcome() const { return FLastOverwriteOutcome; }

  // Number of passes the current method writes; zero or less writes none.
  int32_t TotalPasses() const;
  // Fills the block (its length already set) with the data of one pass, from the hook when one
  // is set. False when the hook reports failure or leaves the block shorter than it was.
  bool FillPassBlock(int32_t passNumber, TShredBlock& block);

 private:
  std::wstring CurrentRcmpText() const;
  // Raises the cancel exception when the dialog, the outer dialog or the event asks for it.
  void CheckCancel(dialogs::TProgressDialog* own, dialogs::TProgressDialog* outer);
  bool EventCancelled();
  TShredOutcome RemoveLink(const std::wstring& path, DWORD attributes);
  // The progress window of an overwrite: the one kept from the last overwrite when there is one.
  std::unique_ptr<dialogs::TProgressDialog> TakeProgressDialog();
  void KeepProgressDialog(std::unique_ptr<dialogs::TProgressDialog> dialog);
  TShredOutcome RunFreeSpaceFillers(const std::wstring& workFolder, int64_t free,
                                    const TFillerBlock& zero,
                                    dialogs::TProgressDialog* progress, bool& failed);

  bool FUseBuiltInShredder = true;
  bool FUseBuiltInFreeSpaceWipe = true;
  std::string FExternalFileCommand;
  std::string FExternalFolderCommand;
  std::string FExternalFreeSpaceCommand;
  bool FExternalShredsFilesFirst = false;
  uint64_t FSegmentOffset = 0;
  uint64_t FSegmentLength = 1048576;
  TShredMethod FMethod = smPseudorandom;
  int32_t FPasses = 1;
  int32_t FFillerFileSize = 52428800;
  bool FSmartFillerFileSize = true;
  int32_t FFillerBlockSize = 1048576;
  int32_t FFileBufferSize = 1048576;
  TGenerateOverwriteDataEvent FOnOverwriteDataRequest;
  TNotifyStartingFileOverwritePass FOnStartingFileOverwritePass;
  TCheckForUserCancel FOnCheckForUserCancel;
  TLocalTimeSource FLocalTimeSource;
  std::unique_ptr<dialogs::TProgressDialog> FIdleProgress;
  // Outcome of the most recent in-place overwrite; kept for inspection only.
  TShredOutcome FLastOverwriteOutcome = static_cast<TShredOutcome>(0);
};
