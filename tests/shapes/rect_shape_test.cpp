/*
 * Checks a rectangle emitter shape in its two modes: with the outline flag on, a birth takes a
 * point from a cached list by its index, and with the flag off it draws a random point inside the
 * rectangle. A test builds the shape on a recording host, changes it through property keys or a
 * loaded document, then compares the cached list, the births and the host's notification and
 * random-draw counters. The tests lean on one formula, origin corner = position - 0.5 x size, and
 * on knowing which changes rebuild the cached list and which leave it stale.
 */
#include "shapes/rect_shape.h"

#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <vector>

#include "motes/keys.h"
#include "shapes/shape_constants.h"
#include "tests/shapes/shape_test_support.h"

namespace motes::testing {
namespace {

// The size check guards the indexing below. A fatal failure leaves only this helper, so the
// calling test carries on.
void ExpectPoints(const std::vector<Point2>& actual, const std::vector<Point2>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FLOAT_EQ(actual[i].x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(actual[i].y, expected[i].y) << i;
  }
}

Point2 Birth(RectShape& shape, int32_t index) {
  Point2 p;
  shape.GetBirthPosition(index, &p.x, &p.y);
  return p;
}

// The default width and height both equal the anchor factor, so a * a is factor times size: 0.5 x
// 0.5 = 0.25 from the position back to the origin corner.
TEST(RectShapeTest, NewShapeHasFourCornersInOutlineOrderAndNotifiesOnce) {
  RecordingHost host;
  auto shape = Make<RectShape>(host);
  EXPECT_EQ(host.modifiedCount, 1);  // the constructor's kOutline
  const float a = kAnchorFactor;
  EXPECT_EQ(Get(*shape, kWidth), a);
  EXPECT_EQ(Get(*shape, kHeight), a);
  const float x0 = ShapeBase::kDefaultPosition.x - a * a;
  const float y0 = ShapeBase::kDefaultPosition.y - a * a;
  ExpectPoints(shape->OutlinePoints(), {{x0, y0}, {x0, y0 + a}, {x0 + a, y0 + a}, {x0 + a, y0}});
}

// Three columns and two rows give 2 x (3 + 2) = 10 points, because each corner is listed once and
// the first one is not repeated at the end.
TEST(RectShapeTest, OutlineWalksColumnsAndRowsInOrderAndParticlesWrap) {
  RecordingHost host;
  auto shape = Make<RectShape>(host);
  Set(*shape, kPositionX, 0.5f);
  Set(*shape, kPositionY, 0.5f);
  Set(*shape, kWidth, 0.6f);
  Set(*shape, kHeight, 0.4f);
  Set(*shape, kColumns, 3.0f);
  Set(*shape, kRows, 2.0f);
  const float w = 0.6f, h = 0.4f;
  const float x0 = 0.5f - 0.5f * w, y0 = 0.5f - 0.5f * h;
  // The walk starts at the origin corner, raises y in steps of h / 2, then x in steps of w / 3,
  // and returns along the two opposite sides in the same steps.
  const std::vector<Point2> expected = {
      {x0, y0},         {x0, y0 + h / 2},     {x0, y0 + h}, {x0 + w / 3, y0 + h}, {x0 + 2 * w / 3, y0 + h},
      {x0 + w, y0 + h}, {x0 + w, y0 + h / 2}, {x0 + w, y0}, {x0 + 2 * w / 3, y0}, {x0 + w / 3, y0}};
  ExpectPoints(shape->OutlinePoints(), expected);
  // With ten points, index 10 comes back to point 0 and index 13 to point 3.
  EXPECT_EQ(Birth(*shape, 10), shape->OutlinePoints()[0]);
  EXPECT_EQ(Birth(*shape, 13), shape->OutlinePoints()[3]);
  // The C++ remainder of -1 by 10 is -1, so a negative index has to be folded up to 9 before it
  // can address the list.
  EXPECT_EQ(Birth(*shape, -1), shape->OutlinePoints()[9]);  // wrapped, never out of the list
  // An outline birth is chosen by index alone, so it must leave the host's random sequence
  // untouched.
  EXPECT_EQ(host.randomCount, 0);
}

// Fractions are cut off (2.9 counts as 2), anything below one and NaN count as 1, and huge values
// stop at the limit. Setting such values still succeeds; only the count used for the outline is
// bounded.
TEST(RectShapeTest, ColumnsAndRowsAreCountsBoundedForTheOutline) {
  struct Case {
    float in;
    int32_t runs;
  };
  const Case cases[] = {{2.9f, 2},
                        {0.5f, 1},
                        {0.0f, 1},
                        {-3.0f, 1},
                        {std::numeric_limits<float>::quiet_NaN(), 1},
                        {1e9f, kMaxOutlineRun},
                        {std::numeric_limits<float>::infinity(), kMaxOutlineRun}};
  RecordingHost host;
  auto shape = Make<RectShape>(host);
  for (const Case& c : cases) {
    ASSERT_TRUE(Set(*shape, kColumns, c.in));
    ASSERT_TRUE(Set(*shape, kRows, 1.0f));
    // With one row the list holds 2 x (columns + 1) points, so an input of 2.9 gives 2 x (2 + 1) =
    // 6.
    EXPECT_EQ(shape->OutlinePoints().size(), static_cast<std::size_t>(2 * (c.runs + 1))) << c.in;
  }
  Set(*shape, kColumns, 1e9f);
  Set(*shape, kRows, 1e9f);
  // Both directions at their limit give 2 x (16384 + 16384) points, the largest list the shape
  // builds.
  EXPECT_EQ(shape->OutlinePoints().size(), 65536u);
}

TEST(RectShapeTest, AreaModeSamplesInsideTheRectangleAtTheCurrentPosition) {
  RecordingHost host;
  auto shape = Make<RectShape>(host);
  const std::vector<Point2> before = shape->OutlinePoints();
  const int32_t notified = host.modifiedCount;
  ASSERT_TRUE(SetBits(*shape, kOutline, 0));
  EXPECT_EQ(host.modifiedCount, notified + 1);
  EXPECT_EQ(shape->OutlinePoints(), before);  // switching off does not rebuild

  // Each birth takes two draws, x first and then y. The pair 0.25, 0.75 gives x = 0.25 + 0.125 =
  // 0.375 and y = 0.05 + 0.375 = 0.425.
  host.ScriptRandom({0.0f, 0.0f, 1.0f, 1.0f, 0.25f, 0.75f});
  const float x0 = 0.5f - 0.25f, y0 = 0.3f - 0.25f;
  EXPECT_EQ(Birth(*shape, 0), Point2(x0, y0));
  EXPECT_EQ(Birth(*shape, 0), Point2(x0 + 0.5f, y0 + 0.5f));
  EXPECT_EQ(Birth(*shape, 0), Point2(x0 + 0.25f * 0.5f, y0 + 0.75f * 0.5f));
  EXPECT_EQ(host.randomCount, 6);

  // The bounds include both edges, since draws of exactly 0 and 1 land on them.
  host.Seed(3);
  for (int32_t i = 0; i < 200; ++i) {
    const Point2 p = Birth(*shape, i);
    EXPECT_GE(p.x, x0);
    EXPECT_LE(p.x, x0 + 0.5f);
    EXPECT_GE(p.y, y0);
    EXPECT_LE(p.y, y0 + 0.5f);
  }

  // Zero width collapses x onto the origin; nothing fails.
  Set(*shape, kWidth, 0.0f);
  // With no width the origin is 0.5 - 0.5 x 0 = 0.5, and whatever is drawn is multiplied by zero.
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(Birth(*shape, i).x, 0.5f);
}

TEST(RectShapeTest, RebuildsFollowOutlineFlagAndBasePosition) {
  RecordingHost host;
  auto shape = Make<RectShape>(host);
  // A base key moves the outline and is notified once, by the base.
  const int32_t notified = host.modifiedCount;
  Set(*shape, kPositionX, 0.75f);
  EXPECT_EQ(host.modifiedCount, notified + 1);
  EXPECT_FLOAT_EQ(shape->OutlinePoints()[0].x, 0.75f - 0.25f);

  // Ordered is stored only.
  const std::vector<Point2> before = shape->OutlinePoints();
  SetBits(*shape, kOrdered, 1);
  EXPECT_EQ(shape->OutlinePoints(), before);

  // Outline already on: setting it again rebuilds.
  SetBits(*shape, kOutline, 0);
  Set(*shape, kPositionY, 0.5f);  // rebuilds even in area mode
  EXPECT_FLOAT_EQ(shape->OutlinePoints()[0].y, 0.25f);
  // The flag is set to 2 here, not 1, and birth 0 must be the origin corner, y = 0.5 - 0.5 x 0.5 =
  // 0.25.
  SetBits(*shape, kOutline, 2);
  EXPECT_FLOAT_EQ(Birth(*shape, 0).y, 0.25f);
}

TEST(RectShapeTest, TurningTheOutlineOnRebuildsFromWhereThePositionMovedMeanwhile) {
  RecordingHost host;
  auto shape = Make<RectShape>(host);
  const std::vector<Point2> cached = shape->OutlinePoints();
  // A document's base part moves the position without a rebuild; the
  // cached outline stays behind until something rebuilds it.
  ShapeDocument doc;
  doc.Parse("<object><shapeBase positionX='0.8' positionY='0.6'/></object>");
  doc.Load(*shape);
  // The list still starts at the corner of the default position, (0.25, 0.05), although the
  // position is already (0.8, 0.6).
  EXPECT_EQ(shape->OutlinePoints(), cached);
  // Switching the outline off keeps the list, switching it on rebuilds it
  // at the moved position (origin corner = position - 0.5 x size).
  SetBits(*shape, kOutline, 0);
  EXPECT_EQ(shape->OutlinePoints(), cached);
  SetBits(*shape, kOutline, 1);
  // The origin is 0.8 - 0.25 = 0.55 and 0.6 - 0.25 = 0.35. Points past 1, such as x = 1.05, are
  // kept and not clamped.
  ExpectPoints(shape->OutlinePoints(), {{0.55f, 0.35f}, {0.55f, 0.85f}, {1.05f, 0.85f}, {1.05f, 0.35f}});
  EXPECT_FLOAT_EQ(Birth(*shape, 0).x, 0.55f);
}

TEST(RectShapeTest, OnlyWidthAndHeightAreAnsweredAndTracksAreRefused) {
  RecordingHost host;
  auto shape = Make<RectShape>(host);
  const int32_t notified = host.modifiedCount;
  float out = 0;
  // Columns, rows, outline and ordered can be set but not read back, so other tests observe them
  // through the outline size or the saved document.
  for (const char* key : {kColumns, kRows, kOutline, kOrdered, kCurrentX}) {
    EXPECT_FALSE(shape->GetProperty(key, &out)) << key;
  }
  const float one = 1.0f;
  EXPECT_FALSE(shape->SetProperty(kRadius, &one));
  EXPECT_FALSE(shape->SetProperty(kCurrentX, &one));
  const auto key = PointKeyValue(1, 1);
  EXPECT_EQ(shape->InsertKey(kPositionTrack, 0.0f, key.data()), 0);
  EXPECT_EQ(shape->GetKeyCount(kPositionTrack), 0);
  EXPECT_EQ(host.modifiedCount, notified);
}

TEST(RectShapeTest, RandomDirectionsAreNotScaledVertically) {
  RecordingHost host;
  // The factor is in place before the shape is built, so it would show in dy if directions used
  // it.
  host.scaleFactors[2] = 3.0f;
  host.ScriptRandom({0.0f, 1.0f});
  auto shape = Make<RectShape>(host);
  // The scripted draws 0 and 1 must give the two ends of the spread, -30 and +30 degrees. The
  // offset is passed in radians, 30 x pi / 180 = about 0.524.
  for (float degrees : {-30.0f, 30.0f}) {
    Point2 expected;
    ShapeBase::DirectionFromAngle(180.0f, degrees * std::numbers::pi_v<float> / 180.0f, &expected);
    float dx = 0, dy = 0;
    shape->GetBirthDirection(5, &dx, &dy);
    EXPECT_NEAR(dx, expected.x, 1e-6f);
    EXPECT_NEAR(dy, expected.y, 1e-6f);
  }
}

TEST(RectShapeTest, SaveThenLoadReproducesPropertiesOutlineAndSeededBirths) {
  RecordingHost host;
  auto source = Make<RectShape>(host);
  Set(*source, kPositionX, 0.4f);
  Set(*source, kWidth, 0.3f);
  Set(*source, kHeight, 0.7f);
  SetBits(*source, kOrdered, 5);
  Set(*source, kColumns, 4.0f);
  Set(*source, kRows, 3.0f);
  ShapeDocument doc;
  doc.Save(*source);

  RecordingHost loadHost;
  auto loaded = Make<RectShape>(loadHost);
  const int32_t before = loadHost.modifiedCount;
  doc.Load(*loaded);
  // Six notifications for the six shape attributes: width, height, outline, ordered, columns and
  // rows. The base attributes add none while loading.
  EXPECT_EQ(loadHost.modifiedCount, before + 6);
  EXPECT_EQ(Get(*loaded, kWidth), 0.3f);
  EXPECT_EQ(Get(*loaded, kHeight), 0.7f);
  EXPECT_EQ(loaded->OutlinePoints(), source->OutlinePoints());
  EXPECT_EQ(loaded->OutlinePoints().size(), 14u);

  // The stored-only ordered value and the flags survive another round.
  ShapeDocument again;
  again.Save(*loaded);
  EXPECT_EQ(again.Text(), doc.Text());

  // Both modes are compared from equal seeds. Area births depend on the draws and outline births
  // on the list, so together they cover all the loaded state that shapes a birth.
  for (int32_t outline : {1, 0}) {
    SetBits(*source, kOutline, outline);
    SetBits(*loaded, kOutline, outline);
    host.Seed(9);
    loadHost.Seed(9);
    EXPECT_EQ(BirthRun(*source, 20, 4), BirthRun(*loaded, 20, 4));
  }
}

TEST(RectShapeTest, LoadWithoutShapeElementSetsNothing) {
  RecordingHost host;
  auto shape = Make<RectShape>(host);
  Set(*shape, kWidth, 0.2f);
  const int32_t before = host.modifiedCount;
  ShapeDocument doc;
  doc.Parse("<object><shapeBase positionX='0.1'/></object>");
  doc.Load(*shape);
  EXPECT_EQ(host.modifiedCount, before);
  EXPECT_EQ(Get(*shape, kWidth), 0.2f);
  EXPECT_EQ(Get(*shape, kPositionX), 0.1f);

  doc.Parse("<object><shapeElement columns='2'/></object>");
  doc.Load(*shape);
  // One attribute is present, yet six notifications arrive: an absent attribute is applied with
  // the value the shape already has, which is why the width stays 0.2.
  EXPECT_EQ(host.modifiedCount, before + 6);
  EXPECT_EQ(Get(*shape, kWidth), 0.2f);
  // Two columns and the untouched single row give 2 x (2 + 1) = 6 points.
  EXPECT_EQ(shape->OutlinePoints().size(), 6u);
}

TEST(RectShapeTest, CloneCopiesTheOutlineWithoutRebuilding) {
  RecordingHost host;
  auto source = Make<RectShape>(host);
  Set(*source, kColumns, 2.0f);
  SetBits(*source, kOrdered, 1);
  Owned<RectShape> copy(static_cast<RectShape*>(source->Clone()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetHandle(), 0);
  EXPECT_EQ(copy->OutlinePoints(), source->OutlinePoints());
  // Equal points in a different buffer show that the copy owns its list, so a rebuild in one shape
  // cannot disturb the other.
  EXPECT_NE(copy->OutlinePoints().data(), source->OutlinePoints().data());
  Set(*copy, kWidth, 0.1f);
  EXPECT_NE(copy->OutlinePoints(), source->OutlinePoints());
  ShapeDocument a, b;
  a.Save(*source);
  // Puts the copy back to the default width, so the two saved texts can match again.
  Set(*copy, kWidth, 0.5f);
  b.Save(*copy);
  EXPECT_EQ(a.Text(), b.Text());
}

}  // namespace
}  // namespace motes::testing
