// The directory iterator on real folders: both orders, start entries, masks, hidden folders,
// removal while walking, and links that must never be entered.
#include "fsutil/DirIterator.h"
#include "support/LinkFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;
using fsutil::TDirIterator;

namespace {

// Collects entries until Next returns an empty string, which marks the end. One more call after
// that must still give empty, so a caller that keeps calling never starts the walk over.
std::vector<std::wstring> Walk(TDirIterator& it) {
  std::vector<std::wstring> out;
  for (std::wstring p = it.Next(); !p.empty(); p = it.Next()) out.push_back(p);
  EXPECT_EQ(it.Next(), L"") << "the end stays the end";
  return out;
}

// Builds a fresh iterator for a single walk. Reset comes after every setter, so the walk uses the
// directory, mask and order chosen here. The default mask is the same value a fresh iterator
// reports in EmptyDirectoryOrNoResetYieldsNothing.
std::vector<std::wstring> Walk(const std::wstring& dir, bool reverse,
                               const std::wstring& mask = L"*.*") {
  TDirIterator it;
  it.SetDirectory(dir);
  it.SetDirMask(mask);
  it.SetReverseFormat(reverse);
  it.Reset();
  return Walk(it);
}

// R holds A (which holds A1) and B.
class SmallTree : public testing::Test {
 protected:
  // The file inside A means A is not empty, so the removal test must delete it before A can be
  // removed.
  void SetUp() override {
    MakeDir(R);
    MakeDir(R + L"\\A");
    MakeDir(R + L"\\A\\A1");
    MakeDir(R + L"\\B");
    MakeFile(R + L"\\A\\file.txt", "x");  // files are never yielded
  }
  // tmp is declared before R because members are initialized in declaration order, and R's
  // initializer reads tmp.
  TempDir tmp;
  std::wstring R = tmp / L"R";
};

TEST_F(SmallTree, NormalFormatIsPreOrder) {
  EXPECT_EQ(Walk(R, false),
            (std::vector<std::wstring>{R, R + L"\\A", R + L"\\A\\A1", R + L"\\B"}));
}

// Post-order: each directory comes after all of its subdirectories, so A1 precedes A and the start
// R comes last.
TEST_F(SmallTree, ReverseFormatIsPostOrderWithStartLast) {
  EXPECT_EQ(Walk(R, true),
            (std::vector<std::wstring>{R + L"\\A\\A1", R + L"\\A", R + L"\\B", R}));
}

TEST_F(SmallTree, TrailingBackslashGivesTheSameEntries) {
  EXPECT_EQ(Walk(R + L"\\", false), Walk(R, false));
  EXPECT_EQ(Walk(R + L"\\", true), Walk(R, true));
}

// Each directory is removed as soon as it is handed out. The sequence must still equal a walk
// where nothing was removed, so children have to come before their parent and removing a yielded
// entry must not change what follows.
TEST_F(SmallTree, RemovingEachDirectoryInReverseLeavesTheSequenceIntact) {
  const auto expected = Walk(R, true);
  TDirIterator it;
  it.SetDirectory(R);
  it.SetReverseFormat(true);
  it.Reset();
  ::DeleteFileW((R + L"\\A\\file.txt").c_str());
  std::vector<std::wstring> seen;
  for (std::wstring p = it.Next(); !p.empty(); p = it.Next()) {
    seen.push_back(p);
    EXPECT_TRUE(::RemoveDirectoryW(p.c_str())) << "not empty when handed out: " << std::string(p.begin(), p.end());
  }
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(Exists(R));
}

// In normal order a directory's children are taken when the directory itself is yielded. B,
// removed after R came out, still appears, and C, made after that, does not.
TEST_F(SmallTree, NormalFormatReadsChildrenWhenTheParentIsHandedOut) {
  TDirIterator it;
  it.SetDirectory(R);
  it.Reset();
  ASSERT_EQ(it.Next(), R);  // R's children A and B are read now
  ASSERT_TRUE(::RemoveDirectoryW((R + L"\\B").c_str()));
  MakeDir(R + L"\\C");
  EXPECT_EQ(Walk(it), (std::vector<std::wstring>{R + L"\\A", R + L"\\A\\A1", R + L"\\B"}));
}

// Under the mask A*, B and everything in it are skipped, while the start R is yielded even though
// it does not match. A2 and Ab show the mask also applies below the first level, and B2 under A is
// dropped too.
TEST_F(SmallTree, DirMaskAppliesAtEveryDepthButNotToTheStart) {
  MakeDir(R + L"\\Ab");
  MakeDir(R + L"\\A\\B2");
  MakeDir(R + L"\\A\\A2");
  EXPECT_EQ(Walk(R, false, L"A*"),
            (std::vector<std::wstring>{R, R + L"\\A", R + L"\\A\\A1", R + L"\\A\\A2",
                                       R + L"\\Ab"}));
}

// Deep is not in the expected list, so a hidden directory is neither yielded nor descended into. S
// checks the system attribute the same way.
TEST_F(SmallTree, HiddenAndSystemSubdirectoriesAreNeverYieldedOrEntered) {
  MakeDir(R + L"\\H");
  MakeDir(R + L"\\H\\Deep");
  MakeDir(R + L"\\S");
  ASSERT_TRUE(::SetFileAttributesW((R + L"\\H").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(::SetFileAttributesW((R + L"\\S").c_str(), FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(Walk(R, false),
            (std::vector<std::wstring>{R, R + L"\\A", R + L"\\A\\A1", R + L"\\B"}));
}

// The four entries are R, A, A1 and B, the same as when R is not hidden.
TEST_F(SmallTree, HiddenStartDirectoryIsYieldedAndWalked) {
  ASSERT_TRUE(::SetFileAttributesW(R.c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(Walk(R, false).size(), 4u);
  ::SetFileAttributesW(R.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A directory without subdirectories is both the first and the last entry, so the two orders
// agree.
TEST_F(SmallTree, LeafStartYieldsOnlyItselfInBothFormats) {
  EXPECT_EQ(Walk(R + L"\\B", false), (std::vector<std::wstring>{R + L"\\B"}));
  EXPECT_EQ(Walk(R + L"\\B", true), (std::vector<std::wstring>{R + L"\\B"}));
}

// A start that is missing, or that is a file, is still handed out once, and nothing follows it.
TEST_F(SmallTree, MissingOrFileStartIsYieldedOnce) {
  EXPECT_EQ(Walk(R + L"\\nope", false), (std::vector<std::wstring>{R + L"\\nope"}));
  EXPECT_EQ(Walk(R + L"\\A\\file.txt", true), (std::vector<std::wstring>{R + L"\\A\\file.txt"}));
}

// The start "." comes out as ".\" with a trailing backslash, while its children are joined with a
// single backslash, as in .\A.
TEST_F(SmallTree, CurrentDirectoryStart) {
  std::vector<std::wstring> walk;
  {
    CurrentDirectoryScope inTree(R);
    ASSERT_TRUE(inTree.Entered());
    walk = Walk(L".", false);
  }
  EXPECT_EQ(walk, (std::vector<std::wstring>{L".\\", L".\\A", L".\\A\\A1", L".\\B"}));
}

// A fresh iterator yields nothing before Reset. An empty directory given to Reset yields nothing
// at all, not even a start entry.
TEST(DirIterator, EmptyDirectoryOrNoResetYieldsNothing) {
  TDirIterator fresh;
  EXPECT_EQ(fresh.Next(), L"");
  EXPECT_EQ(fresh.DirMask(), L"*.*");
  EXPECT_FALSE(fresh.ReverseFormat());
  EXPECT_EQ(Walk(L"", false), std::vector<std::wstring>{});
}

// Both "C:\" and "C:" give "C:\" as the first entry. The second entry must be a directory directly
// under the root, with no doubled backslash after C:\.
TEST(DirIterator, DriveRootStartEntries) {
  for (const wchar_t* start : {L"C:\\", L"C:"}) {
    TDirIterator it;
    it.SetDirectory(start);
    it.Reset();
    EXPECT_EQ(it.Next(), L"C:\\");
    const std::wstring sub = it.Next();
    ASSERT_GT(sub.size(), 3u);
    EXPECT_EQ(sub.substr(0, 3), L"C:\\");
    EXPECT_NE(sub[3], L'\\');
    EXPECT_TRUE(Attributes(sub) & FILE_ATTRIBUTE_DIRECTORY);
  }
}

// --- links --------------------------------------------------------------------------------

TEST(DirIteratorLinks, LinkInsideTheTreeIsYieldedButNotEntered) {
  const std::wstring tree = kLinkFixture + L"\\tree";
  ASSERT_TRUE(Exists(tree)) << "link fixture missing: run the tests through ctest";
  // The link must carry both attribute bits of this mask. This is checked first, so a broken
  // fixture fails here rather than in the walk expectations.
  ASSERT_EQ(Attributes(tree + L"\\dirlink") & 0x410, 0x410u);
  // dirlink is yielded in both orders, but nothing under it ever appears.
  EXPECT_EQ(Walk(tree, false),
            (std::vector<std::wstring>{tree, tree + L"\\dirlink", tree + L"\\real"}));
  EXPECT_EQ(Walk(tree, true),
            (std::vector<std::wstring>{tree + L"\\dirlink", tree + L"\\real", tree}));
}

// Even as the start, a link is handed out alone. Its target's subdirectory deep does not appear,
// although the assertion first proves it exists.
TEST(DirIteratorLinks, LinkAsTheStartIsYieldedButNotEntered) {
  const std::wstring link = kLinkFixture + L"\\dirlink";
  ASSERT_TRUE(Exists(link + L"\\deep")) << "the link's target has a subdirectory";
  EXPECT_EQ(Walk(link, false), (std::vector<std::wstring>{link}));
  EXPECT_EQ(Walk(link, true), (std::vector<std::wstring>{link}));
}

}  // namespace
