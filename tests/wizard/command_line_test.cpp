/*
 * Feeds argument lists to ParseCommandLine and checks three things it yields: whether the wizard
 * should run, the text to print, and the format-warning setting it may change. The switch and help
 * tests are parameterised, so a new case is one more value in the list below each suite. Parsing
 * needs no window, and each test starts from a fresh WizardSettings, so no state passes between
 * cases.
 */
#include "wizard/command_line.h"

#include <gtest/gtest.h>

namespace sx::wizard {
namespace {

struct SwitchCase {
  std::vector<std::string> args;
  bool run;
  // Both warning fields are needed: a switch is only shown to work if it moves the setting away
  // from its start, and a rejected line only if the setting stays put.
  bool formatWarning;  // after parsing, starting from `startWarning`
  bool startWarning;
};

class SwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTest, AppliesSwitches) {
  const SwitchCase& c = GetParam();
  WizardSettings s(nullptr);
  s.displayFormatWarning = c.startWarning;
  // The program name takes the first place, as in argv, and the case's switches follow it.
  std::vector<std::string> args = {"sectorix-wizard"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CommandLineResult r = ParseCommandLine(args, s);
  EXPECT_EQ(r.run, c.run);
  EXPECT_EQ(s.displayFormatWarning, c.formatWarning);
  if (c.run) {
    EXPECT_EQ(r.output, "");
  }
}

// Warn wins over nowarn in either order: "-w -W" and "-W -w" both end with the warning on, and
// "--formatwarn --nowarn" turns it on from off.
INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchTest,
    ::testing::Values(SwitchCase{{}, true, true, true}, SwitchCase{{}, true, false, false},
                      SwitchCase{{"-w"}, true, false, true},
                      SwitchCase{{"--nowarn"}, true, false, true},
                      SwitchCase{{"-W"}, true, true, false},
                      SwitchCase{{"--formatwarn"}, true, true, false},
                      SwitchCase{{"-w", "-W"}, true, true, true},
                      SwitchCase{{"-W", "-w"}, true, true, true},
                      SwitchCase{{"--formatwarn", "--nowarn"}, true, true, false},
                      // A syntax error ends the program; nothing is applied.
                      SwitchCase{{"-x"}, false, true, true},
                      SwitchCase{{"-w", "extra"}, false, true, true}));

class HelpTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HelpTest, ShowsLogoAndUsageAndEnds) {
  WizardSettings s(nullptr);
  const CommandLineResult r = ParseCommandLine({"sectorix-wizard", GetParam()}, s);
  EXPECT_FALSE(r.run);
  // rfind with position 0 can match only at the very start, so this is a starts-with test; the
  // usage text has to follow the logo.
  EXPECT_EQ(r.output.rfind(CommandLineLogo(), 0), 0u) << r.output;
  EXPECT_NE(r.output.find("Disable warning before formatting"), std::string::npos);
  EXPECT_NE(r.output.find("Warn before formatting"), std::string::npos);
  EXPECT_NE(r.output.find("nowarn"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(HelpSwitches, HelpTest, ::testing::Values("-?", "-h", "--help"));

TEST(CommandLine, SyntaxErrorShowsUsageAndTheError) {
  WizardSettings s(nullptr);
  const CommandLineResult r = ParseCommandLine({"sectorix-wizard", "--bogus"}, s);
  EXPECT_FALSE(r.run);
  EXPECT_NE(r.output.find("Sectorix Wizard v2.2"), std::string::npos);
  EXPECT_NE(r.output.find("bogus"), std::string::npos);
}

TEST(CommandLine, LogoHasFourLines) {
  const std::string logo = CommandLineLogo();
  EXPECT_EQ(logo.rfind("Sectorix Wizard v2.2\n", 0), 0u);
  EXPECT_NE(logo.find("\n\nNote that these settings affect all subsequent sessions.\n"),
            std::string::npos);
  // Counts line breaks, not lines, so the last line has to end with one too.
  EXPECT_EQ(std::count(logo.begin(), logo.end(), '\n'), 4);
}

}  // namespace
}  // namespace sx::wizard
