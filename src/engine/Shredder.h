// TShredder: the shredding engine component: its settings, events and pass data.
#pragma once

#include "engine/FolderNameScrub.h"
#include "engine/ShredOpenFile.h"
#include "engine/ShredResult.h"
#include "engine/ShredTypes.h"
#include "fsutil/Component.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/ShredProgress.h"

// What the start-up look for unfinished free-space wipes found.
struct TLeftoverReport {
  std::vector<std::wstring> removed;    // work folders removed
  std::vector<std::wstring> leftAlone;  // folders by that name that hold something else
  std::vector<std::wstring> inUse;      // work folders of wipes still running (any process)
};

class TFillerFlusher;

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

  // Where progress goes and where cancel requests come from (a progress window, a console
  // line); without one the engine works silently and is never asked to stop. The caller keeps
  // it alive while it is set. The engine itself never shows a window.
  void SetProgress(TShredProgress* progress) { FProgress = progress; }
  TShredProgress* Progress() const { return FProgress; }
  // Reads the last pass back after writing it and compares; a difference fails the target.
  bool Verify() const { return FVerify; }
  void SetVerify(bool v) { FVerify = v; }
  // The offset of the first byte that did not read back as written, or kVerified.
  static constexpr int64_t kVerified = -1;
  int64_t LastVerifyMismatch() const { return FLastVerifyMismatch; }
  // How many overwrites failed their verification since this engine was made.
  int VerifyFailures() const { return FVerifyFailures; }
#ifdef TAMBERLOCK_TEST_HOOKS
  // Test builds only: runs on the target's handle after its last pass, before verification.
  using TAfterLastPassHook = std::function<void(HANDLE)>;
  static TAfterLastPassHook& AfterLastPassHook();
  // Test builds only: runs just before a file is opened for overwriting.
  using TBeforeOpenHook = std::function<void(const std::wstring&)>;
  static TBeforeOpenHook& BeforeOpenHook();
