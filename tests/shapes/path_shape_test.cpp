/*
 * Tests a shape that places births along a path of points, either step by step in index order or
 * at random places. Commands add, set, read and remove points through small records, and the
 * births follow from the points, the step count and the position set by Update. The ordered walk
 * has count steps per segment plus one for the last point, and then starts again. The random mode
 * draws a segment first and then a place on it.
 */
#include "shapes/path_shape.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

#include "motes/keys.h"
#include "shapes/shape_constants.h"
#include "tests/shapes/shape_test_support.h"

namespace motes::testing {
namespace {

Point2 Birth(PathShape& shape, int32_t index) {
  Point2 p;
  shape.GetBirthPosition(index, &p.x, &p.y);
  return p;
}

// For commands that take an index, the first float slot carries the bits of an integer, not its
// value as a float. The coordinates then move to the second and third slots, whereas kAddPoint has
// x and y in the first two.
PathPointRecord IndexRecord(int32_t index, float x = 0, float y = 0) {
  PathPointRecord r{0, x, y};
  SetSlotBits(&r.f0, index);
  return r;
}

// Replaces the points through the public commands, so each removal and addition also notifies the
// host. Tests that count notifications must remember the count after this call.
void SetPoints(PathShape& shape, const std::vector<Point2>& points) {
  // Removing index 0 shifts the rest down, so the loop ends once the path is empty. It relies on
  // each removal succeeding.
  while (!shape.Points().empty()) {
    PathPointRecord r = IndexRecord(0);
    shape.DoCommand(kRemovePoint, &r);
  }
  for (const Point2& p : points) {
    PathPointRecord r{p.x, p.y, 0};
    ASSERT_EQ(shape.DoCommand(kAddPoint, &r), 1);
  }
}

// One segment with count 10 gives 10 * 1 + 1 = 11 steps, the indexes 0 to 10. Points are offsets
// from the shape's position, which is why c is added to each expectation.
TEST(PathShapeTest, DefaultPathWalksElevenStepsFromFirstToLastPoint) {
  RecordingHost host;
  auto shape = Make<PathShape>(host);
  EXPECT_EQ(host.modifiedCount, 0);
  EXPECT_EQ(Get(*shape, kCount), 10.0f);
  EXPECT_EQ(GetBits(*shape, kOrdered), 0);
  ASSERT_EQ(shape->Points().size(), 2u);
  EXPECT_EQ(shape->Points()[0], Point2(kDefaultPathFirstX, 0.0f));
  EXPECT_EQ(shape->Points()[1], Point2(kDefaultPathSecondX, 0.0f));

  SetBits(*shape, kOrdered, 1);
  shape->Update(0);
  const Point2 c = ShapeBase::kDefaultPosition;
  for (int32_t i = 0; i <= 10; ++i) {
    const float f = static_cast<float>(i) / 10.0f;
    const Point2 p = Birth(*shape, i);
    EXPECT_FLOAT_EQ(p.x, c.x + kDefaultPathFirstX + (kDefaultPathSecondX - kDefaultPathFirstX) * f) << i;
    EXPECT_FLOAT_EQ(p.y, c.y) << i;
  }
  // Compared without tolerance: the closing step must give the end point itself, not an
  // interpolation that is nearly there.
  EXPECT_EQ(Birth(*shape, 10).x, c.x + kDefaultPathSecondX);  // exactly the last point
  EXPECT_EQ(Birth(*shape, 11), Birth(*shape, 0));
  // Negative indexes need a true modulo. -1 becomes 10, where the plain remainder in C++ would
  // stay -1.
  EXPECT_EQ(Birth(*shape, -1), Birth(*shape, 10));  // wrapped into the walk
  EXPECT_EQ(host.randomCount, 0);
}

TEST(PathShapeTest, OrderedWalkOverThreePointsVisitsMiddlesAndCorners) {
  RecordingHost host;
  auto shape = Make<PathShape>(host);
  SetPoints(*shape, {{0, 0}, {1, 0}, {1, 2}});
  SetBits(*shape, kOrdered, 1);
  Set(*shape, kCount, 2.0f);
  shape->Update(0);
  const Point2 c = ShapeBase::kDefaultPosition;
  // Two segments at 2 steps each plus the last point make a walk of 5. Index 1 is the middle of
  // the first segment, index 2 the corner, index 3 the middle of the second, and index 5 is back
  // at the start. Both segments get 2 steps although the second is twice as long.
  const Point2 expected[] = {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {1, 2}, {0, 0}};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(Birth(*shape, i).x, c.x + expected[i].x) << i;
    EXPECT_FLOAT_EQ(Birth(*shape, i).y, c.y + expected[i].y) << i;
  }
}

TEST(PathShapeTest, HugeStepCountsDoNotOverflowTheWalk) {
  RecordingHost host;
  auto shape = Make<PathShape>(host);
  SetPoints(*shape, {{0, 0}, {1, 0}, {2, 0}});
  SetBits(*shape, kOrdered, 1);
  Set(*shape, kCount, 1e30f);  // saturates at the int32 maximum
  // The stored integer is 2147483647. A float cannot hold that number, and reading it back rounds
  // up to 2147483648.
  EXPECT_EQ(Get(*shape, kCount), 2147483648.0f);
  shape->Update(0);
  const Point2 c = ShapeBase::kDefaultPosition;
  EXPECT_EQ(Birth(*shape, 0).x, c.x);
  // The walk has 2 * 2147483647 + 1 steps, more than an int32 can hold, so its length needs wider
  // arithmetic. A wrapped product would make the index run off the path; the bounds allow any
  // place between the first and last point.
  const Point2 late = Birth(*shape, std::numeric_limits<int32_t>::max());
  EXPECT_GE(late.x, c.x);
  EXPECT_LE(late.x, c.x + 2.0f);
}

// Two draws make one birth, and their order matters because the scripted values are handed out in
// sequence.
TEST(PathShapeTest, RandomBirthsPickASegmentThenAPlaceOnIt) {
  RecordingHost host;
  auto shape = Make<PathShape>(host);
  SetPoints(*shape, {{0, 0}, {1, 0}, {1, 1}});
  shape->Update(0);
  const Point2 c = ShapeBase::kDefaultPosition;
  struct Case {
    float segment;  // RandomBelowOne
    float place;    // Random
    Point2 offset;
  };
  // With two segments the first draw is doubled and cut to an integer: 0.49 gives 0.98 and segment
  // 0, while 0.5 gives 1. A draw of 1.0 would give 2, one past the end, and is held at segment 1.
  // The second draw may be 1 and then reaches the end of the segment.
  const Case cases[] = {{0.0f, 0.0f, {0, 0}},
                        {0.49f, 0.5f, {0.5f, 0}},
                        {0.5f, 0.25f, {1, 0.25f}},
                        {0.99f, 1.0f, {1, 1}},
                        {1.0f, 0.5f, {1, 0.5f}}};  // a source handing out 1 stays on the last segment
  for (const Case& k : cases) {
    host.ScriptRandom({k.segment, k.place});
    const Point2 p = Birth(*shape, 0);
    EXPECT_FLOAT_EQ(p.x, c.x + k.offset.x) << k.segment;
    EXPECT_FLOAT_EQ(p.y, c.y + k.offset.y) << k.segment;
  }
}

TEST(PathShapeTest, EmptyAndSinglePointPaths) {
  RecordingHost host;
  auto shape = Make<PathShape>(host);
  shape->Update(0);
  const Point2 c = ShapeBase::kDefaultPosition;
  // The points are removed after Update and the births change at once, so they are computed from
  // the present points and not from a copy made by Update.
  SetPoints(*shape, {});
  for (int32_t ordered : {0, 1}) {
    SetBits(*shape, kOrdered, ordered);
    // Without points both modes fall back to the position itself.
    EXPECT_EQ(Birth(*shape, 3), c);
  }
  SetPoints(*shape, {{0.25f, -0.125f}});
  // The loop leaves the shape in ordered mode. One point has no segment, so the walk has a single
  // step and index 3 wraps onto it.
  EXPECT_EQ(Birth(*shape, 3), Point2(c.x + 0.25f, c.y - 0.125f));
  EXPECT_EQ(host.randomCount, 0);
}

// Runs the four point commands on the default path, then the same commands with indexes just
// outside it.
TEST(PathShapeTest, PointCommandsAndTheirIndexChecks) {
  RecordingHost host;
  auto shape = Make<PathShape>(host);
  PathPointRecord add{0.5f, 0.75f, 0};
  EXPECT_EQ(shape->DoCommand(kAddPoint, &add), 1);
  EXPECT_EQ(host.modifiedCount, 1);
  ASSERT_EQ(shape->Points().size(), 3u);

  PathPointRecord set = IndexRecord(0, 0.1f, 0.2f);
  EXPECT_EQ(shape->DoCommand(kSetPoint, &set), 1);
  EXPECT_EQ(host.modifiedCount, 2);
  // The coordinates start at 0 in this record, so the values checked below were written into it by
  // the command.
  PathPointRecord get = IndexRecord(0);
  EXPECT_EQ(shape->DoCommand(kGetPoint, &get), 1);
  EXPECT_EQ(get.f1, 0.1f);
  EXPECT_EQ(get.f2, 0.2f);
  EXPECT_EQ(host.modifiedCount, 2);  // queries never notify

  PathPointRecord remove = IndexRecord(1);
  EXPECT_EQ(shape->DoCommand(kRemovePoint, &remove), 1);
  EXPECT_EQ(host.modifiedCount, 3);
  // The addition came after the two default points. Index 0 was then overwritten and index 1, the
  // second default, removed, which moved the added point down.
  const std::vector<Point2> expected = {{0.1f, 0.2f}, {0.5f, 0.75f}};
  EXPECT_EQ(shape->Points(), expected);

  // Out-of-range indexes change nothing; set and remove still answer 1 and
  // notify, get answers 0 and never notifies.
  struct Case {
    const char* command;
    int32_t index;
    int32_t result;
  };
  // With two points left, 2 is the first index past the end and -1 the last before the start.
  for (const Case& k :
       {Case{kSetPoint, -1, 1}, Case{kSetPoint, 2, 1}, Case{kRemovePoint, -1, 1}, Case{kRemovePoint, 2, 1},
        Case{kGetPoint, 2, 0}, Case{kGetPoint, -1, 0}, Case{"unknownCommand", 0, 0}}) {
    PathPointRecord r = IndexRecord(k.index, 9, 9);
    EXPECT_EQ(shape->DoCommand(k.command, &r), k.result) << k.command << " " << k.index;
    // A refused read leaves the 9 in the record, so a caller must check the result before using
    // the coordinates.
    EXPECT_EQ(r.f1, 9.0f);
  }
  EXPECT_EQ(shape->DoCommand(kAddPoint, nullptr), 0);
  EXPECT_EQ(shape->DoCommand(nullptr, &add), 0);
  // Three notifications from the valid edits and four from the out-of-range set and remove calls;
  // the reads, the unknown key and the null arguments add none.
  EXPECT_EQ(host.modifiedCount, 3 + 4);
  EXPECT_EQ(shape->Points(), expected);
}

TEST(PathShapeTest, CommandsReadNoMoreOfTheArgumentThanTheyTake) {
  // Arguments in heap buffers of exactly their own size, so that the
  // sanitizer build catches a read past the end: a text given to whatever
  // shape is attached, and the point commands that take fewer than three
  // fields.
  RecordingHost host;
  auto shape = Make<PathShape>(host);
  const std::vector<Point2> before = shape->Points();
  // The key has to be recognised before the argument is touched. These texts have 1 to 3 bytes
  // with their terminator, so reading even one four-byte field would run past them.
  for (const char* key : {kSetFileName, "unknownCommand"}) {
    for (const std::size_t size : {1u, 2u, 3u}) {
      auto exact = std::make_unique<char[]>(size);
      // make_unique zeroes the array, so the last byte stays as the terminator.
      std::fill_n(exact.get(), size - 1, 'a');
      EXPECT_EQ(shape->DoCommand(key, exact.get()), 0) << key << " " << size;
    }
  }
  EXPECT_EQ(host.modifiedCount, 0);
  EXPECT_EQ(shape->Points(), before);

  // kRemovePoint takes the index alone, kAddPoint x and y.
  auto index = std::make_unique<int32_t>(0);
  // The buffer holds a single int32. Copying a whole three-field record before looking at the
  // command would read beyond it.
  EXPECT_EQ(shape->DoCommand(kRemovePoint, index.get()), 1);
  auto xy = std::make_unique<float[]>(2);
  xy[0] = 0.5f;
  xy[1] = 0.25f;
  EXPECT_EQ(shape->DoCommand(kAddPoint, xy.get()), 1);
  const std::vector<Point2> edited = {before[1], {0.5f, 0.25f}};
  EXPECT_EQ(shape->Points(), edited);
  EXPECT_EQ(host.modifiedCount, 2);
}

TEST(PathShapeTest, SaveThenLoadReplacesTheDefaultPointsAndReproducesBirths) {
  RecordingHost host;
  host.timeBase = 5;
  auto source = Make<PathShape>(host);
  SetPoints(*source, {{0, 0}, {0.1f, 0.2f}, {-0.3f, 0.1f}, {0.4f, -0.4f}, {0.05f, 0.05f}});
  Set(*source, kCount, 3.0f);
  SetBits(*source, kOrdered, 1);
  const auto k0 = PointKeyValue(0.0f, 0.1f), k1 = PointKeyValue(0.3f, 0.0f);
  source->InsertKey(kPositionTrack, 0.0f, k0.data());
  source->InsertKey(kPositionTrack, 4.0f, k1.data());
  ShapeDocument doc;
  doc.Save(*source);

  RecordingHost loadHost;
  loadHost.timeBase = 5;
  auto loaded = Make<PathShape>(loadHost);
  doc.Load(*loaded);
  // Five points arrive but only two notifications are counted, so points are not loaded through
  // kAddPoint, which notifies for each.
  EXPECT_EQ(loadHost.modifiedCount, 2);
  EXPECT_EQ(loaded->Points(), source->Points());
  EXPECT_EQ(Get(*loaded, kCount), 3.0f);
  EXPECT_EQ(loaded->GetKeyCount(kPositionTrack), 2);
  for (int32_t ordered : {1, 0}) {
    SetBits(*source, kOrdered, ordered);
    SetBits(*loaded, kOrdered, ordered);
    // Both sources restart from the same seed for each mode, so draws made in one pass cannot
    // influence the next.
    host.Seed(21);
    loadHost.Seed(21);
    EXPECT_EQ(BirthRun(*source, 30, 5), BirthRun(*loaded, 30, 5));
  }
}

// Properties and points are treated differently when absent: a missing shape element keeps the
// values, while the points are replaced by whatever the document has, even by none.
TEST(PathShapeTest, LoadWithoutElementsKeepsPropertiesAndEmptiesThePath) {
  RecordingHost host;
  auto shape = Make<PathShape>(host);
  Set(*shape, kCount, 4.0f);
  const int32_t before = host.modifiedCount;
  ShapeDocument doc;
  doc.Parse("<object><point pointX='0.5'/><point pointY='0.25'/></object>");
  doc.Load(*shape);
  EXPECT_EQ(host.modifiedCount, before);
  EXPECT_EQ(Get(*shape, kCount), 4.0f);
  // A point with one coordinate missing is still added, with 0 in its place, and the two default
  // points are gone.
  const std::vector<Point2> partial = {{0.5f, 0}, {0, 0.25f}};
  EXPECT_EQ(shape->Points(), partial);

  doc.Parse("<object/>");
  doc.Load(*shape);
  EXPECT_TRUE(shape->Points().empty());
}

}  // namespace
}  // namespace motes::testing
