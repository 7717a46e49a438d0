#include "host/scene/seeded_random.h"

#include <gtest/gtest.h>
#include <vector>

namespace motes::host {
namespace {

TEST(SeededRandomTest, ResetReplaysTheStreamAndSeedsDiffer) {
  SeededRandom a(7);
  std::vector<float> first;
  for (int i = 0; i < 100; ++i) first.push_back(i % 2 ? a.Uniform() : a.BelowOne());
  a.Reset();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(first[i], i % 2 ? a.Uniform() : a.BelowOne());
  SeededRandom b(8);
  int same = 0;
  for (int i = 0; i < 100; ++i) same += first[i] == (i % 2 ? b.Uniform() : b.BelowOne());
  EXPECT_LT(same, 5);
}

TEST(SeededRandomTest, RangesAndSpread) {
  SeededRandom r(1);
  float lowest = 1.0f, highest = 0.0f;
  double sum = 0.0;
  constexpr int kDraws = 200000;
  for (int i = 0; i < kDraws; ++i) {
    const float below = r.BelowOne();
    ASSERT_GE(below, 0.0f);
    ASSERT_LT(below, 1.0f);
    const float u = r.Uniform();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
    lowest = std::min(lowest, u);
    highest = std::max(highest, u);
    sum += u;
  }
  EXPECT_LT(lowest, 0.001f);
  EXPECT_GT(highest, 0.999f);
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
}

TEST(SeededRandomTest, TheStreamIsFixed) {
  // A scene and a seed must give the same pictures on every machine and
  // after every rebuild: the first numbers of seed 1 are part of the format.
  SeededRandom r(1);
  EXPECT_EQ(r.NextBits(), 1299187792u);
  EXPECT_EQ(r.NextBits(), 4267018062u);
  EXPECT_FLOAT_EQ(r.Uniform(), 0.0104948888f);
}

}  // namespace
}  // namespace motes::host
