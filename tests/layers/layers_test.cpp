// The layer and outside headers tables of docs/architecture.md hold for every
// include of the repository, and the check finds each kind of wrong arrow in
// a small tree.
#include "tests/layers/layers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"

namespace sx::layers {
namespace {

namespace fs = std::filesystem;

// One finding to a line, for the message of a failed check.
std::string Described(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) out += f.Describe() + "\n";
  return out;
}

TEST(Layers, EveryIncludeOfTheRepositoryFollowsTheLayerTable) {
  const std::vector<Finding> findings = CheckLayers(SECTORIX_SOURCE_DIR);
  // The message lists every finding, so a failure names each file and line to change.
  EXPECT_TRUE(findings.empty()) << Described(findings);
}

// Checks that the parsed rows mean something: known folders are found, and the arrows between them
// point one way.
TEST(Layers, TheRepositoryTableReadsAsLayers) {
  std::string error;
  const auto table = ParseLayerTable(
      support::ReadFileString(fs::path(SECTORIX_SOURCE_DIR) / "docs/architecture.md"), error);
  ASSERT_TRUE(table) << error;
  const auto formats = table->RowOf("formats/ids.h");
  const auto wizard = table->RowOf("wizard/floppy_wizard.h");
  const auto diagnostics = table->RowOf("diagnostics/deduction.h");
  // Stops the test here if a folder is gone, as the optionals are dereferenced below.
  ASSERT_TRUE(formats && wizard && diagnostics);
  // The wizard may include diagnostics but not the other way round; the toolkit is likewise
  // reached from the wizard and not from formats.
  EXPECT_TRUE(table->Reach(*wizard).count(*diagnostics));
  EXPECT_FALSE(table->Reach(*diagnostics).count(*wizard));
  EXPECT_FALSE(table->ReachesWx(*formats));
  EXPECT_TRUE(table->ReachesWx(*wizard));
}

// A tree of four folders: base at the bottom, logic over it, a window
// folder with wx over both, and tests over everything.
class LayerTree {
 public:
  // Every include written here is allowed, so a test that replaces one file gets findings from
  // that change alone.
  LayerTree() {
    // The table has more than it needs on purpose: "uses" is the fourth column, one library cell
    // is blank, and the table under "## Next" would add a row for other/ if reading ran on past
    // the blank line.
    Write("docs/architecture.md",
          "# Shape\n\n## Layers\n\n"
          "| folder | library | what it holds | uses |\n"
          "|---|---|---|---|\n"
          "| `base/` | `b` | the bottom | nothing of ours; `system` |\n"
          "| `logic/` | `l` | rules | `base/` |\n"
          "| `logic/wx/` | `lw` | windows | `logic/`, `wx` |\n"
          "| `tests/` | | tests | all above, `GoogleTest` |\n\n"
          "## Next\n\n| folder | uses |\n|---|---|\n| `other/` | `base/` |\n\n"
          "## Outside headers\n\n| name | headers |\n|---|---|\n"
          "| `wx` | `<wx/...>` |\n| `GoogleTest` | `<gtest/...>` |\n"
          "| `system` | `<unistd.h>`, `<sys/...>` |\n");
    // One standard header and one of `system`, which the row of base/ names itself.
    Write("base/value.h", "#pragma once\n#include <cstdint>\n#include <sys/stat.h>\n");
    Write("logic/rule.h", "#pragma once\n#include \"base/value.h\"\n");
    // "helper.h" has no folder, so it is right only if the check looks beside the including file
    // first.
    Write("logic/rule.cpp", "#include \"logic/rule.h\"\n#include \"helper.h\"\n");
    Write("logic/helper.h", "#pragma once\n");
    Write("logic/wx/window.cpp",
          "#include \"logic/rule.h\"\n#include "
          "\"base/value.h\"\n#include <wx/frame.h>\n");
    // The row of tests/ does not name `wx`; it gets it through "all above" from logic/wx/.
    // GoogleTest is not passed on like that and is named in the row.
    Write("tests/rule_test.cpp",
          "#include \"logic/wx/window.cpp\"\n#include "
          "<wx/app.h>\n#include <gtest/gtest.h>\n");
  }

  // Makes the folders on the way, so a case can add a file in a new one such as stray/. Writing a
  // name the constructor used replaces that file's text.
  void Write(const std::string& name, const std::string& text) {
    const fs::path path = dir_.Path() / name;
    fs::create_directories(path.parent_path());
    support::WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
  }

  std::vector<Finding> Check() const { return CheckLayers(dir_.Path()); }

