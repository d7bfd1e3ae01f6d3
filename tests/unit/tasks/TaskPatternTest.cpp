#include <gtest/gtest.h>

#include "FakeEngineContext.h"
#include "TempTree.h"
#include "tasks/TTaskObject_File.h"
#include "tasks/Unit_Handler_TaskObjectList.h"

namespace solvane {
namespace {

struct ListCase {
  const char* name;
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  std::string path;
  bool isFolder;
  bool passes;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class PatternListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(PatternListTest, DecidesAsThePatternClassesSay) {
  const ListCase& c = GetParam();
  EXPECT_EQ(PassesPatternLists(c.include, c.exclude, c.path, c.isFolder, nullptr), c.passes);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternListTest,
    ::testing::Values(
        // Every applying include pattern must hold: two extensions let no file pass.
        ListCase{"TwoIncludesDoc", {"*.doc", "*.xls"}, {}, "/a/b.doc", false, false},
        ListCase{"TwoIncludesXls", {"*.doc", "*.xls"}, {}, "/a/b.xls", false, false},
        ListCase{"TwoIncludesFolder", {"*.doc", "*.xls"}, {}, "/a", true, true},
        ListCase{"OneIncludeMatches", {"*.doc"}, {}, "/a/b.DOC", false, true},
        // One path-pattern include: every file passes, folders only when they hold it.
        ListCase{"PathIncludeFile", {"/Projects"}, {}, "/home/x.txt", false, true},
        ListCase{"PathIncludeFolderIn", {"/home/Projects"}, {}, "/home/Projects/a", true, true},
        ListCase{"PathIncludeAnchored", {"/Projects"}, {}, "/home/Projects/a", true, false},
        ListCase{"PathIncludeFolderOut", {"/Projects"}, {}, "/home/other", true, false},
        ListCase{"PathIncludeExactCase", {"/Projects"}, {}, "/home/projects", true, false},
        // "~" is a name pattern: files holding it are out, folders never.
        ListCase{"TildeFile", {}, {"~"}, "/a/~b.txt", false, false},
        ListCase{"TildeOtherFile", {}, {"~"}, "/a/b.txt", false, true},
        ListCase{"TildeFolder", {}, {"~"}, "/a/~tmp", true, true},
        // "Temp/" is a path pattern: folders holding that component are out, files never.
        ListCase{"TempFolder", {}, {"Temp/"}, "/home/Temp/x", true, false},
        ListCase{"TempFile", {}, {"Temp/"}, "/home/Temp/a.txt", false, true},
        ListCase{"TempOtherCase", {}, {"Temp/"}, "/home/temp", true, true},
        ListCase{"TempPartOfAName", {}, {"Temp/"}, "/home/MyTemp/x", true, true},
        // "/dev" is anchored at the root and takes whole components only.
        ListCase{"AnchoredItself", {}, {"/dev"}, "/dev", true, false},
        ListCase{"AnchoredWithSeparator", {}, {"/dev"}, "/dev/", true, false},
        ListCase{"AnchoredBelow", {}, {"/dev"}, "/dev/shm", true, false},
        ListCase{"AnchoredLongerName", {}, {"/dev"}, "/devel", true, true},
        ListCase{"AnchoredHomeFolder", {}, {"/dev"}, "/home/devon", true, true},
        ListCase{"AnchoredNotAtRoot", {}, {"/tmp"}, "/home/ann/tmp", true, true},
        ListCase{"AnchoredTrailingSlash", {}, {"/run/"}, "/run/user/1000", true, false},
        ListCase{"AnchoredRunbooks", {}, {"/run"}, "/home/ann/runbooks", true, true},
        ListCase{"AnchoredTwoLevels", {}, {"/home/ann/cache"}, "/home/ann/cache/x", true, false},
        ListCase{
            "AnchoredTwoLevelsLonger", {}, {"/home/ann/cache"}, "/home/ann/caches", true, true},
        ListCase{"RelativeComponents", {}, {"build/cache"}, "/src/build/cache/x", true, false},
        ListCase{
            "RelativeComponentsPartial", {}, {"build/cache"}, "/src/mybuild/cache", true, true},
        ListCase{"RootCatchesAll", {}, {"/"}, "/home", true, false},
        // The Windows forms keep the substring test.
        ListCase{"ColonIsAPathMark", {}, {"C:"}, "C:/docs", true, false},
        ListCase{"BackslashSubstring", {}, {"\\Temp"}, "C:\\Users\\Temp2", true, false},
        // "*~" takes editor backups only.
        ListCase{"EditorBackup", {}, {"*~"}, "/a/notes.txt~", false, false},
        ListCase{"TildeInsideAName", {}, {"*~"}, "/a/notes~old.txt", false, true},
        ListCase{"TildeInAFolderName", {}, {"*~"}, "/a/backup~2024/x.txt", false, true},
        // "*.tmp" rejects files only, letter case ignored.
        ListCase{"TmpFile", {}, {"*.tmp"}, "/a/b.TMP", false, false},
        ListCase{"TmpFolder", {}, {"*.tmp"}, "/a/x.tmp", true, true},
        ListCase{"TmpNotAtEnd", {}, {"*.tmp"}, "/a/b.tmp.txt", false, true},
        // A full file path with a point is a name pattern: never a folder.
        ListCase{"FullPathFolder", {"/home/ann/report.doc"}, {}, "/home/ann", true, true},
        ListCase{"FullPathFile", {"/home/ann/report.doc"}, {}, "/home/ann/report.doc", false, true},
        ListCase{
            "FullPathOtherFile", {"/home/ann/report.doc"}, {}, "/home/ann/x.doc", false, false},
        // Without "*" a name pattern is an exact substring test.
        ListCase{"SubstringCase", {"Report"}, {}, "/a/report1.doc", false, false},
        ListCase{"SubstringHit", {"Report"}, {}, "/a/Report1.doc", false, true},
        ListCase{"QuestionWithoutStar", {"a?c"}, {}, "/x/abc.txt", false, false},
        // Wildcards: ?, sets, ranges, negated sets, case ignored.
        ListCase{"Question", {"*/?.txt"}, {}, "/a/b.txt", false, true},
        ListCase{"QuestionTooShort", {"*/?.txt"}, {}, "/a/bc.txt", false, false},
        ListCase{"QuestionWideCharacter", {"*/?.txt"}, {}, "/a/文.txt", false, true},
        ListCase{"Range", {"*[0-9].log"}, {}, "/a/b7.log", false, true},
        ListCase{"RangeMiss", {"*[0-9].log"}, {}, "/a/bx.log", false, false},
        ListCase{"NegatedRange", {"*[!a-c].txt"}, {}, "/x/d.txt", false, true},
        ListCase{"NegatedRangeCase", {"*[!a-c].txt"}, {}, "/x/B.txt", false, false},
        ListCase{"SetMembers", {"*.[dx]oc"}, {}, "/x/a.XOC", false, true},
        ListCase{"UnclosedSetIsLiteral", {"*[a.txt"}, {}, "/x/[a.txt", false, true},
        ListCase{"StarsBacktrack", {"*a*b*.c"}, {}, "/xaxxbyy.c", false, true},
        ListCase{"StarsBacktrackMiss", {"*a*b*.c"}, {}, "/xbxxayy.c", false, false},
        ListCase{"EmptyListsPass", {}, {}, "/anything", false, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PatternPacing, PausesAfterEveryFifthPatternOfEachList) {
  int pauses = 0;
  const std::vector<std::string> include(11, "/never-applies-to-files");
  const std::vector<std::string> exclude(6, "*.none");
  EXPECT_TRUE(PassesPatternLists(include, exclude, "/a/b.txt", false, [&] { ++pauses; }));
  EXPECT_EQ(pauses, 3 + 2);  // positions 0, 5, 10 and 0, 5
}

class PolicyTest : public ::testing::Test {
 protected:
  void SetPolicy(std::int32_t maxFileSize, std::vector<std::string> include = {},
                 std::vector<std::string> exclude = {}) {
    TDefaultPolicy p;
    p.PolicyID = 7;
    p.MaxFileSize = maxFileSize;
    p.IncludeList = std::move(include);
    p.ExcludeList = std::move(exclude);
    ctx.Tasks().SetPolicy(p);
  }
  bool Passes(const std::string& path, bool isFolder) {
    return ctx.Tasks().PassesPolicy(ctx, path, isFolder);
  }
  testsupport::TFakeEngineContext ctx;
  testing::TTempTree tree;
};

TEST_F(PolicyTest, SizeLimitIsInclusiveAndNeverAppliesToFolders) {
  SetPolicy(1);
  EXPECT_TRUE(Passes(tree.File("exact.bin", 1048576), false));
  EXPECT_FALSE(Passes(tree.File("over.bin", 1048577), false));
  EXPECT_TRUE(Passes(tree.File("empty.bin", 0), false));
  EXPECT_TRUE(Passes(tree.Path("missing.bin"), false));
  const std::string folder = tree.Folder("big");
  tree.File("big/inside.bin", 5 * 1048576);
  EXPECT_TRUE(Passes(folder, true));
}

TEST_F(PolicyTest, SizeLimitIsFormedIn64Bits) {
  SetPolicy(3000);  // 3000 MiB lies beyond 2^31 bytes
  EXPECT_TRUE(Passes(tree.File("large.bin", 2500ull * 1048576), false));
  EXPECT_FALSE(Passes(tree.File("larger.bin", 3000ull * 1048576 + 1), false));
}

TEST_F(PolicyTest, NoLimitAndPatternsApplyTogether) {
  SetPolicy(-1, {}, {"*.mp3", "cache/"});
  EXPECT_TRUE(Passes(tree.File("a.bin", 3 * 1048576), false));
  EXPECT_FALSE(Passes(tree.Path("song.MP3"), false));
  EXPECT_FALSE(Passes(tree.Folder("x/cache"), true));
  ctx.Tasks().ClearTasks();  // clearing the list resets the policy
  EXPECT_TRUE(Passes(tree.Path("song.MP3"), false));
  EXPECT_EQ(ctx.Tasks().Policy().PolicyID, -1);
}

// What the user ticked is kept whatever the task's filter says; below a
// ticked folder the path patterns that catch that folder do not apply, the
// others and the name patterns do. The policy applies throughout.
TEST(ChosenObjects, AreNeverDroppedByTheTaskFilter) {
  testsupport::TFakeEngineContext ctx;
  TTaskObject_FileBackup_UP task("ann");
  task.FileObjects.Add("/tmp/work", 1);
  task.FileObjects.Add("/tmp/loose.tmp", 0);
  for (const char* line : {"/proc", "/sys", "/dev", "/run", "/tmp", "*.tmp", "*.temp", "*~"})
    task.FilterInfo.AddPattern(line, false);
  struct Case {
    const char* path;
    bool isFolder;
    bool passes;
  };
  const Case cases[] = {
      {"/tmp/work", true, true},
      {"/tmp/work/", true, true},
      {"/tmp/work/sub/deeper", true, true},
      {"/tmp/work/proc", true, true},
      {"/tmp/work/a.txt", false, true},
      {"/tmp/work/a.tmp", false, false},
      {"/tmp/work/b.txt~", false, false},
      {"/tmp/loose.tmp", false, true},
      {"/tmp", true, false},
      {"/tmp/other", true, false},
      {"/tmp/workshop", true, false},
      {"/home/ann/devel", true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(task.PassesFilter(ctx, c.path, c.isFolder), c.passes) << c.path;

  TDefaultPolicy policy;
  policy.ExcludeList = {"work/"};
  ctx.Tasks().SetPolicy(policy);
  EXPECT_FALSE(task.PassesFilter(ctx, "/tmp/work", true));
  EXPECT_FALSE(task.PassesFilter(ctx, "/tmp/work/sub", true));
}

}  // namespace
}  // namespace solvane
