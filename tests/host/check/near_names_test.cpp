#include "host/check/near_names.h"

#include <gtest/gtest.h>

namespace motes::host {
namespace {

TEST(NearNamesTest, SuggestsOnlyLikelySlips) {
  const std::vector<std::string> known = {"speed",         "size",   "spin",     "colorOverLife",
                                          "effectElement", "render", "--frames", "t"};
  const std::pair<const char*, const char*> cases[] = {
      {"sped", "speed"},                    // a letter left out
      {"colourOverLife", "colorOverLife"},  // British spelling
      {"effectElment", "effectElement"},
      {"rendr", "render"},
      {"--frame", "--frames"},
      {"szie", "size"},  // two letters swapped
      {"SPEED", "speed"},
      {"velocity", ""},  // nothing close
      {"x", ""},         // one letter is too short to guess from
  };
  for (const auto& [name, nearest] : cases) EXPECT_EQ(NearNames::Nearest(name, known), nearest) << name;
  EXPECT_EQ(NearNames::Suggestion("sped", known), "; did you mean 'speed'?");
  EXPECT_EQ(NearNames::Suggestion("speed", known), "") << "a known name needs no suggestion";
}

}  // namespace
}  // namespace motes::host
