// docs/scene-format.md is what `motes describe --markdown` writes, so the
// document cannot drift from the module and the host's descriptions.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::Contains;
using testing::ReadFile;
using testing::RunMotes;

TEST(DescribeCommandTest, TheCommittedSceneFormatIsWhatDescribeWrites) {
  const auto r = RunMotes({"describe", "--markdown"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("### ParticleEffect"), std::string::npos);
  EXPECT_EQ(ReadFile(testing::SourceDir() + "/docs/scene-format.md"), r.out)
      << "docs/scene-format.md is out of date: build/motes describe --markdown > docs/scene-format.md";
}

// The JSON a script reads holds what the text shows: every attribute with
// its kind, default, unit and meaning, every track with its key attributes.
TEST(DescribeCommandTest, JsonHoldsEveryElementAttributeAndTrack) {
  const auto r = RunMotes({"describe", "CircleShape", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto type = nlohmann::json::parse(r.out);
  EXPECT_EQ(type["type"], "CircleShape");
  EXPECT_EQ(type["family"], "shape");
  ASSERT_EQ(type["elements"][0]["name"], "shapeBase");
  const auto& positionX = type["elements"][0]["attributes"][0];
  EXPECT_EQ(positionX["name"], "positionX");
  EXPECT_EQ(positionX["kind"], "number");
  EXPECT_EQ(positionX["default"], "0.5");
  EXPECT_EQ(positionX["unit"], "frame widths");
  EXPECT_TRUE(Contains(positionX["meaning"], "across the frame"));
  bool countTrack = false;
  for (const auto& track : type["tracks"]) {
    if (track["name"] != "countTrack") continue;
    countTrack = true;
    EXPECT_EQ(track["time"], "over time (seconds)");
    EXPECT_EQ(track["keyAttributes"], nlohmann::json::parse("[\"t\", \"v\"]"));
  }
  EXPECT_TRUE(countTrack) << r.out;
  // Every attribute the text lists is in the JSON.
  const std::string text = RunMotes({"describe", "CircleShape"}).out;
  for (const auto& element : type["elements"]) {
    for (const auto& a : element["attributes"]) {
      EXPECT_TRUE(Contains(text, "  " + a["name"].get<std::string>() + " ")) << a["name"];
    }
  }
  const auto all = nlohmann::json::parse(RunMotes({"describe", "--json"}).out);
  ASSERT_EQ(all["types"].size(), 11u);
  EXPECT_EQ(all["types"][4], type);
  EXPECT_EQ(RunMotes({"describe", "--json", "--markdown"}).status, 2);
}

}  // namespace
}  // namespace motes::host
