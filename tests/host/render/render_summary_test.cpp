/*
 * Checks the two reports a RenderSummary gives of one render, lines of text for people and one
 * line of JSON for programs. Each test fills the fields by hand and compares the output of Text()
 * and Json() with exact values, so no scene is rendered. The JSON is parsed back before its values
 * are compared, which leaves its key order free.
 */
#include "host/render/render_summary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace motes::host {
namespace {

// Both ends count: 45 to 59 is 15 frames, and 15 in 1.5 s is 10 fps. The replay of 45 frames from
// 0 ends at 44, just before the first one rendered.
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
  // The whole string is compared, so this also holds the warning and the frames path out of the
  // text.
  EXPECT_EQ(Seek().Text(),
            "motes: 15 frames (45-59) in 1.50 s, 10.0 fps; 812 particles alive at frame 59\n"
            "motes: frames 0-44 replayed first in 0.25 s\n"
            "motes: contact sheet out/sheet.png\n"
            "motes: video out/preview.mp4\n");
}

TEST(RenderSummaryTest, JsonHoldsTheSameAndSurvivesNamesThatAreNotUtf8) {
  RenderSummary s = Seek();
  // The byte 0xff never occurs in valid UTF-8, and nlohmann's dump throws on it by default. Json()
  // has to put U+FFFD, the bytes EF BF BD, in its place.
  s.AddOutput("preview", "out/\xff.webp");
  const std::string text = s.Json();
  ASSERT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
  const auto j = nlohmann::json::parse(text);
  EXPECT_EQ(j["frames"],
            nlohmann::json({{"first", 45}, {"last", 59}, {"count", 15}, {"rendered", 15}, {"complete", 0}}));
  EXPECT_DOUBLE_EQ(j["fps"].get<double>(), 10.0);
  EXPECT_EQ(j["replayed"], nlohmann::json({{"first", 0}, {"last", 44}, {"seconds", 0.25}}));
  EXPECT_EQ(j["liveAtLast"], 812);
  EXPECT_EQ(j["warnings"][0], "scene.xml:4: effect 'x': a warning");
  // Outputs keep the order of the AddOutput calls.
  EXPECT_EQ(j["outputs"][2], nlohmann::json({{"kind", "video"}, {"path", "out/preview.mp4"}}));
  EXPECT_EQ(j["outputs"][3]["path"], "out/\xEF\xBF\xBD.webp");
  RenderSummary plain;
  plain.last = 9;
  const auto nothing = nlohmann::json::parse(plain.Json());
  // The keys must be present with null values, since operator[] on a const object may not be given
  // a missing key.
  for (const char* key : {"replayed", "startedFrom", "liveAtLast"}) EXPECT_TRUE(nothing[key].is_null()) << key;
}

// A resumed render from a checkpoint: frames found complete are not counted
// as rendered, the particles at the last frame are unknown when it was
// found complete, and the checkpoints written are counted.
TEST(RenderSummaryTest, AResumeFromACheckpointSaysWhatItFoundAndWrote) {
  RenderSummary s;
  s.first = 0;
  s.last = 99;
  // Of the 100 frames, 60 were complete, so 40 were rendered, and the rate is 40 / 2.0 s = 20 fps.
  s.complete = 60;
  s.seconds = 2.0;
  s.startedFrom = "cp/checkpoint_00040.motes";
  s.checkpointsWritten = 2;
  s.AddOutput("frames", "out/frame_%05d.png");
  s.AddOutput("checkpoints", "cp");
  EXPECT_EQ(s.Text(),
            "motes: 40 frames (0-99) in 2.00 s, 20.0 fps, 60 complete on disk already\n"
            "motes: started from checkpoint cp/checkpoint_00040.motes\n"
            "motes: 2 checkpoints written into cp\n");
  const auto j = nlohmann::json::parse(s.Json());
  EXPECT_EQ(j["frames"]["rendered"], 40);
  EXPECT_EQ(j["frames"]["complete"], 60);
  EXPECT_DOUBLE_EQ(j["fps"].get<double>(), 20.0);
  EXPECT_EQ(j["startedFrom"], "cp/checkpoint_00040.motes");
  EXPECT_EQ(j["checkpointsWritten"], 2);
  EXPECT_EQ(j["outputs"][1], nlohmann::json({{"kind", "checkpoints"}, {"path", "cp"}}));
}

}  // namespace
}  // namespace motes::host
