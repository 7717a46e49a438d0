#include "host/render/checkpoint_store.h"

#include <gtest/gtest.h>
#include <vector>

namespace motes::host {
namespace {

// A checkpoint of `frame` holding about `bytes` bytes.
Checkpoint Fake(int32_t frame, std::size_t bytes = 1000) {
  Checkpoint c;
  c.frame = frame;
  Checkpoint::Snapshot& s = c.effects.emplace_back();
  s.bytes.reset(new unsigned char[bytes]);
  s.size = bytes;
  return c;
}

std::vector<int32_t> Frames(const CheckpointStore& store, int32_t last) {
  std::vector<int32_t> frames;
  for (int32_t f = 0; f <= last; ++f) {
    const Checkpoint* c = store.Nearest(f);
    if (c != nullptr && c->frame == f) frames.push_back(f);
  }
  return frames;
}

TEST(CheckpointStoreTest, CheckpointsLieOnTheSpacingAndTheNearestBeforeIsFound) {
  CheckpointStore store(10, 5);
  EXPECT_EQ(store.Nearest(100), nullptr);
  EXPECT_TRUE(store.Wants(10));
  EXPECT_TRUE(store.Wants(25));
  EXPECT_FALSE(store.Wants(12));
  EXPECT_FALSE(store.Wants(5)) << "before the origin";
  for (int32_t f : {10, 15, 20, 30}) ASSERT_TRUE(store.Add(Fake(f)));
  EXPECT_FALSE(store.Wants(15)) << "held already";
  EXPECT_EQ(store.Nearest(9), nullptr);
  EXPECT_EQ(store.Nearest(10)->frame, 10);
  EXPECT_EQ(store.Nearest(29)->frame, 20);
  EXPECT_EQ(store.Nearest(1000)->frame, 30);
  store.Remove(20);
  EXPECT_EQ(store.Nearest(29)->frame, 15);
  EXPECT_EQ(store.Count(), 3u);
  store.SetOrigin(11);
  EXPECT_EQ(store.Count(), 0u);
  EXPECT_EQ(store.Bytes(), 0u);
}

TEST(CheckpointStoreTest, PastItsBudgetTheStoreThinsTheOldestFirstAndDoublesTheSpacing) {
  const std::size_t each = Fake(0).Bytes();
  CheckpointStore store(0, 1, each * 8);
  // Frames 0..7 fill the budget; 8 is one too many: the oldest off the
  // even frames (1) goes.
  for (int32_t f = 0; f <= 8; ++f) ASSERT_TRUE(store.Add(Fake(f)));
  EXPECT_EQ(Frames(store, 20), (std::vector<int32_t>{0, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(store.Wants(9)) << "still every frame";
  for (int32_t f = 9; f <= 12; ++f) ASSERT_TRUE(store.Add(Fake(f)));
  EXPECT_EQ(Frames(store, 20), (std::vector<int32_t>{0, 2, 4, 6, 8, 10, 11, 12}));
  EXPECT_LE(store.Bytes(), store.Budget());
  for (int32_t f = 13; f <= 14; ++f) ASSERT_TRUE(store.Add(Fake(f)));
  EXPECT_EQ(Frames(store, 20), (std::vector<int32_t>{0, 2, 4, 6, 8, 10, 12, 14}));
  EXPECT_EQ(store.Spacing(), 1);
  // Only even frames are left: from now on the store asks for even frames
  // and thins to multiples of four.
  ASSERT_TRUE(store.Add(Fake(16)));
  EXPECT_EQ(store.Spacing(), 2);
  EXPECT_EQ(Frames(store, 20), (std::vector<int32_t>{0, 4, 6, 8, 10, 12, 14, 16}));
  EXPECT_FALSE(store.Wants(17));
  EXPECT_TRUE(store.Wants(18));
  for (int32_t f = 18; f <= 40; f += 2) ASSERT_TRUE(store.Add(Fake(f)));
  EXPECT_LE(store.Count(), 8u);
  EXPECT_LE(store.Bytes(), store.Budget());
  EXPECT_EQ(store.Nearest(40)->frame, 40) << "the newest stay";
  EXPECT_EQ(store.Nearest(1)->frame, 0) << "the start stays";
  // A checkpoint larger than the whole budget is not kept.
  EXPECT_FALSE(store.Add(Fake(44, each * 9)));
  EXPECT_EQ(store.Nearest(44)->frame, 40);
  store.Clear();
  EXPECT_EQ(store.Spacing(), 1);
}

}  // namespace
}  // namespace motes::host
