// The current user's Recycle Bin, planted on C: as Windows lays it out: its $I records, what is
// counted as one item, and the shred of it (links removed as links, other users' folders and
// desktop.ini left alone).
#include "engine/RecycleBin.h"
#include "engine/Shredder.h"
#include "support/EngineHelpers.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace testsupport;

namespace {

const std::wstring kBinRoot = L"C:\\$Recycle.Bin";
const std::wstring kDecoySid = L"S-1-5-21-1111-2222-3333-1001";
const std::wstring kLinks = L"C:\\tamberlock-fixtures\\binlinks";  // make_bin_link_fixture.sh

// A $I record of version 2: header 2, the size, the deletion time, the path's length in
// characters with its terminating zero, then the path in UTF-16.
std::string RecordV2(const std::wstring& original, int64_t size) {
  const uint32_t chars = static_cast<uint32_t>(original.size() + 1);
  std::string b(28 + chars * 2, '\0');
  const int64_t version = 2;
  const uint64_t deleted = 133500000000000000ULL;
  std::memcpy(&b[0], &version, 8);
  std::memcpy(&b[8], &size, 8);
  std::memcpy(&b[16], &deleted, 8);
  std::memcpy(&b[24], &chars, 4);
  std::memcpy(&b[28], original.c_str(), chars * 2);
  return b;
}

// Version 1: the same header, then the path in a field of 260 characters.
std::string RecordV1(const std::wstring& original, int64_t size) {
  std::string b(24 + 520, '\0');
  const int64_t version = 1;
  std::memcpy(&b[0], &version, 8);
  std::memcpy(&b[8], &size, 8);
  std::memcpy(&b[24], original.c_str(), original.size() * 2);
  return b;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

struct RecordCase {
  const char* name;
  std::string bytes;
  bool reads;
  std::wstring path;
  int64_t size;
};

class DeletedRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(DeletedRecords, ReadOnlyWhatTheLayoutHolds) {
  recyclebin::TDeletedRecord record;
  ASSERT_EQ(recyclebin::ParseDeletedRecord(Bytes(GetParam().bytes), record), GetParam().reads);
  if (!GetParam().reads) return;
  EXPECT_EQ(record.originalPath, GetParam().path);
  EXPECT_EQ(record.size, GetParam().size);
}

const std::wstring kOriginal = L"C:\\Users\\me\\Documents\\Quarterly plan \u00e9t\u00e9.docx";

INSTANTIATE_TEST_SUITE_P(
    Layouts, DeletedRecords,
    testing::Values(RecordCase{"version2", RecordV2(kOriginal, 4711), true, kOriginal, 4711},
                    RecordCase{"version1", RecordV1(kOriginal, 99), true, kOriginal, 99},
                    RecordCase{"version2_cut_short", RecordV2(kOriginal, 1).substr(0, 40), false, L"", 0},
                    RecordCase{"unknown_version", "\x03" + RecordV2(kOriginal, 1).substr(1), false, L"", 0},
                    RecordCase{"header_only", RecordV2(kOriginal, 1).substr(0, 20), false, L"", 0}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST(RecycleBinQuestion, CountsItemsAndTheirSize) {
  recyclebin::TRecycleBin bin;
  bin.folders.resize(2);
  for (int i = 0; i < 12; ++i) bin.folders[i % 2].items.push_back({L"x", L"y", false, false, 340LL * 1048576 / 12, L""});
  EXPECT_EQ(recyclebin::ShredQuestion(bin), L"Shred 12 items (340.0 MB) in the Recycle Bin?");
  bin.folders[0].items.resize(1);
  bin.folders[1].items.clear();
  EXPECT_EQ(recyclebin::ShredQuestion(bin), L"Shred 1 item (28.3 MB) in the Recycle Bin?");
}

class RecycleBinOnC : public testing::Test {
 protected:
  void SetUp() override {
    sid = recyclebin::CurrentUserSid();
    ASSERT_EQ(sid.rfind(L"S-1-", 0), 0u) << "the user's SID from the process token";
    bin = kBinRoot + L"\\" + sid;
    decoy = kBinRoot + L"\\" + kDecoySid;
    RemoveTree(kBinRoot);
    ::CreateDirectoryW(kBinRoot.c_str(), nullptr);
    ::CreateDirectoryW(bin.c_str(), nullptr);
    PlantItems();
    MakeDir(decoy);
    MakeFile(decoy + L"\\$RDECOY1.txt", "someone else's");
    MakeFile(decoy + L"\\$IDECOY1.txt", RecordV2(L"C:\\Users\\other\\theirs.txt", 14));
  }
  void TearDown() override { RemoveTree(kBinRoot); }

  // A file item and a folder item with their records, and the folder's desktop.ini.
  void PlantItems() {
    MakeFile(bin + L"\\desktop.ini", "[.ShellClassInfo]\r\n");
    MakeFile(bin + L"\\$RA1B2C3.txt", std::string(1000, 'M'));
    MakeFile(bin + L"\\$IA1B2C3.txt", RecordV2(L"C:\\Users\\me\\Documents\\QxBinPlan77.txt", 1000));
    MakeDir(bin + L"\\$RD4E5F6");
    for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"}) MakeFile(bin + L"\\$RD4E5F6\\" + name, "0123456789");
    MakeFile(bin + L"\\$ID4E5F6", RecordV2(L"C:\\Users\\me\\QxBinFolder", 30));
  }

  // The fixture's folder that holds a link becomes the bin (a real folder moves with what is
  // in it; a link alone would not), and the other items go in beside the link.
  bool UseFolderWithLinkAsBin(const std::wstring& folder) {
    RemoveTree(bin);
    if (!::MoveFileW((kLinks + L"\\" + folder).c_str(), bin.c_str())) return false;
    PlantItems();
    return true;
  }

  std::wstring sid, bin, decoy;
};

TEST_F(RecycleBinOnC, AnItemIsARecordWithItsData) {
  const recyclebin::TRecycleBin found = recyclebin::ReadRecycleBin({L"C:"}, sid);
  ASSERT_EQ(found.folders.size(), 1u) << "only the user's own folder";
  EXPECT_EQ(found.folders[0].path, bin);
  EXPECT_EQ(found.ItemCount(), 2u) << "two $R entries with their $I records; desktop.ini is none";
  EXPECT_EQ(found.TotalBytes(), 1030);
  bool sawFolder = false;
  for (const recyclebin::TBinItem& item : found.folders[0].items) {
    EXPECT_FALSE(item.dataPath.empty());
    EXPECT_FALSE(item.recordPath.empty());
    if (item.folder) {
      sawFolder = true;
      EXPECT_EQ(item.originalPath, L"C:\\Users\\me\\QxBinFolder");
    } else {
      EXPECT_EQ(item.originalPath, L"C:\\Users\\me\\Documents\\QxBinPlan77.txt");
    }
  }
  EXPECT_TRUE(sawFolder);
  EXPECT_FALSE(found.Empty());
  EXPECT_EQ(recyclebin::ShredQuestion(found), L"Shred 2 items (1.0 KB) in the Recycle Bin?");
}

TEST_F(RecycleBinOnC, AnEmptyBinHasNothingToAsk) {
  RemoveTree(bin);
  EXPECT_TRUE(recyclebin::ReadRecycleBin({L"C:"}, sid).Empty()) << "no folder for the user";
  MakeDir(bin);
  MakeFile(bin + L"\\desktop.ini", "[.ShellClassInfo]\r\n");
  EXPECT_TRUE(recyclebin::ReadRecycleBin({L"C:"}, sid).Empty()) << "only desktop.ini";
}

TEST_F(RecycleBinOnC, ShredTakesTheUsersItemsAndLinksAsLinks) {
  ASSERT_TRUE(UseFolderWithLinkAsBin(L"dirbin")) << "run make_bin_link_fixture.sh first";
  MakeFile(bin + L"\\$IL1NK01", RecordV2(L"C:\\Users\\me\\Projects", 0));
  const recyclebin::TRecycleBin found = recyclebin::ReadRecycleBin({L"C:"}, sid);
  ASSERT_EQ(found.ItemCount(), 3u);
  TShredder engine;
  recyclebin::TBinShredOutcome outcome;
  {
    TShredJob job{engine};
    outcome = recyclebin::ShredRecycleBin(engine, found, true);
  }
  for (const wchar_t* gone : {L"$RA1B2C3.txt", L"$IA1B2C3.txt", L"$RD4E5F6", L"$ID4E5F6"})
    EXPECT_FALSE(Exists(bin + L"\\" + gone)) << std::string(gone, gone + wcslen(gone));
  EXPECT_TRUE(Exists(bin + L"\\desktop.ini")) << "the folder's own file stays";
  EXPECT_EQ(ReadFileBytes(kLinks + L"\\outside\\keep.txt"), "keep\n") << "the link was not followed";
  EXPECT_EQ(ReadFileBytes(kLinks + L"\\outside\\deep\\keep2.txt"), "keep2\n");
  EXPECT_EQ(ReadFileBytes(decoy + L"\\$RDECOY1.txt"), "someone else's") << "another user's bin is not touched";
  EXPECT_TRUE(Exists(decoy + L"\\$IDECOY1.txt"));
  if (RunningOnWine()) {
    // Wine cannot remove a unix link through the file API: the link is named with its
    // reason, and its record stays so that it still shows in the bin.
    EXPECT_EQ(outcome.destroyed.size(), 2u);
    ASSERT_EQ(outcome.survivors.size(), 1u);
    EXPECT_EQ(outcome.survivors[0].path, bin + L"\\$RL1NK01");
    EXPECT_EQ(outcome.survivors[0].kind, TShredKind::Link);
    EXPECT_TRUE(Exists(bin + L"\\$IL1NK01"));
    // The folder with the link goes back to the fixture: nothing here can remove the link.
    ::MoveFileW(bin.c_str(), (kLinks + L"\\used-dirbin").c_str());
  } else {
    EXPECT_EQ(outcome.destroyed.size(), 3u);
    EXPECT_TRUE(outcome.survivors.empty());
    EXPECT_TRUE(recyclebin::ReadRecycleBin({L"C:"}, sid).Empty());
  }
}

TEST_F(RecycleBinOnC, AFileLinkOutOfTheBinSurvivesWithItsReason) {
  // Wine shows a unix link to a file as a plain file: the engine finds out where it leads.
  ASSERT_TRUE(UseFolderWithLinkAsBin(L"filebin")) << "run make_bin_link_fixture.sh first";
  MakeFile(bin + L"\\$IF1LE01.txt", RecordV2(L"C:\\Users\\me\\linked.txt", 5));
  TShredder engine;
  recyclebin::TBinShredOutcome outcome;
  {
    TShredJob job{engine};
    outcome = recyclebin::ShredRecycleBin(engine, recyclebin::ReadRecycleBin({L"C:"}, sid), true);
  }
  EXPECT_EQ(outcome.destroyed.size(), 2u);
  ASSERT_EQ(outcome.survivors.size(), 1u);
  EXPECT_EQ(outcome.survivors[0].path, bin + L"\\$RF1LE01.txt");
  EXPECT_EQ(outcome.survivors[0].step, TShredStep::Outside);
  EXPECT_NE(DescribeShredResult(outcome.survivors[0]).find(L"outside what was chosen"), std::wstring::npos);
  EXPECT_TRUE(Exists(bin + L"\\$IF1LE01.txt")) << "its record stays: the item still shows in the bin";
  EXPECT_EQ(ReadFileBytes(kLinks + L"\\outside\\keep.txt"), "keep\n");
  // Back to the fixture with its link: removing a unix file link through Wine's file API
  // would remove the file it points to.
  ::MoveFileW(bin.c_str(), (kLinks + L"\\used-filebin").c_str());
}

TEST(RecycleBinFolder, ALinkOrAPathThroughOneIsLeftAlone) {
  MakeFile(kLinks + L"\\outside\\$RTRAP01.txt", "must stay");
  MakeFile(kLinks + L"\\outside\\deep\\$RTRAP02.txt", "must stay too");
  struct Case {
    std::wstring folder;
    TShredStep step;
  };
  for (const Case& c : {Case{kLinks + L"\\folderlink", TShredStep::Reparse},
                        Case{kLinks + L"\\folderlink\\deep", TShredStep::Outside}}) {
    const recyclebin::TBinFolder folder = recyclebin::ReadBinFolder(c.folder);
    EXPECT_TRUE(folder.refused) << std::string(c.folder.begin(), c.folder.end());
    EXPECT_EQ(folder.refusal.step, c.step);
    EXPECT_TRUE(folder.items.empty()) << "nothing behind the link is read";
    recyclebin::TRecycleBin bin;
    bin.folders.push_back(folder);
    EXPECT_FALSE(bin.Empty()) << "the user is told about it";
    TShredder engine;
    const recyclebin::TBinShredOutcome outcome = recyclebin::ShredRecycleBin(engine, bin, true);
    ASSERT_EQ(outcome.survivors.size(), 1u);
    EXPECT_EQ(outcome.survivors[0].path, c.folder);
  }
  EXPECT_EQ(ReadFileBytes(kLinks + L"\\outside\\$RTRAP01.txt"), "must stay");
  EXPECT_EQ(ReadFileBytes(kLinks + L"\\outside\\deep\\$RTRAP02.txt"), "must stay too");
}

}  // namespace
