/*
 * Checks the tables that describe the scene's root attributes, where each entry can read a text
 * into the settings, write it back and word its own refusal. The tests go through the tables
 * themselves, by iteration or by Find, so they exercise the same entries that supply the lists of
 * names, ranges and defaults.
 */
#include "host/scene/scene_attributes.h"

#include <gtest/gtest.h>
#include <string>

namespace motes::host {
namespace {

// What each attribute writes for settings it read gives the same settings:
// a resaved scene keeps its root as it was.
TEST(SceneAttributesTest, EveryAttributeReadsBackWhatItWrites) {
  // Each attribute in the table needs a value here that differs from its default, or the last
  // check of the loop fails. A new table entry therefore needs a line here too.
  SceneSettings changed;
  changed.width = 1920;
  changed.height = 1080;
  changed.frameRate = 30;
  changed.timeBase = 60;
  changed.start = 5;
  changed.end = 250;
  changed.seed = 4294967295u;
  changed.background[0] = 0x12;
  changed.background[3] = 0x80;
  changed.backgroundImage = "sky.png";
  changed.media = "media";
  changed.renderMode = 1;
  // One third has no exact decimal form, so the loop compares written texts and not the numbers.
  changed.pixelAspect = 1.0 / 3.0;
  for (const SceneAttribute& a : SceneAttributes::Scene()) {
    SceneSettings read;
    const std::string text = a.write(changed);
    ASSERT_TRUE(a.read(text.c_str(), &read)) << a.name << "=\"" << text << "\"";
    EXPECT_EQ(a.write(read), text) << a.name;
    EXPECT_NE(a.write(read), a.write(SceneSettings())) << a.name << " did not change the settings";
  }
}

struct Refused {
  const char* name;
  const char* value;
  const char* problem;
};

TEST(SceneAttributesTest, AValueOutsideItsKindIsRefusedWithItsRangeInWords) {
  // The whole message is compared, so changing a limit or its wording means changing it here.
  // Several values sit just past a limit: 100000 is one above 99999. "nan" compares false with
  // both limits, so a test for too small or too large alone would let it through.
  const Refused cases[] = {
      {"width", "0", "attribute width=\"0\" must be a whole number from 1 to 8192"},
      {"height", "12x", "attribute height=\"12x\" must be a whole number from 1 to 8192"},
      {"end", "100000", "attribute end=\"100000\" must be a whole number from 0 to 99999"},
      {"seed", "-1", "attribute seed=\"-1\" must be a whole number from 0 to 4294967295"},
      {"renderMode", "4", "attribute renderMode=\"4\" must be a whole number from 0 to 3"},
      {"pixelAspect", "nan", "attribute pixelAspect=\"nan\" must be a number from 0.1 to 10"},
      {"pixelAspect", "10.5", "attribute pixelAspect=\"10.5\" must be a number from 0.1 to 10"},
      {"background", "#12345g", "attribute background=\"#12345g\" must be a colour #rrggbb or #rrggbbaa"},
      {"media", "", "attribute media is empty; use \".\" for the scene's folder"},
  };
  for (const Refused& c : cases) {
    const SceneAttribute* a = SceneAttributes::Find(c.name);
    ASSERT_NE(a, nullptr) << c.name;
    SceneSettings settings;
    EXPECT_FALSE(a->read(c.value, &settings)) << c.name << "=\"" << c.value << "\"";
    EXPECT_EQ(SceneAttributes::Problem(*a, c.value), c.problem);
  }
}

TEST(SceneAttributesTest, TheTablesNameWhatTheDocumentationAndTheMessagesList) {
  EXPECT_EQ(SceneAttributes::SceneNames(),
            "width, height, frameRate, timeBase, start, end, seed, background, backgroundImage, media, renderMode, "
            "pixelAspect");
  EXPECT_EQ(SceneAttributes::ObjectNames(), "type, name, shape");
  // Root and object attributes have separate lookups, and both answer an unknown name with null.
  EXPECT_EQ(SceneAttributes::Find("colour"), nullptr);
  EXPECT_EQ(SceneAttributes::FindObject("size"), nullptr);
  const SceneAttribute* timeBase = SceneAttributes::Find("timeBase");
  ASSERT_NE(timeBase, nullptr);
  EXPECT_EQ(SceneAttributes::KindText(*timeBase), "whole number 1 to 1000");
  // This default is another attribute's name, because a time base left out takes the frame rate.
  EXPECT_EQ(SceneAttributes::DefaultText(*timeBase), "frameRate");
  EXPECT_EQ(SceneAttributes::DefaultText(*SceneAttributes::Find("width")), "720");
}

}  // namespace
}  // namespace motes::host
