/*
 * Tests a shape whose births all start at one point, with directions that fan out in order or
 * spread at random. Positions come from the state that Update computes out of the base position
 * and the track, while directions are worked out on each call from the angles, the count and the
 * host's vertical scale. The remaining tests cover property conversion, refused keys, document
 * round trips and cloning, with the host's counters showing when a change was notified.
 */
#include "shapes/point_shape.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

#include "motes/keys.h"
#include "shapes/shape_constants.h"
#include "tests/shapes/shape_test_support.h"

namespace motes::testing {
namespace {

// Angles are set on the shape in degrees, but the offset given to DirectionFromAngle is in
// radians.
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

// Expected values come from the shape's own conversion, so the direction tests check offsets and
// scaling and not the angle convention itself.
Point2 Direction(float angle, float offsetRadians) {
  Point2 d;
  ShapeBase::DirectionFromAngle(angle, offsetRadians, &d);
  return d;
}

TEST(PointShapeTest, NewShapeReportsDefaultsAndIsBornAtOriginUntilFirstUpdate) {
  RecordingHost host;
  auto shape = Make<PointShape>(host);
  EXPECT_EQ(host.modifiedCount, 0);
  EXPECT_EQ(Get(*shape, kCount), 10.0f);
  EXPECT_EQ(GetBits(*shape, kOrdered), 0);
  // Starting from 1 shows that the call writes the zeros and does not merely leave the outputs
  // alone.
  float x = 1, y = 1;
  shape->GetBirthPosition(3, &x, &y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);

  shape->Update(0);
  // The index has no influence on the position, so distant values must give the same point.
  for (int32_t i : {0, 1, 99}) {
    shape->GetBirthPosition(i, &x, &y);
    EXPECT_EQ(x, ShapeBase::kDefaultPosition.x);
    EXPECT_EQ(y, ShapeBase::kDefaultPosition.y);
  }
}

TEST(PointShapeTest, TrackOffsetMovesBirthsAndCurrentPosition) {
  RecordingHost host;
  host.timeBase = 10;
  auto shape = Make<PointShape>(host);
  const auto key = PointKeyValue(0.125f, -0.25f);
  ASSERT_EQ(shape->InsertKey(kPositionTrack, 0.5f, key.data()), 1);
  // Frame 5 at a time base of 10 is track time 0.5, where the key sits. The birth is the base
  // position plus the key's offset: (0.5 + 0.125, 0.3 - 0.25).
  shape->Update(5);  // track time 0.5
  float x = 0, y = 0;
  shape->GetBirthPosition(0, &x, &y);
  EXPECT_FLOAT_EQ(x, 0.5f + 0.125f);
  EXPECT_FLOAT_EQ(y, 0.3f - 0.25f);
  // Births and the current-position properties read the same computed value, so they are compared
  // exactly.
  EXPECT_EQ(Get(*shape, kCurrentX), x);
  EXPECT_EQ(Get(*shape, kCurrentY), y);
}

TEST(PointShapeTest, CountConversionTruncatesClampsAndSaturates) {
  struct Case {
    float in;
    float stored;
  };
  // The fraction is dropped first and the result then raised to at least 1, so 0.7 becomes 0 and
  // then 1. NaN also ends at 1. A count below 1 would leave the ordered fan nothing to wrap by.
  const Case cases[] = {
      {0.7f, 1.0f},           {12.9f, 12.0f}, {-3.0f, 1.0f},
      {5.9f, 5.0f},           {0.0f, 1.0f},   {std::numeric_limits<float>::quiet_NaN(), 1.0f},
      {1e30f, 2147483648.0f},  // saturated at the int32 maximum
      {-1e30f, 1.0f},
  };
  RecordingHost host;
  auto shape = Make<PointShape>(host);
  for (const Case& c : cases) {
    const int32_t before = host.modifiedCount;
    EXPECT_TRUE(Set(*shape, kCount, c.in));
    // The setter notifies even when the stored number stays the same, as when NaN follows 0.0 and
    // both give 1.
    EXPECT_EQ(host.modifiedCount, before + 1);
    EXPECT_EQ(Get(*shape, kCount), c.stored) << c.in;
  }
}

TEST(PointShapeTest, OrderedFanStepsFromTheEmissionAngleAndWraps) {
  RecordingHost host;
  host.scaleFactors[2] = 0.5f;
  auto shape = Make<PointShape>(host);
  ASSERT_TRUE(SetBits(*shape, kOrdered, 1));
  ASSERT_TRUE(Set(*shape, kCount, 4.0f));
  ASSERT_TRUE(Set(*shape, kEmissionAngle, 90.0f));
  ASSERT_TRUE(Set(*shape, kSpreadAngle, 40.0f));
  // The spread of 40 degrees reaches to either side, 80 in all, and four births divide it into
  // steps of 20. The fan begins at the emission angle and not at its lower edge, so it ends at 60,
  // and index 4 starts again at 0.
  const float offsetsDegrees[] = {0.0f, 20.0f, 40.0f, 60.0f, 0.0f, 20.0f};
  for (int32_t i = 0; i < 6; ++i) {
    const Point2 expected = Direction(90.0f, offsetsDegrees[i] * kDegree);
    float dx = 0, dy = 0;
    shape->GetBirthDirection(i, &dx, &dy);
    EXPECT_FLOAT_EQ(dx, expected.x) << i;
    // Only the vertical component takes the scale factor, and it is applied after the direction is
    // computed.
    EXPECT_FLOAT_EQ(dy, expected.y * 0.5f) << i;
  }
  EXPECT_EQ(host.randomCount, 0);

  ASSERT_TRUE(Set(*shape, kCount, 1.0f));
  // With a count of 1 each index wraps to 0 and the offset disappears.
  for (int32_t i : {0, 7}) {
    float dx = 0, dy = 0;
    shape->GetBirthDirection(i, &dx, &dy);
    const Point2 expected = Direction(90.0f, 0.0f);
    EXPECT_FLOAT_EQ(dx, expected.x);
    EXPECT_FLOAT_EQ(dy, expected.y * 0.5f);
  }
}

// One draw r per direction gives the offset (2r - 1) * 30 degrees, so 0 is one edge, 0.5 the
// middle, 1 the other edge and 0.25 gives -15.
TEST(PointShapeTest, RandomDirectionsSpanThePlusMinusSpreadAndScaleVertically) {
  RecordingHost host;
  host.scaleFactors[2] = 2.0f;
  host.ScriptRandom({0.0f, 0.5f, 1.0f, 0.25f});
  auto shape = Make<PointShape>(host);  // emission 180, spread 30
  const float expectedDegrees[] = {-30.0f, 0.0f, 30.0f, -15.0f};
  for (float degrees : expectedDegrees) {
    const Point2 expected = Direction(180.0f, degrees * kDegree);
    float dx = 0, dy = 0;
    shape->GetBirthDirection(0, &dx, &dy);
    // An absolute tolerance is used because one component is close to zero around 180 degrees,
    // where a comparison in units of float precision would be too strict.
    EXPECT_NEAR(dx, expected.x, 1e-6f) << degrees;
    EXPECT_NEAR(dy, expected.y * 2.0f, 1e-6f) << degrees;
  }
  EXPECT_EQ(host.randomCount, 4);
}

TEST(PointShapeTest, ReadOnlyAndUnknownKeysAreRefusedWithoutNotification) {
  RecordingHost host;
  auto shape = Make<PointShape>(host);
  const float one = 1.0f;
  // The current position can be read but not set, as Update computes it; kRadius is not a property
  // of this shape in either direction.
  for (const char* key : {kCurrentX, kCurrentY, kRadius, "nope"}) {
    EXPECT_FALSE(shape->SetProperty(key, &one)) << key;
  }
  EXPECT_FALSE(shape->SetProperty(nullptr, &one));
  EXPECT_FALSE(shape->SetProperty(kCount, nullptr));
  float out = 0;
  EXPECT_FALSE(shape->GetProperty(kRadius, &out));
  EXPECT_FALSE(shape->GetProperty(nullptr, &out));
  EXPECT_FALSE(shape->GetProperty(kCount, nullptr));
  // A refused call must not tell the host that something changed.
  EXPECT_EQ(host.modifiedCount, 0);
  EXPECT_EQ(Get(*shape, kCount), 10.0f);
}

TEST(PointShapeTest, SaveThenLoadReproducesPropertiesTrackAndSeededBirths) {
  RecordingHost host;
  auto source = Make<PointShape>(host);
  SetBits(*source, kOrdered, 1);
  Set(*source, kCount, 7.0f);
  Set(*source, kPositionX, 0.25f);
  Set(*source, kSpreadAngle, 50.0f);
  const auto k0 = PointKeyValue(0.0f, 0.0f, 0.1f, 0.2f, 7.0f, 8.0f);
  const auto k1 = PointKeyValue(0.3f, -0.1f);
  source->InsertKey(kPositionTrack, 0.0f, k0.data());
  source->InsertKey(kPositionTrack, 2.0f, k1.data());
  // Tangents are computed before saving, so the document carries the computed values and the key
  // comparison below covers them too.
  source->RecomputeTangents();
  ShapeDocument doc;
  doc.Save(*source);

  RecordingHost loadHost;
  auto loaded = Make<PointShape>(loadHost);
  doc.Load(*loaded);
  // The position and the angle are not counted here, as loading writes them without the notifying
  // setter.
  EXPECT_EQ(loadHost.modifiedCount, 2);  // kOrdered and kCount through the setter
  EXPECT_EQ(GetBits(*loaded, kOrdered), 1);
  EXPECT_EQ(Get(*loaded, kCount), 7.0f);
  EXPECT_EQ(Get(*loaded, kPositionX), 0.25f);
  ASSERT_EQ(loaded->GetKeyCount(kPositionTrack), 2);
  for (int32_t i = 0; i < 2; ++i) {
    float t1 = 0, t2 = 0, v1[6], v2[6];
    ASSERT_EQ(source->GetKeyByIndex(kPositionTrack, i, &t1, v1), 1);
    ASSERT_EQ(loaded->GetKeyByIndex(kPositionTrack, i, &t2, v2), 1);
    EXPECT_EQ(t1, t2);
    // Exact comparison of all six values: the text written to the document must keep full float
    // precision.
    for (int f = 0; f < 6; ++f) EXPECT_EQ(v1[f], v2[f]);
  }

  for (int32_t ordered : {1, 0}) {
    SetBits(*source, kOrdered, ordered);
    SetBits(*loaded, kOrdered, ordered);
    // The seeds are set again for both modes. The random pass would otherwise start from wherever
    // each source had stopped.
    host.Seed(42);
    loadHost.Seed(42);
    EXPECT_EQ(BirthRun(*source, 60, 3), BirthRun(*loaded, 60, 3));
  }
}

TEST(PointShapeTest, LoadWithoutShapeElementKeepsValuesAndStillLoadsTheTrack) {
  RecordingHost host;
  auto shape = Make<PointShape>(host);
  Set(*shape, kCount, 3.0f);
  ShapeDocument doc;
  doc.Parse(
      "<object><positionTrack><key t='0' x='0.5' y='0' tx='0' ty='0' ax='0' ay='0'/>"
      "</positionTrack></object>");
  // Taken after the count was set, so the setter's own notification does not enter the comparison.
  const int32_t before = host.modifiedCount;
  doc.Load(*shape);
  EXPECT_EQ(host.modifiedCount, before);
  EXPECT_EQ(Get(*shape, kCount), 3.0f);
  EXPECT_EQ(shape->GetKeyCount(kPositionTrack), 1);

  // A missing attribute sets the property again to its current value.
  doc.Parse("<object><shapeElement ordered='1'/></object>");
  doc.Load(*shape);
  // Both properties go through the setter once the element exists: ordered with its new value and
  // count with the 3 it already had.
  EXPECT_EQ(host.modifiedCount, before + 2);
  EXPECT_EQ(GetBits(*shape, kOrdered), 1);
  EXPECT_EQ(Get(*shape, kCount), 3.0f);
}

TEST(PointShapeTest, CloneCopiesStateAndOwnsAnIndependentTrack) {
  RecordingHost host;
  auto source = Make<PointShape>(host);
  SetBits(*source, kOrdered, 1);
  Set(*source, kCount, 6.0f);
  const auto key = PointKeyValue(0.1f, 0.1f);
  source->InsertKey(kPositionTrack, 0.0f, key.data());
  source->Update(0);
  Owned<PointShape> copy(static_cast<PointShape*>(source->Clone()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetHandle(), 0);
  // The track keeps a pointer to its shape. A plain member copy would leave the clone's track
  // pointing at the source, so the owner has to be set anew.
  EXPECT_EQ(copy->PositionTrack().GetOwner(), copy.get());
  EXPECT_EQ(source->PositionTrack().GetOwner(), source.get());
  EXPECT_EQ(GetBits(*copy, kOrdered), 1);
  EXPECT_EQ(Get(*copy, kCount), 6.0f);
  // The computed position is copied too; the clone reports it without an Update of its own.
  EXPECT_EQ(Get(*copy, kCurrentX), Get(*source, kCurrentX));
  // Clearing the copy's keys must leave the source's key in place, which fails if both share one
  // key store.
  copy->ClearKeys(kPositionTrack);
  EXPECT_EQ(source->GetKeyCount(kPositionTrack), 1);
  EXPECT_EQ(copy->GetKeyCount(kPositionTrack), 0);
}

}  // namespace
}  // namespace motes::testing
