#include "host/render/render_summary.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace motes::host {
namespace {

RenderSummary Seek() {
  RenderSummary s;
  s.first = 45;
  s.last = 59;
  s.seconds = 1.5;
  s.replayedFrom = 0;
  s.replayed = 45;
  s.replaySeconds = 0.25;
  s.liveAtLast = 812;
  s.warnings = {"scene.xml:4: effect 'x': a warning"};
  s.AddOutput("frames", "out/frame_%05d.png");
  s.AddOutput("sheet", "out/sheet.png");
  // A kind the text does not know by name yet still shows.
  s.AddOutput("video", "out/preview.mp4");
  return s;
}

TEST(RenderSummaryTest, TextNamesFramesReplayAndEveryFileButTheFrames) {
  EXPECT_EQ(Seek().Text(),
            "motes: 15 frames (45-59) in 1.50 s, 10.0 fps; 812 particles alive at frame 59\n"
            "motes: frames 0-44 replayed first in 0.25 s\n"
            "motes: contact sheet out/sheet.png\n"
            "motes: video out/preview.mp4\n");
}

TEST(RenderSummaryTest, JsonHoldsTheSameAndSurvivesNamesThatAreNotUtf8) {
  RenderSummary s = Seek();
  s.AddOutput("preview", "out/\xff.webp");
  const std::string text = s.Json();
  ASSERT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
  const auto j = nlohmann::json::parse(text);
  EXPECT_EQ(j["frames"], nlohmann::json({{"first", 45}, {"last", 59}, {"count", 15}}));
  EXPECT_DOUBLE_EQ(j["fps"].get<double>(), 10.0);
  EXPECT_EQ(j["replayed"], nlohmann::json({{"first", 0}, {"last", 44}, {"seconds", 0.25}}));
  EXPECT_EQ(j["liveAtLast"], 812);
  EXPECT_EQ(j["warnings"][0], "scene.xml:4: effect 'x': a warning");
  EXPECT_EQ(j["outputs"][2], nlohmann::json({{"kind", "video"}, {"path", "out/preview.mp4"}}));
  EXPECT_EQ(j["outputs"][3]["path"], "out/\xEF\xBF\xBD.webp");
  RenderSummary plain;
  plain.last = 9;
  EXPECT_TRUE(nlohmann::json::parse(plain.Json())["replayed"].is_null());
}

}  // namespace
}  // namespace motes::host