 private:
  support::TempDir dir_{"sx-layers"};
};

TEST(LayerTree, ArrowsDownTheTableAreAllowed) {
  // The tree lives until the end of this statement; the findings hold strings of their own and
  // outlast it.
  const auto findings = LayerTree().Check();
  EXPECT_TRUE(findings.empty()) << Described(findings);
}

// Each case replaces or adds one file and expects one finding. The sources are only read as text,
// so it does not matter that base/value.h and logic/rule.h include each other in the first case.
// The last file has no includes and is found for its place alone, which is why its text has no
// line number.
TEST(LayerTree, EachWrongArrowIsFoundWithItsFileAndLine) {
  const struct {
    const char* file;
    const char* text;
    const char* expected;
  } cases[] = {
      {"base/value.h", "#pragma once\n#include <cstdint>\n#include \"logic/rule.h\"\n",
       "base/value.h:3: includes \"logic/rule.h\": base/ does not use logic/"},
      {"logic/rule.h", "#pragma once\n#  include \"logic/wx/window.cpp\"\n",
       "logic/rule.h:2: includes \"logic/wx/window.cpp\": logic/ does not use "
       "logic/wx/"},
      {"logic/rule.cpp", "#include <wx/string.h>\n",
       "logic/rule.cpp:1: includes <wx/string.h>, but logic/ does not use wx"},
      // The system is not passed on from base/ to what uses it.
      {"logic/rule.cpp", "#include <vector>\n#include <sys/stat.h>\n",
       "logic/rule.cpp:2: includes <sys/stat.h>, but logic/ does not use "
       "system"},
      {"logic/wx/window.cpp", "#include <unistd.h>\n",
       "logic/wx/window.cpp:1: includes <unistd.h>, but logic/wx/ does not use "
       "system"},
      {"logic/rule.cpp", "#include <CLI/CLI.hpp>\n",
       "logic/rule.cpp:1: includes <CLI/CLI.hpp>, which no row of the outside "
       "headers table names"},
      {"logic/rule.cpp", "#include \"tests/rule_test.cpp\"\n",
       "logic/rule.cpp:1: includes \"tests/rule_test.cpp\": logic/ does not "
       "use tests/"},
      {"logic/rule.cpp", "#include \"nowhere/thing.h\"\n",
       "logic/rule.cpp:1: includes \"nowhere/thing.h\", which lies in no "
       "folder of the table"},
      {"stray/code.cpp", "\n", "stray/code.cpp: lies in no folder of the layer table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A new tree for every case, so the wrong arrow of one does not show up in the next.
    LayerTree tree;
    tree.Write(c.file, c.text);
    const auto findings = tree.Check();
    // Exactly one: the check must not report the files that include the changed one, and the index
    // below needs an entry.
    ASSERT_EQ(findings.size(), 1u) << Described(findings);
    EXPECT_EQ(findings[0].Describe(), c.expected);
  }
}

TEST(LayerTree, ATableUsingAFolderItDoesNotListIsAFinding) {
  LayerTree tree;
  // Only gone/ is wrong here. The other rows still cover every include of the tree, <sys/stat.h>
  // among them, so no finding about a file joins the one about the table.
  tree.Write("docs/architecture.md",
             "## Layers\n\n| folder | uses |\n|---|---|\n| `base/` | `system` |\n"
             "| `logic/` | `base/`, `gone/` |\n"
             "| `logic/wx/` | `logic/`, `wx` |\n| `tests/` | all above, `GoogleTest` "
             "|\n"
             "\n## Outside headers\n\n| name | headers |\n|---|---|\n| `wx` | "
             "`<wx/...>` |\n"
             "| `GoogleTest` | `<gtest/...>` |\n| `system` | `<sys/...>` |\n");
  const auto findings = tree.Check();
  ASSERT_EQ(findings.size(), 1u) << Described(findings);
  EXPECT_EQ(findings[0].Describe(),
            "docs/architecture.md: logic/ uses gone/, no folder of the table");
}

// The cases follow the order of parsing, and each text gets one step further than the last:
// heading, table, columns, rows, then the outside table. A header with its line of dashes counts
// as a table, so the fourth fails only for want of rows, and a blank uses cell is a valid row in
// the fifth.
TEST(LayerTable, WithoutItsHeadingOrColumnsTheCheckSaysWhatIsMissing) {
  const std::pair<const char*, const char*> cases[] = {
      {"# Shape\n\n| folder | uses |\n|---|---|\n| `a/` | |\n", "no \"## Layers\" heading"},
      {"## Layers\n\nText only.\n", "no table under \"## Layers\""},
      {"## Layers\n\n| folder | library |\n|---|---|\n| `a/` | `x` |\n",
       "the layer table has no \"folder\" or no \"uses\" column"},
      {"## Layers\n\n| folder | uses |\n|---|---|\n", "the layer table has no rows"},
      {"## Layers\n\n| folder | uses |\n|---|---|\n| `a/` | |\n",
       "no \"## Outside headers\" heading"},
      {"## Layers\n\n| folder | uses |\n|---|---|\n| `a/` | |\n\n## Outside "
       "headers\n\n"
       "| name | files |\n|---|---|\n| `x` | `<x.h>` |\n",
       "the outside headers table has no \"name\" or no \"headers\" column"},
  };
  for (const auto& [markdown, expected] : cases) {
    // Fresh for each case, so a message left from the one before cannot pass for this one's.
    std::string error;
    EXPECT_FALSE(ParseLayerTable(markdown, error)) << markdown;
    EXPECT_EQ(error, expected) << markdown;
  }
}

}  // namespace
}  // namespace sx::layers
