/*
 * Checks an edge map that copies the host's frame, filters the copy and answers lookups given as
 * fractions of the frame's width and height. PaintRowStep supplies a black-to-white step, Refresh
 * turns it into a map for a frame number and an orientation, and the tests then probe IsEdge or
 * compare whole buffers through Pixels. Refresh does new work only for a number later than
 * LastEdgeTime, so a test that wants a second pass on one map must raise the number or call Reset.
 * The snapshot test sends maps through WriteState and ReadState and feeds the reader damaged
 * bytes.
 */
#include "imaging/edge_map.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "imaging/edge_filter.h"
#include "model/bitmap.h"
#include "model/state_reader.h"
#include "model/state_writer.h"
#include "tests/support/recording_host.h"

namespace motes {
namespace {

using testing::RecordingHost;

// Paints the host's frame: rows above `stepRow` black, the rest white.
void PaintRowStep(RecordingHost& host, int32_t width, int32_t height, int32_t stepRow) {
  // The size comes first because the loop below addresses `height` rows of `width` pixels.
  host.SetFrameSize(width, height);
  Bitmap& frame = host.Frame();
  for (int32_t y = 0; y < height; ++y) {
    // All four bytes of a pixel are set, so alpha is 0 above the step and 255 from it on.
    std::memset(frame.PixelAddress(0, y), y < stepRow ? 0 : 255, static_cast<std::size_t>(width) * 4);
  }
}

// Copies stride × height bytes from the first row on, so row padding would be compared too and the
// stride must be positive. An image without pixels gives an empty vector.
std::vector<uint8_t> Pixels(const Bitmap& image) {
  if (image.GetBits() == nullptr) return {};
  return std::vector<uint8_t>(image.GetBits(),
                              image.GetBits() + static_cast<std::size_t>(image.GetStride()) * image.GetHeight());
}

TEST(EdgeMapTest, RefreshFiltersACopyOfTheFrame) {
  RecordingHost host;
  PaintRowStep(host, 10, 8, 2);
  // Taken before Refresh, so the later comparison shows that filtering left the host's frame
  // alone.
  const std::vector<uint8_t> frameBefore = Pixels(host.Frame());

  EdgeMap map;
  // -1 lies before frame 0, which is why a first Refresh at frame 0 counts as later.
  EXPECT_EQ(map.LastEdgeTime(), -1);
  EXPECT_FALSE(map.IsEdge(0.2f, 0.3f));  // no pixels yet
  map.Refresh(&host, 0, 0);

  EXPECT_EQ(map.LastEdgeTime(), 0);
  ASSERT_EQ(map.Image().GetWidth(), 10);
  ASSERT_EQ(map.Image().GetHeight(), 8);
  EXPECT_EQ(Pixels(host.Frame()), frameBefore);
  Bitmap expected;
  expected.CopyFrom(host.Frame());
  // The reference result comes from the scalar filter with the same orientation, 0, that Refresh
  // was given.
  EdgeFilterScalar(expected, 0);
  EXPECT_EQ(Pixels(map.Image()), Pixels(expected));

  // Blocks at x = 1, 3, 5 cover columns 1..6 of rows 2 and 3. Column
  // trunc(10 × x), row trunc(8 × y).
  EXPECT_TRUE(map.IsEdge(0.1f, 0.25f));    // (1, 2)
  EXPECT_TRUE(map.IsEdge(0.65f, 0.49f));   // (6, 3)
  // These four probes each lie one pixel outside the white area: left, right, below and above.
  EXPECT_FALSE(map.IsEdge(0.09f, 0.25f));  // (0, 2)
  EXPECT_FALSE(map.IsEdge(0.75f, 0.25f));  // (7, 2)
  EXPECT_FALSE(map.IsEdge(0.5f, 0.5f));    // (5, 4)
  EXPECT_FALSE(map.IsEdge(0.5f, 0.2f));    // (5, 1)
}

TEST(EdgeMapTest, LookupsOutsideTheFrameAreNoEdges) {
  RecordingHost host;
  // A map that is white at (1..2, 2..3) only: a 5 x 6 frame.
  PaintRowStep(host, 5, 6, 2);
  EdgeMap map;
  map.Refresh(&host, 0, 0);
  ASSERT_TRUE(map.IsEdge(0.2f, 0.34f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Still inside the frame: trunc(5 × x) is column 4 and trunc(6 × y) is row 5, both past the
  // white block.
  const float justBelowOne = std::nextafter(1.0f, 0.0f);
  // The ordinary coordinate of each pair hits the white block (0.3 gives column 1, 0.4 gives row
  // 2), so the other one alone must cause the refusal.
  for (auto [x, y] : {std::pair{-0.01f, 0.4f}, std::pair{1.0f, 0.4f}, std::pair{0.3f, -0.0001f}, std::pair{0.3f, 1.0f},
                      std::pair{nan, 0.4f}, std::pair{0.3f, nan}, std::pair{inf, 0.4f}, std::pair{0.3f, -inf},
                      std::pair{justBelowOne, 0.4f}, std::pair{0.3f, justBelowOne}}) {
    EXPECT_FALSE(map.IsEdge(x, y)) << x << ", " << y;
  }
}

TEST(EdgeMapTest, RefreshRunsOncePerLaterFrame) {
  RecordingHost host;
  PaintRowStep(host, 8, 8, 2);
  EdgeMap map;
  map.Refresh(&host, 10, 0);
  const std::vector<uint8_t> first = Pixels(map.Image());
  ASSERT_TRUE(map.IsEdge(0.2f, 0.3f));

  // The picture changes, but the same frame and earlier frames keep the map.
  PaintRowStep(host, 8, 8, 4);
  for (int32_t frame : {10, 9, 0, -5}) {
    map.Refresh(&host, frame, 0);
    EXPECT_EQ(map.LastEdgeTime(), 10);
    EXPECT_EQ(Pixels(map.Image()), first);
  }
  map.Refresh(&host, 11, 0);
  EXPECT_EQ(map.LastEdgeTime(), 11);
  // Row trunc(8 × 0.3) = 2 lost its edge when the step moved down to row 4.
  EXPECT_FALSE(map.IsEdge(0.2f, 0.3f));
  EXPECT_TRUE(map.IsEdge(0.2f, 0.55f));  // row 4
}

TEST(EdgeMapTest, FollowsFrameSizeAndOrientation) {
  RecordingHost host;
  PaintRowStep(host, 8, 8, 2);
  EdgeMap map;
  map.Refresh(&host, 0, 1);  // horizontal kernel: a row step is no edge
  EXPECT_FALSE(map.IsEdge(0.2f, 0.3f));

  PaintRowStep(host, 30, 12, 2);
  // The number has to rise from 0 to 1 here, or Refresh would keep the 8 x 8 map.
  map.Refresh(&host, 1, 0);
  EXPECT_EQ(map.Image().GetWidth(), 30);
  EXPECT_EQ(map.Image().GetHeight(), 12);
  EXPECT_EQ(map.Image().GetStride(), 120);
  EXPECT_TRUE(map.IsEdge(0.5f, 0.2f));
}

TEST(EdgeMapTest, VectorLevelGivesTheSameMap) {
  RecordingHost host;
  // Both sides are odd, so a row does not divide into whole groups of 4, 8 or 16 pixels.
  host.SetFrameSize(37, 29);
  Bitmap& frame = host.Frame();
  for (int32_t y = 0; y < 29; ++y) {
    for (int32_t x = 0; x < 37; ++x) {
      uint8_t* p = frame.PixelAddress(x, y);
      // Each colour channel varies in its own way: blue changes from pixel to pixel, green in
      // stripes three columns wide, red in bands two rows high.
      p[0] = static_cast<uint8_t>((x * 37) ^ (y * 11));
      p[1] = static_cast<uint8_t>(((x / 3) & 1) ? 250 : 10);
      p[2] = static_cast<uint8_t>(((y / 2) & 1) ? 240 : 0);
      p[3] = 255;
    }
  }
  // Two maps are needed, since one map would ignore a second Refresh at frame 0. The level must be
  // set on the host before each call.
  EdgeMap plain, vector;
  host.simdLevel = 0;
  plain.Refresh(&host, 0, 0);
  host.simdLevel = 3;
  vector.Refresh(&host, 0, 0);
  EXPECT_EQ(Pixels(plain.Image()), Pixels(vector.Image()));
}

TEST(EdgeMapTest, MissingFrameOrHostLeavesNoPixels) {
  RecordingHost host;
  PaintRowStep(host, 8, 8, 2);
  EdgeMap map;
  map.Refresh(nullptr, 0, 0);
  // A null host does not record the frame number, so the Refresh at frame 0 below still runs.
  EXPECT_EQ(map.LastEdgeTime(), -1);
  map.Refresh(&host, 0, 0);
  ASSERT_TRUE(map.IsEdge(0.2f, 0.3f));

  host.ClearFrameBuffer();
  map.Refresh(&host, 3, 0);
  // Unlike a null host, a host without a frame buffer does record the number, and the pixels of
  // frame 0 are dropped.
  EXPECT_EQ(map.LastEdgeTime(), 3);
  EXPECT_EQ(map.Image().GetBits(), nullptr);
  EXPECT_FALSE(map.IsEdge(0.2f, 0.3f));
}

TEST(EdgeMapTest, ResetStartsOver) {
  RecordingHost host;
  PaintRowStep(host, 8, 8, 2);
  EdgeMap map;
  map.Refresh(&host, 20, 0);
  map.Reset();
  EXPECT_EQ(map.LastEdgeTime(), -1);
  EXPECT_EQ(map.Image().GetBits(), nullptr);
  EXPECT_FALSE(map.IsEdge(0.2f, 0.3f));
  // Frame 0 is earlier than 20 and would be ignored if Reset had not put the time back to -1.
  map.Refresh(&host, 0, 0);
  EXPECT_EQ(map.LastEdgeTime(), 0);
  EXPECT_TRUE(map.IsEdge(0.2f, 0.3f));
}

// A map through a snapshot and back, as RestoreState reads it.
std::vector<unsigned char> Written(const EdgeMap& map) {
  // A writer without a buffer only counts, so the first pass yields the size and the second fills
  // a buffer of exactly that size. Both passes must write the same number of bytes.
  StateWriter counter;
  map.WriteState(counter);
  std::vector<unsigned char> bytes(counter.Size());
  StateWriter out(bytes.data(), bytes.size());
  map.WriteState(out);
  EXPECT_FALSE(out.Overflowed());
  return bytes;
}

TEST(EdgeMapTest, ASnapshotGivesBackTheSameMapWhateverItHolds) {
  RecordingHost host;
  PaintRowStep(host, 37, 21, 10);
  EdgeMap filtered;
  filtered.Refresh(&host, 4, 0);
  EdgeMap poked;
  poked.Refresh(&host, 9, 0);
  // Pixels the filter never writes must survive too (whole rows then).
  poked.Image().PixelAddress(3, 5)[1] = 77;
  // The null entry stands for a map that was never refreshed: time -1 and no pixels must survive
  // the round trip as well.
  for (const EdgeMap* map : std::vector<const EdgeMap*>{&filtered, &poked, nullptr}) {
    EdgeMap empty;
    const EdgeMap& source = map != nullptr ? *map : empty;
    const std::vector<unsigned char> bytes = Written(source);
    EdgeMap copy;
    copy.Refresh(&host, 1, 1);  // whatever it held before goes
    StateReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(copy.ReadState(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(copy.LastEdgeTime(), source.LastEdgeTime());
    EXPECT_EQ(copy.Image().GetWidth(), source.Image().GetWidth());
    EXPECT_EQ(Pixels(copy.Image()), Pixels(source.Image()));
  }
  // The filter's black and white take a bit a pixel, other pixels whole rows.
  EXPECT_LT(Written(filtered).size(), 37u * 21u / 8u + 32u);
  // For 37 × 21 = 777 pixels the limits are 97 + 32 = 129 bytes for the packed form and 3108 bytes
  // for whole rows.
  EXPECT_GT(Written(poked).size(), 37u * 21u * 4u);

  // Cut short or claiming more pixels than it holds: refused.
  std::vector<unsigned char> bytes = Written(filtered);
  for (const std::size_t cut : {std::size_t{3}, std::size_t{13}, bytes.size() - 1}) {
    EdgeMap copy;
    StateReader in(bytes.data(), cut);
    EXPECT_FALSE(copy.ReadState(in)) << cut;
  }
  const int32_t huge = 1 << 20;
  // Replaces the 32-bit value at offset 4 with 1048576 while the byte count stays the same, so
  // ReadState must check the claim against the data that is left.
  std::memcpy(bytes.data() + 4, &huge, sizeof huge);
  EdgeMap copy;
  StateReader in(bytes.data(), bytes.size());
  EXPECT_FALSE(copy.ReadState(in));
}

}  // namespace
}  // namespace motes
