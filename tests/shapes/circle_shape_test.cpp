/*
 * Checks how a circle shape lays out a ring of points, hands them to particles by index and keeps
 * the ring in step with its settings. A property write rebuilds the ring at once, around the
 * centre the shape already holds. A new base position or a count track's factor reaches the ring
 * through Update, so most tests write, update and then read. The host supplies the vertical
 * factor, frame size, time base and random numbers, and counts notifications, which lets the tests
 * see side effects as well as results. Each host is declared before the shapes made on it and so
 * outlives them.
 */
#include "shapes/circle_shape.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <vector>

#include "motes/keys.h"
#include "shapes/shape_constants.h"
#include "tests/shapes/shape_test_support.h"

namespace motes::testing {
namespace {

// Radians in one degree. The tests scale the second angle of DirectionFromAngle by it, while the
// first is passed in degrees.
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

// A host whose frame size can be anything, zero height included.
class FrameHost : public RecordingHost {
 public:
  // Reads the fields at each call, so a test can change the frame between two updates of the same
  // shape.
  void GetFrameSize(int32_t* width, int32_t* height) override {
    *width = frameWidth;
    *height = frameHeight;
  }
  int32_t frameWidth = 720;
  int32_t frameHeight = 480;
};

Point2 Birth(CircleShape& shape, int32_t index) {
  Point2 p;
  shape.GetBirthPosition(index, &p.x, &p.y);
  return p;
}
// With the outline on, the result comes from the ring point the index picks. With it off, the call
// draws a random number from the host, so scripted or seeded values must be in place first.
Point2 Heading(CircleShape& shape, int32_t index) {
  Point2 d;
  shape.GetBirthDirection(index, &d.x, &d.y);
  return d;
}

TEST(CircleShapeTest, NewCircleHasOneRingPointAroundTheOriginWhateverThePosition) {
  RecordingHost host;
  host.scaleFactors[2] = 0.5f;
  auto shape = Make<CircleShape>(host);
  EXPECT_EQ(host.modifiedCount, 2);  // kOutline and kOrdered in the constructor
  EXPECT_EQ(Get(*shape, kRadius), kDefaultRadius);
  EXPECT_EQ(Get(*shape, kCount), 1.0f);
  Point2 v;
  ShapeBase::DirectionFromAngle(180.0f, 0.0f, &v);
  const Point2 expected(v.x * kDefaultRadius, v.y * 0.5f * kDefaultRadius);
  Set(*shape, kPositionX, 0.9f);  // rebuilds around the centre, still (0, 0)
  ASSERT_EQ(shape->RingPoints().size(), 1u);
  for (int32_t i : {0, 1, 17, -4}) {
    EXPECT_FLOAT_EQ(Birth(*shape, i).x, expected.x);
    EXPECT_FLOAT_EQ(Birth(*shape, i).y, expected.y);
  }
}

TEST(CircleShapeTest, RingPointsRunInOrderAndParticlesStartRadiallyOutward) {
  RecordingHost host;
  host.scaleFactors[2] = 0.75f;
  auto shape = Make<CircleShape>(host);
  Set(*shape, kSpreadAngle, 90.0f);
  Set(*shape, kEmissionAngle, 0.0f);
  Set(*shape, kRadius, 0.2f);
  Set(*shape, kCount, 4.0f);
  shape->Update(0);
  const Point2 c = ShapeBase::kDefaultPosition;
  // Offsets 0, 2s/4, 4s/4, 6s/4 for s = 90: a full turn in four steps.
  ASSERT_EQ(shape->RingPoints().size(), 4u);
  for (int32_t k = 0; k < 4; ++k) {
    Point2 v;
    ShapeBase::DirectionFromAngle(0.0f, 45.0f * static_cast<float>(k) * kDegree, &v);
    EXPECT_FLOAT_EQ(shape->RingPoints()[k].x, c.x + v.x * 0.2f) << k;
    EXPECT_FLOAT_EQ(shape->RingPoints()[k].y, c.y + v.y * 0.75f * 0.2f) << k;
  }
  // Indices wrap round the ring: 5 with four points is point 1.
  EXPECT_EQ(Birth(*shape, 5), shape->RingPoints()[1]);
  // The heading is the offset from the centre divided by the radius, so scaling it by 0.2 must
  // land on the ring point again. It therefore carries the vertical factor of 0.75 and is not a
  // unit vector in general.
  const Point2 d = Heading(*shape, 5);
  EXPECT_FLOAT_EQ(c.x + d.x * 0.2f, shape->RingPoints()[1].x);
  EXPECT_FLOAT_EQ(c.y + d.y * 0.2f, shape->RingPoints()[1].y);
  EXPECT_EQ(host.randomCount, 0);
}

// Fractions are cut off, not rounded (5.9 gives 5), and NaN counts as too small. An out-of-range
// value is still accepted: the write succeeds, and both the reported count and the ring, with no
// Update, show the bounded number.
TEST(CircleShapeTest, CountsAreClampedAndBounded) {
  struct Case {
    float in;
    int32_t count;
  };
  const Case cases[] = {{0.0f, 1},
                        {-3.0f, 1},
                        {5.9f, 5},
                        {std::numeric_limits<float>::quiet_NaN(), 1},
                        {1e9f, kMaxRingPoints},
                        {-std::numeric_limits<float>::infinity(), 1}};
  RecordingHost host;
  auto shape = Make<CircleShape>(host);
  for (const Case& c : cases) {
    ASSERT_TRUE(Set(*shape, kCount, c.in));
    EXPECT_EQ(Get(*shape, kCount), static_cast<float>(c.count)) << c.in;
    EXPECT_EQ(shape->RingPoints().size(), static_cast<std::size_t>(c.count)) << c.in;
  }
}

TEST(CircleShapeTest, CountTrackScalesTheRingButNotTheReportedCount) {
  RecordingHost host;
  host.timeBase = 25;
  auto shape = Make<CircleShape>(host);
  Set(*shape, kCount, 8.0f);
  const float half = 0.5f;
  // A key scales the count: 8 x 0.5 leaves 4 active points, and birth index 6 then wraps to point
  // 2. The property goes on reporting the unscaled 8.
  ASSERT_EQ(shape->InsertKey(kCountTrack, 0.0f, &half), 1);
  shape->Update(0);
  EXPECT_EQ(Get(*shape, kCount), 8.0f);
  EXPECT_EQ(shape->ActiveCount(), 4);
  ASSERT_EQ(shape->RingPoints().size(), 4u);
  EXPECT_EQ(Birth(*shape, 6), shape->RingPoints()[2]);

  // The scalar track answers interpolated values between keys.
  const float two = 2.0f;
  shape->InsertKey(kCountTrack, 2.0f, &two);
  float value = 0;
  // Halfway between 0.5 at time 0 and 2 at time 2: 0.5 + 1.5 / 2 = 1.25.
  ASSERT_EQ(shape->GetKeyAtTime(kCountTrack, 1.0f, &value), 1);
  EXPECT_FLOAT_EQ(value, 1.25f);
  // Update takes frames and keys take seconds: at a time base of 25, frame 50 is time 2, so the
  // count is 8 x 2 = 16.
  shape->Update(50);  // factor 2
  EXPECT_EQ(shape->ActiveCount(), 16);

  struct Case {
    float factor;
    int32_t count;
  };
  // The bounds apply to the product, not just to the property: 8 x 1e9 is 8e9, more than an
  // int32_t holds, so it has to be limited before it becomes an integer.
  for (const Case& c :
       {Case{0.0f, 1}, Case{-1.0f, 1}, Case{1e9f, kMaxRingPoints}, Case{std::numeric_limits<float>::quiet_NaN(), 1}}) {
    shape->ClearKeys(kCountTrack);
    shape->InsertKey(kCountTrack, 0.0f, &c.factor);
    shape->Update(0);
    EXPECT_EQ(shape->ActiveCount(), c.count) << c.factor;
    EXPECT_EQ(shape->RingPoints().size(), static_cast<std::size_t>(c.count));
  }
  // An empty count track leaves the count as it was.
  shape->ClearKeys(kCountTrack);
  shape->Update(0);
  // The 1 is left over from the NaN case. Clearing the track does not bring back the 8 of the
  // property.
  EXPECT_EQ(shape->ActiveCount(), 1);
}

TEST(CircleShapeTest, OutlineOffBornAtTheShiftedCentreWithRandomDirections) {
  RecordingHost host;
  // A factor far from 1 makes it show if the vertical scale slips into the births or headings
  // below, which must not use it.
  host.scaleFactors[2] = 3.0f;
  auto shape = Make<CircleShape>(host);
  Set(*shape, kCount, 3.0f);
  shape->Update(0);
  const std::vector<Point2> ring = shape->RingPoints();
  ASSERT_TRUE(SetBits(*shape, kOutline, 0));
  // Switching the outline off keeps the ring; births just stop reading it.
  EXPECT_EQ(shape->RingPoints(), ring);
  const Point2 c = ShapeBase::kDefaultPosition;
  for (int32_t i : {0, 1, 2}) {
    EXPECT_EQ(Birth(*shape, i), Point2(c.x + kDefaultRadius, c.y + kDefaultRadius));
  }
  // A draw of 1 turns the heading 30 degrees from the emission angle of 180. The final count of
  // one draw also shows that the three births before it used none.
  host.ScriptRandom({1.0f});
  Point2 expected;
  ShapeBase::DirectionFromAngle(180.0f, 30.0f * kDegree, &expected);
  const Point2 d = Heading(*shape, 0);
  EXPECT_NEAR(d.x, expected.x, 1e-6f);
  EXPECT_NEAR(d.y, expected.y, 1e-6f);  // no vertical factor
  EXPECT_EQ(host.randomCount, 1);
}

// Since GetProperty refuses both flags, the saved document is the way to see what was stored. The
// outline is 1 there without having been set, so that is its value in a new circle.
TEST(CircleShapeTest, FlagsAreStoredButNotAnswered) {
  RecordingHost host;
  auto shape = Make<CircleShape>(host);
  float out = 0;
  EXPECT_FALSE(shape->GetProperty(kOutline, &out));
  EXPECT_FALSE(shape->GetProperty(kOrdered, &out));
  const int32_t before = host.modifiedCount;
  EXPECT_TRUE(SetBits(*shape, kOrdered, 1));
  EXPECT_EQ(host.modifiedCount, before + 1);
  ShapeDocument doc;
  doc.Save(*shape);
  EXPECT_EQ(doc.Node().child(kShapeElement).attribute(kOrdered).as_int(), 1);
  EXPECT_EQ(doc.Node().child(kShapeElement).attribute(kOutline).as_int(), 1);
}

// The order of the steps matters: each is judged against the frame and aspect remembered from the
// update before, so inserting or moving one changes what the later ones should expect.
TEST(CircleShapeTest, UpdateRebuildsTheRingByTheFrameRule) {
  // Each step: frame size and aspect for one update, and whether that update
  // rebuilds the ring (seen as the ring following a moved base position).
  struct Step {
    int32_t width, height, a, b;
    bool rebuilds;
  };
  const Step steps[] = {
      {720, 480, 1, 1, true},                      // any non-zero height rebuilds
      {720, 480, 1, 1, true}, {0, 0, 1, 1, true},  // width 0 differs from the remembered 480
      {0, 0, 1, 1, false},                         // width equals the remembered height 0
      {0, 0, 2, 1, true},                          // aspect a changed
      {0, 0, 2, 1, false},    {0, 0, 2, 3, true},  // aspect b changed
      {5, 0, 2, 3, true},                          // width 5 differs from the remembered 0
  };
  FrameHost host;
  auto shape = Make<CircleShape>(host);
  float x = 0.0f;
  for (const Step& s : steps) {
    host.frameWidth = s.width;
    host.frameHeight = s.height;
    host.pixelAspect[0] = s.a;
    host.pixelAspect[1] = s.b;
    // A rebuild around an unmoved centre would give the same points and go unseen, so each step
    // shifts the base position first.
    x += 0.01f;
    shape->ClearKeys(kPositionTrack);  // leave the base position alone
    float slot = x;
    shape->SetProperty(kPositionX, &slot);
    // Taken after the property write, which rebuilds the ring itself, so that only the work of
    // Update is measured.
    const Point2 before = shape->RingPoints()[0];
    shape->Update(0);
    const bool moved = !(shape->RingPoints()[0] == before);
    EXPECT_EQ(moved, s.rebuilds) << s.width << "x" << s.height << " " << s.a << ":" << s.b;
  }
}

TEST(CircleShapeTest, SaveThenLoadReproducesPropertiesTracksAndSeededBirths) {
  RecordingHost host;
  host.timeBase = 10;
  auto source = Make<CircleShape>(host);
  Set(*source, kRadius, 0.15f);
  Set(*source, kCount, 6.0f);
  SetBits(*source, kOrdered, 1);
  Set(*source, kSpreadAngle, 120.0f);
  const auto p0 = PointKeyValue(0.0f, 0.0f);
  const auto p1 = PointKeyValue(0.2f, 0.1f, 0.05f, 0.0f, 3.0f, 4.0f);
  source->InsertKey(kPositionTrack, 0.0f, p0.data());
  source->InsertKey(kPositionTrack, 3.0f, p1.data());
  const float f0 = 1.0f, f1 = 2.5f;
  source->InsertKey(kCountTrack, 0.0f, &f0);
  source->InsertKey(kCountTrack, 4.0f, &f1);
  ShapeDocument doc;
  doc.Save(*source);

  RecordingHost loadHost;
  loadHost.timeBase = 10;
  auto loaded = Make<CircleShape>(loadHost);
  const int32_t before = loadHost.modifiedCount;
  doc.Load(*loaded);
  // These notifications do not come from the tracks: the next test loads both tracks alone and
  // counts none.
  EXPECT_EQ(loadHost.modifiedCount, before + 4);
  EXPECT_EQ(Get(*loaded, kRadius), 0.15f);
  EXPECT_EQ(Get(*loaded, kCount), 6.0f);
  EXPECT_EQ(loaded->GetKeyCount(kPositionTrack), 2);
  EXPECT_EQ(loaded->GetKeyCount(kCountTrack), 2);
  ShapeDocument again;
  again.Save(*loaded);
  // Comparing the text of a second save also covers what is not read back one by one, such as the
  // spread angle and the values in the keys.
  EXPECT_EQ(again.Text(), doc.Text());

  // Ring births and random headings take different paths, so both are compared. The hosts are
  // seeded again for each pass because a run can use up random numbers, and equal draws need equal
  // starting points.
  for (int32_t outline : {1, 0}) {
    SetBits(*source, kOutline, outline);
    SetBits(*loaded, kOutline, outline);
    host.Seed(11);
    loadHost.Seed(11);
    EXPECT_EQ(BirthRun(*source, 50, 7), BirthRun(*loaded, 50, 7));
  }
}

TEST(CircleShapeTest, LoadWithoutShapeElementStillLoadsBothTracks) {
  RecordingHost host;
  auto shape = Make<CircleShape>(host);
  Set(*shape, kRadius, 0.3f);
  const int32_t before = host.modifiedCount;
  ShapeDocument doc;
  doc.Parse(
      "<object><positionTrack><key t='0' x='1' y='2' tx='0' ty='0' ax='0' ay='0'/></positionTrack>"
      "<countTrack><key t='0' v='3'/><key t='1' v='4'/></countTrack></object>");
  doc.Load(*shape);
  EXPECT_EQ(host.modifiedCount, before);
  EXPECT_EQ(Get(*shape, kRadius), 0.3f);
  EXPECT_EQ(shape->GetKeyCount(kPositionTrack), 1);
  EXPECT_EQ(shape->GetKeyCount(kCountTrack), 2);

  // A document count of 1e9 is bounded like a property write.
  doc.Parse("<object><shapeElement count='1000000000'/></object>");
  doc.Load(*shape);
  EXPECT_EQ(Get(*shape, kCount), static_cast<float>(kMaxRingPoints));
  // An attribute missing from the element leaves its property alone, here the radius of 0.3.
  EXPECT_EQ(Get(*shape, kRadius), 0.3f);
}

TEST(CircleShapeTest, ASettingWhoseRebuildFailsIsTakenBack) {
  // The ring's rebuild asks the host for the vertical factor of every
  // point; a host that throws there stands for running out of memory.
  ThrowingHost host;
  ShapePtr shape = MakeShape(host, kCircleShapeName);
  // Borrowed from the owning pointer to reach the ring and the active count; valid only while
  // shape lives.
  auto* circle = static_cast<CircleShape*>(shape.get());
  Set(*shape, kCount, 3.0f);
  const std::vector<Point2> ring = circle->RingPoints();
  const int32_t notified = host.modifiedCount;
  host.throwOnScaleFactor = true;
  EXPECT_FALSE(Set(*shape, kRadius, 0.3f));
  EXPECT_FALSE(Set(*shape, kCount, 8.0f));
  // The flag is already 1, yet writing it rebuilds the ring and so fails like the others.
  EXPECT_FALSE(SetBits(*shape, kOutline, 1));
  host.throwOnScaleFactor = false;
  EXPECT_EQ(Get(*shape, kRadius), kDefaultRadius);
  EXPECT_EQ(Get(*shape, kCount), 3.0f);
  // Neither the 8 points asked for nor a partly built ring may remain, and a setting taken back
  // sends no notification.
  EXPECT_EQ(circle->ActiveCount(), 3);
  EXPECT_EQ(circle->RingPoints(), ring);
  EXPECT_EQ(host.modifiedCount, notified);

  // A base position is taken back too (the base had already notified).
  host.throwOnScaleFactor = true;
  EXPECT_FALSE(Set(*shape, kPositionX, 0.9f));
  host.throwOnScaleFactor = false;
  EXPECT_EQ(Get(*shape, kPositionX), ShapeBase::kDefaultPosition.x);
  EXPECT_EQ(circle->RingPoints(), ring);
}

TEST(CircleShapeTest, CloneOwnsItsTracksAndRing) {
  RecordingHost host;
  auto source = Make<CircleShape>(host);
  Set(*source, kCount, 5.0f);
  const float factor = 2.0f;
  source->InsertKey(kCountTrack, 0.0f, &factor);
  Owned<CircleShape> copy(static_cast<CircleShape*>(source->Clone()));
  ASSERT_NE(copy, nullptr);
  // A track copied member by member would still name the source as its owner, so the clone has to
  // point its tracks at itself.
  EXPECT_EQ(copy->CountTrack().GetOwner(), copy.get());
  EXPECT_EQ(copy->PositionTrack().GetOwner(), copy.get());
  EXPECT_EQ(copy->RingPoints(), source->RingPoints());
  copy->ClearKeys(kCountTrack);
  EXPECT_EQ(source->GetKeyCount(kCountTrack), 1);
  source->Update(0);
  copy->Update(0);
  // The source applies its key, 5 x 2 = 10. The copy's track is empty, so it keeps the 5 it was
  // cloned with; the source had not been updated since its key went in.
  EXPECT_EQ(source->ActiveCount(), 10);
  EXPECT_EQ(copy->ActiveCount(), 5);
}

}  // namespace
}  // namespace motes::testing
