// The file iterator on real folders: recursion, directory names, relative names, counting,
// sorting, masks and links.
#include "fsutil/FileIterator.h"
#include "support/LinkFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace testsupport;
using fsutil::TFileIterator;

namespace {

// Collects names until Next returns empty. It calls no Reset, so it walks from wherever the
// iterator currently stands.
std::vector<std::wstring> Walk(TFileIterator& it) {
  std::vector<std::wstring> out;
  for (std::wstring p = it.Next(); !p.empty(); p = it.Next()) out.push_back(p);
  return out;
}

// Tests pass these with designated initializers, so each test names only the flags it turns on;
// all of them default to off.
struct Options {
  bool recurse = false;
  bool dirNames = false;
  bool omitPrefix = false;
};

// Applies the three flags and then Reset, so the walk starts from the first entry with those
// settings.
std::vector<std::wstring> Walk(const std::wstring& dir, Options o) {
  TFileIterator it;
  it.SetDirectory(dir);
  it.SetRecurseSubDirs(o.recurse);
  it.SetIncludeDirNames(o.dirNames);
  it.SetOmitStartDirPrefix(o.omitPrefix);
  it.Reset();
  return Walk(it);
}

// Gives an order-free comparison for tests where listing order is not fixed. Duplicates collapse
// here, so a test that cares about them compares sizes as well.
std::set<std::wstring> AsSet(const std::vector<std::wstring>& v) { return {v.begin(), v.end()}; }

// R: a.txt, h.txt (hidden), s.txt (system), Sub\b.txt, Sub\Deep\c.dat, Hid\secret.txt (Hid hidden)
class FileTree : public testing::Test {
 protected:
  // The attributes are set only after everything exists. Hid is made hidden after secret.txt is
  // created inside it.
  void SetUp() override {
    MakeDir(R);
    MakeFile(R + L"\\a.txt");
    MakeFile(R + L"\\h.txt");
    MakeFile(R + L"\\s.txt");
    MakeDir(R + L"\\Sub");
    MakeFile(R + L"\\Sub\\b.txt");
    MakeDir(R + L"\\Sub\\Deep");
    MakeFile(R + L"\\Sub\\Deep\\c.dat");
    MakeDir(R + L"\\Hid");
    MakeFile(R + L"\\Hid\\secret.txt");
    ::SetFileAttributesW((R + L"\\h.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    ::SetFileAttributesW((R + L"\\s.txt").c_str(), FILE_ATTRIBUTE_SYSTEM);
    ::SetFileAttributesW((R + L"\\Hid").c_str(), FILE_ATTRIBUTE_HIDDEN);
  }
  TempDir tmp;
  std::wstring R = tmp / L"R";
};

// Without recursion, hidden and system files are still listed. With dirNames, both subfolders are
// named, the hidden Hid included.
TEST_F(FileTree, WithoutRecursionOnlyTheStartDirectory) {
  EXPECT_EQ(AsSet(Walk(R, {})), (std::set<std::wstring>{R + L"\\a.txt", R + L"\\h.txt",
                                                          R + L"\\s.txt"}));
  EXPECT_EQ(AsSet(Walk(R, {.dirNames = true})),
            (std::set<std::wstring>{R + L"\\a.txt", R + L"\\h.txt", R + L"\\s.txt",
                                    R + L"\\Sub", R + L"\\Hid"}));
}

// secret.txt is absent because its folder Hid is hidden. h.txt and s.txt are present, so the
// hidden and system rule keeps folders from being entered but does not filter files.
TEST_F(FileTree, RecursionYieldsEveryFileOnceButNotBelowHiddenFolders) {
  const auto files = Walk(R, {.recurse = true});
  EXPECT_EQ(files.size(), AsSet(files).size()) << "no entry twice";
  EXPECT_EQ(AsSet(files), (std::set<std::wstring>{R + L"\\a.txt", R + L"\\h.txt", R + L"\\s.txt",
                                                   R + L"\\Sub\\b.txt",
                                                   R + L"\\Sub\\Deep\\c.dat"}));
  // A directory's entries come before those of its subdirectories.
  auto pos = [&](const std::wstring& p) { return std::find(files.begin(), files.end(), p) - files.begin(); };
  // pos gives an index in the walk. At each depth, a directory's own files come before the files
  // of its subfolders.
  EXPECT_LT(pos(R + L"\\a.txt"), pos(R + L"\\Sub\\b.txt"));
  EXPECT_LT(pos(R + L"\\Sub\\b.txt"), pos(R + L"\\Sub\\Deep\\c.dat"));
}

// With dirNames, a hidden folder is named but its contents stay out. Deep shows that nested folder
// names are yielded too.
TEST_F(FileTree, RecursionWithDirNamesNamesHiddenFolderButDoesNotEnterIt) {
  const auto all = AsSet(Walk(R, {.recurse = true, .dirNames = true}));
  EXPECT_TRUE(all.count(R + L"\\Hid"));
  EXPECT_TRUE(all.count(R + L"\\Sub\\Deep"));
  EXPECT_FALSE(all.count(R + L"\\Hid\\secret.txt"));
}

// No Reset follows the setters, and the walk still yields. Every folder is entered even though no
// folder name matches *.dat, so the mask filters only the entries returned.
TEST_F(FileTree, FileMaskSelectsEntriesButEveryFolderIsEntered) {
  TFileIterator it;
  it.SetDirectory(R);
  it.SetRecurseSubDirs(true);
  it.SetFileMask(L"*.dat");
  EXPECT_EQ(Walk(it), (std::vector<std::wstring>{R + L"\\Sub\\Deep\\c.dat"}));
}

// A mask with a path splits into Directory, kept with its trailing backslash, and the bare
// pattern. A later mask without a path changes only the pattern.
TEST_F(FileTree, FileMaskWithAPathSetsTheDirectory) {
  TFileIterator it;
  it.SetFileMask(R + L"\\Sub\\*.txt");
  EXPECT_EQ(it.Directory(), R + L"\\Sub\\");
  EXPECT_EQ(it.FileMask(), L"*.txt");
  EXPECT_EQ(Walk(it), (std::vector<std::wstring>{R + L"\\Sub\\b.txt"}));
  it.SetFileMask(L"*.dat");  // no path: the directory stays
  EXPECT_EQ(it.Directory(), R + L"\\Sub\\");
}

// Starting from R with no trailing backslash, the names still come out without a leading
// separator, as in a.txt.
TEST_F(FileTree, OmitStartDirPrefixGivesRelativeNames) {
  const auto rel = AsSet(Walk(R, {.recurse = true, .omitPrefix = true}));
  EXPECT_TRUE(rel.count(L"Sub\\Deep\\c.dat"));
  EXPECT_TRUE(rel.count(L"a.txt"));
  // The prefix removed is exactly as long as the Directory value, trailing backslash included.
  EXPECT_TRUE(AsSet(Walk(R + L"\\", {.recurse = true, .omitPrefix = true})).count(L"Sub\\b.txt"));

  // Starting from ".", names come out as a.txt, so the dot and its separator are stripped as well.
  std::set<std::wstring> dot;
  {
    CurrentDirectoryScope inTree(R);
    ASSERT_TRUE(inTree.Entered());
    dot = AsSet(Walk(L".", {.omitPrefix = true}));
  }
  EXPECT_TRUE(dot.count(L"a.txt"));
}

// The directory value ends in two backslashes, so it is one character longer than the path of the
// file a. The name would be empty, which Walk would take for the end, so the test expects ZZZZ in
// its place.
TEST_F(FileTree, EmptyRelativeNameBecomesZZZZ) {
  TempDir t;
  MakeFile(t / L"a");
  // "dir\\" is one character longer than "dir\a": nothing would be left of the name.
  EXPECT_EQ(Walk(t.Path() + L"\\\\", {.omitPrefix = true}), (std::vector<std::wstring>{L"ZZZZ"}));
}

// Count gives 5, the recursive files outside Hid, and then rewinds, so the next Next repeats the
// first name. An empty folder counts 0 and yields nothing, with no Reset before either call.
TEST_F(FileTree, CountCountsAndRewinds) {
  TFileIterator it;
  it.SetDirectory(R);
  it.SetRecurseSubDirs(true);
  it.Reset();
  const std::wstring first = it.Next();
  EXPECT_EQ(it.Count(), 5);
  EXPECT_EQ(it.Next(), first);

  MakeDir(R + L"\\Empty");
  TFileIterator empty;
  empty.SetDirectory(R + L"\\Empty");
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(empty.Next(), L"");
}

// The defaults are Directory "." and mask *.*, yet Next before Reset yields nothing. Turning on
// recursion does not start a walk either.
TEST(FileIterator, FreshInstanceYieldsNothing) {
  TFileIterator it;
  EXPECT_EQ(it.Directory(), L".");
  EXPECT_EQ(it.FileMask(), L"*.*");
  EXPECT_EQ(it.Next(), L"");
  it.SetRecurseSubDirs(true);
  EXPECT_EQ(it.Next(), L"");
}

// Each neighbouring pair must compare strictly less under the user's locale with case ignored, so
// the seven names form a strict order with no ties.
TEST(FileIterator, SortedUsesCaseInsensitiveLocaleOrder) {
  TempDir t;
  for (const wchar_t* n : {L"B", L"a", L"ab", L"a-c", L"_x", L"f", L"C"}) MakeFile(t / n);
  TFileIterator it;
  it.SetDirectory(t.Path());
  it.SetOmitStartDirPrefix(true);
  it.SetSorted(true);
  it.Reset();
  const auto sorted = Walk(it);
  ASSERT_EQ(sorted.size(), 7u);
  for (size_t i = 1; i < sorted.size(); ++i)
    EXPECT_EQ(::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, sorted[i - 1].c_str(), -1,
                               sorted[i].c_str(), -1),
              CSTR_LESS_THAN);
  // Locale order differs from a code-unit order here: "_x" before "a", "ab" before "a-c".
  auto pos = [&](const wchar_t* n) { return std::find(sorted.begin(), sorted.end(), n) - sorted.begin(); };
  EXPECT_LT(pos(L"_x"), pos(L"a"));
  EXPECT_LT(pos(L"ab"), pos(L"a-c"));
  // a before B and B before C show that case is ignored; a code-unit order would put the
  // upper-case B and C before a.
  EXPECT_LT(pos(L"a"), pos(L"B"));
  EXPECT_LT(pos(L"B"), pos(L"C"));
}

// Turning on sorting during a walk sorts the directory being listed and keeps the position. After
// one name has been taken, the next is the second name in sorted order.
TEST(FileIterator, SettingSortedSortsTheCurrentDirectoryWithoutRewinding) {
  TempDir t;
  for (const wchar_t* n : {L"_x", L"a", L"b"}) MakeFile(t / n);
  TFileIterator it;
  it.SetDirectory(t.Path());
  it.SetOmitStartDirPrefix(true);
  it.Reset();
  ASSERT_FALSE(it.Next().empty());
  it.SetSorted(true);
  // The second of the sorted names _x, a, b; the listing order puts "_x" last.
  EXPECT_EQ(it.Next(), L"a");
}

// --- links --------------------------------------------------------------------------------

TEST(FileIteratorLinks, LinkedFoldersAreNamedButNeverListed) {
  const std::wstring tree = kLinkFixture + L"\\tree";
  ASSERT_TRUE(Exists(tree)) << "link fixture missing: run the tests through ctest";
  // Only real's file is listed below tree. dirlink is never entered, but it is named once dirNames
  // is on.
  EXPECT_EQ(AsSet(Walk(tree, {.recurse = true})),
            (std::set<std::wstring>{tree + L"\\top.txt", tree + L"\\real\\inner.txt"}));
  EXPECT_EQ(AsSet(Walk(tree, {.recurse = true, .dirNames = true})),
            (std::set<std::wstring>{tree + L"\\top.txt", tree + L"\\dirlink", tree + L"\\real",
                                    tree + L"\\real\\inner.txt"}));
}

// keep.txt proves the target has content, yet walking from the link yields nothing, even with
// recursion and folder names on.
TEST(FileIteratorLinks, LinkAsTheStartListsNothing) {
  const std::wstring link = kLinkFixture + L"\\dirlink";
  ASSERT_TRUE(Exists(link + L"\\keep.txt"));
  EXPECT_EQ(Walk(link, {.recurse = true, .dirNames = true}), std::vector<std::wstring>{});
}

}  // namespace
