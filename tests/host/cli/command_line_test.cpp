/*
 * Parses short argument lists against one small option table and looks at the values, flags and
 * operands that come out. Lists with a mistake must fail with an exact message.
 */
#include "host/cli/command_line.h"

#include <gtest/gtest.h>

namespace motes::host {
namespace {

// One option with a short alias, one that takes a value but has no alias, and one flag without a
// value.
const std::vector<OptionSpec> kOptions = {
    {"--output", "-o", true}, {"--frames", nullptr, true}, {"--clean", nullptr, false}};

TEST(CommandLineTest, ValuesComeSeparateOrAfterAnEqualsSign) {
  CommandLine line;
  std::string error;
  // A bare "--" ends the options and is dropped itself, so "--odd.xml" after it is kept as an
  // operand.
  ASSERT_TRUE(line.Parse({"scene.xml", "--frames=3-9", "-o", "out", "--clean", "--", "--odd.xml"}, kOptions, &error))
      << error;
  EXPECT_EQ(line.Value("--frames"), "3-9");
  EXPECT_EQ(line.Value("--output"), "out");
  EXPECT_TRUE(line.Has("--clean"));
  EXPECT_EQ(line.Positionals(), (std::vector<std::string>{"scene.xml", "--odd.xml"}));
  // An empty value after the equals sign still counts as given, which Has shows and Value alone
  // could not.
  ASSERT_TRUE(line.Parse({"--output=", "x"}, kOptions, &error));
  EXPECT_TRUE(line.Has("--output"));
  EXPECT_EQ(line.Value("--output"), "");
  // A short alias takes its value attached as well; "-" alone is an operand.
  ASSERT_TRUE(line.Parse({"-oout/a", "-"}, kOptions, &error)) << error;
  EXPECT_EQ(line.Value("--output"), "out/a");
  // The "x" of the parse before is gone: each Parse starts afresh.
  EXPECT_EQ(line.Positionals(), (std::vector<std::string>{"-"}));
}

TEST(CommandLineTest, MistakesAreNamedWithTheNearestOption) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--frame", "3"}, "unknown option '--frame'; did you mean '--frames'?"},
      {{"--colour"}, "unknown option '--colour'"},
      {{"--frames"}, "--frames needs a value"},
      {{"--clean=yes"}, "--clean takes no value"},
      {{"-x4"}, "unknown option '-x4'"},
  };
  for (const auto& [args, message] : cases) {
    CommandLine line;
    std::string error;
    EXPECT_FALSE(line.Parse(args, kOptions, &error));
    EXPECT_EQ(error, message);
  }
}

}  // namespace
}  // namespace motes::host