#endif
  // The local time the RCMP date pass stamps into its data; the system clock by default.
  using TLocalTimeSource = std::function<SYSTEMTIME()>;
  void SetLocalTimeSource(TLocalTimeSource source) { FLocalTimeSource = std::move(source); }

  // --- Operations -------------------------------------------------------------------------

  // Overwrites a file with every pass of the method, then renames, truncates, back-dates and
  // deletes it (unless keepFile); a folder is shredded file by file and removed deepest first.
  // A link (junction, symbolic link) is removed as a link; what it points to is never touched.
  // A file is renamed, truncated and deleted only once every pass has been written, flushed
  // and (when asked) verified; otherwise it stays under its own name and the result says why.
  // A folder is removed only when everything in it went.
  TShredResult DestroyTarget(const std::wstring& path, bool segmentOnly, bool silent, bool keepFile);
  // DestroyTarget's outcome alone.
  TShredOutcome DestroyFileOrDir(const std::wstring& path, bool segmentOnly, bool silent, bool keepFile);
  // A removed name may stay in the free part of its folder's index: after DestroyFileOrDir has
  // removed an entry, its folder gets entries with long random names, made and removed again.
  // A job of many entries defers this and scrubs each of its folders once at its end.
  void DeferIndexScrubs() { FDeferIndexScrubs = true; }
  void ScrubPendingFolderIndexes();
  // A job: many DestroyFileOrDir calls in a row (TShredJob brackets one). Within a job the
  // folder indexes are scrubbed once at its end, one progress window stays on screen from
  // entry to entry instead of flashing up for each, and each drive's cluster size is asked
  // once. EndJob hides the window and scrubs.
  void BeginJob();
  void EndJob();
  // Takes the job's progress window off the screen (before a question to the user, say); the
  // next entry shows it again.
  void HideProgressWindow();
  void ScrubFolderIndex(const std::wstring& folder);
  // A folder about to be removed: its slots go to the free space with the names they held, so
  // they are filled first.
  void ScrubFolderBeforeRemoval(const std::wstring& folder);
  // Counts a removed entry's names against its folder, for that folder's scrub.
  void RecordRemovedName(const std::wstring& path);
  // Fills the drive's free space with filler files, overwrites and removes them, then fills
  // the free file records with small files and removes those too.
  // The work folder is always one the run has just made, marked as live while it runs. The
  // result (kind Drive) names a failed step: Create, Write, Flush, Limit, Cancel or Start.
  TShredResult WipeDriveFreeSpace(const std::wstring& drive, bool silent);
  // WipeDriveFreeSpace's outcome alone.
  TShredOutcome OverwriteDriveFreeSpace(const std::wstring& drive, bool silent);
  // The round of free file records runs on NTFS only with WipeFileRecordsOnNtfs, on FAT and
  // exFAT only with WipeFileRecordsOnFat, and on every other file system.
  bool WipeFileRecordsOnNtfs() const { return FWipeFileRecordsOnNtfs; }
  void SetWipeFileRecordsOnNtfs(bool v) { FWipeFileRecordsOnNtfs = v; }
  bool WipeFileRecordsOnFat() const { return FWipeFileRecordsOnFat; }
  void SetWipeFileRecordsOnFat(bool v) { FWipeFileRecordsOnFat = v; }
  // Whether that round runs on a volume of the file system so named ("NTFS", "FAT32", "exFAT").
  bool WipesFileRecordsOn(const std::wstring& fileSystem) const;
  // The names step of a wipe: the free slots and index slack of every folder on the volume are
  // filled with meaningless names. It runs with the round of free file records, unless this
  // is False (the console's --no-names).
  bool WipeFolderNames() const { return FWipeFolderNames; }
  void SetWipeFolderNames(bool v) { FWipeFolderNames = v; }
  bool WipesFolderNamesOn(const std::wstring& fileSystem) const {
    return FWipeFolderNames && WipesFileRecordsOn(fileSystem);
  }
  // Every folder from `root` (a drive's root such as X:\, or a folder) down, the root first,
  // each opened and decided by its handle: links and other reparse points are not entered.
  // `skip` (the wipe's work folder) is left out with what it holds.
  static std::vector<std::wstring> FoldersUnder(const std::wstring& root, const std::wstring& skip);
  // The file system of a drive as GetVolumeInformationW names it (empty when unknown); tests
  // stand in for it, since Wine names its drives after the host's file systems.
  using TFileSystemNameSource = std::function<std::wstring(wchar_t letter)>;
  void SetFileSystemNameSource(TFileSystemNameSource source) { FFileSystemNameSource = std::move(source); }
  std::wstring FileSystemName(wchar_t letter) const;
  // Entries the round of free file records makes at most; a round that reaches it fails the
  // wipe (step Limit): records beyond it were not reached.
  int32_t FileRecordLimit() const { return FFileRecordLimit; }
  void SetFileRecordLimit(int32_t v) { FFileRecordLimit = v; }
  // Brings a filler's data to the disk: FlushFileBuffers, unless a test stands in for it.
  using TFlushFunction = std::function<BOOL(HANDLE)>;
  void SetFillerFlush(TFlushFunction flush) { FFillerFlush = std::move(flush); }
  // The file a running wipe holds open, without sharing, in its work folder.
  static std::wstring LiveMarkerPath(const std::wstring& workFolder);
  // Removes the work folders that unfinished free-space wipes left in the given drive roots
  // (such as C:), with the same obscuring removal. A folder by that name that holds anything
  // but the wipe's own files is left alone and reported, and so is the folder of a wipe that
  // still runs (its marker is held), in this process or another.
  TLeftoverReport RemoveInterruptedWipeFolders(const std::vector<std::wstring>& driveRoots);
  static bool IsWorkFolderName(const std::wstring& name);
  // Overwrites the unused tail of the file's last cluster; length, times (exactly) and
  // attributes stay. A file that cannot be reached or opened is a survivor with its reason; a
  // link is left alone (kind Link): it has no slack of its own.
  TShredResult OverwriteFileSlack(const std::wstring& filename);
  // The slack of every file on the drive, hidden and system folders included, links never
  // followed. The survivors list each file whose slack could not be overwritten.
  TShredResult OverwriteAllFileSlacks(char driveLetter, bool silent);
  // Overwrites a raw device such as \\.\X:; nothing is deleted.
  TShredOutcome DestroyDevice(const std::wstring& devicePath, bool segmentOnly, bool silent);
  // Overwrites the values of a key and everything below it, then deletes it. Keys must start
  // with HKCR\, HKCU\, HKLM\, HKU\ (or "HKU \"), HKCC\ or HKDD\; others are refused.
  void DestroyRegKey(const std::wstring& key);

  // --- Building blocks, used by the operations above ----------------------------------------

  // Passes before firstPass are taken as written already (a filler is created with pass 1).
  TShredOutcome OverwriteTarget(const std::wstring& path, bool segmentOnly, bool silent,
                                TShredProgress* outerProgress, bool keepFile, int32_t firstPass = 1);
  // Removes one of the engine's own items (a file, or a folder with everything in it) under
  // meaningless names, without overwriting.
  TShredOutcome ObscureAndDelete(const std::wstring& path);
  TShredResult DestroyDirTree(const std::wstring& path, bool silent);
  // A random name of the same length (only the last dot survives), free in folder; empty when
  // five candidates in a row name existing files.
  std::wstring RandomizeFileName(const std::wstring& folder, const std::wstring& name);
  static constexpr int kRandomNameAttempts = 5;
  // One random name of the same length as `name`, only its last dot kept.
  static std::wstring RandomizedName(const std::wstring& name);
  static uint32_t QueryClusterSize(const std::wstring& path);
  // QueryClusterSize, asked once per drive within a job.
  uint32_t ClusterSizeOf(const std::wstring& path);
  static bool IsDevicePath(const std::wstring& path);
  static std::wstring FillerFileName(const std::wstring& folder, int k);
  // "Filling free space: 12.3 GB of 48.8 GB" on the progress of a wipe.
  static void ShowFillStatus(TShredProgress& progress);
  // Size of every filler but the last, for the free space measured at the start.
  int64_t FillerSizeForFreeSpace(int64_t freeBytes) const;
  // The 249-character name a file passes through before deletion, cut to 259 characters of path.
  static std::wstring LongObscureName(const std::wstring& folder);
  // The long name's part after the folder: cut to the classic path limit while the folder
  // leaves room for it, whole otherwise.
  static std::wstring LongObscureNamePart(const std::wstring& shownFolder);

  // Writes a filler of `size` bytes (or until the volume refuses more), or with `append` adds
  // to the end of an existing one, and flushes it. The result's bytes are those written; a
  // failure names its step (Create, Write, Flush). A cancel raises.
  // With a flusher the flush runs in the background; its failure shows with the next filler.
  TShredResult WriteFillerFile(const std::wstring& fileName, const TFillerBlock& zeroBlock,
                                int64_t size, TShredProgress* progress, bool append = false,
                                TFillerFlusher* flusher = nullptr);
  TShredResult OverwriteSlacksInTree(const std::wstring& root, TShredProgress* progress);
  static int CountFilesUnder(const std::wstring& root);
  static wchar_t DeviceDriveLetter(const std::wstring& devicePath);

  TShredOutcome LastOverwriteOutcome() const { return FLastOverwriteOutcome; }

  // Number of passes the current method writes; zero or less writes none.
  int32_t TotalPasses() const;

  // The settings an operation runs with. They are fixed when a job or an operation starts:
  // setting the method while one runs (from a window, say) changes only the next one.
  struct TShredSettings {
    TShredMethod method = smPseudorandom;
    int32_t passes = 1;
    bool verify = false;
  };
  TShredSettings ActiveSettings() const {
    return FFixDepth > 0 ? FActive : TShredSettings{FMethod, FPasses, FVerify};
  }
  // Fills the block (its length already set) with the data of one pass, from the hook when one
  // is set. False when the hook reports failure or leaves the block shorter than it was.
  bool FillPassBlock(int32_t passNumber, TShredBlock& block);

 private:
  // A file being shredded in its two forms: `shown`, the short form its title, events and new
  // names come from, and `io`, the form the system calls use (the same file).
  struct TTargetPath {
    std::wstring shown;
    std::wstring io;
    // Its attributes when the caller has just read them (and cleared read-only, hidden and
    // system), else INVALID_FILE_ATTRIBUTES.
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    // The attributes it had before the engine touched them; a survivor gets them back.
    DWORD original = INVALID_FILE_ATTRIBUTES;
    // The path as the user knows it, for the progress caption; `io` when empty.
    std::wstring known = {};
  };
  // Holds the settings fixed from the outermost operation or job to its end.
  class TFixedSettings {
   public:
    explicit TFixedSettings(TShredder& engine) : FEngine(engine) {
      if (FEngine.FFixDepth == 0) FEngine.FActive = FEngine.ActiveSettings();
      ++FEngine.FFixDepth;
    }
    ~TFixedSettings() { --FEngine.FFixDepth; }
    TFixedSettings(const TFixedSettings&) = delete;
    TFixedSettings& operator=(const TFixedSettings&) = delete;

   private:
    TShredder& FEngine;
  };
  // Where an item went on its way to removal, and the error of the first rename that failed.
  struct TObscuredName {
    std::wstring path;
    DWORD error;
  };
  TTargetPath TargetPathOf(const std::wstring& path);
  // ShortPathOf, with the short form of each folder asked once per job or tree.
  std::wstring ShortFormOf(const std::wstring& path);
  TShredResult OverwriteTarget(const TTargetPath& target, bool segmentOnly, bool silent,
                               TShredProgress* outerProgress, bool keepFile, int32_t firstPass);
  TShredOutcome ObscureAndDelete(const TTargetPath& target);
  // A random name, then the long name, then a one-letter name; as far as the renames go.
  TObscuredName ObscureName(const TTargetPath& target);
  // Renames, truncates, back-dates and deletes a file whose passes are all written. When the
  // name cannot be removed, the file goes back to its own name. The failed step, or None.
  TShredStep RemoveOverwrittenFile(const TTargetPath& target, shredfile::TOpenFile& open, const std::wstring& finalPath,
                                   DWORD& error);
  // The same by name, where the handle could not be opened for deletion.
  TShredStep RemoveOverwrittenFileByName(const TTargetPath& target, DWORD& error);
  // Before a byte is written: the open file is no reparse point, has no other names and lies
  // where it was chosen. Fills the result's reason when it is not; `finalPath` is where it is.
  bool CheckOpenTarget(const TTargetPath& target, HANDLE h, TShredResult& r, std::wstring& finalPath);
  // Removes a folder that is empty, under meaningless names; one that holds anything stays.
  TShredStep RemoveEmptyFolder(const std::wstring& folder, DWORD& error);
  std::wstring CurrentRcmpText() const;
  // Raises the cancel exception when the dialog, the outer dialog or the event asks for it.
  void CheckCancel(TShredProgress* own, TShredProgress* outer);
  bool EventCancelled();
  TShredResult RemoveLink(const std::wstring& path, DWORD attributes);
  TShredResult DestroyEntry(const std::wstring& path, bool segmentOnly, bool silent, bool keepFile);
  void NoteRemovedName(const std::wstring& path);
  // Where a folder's scrub entries are made, and how long their names may be there.
  static std::wstring ScrubBaseOf(const std::wstring& folder, size_t& longLength);
  static bool IsScrubbableFolder(const std::wstring& folder);
  // Fills one folder's free slots until it refuses more (the volume is full).
  void FillFolderNames(const std::wstring& folder);
  // The names step of a wipe, with the drive's progress; a cancel raises.
  bool RunNamesStep(const std::wstring& workFolder, TShredProgress& progress);
  // The progress of an overwrite: the caller's, or a silent one.
  TShredProgress* OverwriteProgress(bool silent);
  // The block the passes are written from, kept between overwrites (a small file would
  // otherwise pay more for a fresh megabyte than for its own writing), with the one byte it
  // holds throughout where that is known (-1 otherwise). An overwrite started while another
  // runs (from a message handler) gets a block of its own.
  struct TPassBlock {
    TShredBlock bytes;
    int filledWith = -1;
  };
  TPassBlock TakePassBlock();
  void KeepPassBlock(TPassBlock block);
  // Gives the block the buffer size and the pass's data, unless it holds that data already.
  bool PreparePassBlock(int32_t passNumber, TPassBlock& block);
  // Gives the caller's progress a chance to stay responsive between long steps.
  void PumpMessages();
  // The progress of a whole operation (free space, slack): the caller's, or a silent one.
  std::unique_ptr<TShredProgress> OperationProgress();
  // The small files that take the free file records once the fillers have taken the clusters.
  // False, with the result failed, when a file failed or the round reached its cap.
  bool WipeFreeFileRecords(const std::wstring& workFolder, int round, const TFillerBlock& zero,
                           TShredProgress& progress, TShredResult& result);
  static std::wstring RecordFolderName(const std::wstring& workFolder, int round);
  // Both rounds of free file records, the second with room taken from the last filler.
  bool WipeAllFreeFileRecords(const std::wstring& workFolder, const std::wstring& lastFiller,
                              const TFillerBlock& zero, const TFillerBlock& firstPass,
                              TShredProgress& progress, TShredResult& result);
  // False when not even an empty file could be made; a pass that failed fails the result.
  bool CreateRecordFile(const std::wstring& path, const std::vector<DWORD>& sizes, size_t& sizeIndex,
                        const TFillerBlock& zero, TShredResult& result);
  // The fillers, then the free file records. False, with the result failed; a cancel raises.
  bool RunFreeSpaceFillers(const std::wstring& workFolder, int64_t free, const TFillerBlock& zero,
                           TShredProgress& progress, TShredResult& result);
  // The passes after the first over a filler that was made with the first; a cancel raises.
  bool OverwriteFiller(const std::wstring& name, TShredResult& result);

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
  bool FWipeFileRecordsOnNtfs = true;
  bool FWipeFileRecordsOnFat = true;
  int32_t FFileRecordLimit = 100000;
  TFileSystemNameSource FFileSystemNameSource;
  TFlushFunction FFillerFlush;
  TGenerateOverwriteDataEvent FOnOverwriteDataRequest;
  TNotifyStartingFileOverwritePass FOnStartingFileOverwritePass;
  TCheckForUserCancel FOnCheckForUserCancel;
  TLocalTimeSource FLocalTimeSource;
  int64_t VerifyLastPass(const std::wstring& path, bool device, uint64_t start, int64_t count,
                         const TShredBlock& block);
  bool FVerify = false;
  int64_t FLastVerifyMismatch = kVerified;
  int FVerifyFailures = 0;
  TSilentProgress FSilentProgress;
  TShredProgress* FProgress = nullptr;
  TShredSettings FActive;
  int FFixDepth = 0;
  int FDestroyNesting = 0;
  bool FDeferIndexScrubs = false;
  std::set<std::wstring> FFoldersToScrub;
  // The names removed from each folder since it was last scrubbed.
  std::map<std::wstring, namescrub::TRemovedNames> FRemovedNames;
  bool FWipeFolderNames = true;
  bool FInJob = false;
  std::map<wchar_t, uint32_t> FJobClusterSizes;
  std::map<std::wstring, std::wstring> FShortFolders;
  // Where the folders of a job or a call really are, asked once each.
  std::map<std::wstring, std::wstring> FFinalFolders;
  // The tree being destroyed, as the system resolves it: nothing outside it is written.
  std::wstring FWalkRoot;
  TPassBlock FIdlePassBlock;
  // Outcome of the most recent in-place overwrite; kept for inspection only.
  TShredOutcome FLastOverwriteOutcome = static_cast<TShredOutcome>(0);
};

// Brackets a job of the engine (see TShredder::BeginJob); ends it however the block is left.
class TShredJob {
 public:
  explicit TShredJob(TShredder& engine) : FEngine(engine) { FEngine.BeginJob(); }
  ~TShredJob() { FEngine.EndJob(); }
  TShredJob(const TShredJob&) = delete;
  TShredJob& operator=(const TShredJob&) = delete;

 private:
  TShredder& FEngine;
};
