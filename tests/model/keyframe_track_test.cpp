/*
 * Checks the keyframe tracks for storage in a document, key order, evaluation and the tangent rule
 * for points. Tracks are saved under a name, loaded into a fresh track and compared bit by bit.
 * Evaluation is compared with values worked out by hand, and tangents with a second statement of
 * the rule kept here. Insert leaves the tangents as given, so a test that wants computed ones
 * calls RecomputeTangents after its last insert and before reading or evaluating.
 */
#include "model/keyframe_track.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/scene/pugi_dom.h"

namespace motes {
namespace {

// Comparing patterns tells 0.0 from -0.0 and lets a NaN match itself, neither of which == on
// floats can do.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
float FromBits(uint32_t b) { return std::bit_cast<float>(b); }

// A document with one root element, wrapped for the tracks.
class TrackDocument {
 public:
  explicit TrackDocument(const std::string& text = "<object/>") {
    // An ASSERT macro returns from its function and cannot be used in a constructor, so a parse
    // failure is reported here and construction goes on.
    const host::ParseResult r = doc_.Parse(text);
    EXPECT_TRUE(r.ok) << r.message;
    root_ = DomRef<DomElement>(host::WrapElement(doc_.Document().document_element()));
  }
  DomElement* Root() { return root_.get(); }
  std::string Text() const { return doc_.ToString(); }

 private:
  host::XmlDocument doc_;
  // Declared after doc_ and so destroyed before it: the wrapper lets go of its element while the
  // document still exists.
  DomRef<DomElement> root_;
};

// Values that must survive a document bit for bit: signed zeros, the
// smallest and largest denormals and normals, infinities, NaNs with and
// without payload.
const std::vector<uint32_t> kSpecialBits = {0x00000000, 0x80000000, 0x00000001, 0x80000001, 0x007FFFFF, 0x00800000,
                                            0x7F7FFFFF, 0xFF7FFFFF, 0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000,
                                            0x7FC00001, 0x7F800001, 0xFFBFFFFF, 0x3F800000, 0x3DCCCCCD, 0x4B800001};

// Mostly ordinary random bit patterns, a quarter of them special values.
float RandomField(std::mt19937& rng) {
  if (rng() % 4 == 0) return FromBits(kSpecialBits[rng() % kSpecialBits.size()]);
  return FromBits(static_cast<uint32_t>(rng()));
}

// Fills a track with up to the given number of keys. Insert refuses a time that is already held,
// so a repeated special value leaves the track shorter than asked; callers compare against the
// track they got, not against the number.
template <class Track>
Track RandomTrack(std::mt19937& rng, int keys) {
  Track track(false, nullptr);
  for (int k = 0; k < keys; ++k) {
    typename Track::ValueType value;
    // Writing through a float pointer relies on the value type being kFieldCount floats in a row
    // with no other members between them.
    float* fields = reinterpret_cast<float*>(&value);
    for (int32_t i = 0; i < Track::kFieldCount; ++i) fields[i] = RandomField(rng);
    float time = RandomField(rng);
    // Insert refuses NaN times, so such a key gets a time from its index instead, for example 0.75
    // for k = 3. NaNs in the value fields stay.
    if (std::isnan(time)) time = static_cast<float>(k) * 0.25f;
    track.Insert(time, value);
  }
  return track;
}

template <class Track>
void ExpectBitIdentical(const Track& a, const Track& b) {
  // Stops this helper on a mismatch, because the loop below indexes b with the key numbers of a.
  ASSERT_EQ(a.GetKeyCount(), b.GetKeyCount());
  for (std::size_t k = 0; k < a.Times().size(); ++k) {
    EXPECT_EQ(Bits(a.Times()[k]), Bits(b.Times()[k])) << "key " << k;
    const auto* fa = reinterpret_cast<const uint32_t*>(&a.Values()[k]);
    const auto* fb = reinterpret_cast<const uint32_t*>(&b.Values()[k]);
    for (int32_t i = 0; i < Track::kFieldCount; ++i) {
      EXPECT_EQ(fa[i], fb[i]) << "key " << k << " field " << i;
    }
  }
}

template <class Track>
class TrackRoundTripTest : public ::testing::Test {};
using TrackClasses = ::testing::Types<ScalarTrack, PointTrack, ColorTrack>;
// Each typed test runs once per class in the list, so a new track class is covered by adding it
// there, provided it has ValueType and kFieldCount.
TYPED_TEST_SUITE(TrackRoundTripTest, TrackClasses);

TYPED_TEST(TrackRoundTripTest, SaveAndLoadReproduceEveryBit) {
  // A fixed seed gives the same fields on each run, so a failing round can be repeated.
  std::mt19937 rng(20261220);
  for (int round = 0; round < 40; ++round) {
    // Key counts cycle from 1 to 9: round 0 asks for 1 key, round 8 for 9 and round 9 for 1 again.
    const TypeParam saved = RandomTrack<TypeParam>(rng, 1 + round % 9);
    TrackDocument doc;
    saved.Save(doc.Root(), "someTrack");
    TypeParam loaded(false, nullptr);
    ASSERT_TRUE(loaded.Load(doc.Root(), "someTrack")) << doc.Text();
    ExpectBitIdentical(saved, loaded);
  }
}

TYPED_TEST(TrackRoundTripTest, TracksUnderDifferentKeysStayApart) {
  std::mt19937 rng(7);
  const TypeParam first = RandomTrack<TypeParam>(rng, 3);
  const TypeParam second = RandomTrack<TypeParam>(rng, 5);
  TrackDocument doc;
  first.Save(doc.Root(), "first");
  second.Save(doc.Root(), "second");
  TypeParam a(false, nullptr), b(false, nullptr), c(false, nullptr);
  ASSERT_TRUE(a.Load(doc.Root(), "first"));
  ASSERT_TRUE(b.Load(doc.Root(), "second"));
  ExpectBitIdentical(first, a);
  ExpectBitIdentical(second, b);
  // Nothing stored under a third key: false, keys kept.
  c.Insert(1.0f, {});
  EXPECT_FALSE(c.Load(doc.Root(), "third"));
  EXPECT_EQ(c.GetKeyCount(), 1);
}

TEST(PointTrackTest, AuxPairSurvivesInsertCopySaveAndLoad) {
  PointTrack track(true, nullptr);
  // The fields are x, y, the tangent pair and the aux pair. The aux numbers are exact in binary,
  // so plain equality is enough after the trip through text.
  track.Insert(0.5f, {1, 2, 3, 4, 5.5f, -6.25f});
  const PointTrack copy = track;
  EXPECT_EQ(copy.Values()[0].auxX, 5.5f);
  EXPECT_EQ(copy.Values()[0].auxY, -6.25f);
  // The true given at construction has to come through the copy, and mode 1 goes with it.
  EXPECT_TRUE(copy.GetShapeFlag());
  EXPECT_EQ(copy.GetMode(), 1);
  TrackDocument doc;
  copy.Save(doc.Root(), "positionTrack");
  PointTrack loaded(true, nullptr);
  ASSERT_TRUE(loaded.Load(doc.Root(), "positionTrack"));
  PointKey key;
  float time = 0;
  ASSERT_TRUE(loaded.GetKeyByIndex(0, &time, &key));
  EXPECT_EQ(time, 0.5f);
  EXPECT_EQ(key.auxX, 5.5f);
  EXPECT_EQ(key.auxY, -6.25f);
  EXPECT_EQ(key.tangentX, 3.0f);
}

TEST(KeyframeTrackTest, KeysStayOrderedAndInsertKeepsTheOldKey) {
  ScalarTrack track(false, nullptr);
  // The values 1, 2, 3 number the keys in time order while the inserts come in another order, so a
  // value that fails to move with its time shows up.
  EXPECT_TRUE(track.Insert(0.75f, {3}));
  EXPECT_TRUE(track.Insert(0.25f, {1}));
  EXPECT_TRUE(track.Insert(0.5f, {2}));
  EXPECT_FALSE(track.Insert(0.5f, {99}));
  // A NaN time has no place in the order.
  EXPECT_FALSE(track.Insert(std::nanf(""), {5}));
  ASSERT_EQ(track.GetKeyCount(), 3);
  float time = -1;
  ScalarKey key;
  ASSERT_TRUE(track.GetKeyByIndex(0, &time, &key));
  EXPECT_EQ(time, 0.25f);
  EXPECT_EQ(key.value, 1);
  ASSERT_NE(track.FindKey(0.5f), nullptr);
  EXPECT_EQ(track.FindKey(0.5f)->value, 2);
  EXPECT_EQ(track.FindKey(0.6f), nullptr);
  EXPECT_FALSE(track.GetKeyByIndex(3, &time, &key));
  EXPECT_FALSE(track.GetKeyByIndex(-1, &time, &key));
  // With three keys the valid indexes are 0 to 2; an index equal to the count is refused and
  // erases nothing.
  EXPECT_FALSE(track.EraseAt(3));
  EXPECT_TRUE(track.EraseAt(0));
  EXPECT_EQ(track.Times(), (std::vector<float>{0.5f, 0.75f}));
  track.Clear();
  EXPECT_EQ(track.GetKeyCount(), 0);
}

TEST(KeyframeTrackTest, LoadSkipsKeysWithoutNumericTimeAndKeepsFirstOfEqualTimes) {
  TrackDocument doc(
      "<object><sizeTrack>"
      "<key t=\"0.5\" v=\"1\"/>"
      "<key v=\"2\"/>"
      "<key t=\"soon\" v=\"3\"/>"
      "<key t=\"nan\" v=\"4\"/>"
      "<key t=\"0.5\" v=\"5\"/>"
      "<key t=\"0.25\" v=\"6\"/>"
      "<key t=\"1\"/>"
      "</sizeTrack></object>");
  ScalarTrack track(false, nullptr);
  // This key must be gone after the load: a successful Load replaces the keys and does not merge
  // with them.
  track.Insert(9.0f, {9});
  ASSERT_TRUE(track.Load(doc.Root(), "sizeTrack"));
  // Of the seven stored keys three remain. The ones with no time, "soon" and "nan" are skipped,
  // and the second 0.5 loses to the first, which keeps value 1.
  ASSERT_EQ(track.Times(), (std::vector<float>{0.25f, 0.5f, 1.0f}));
  EXPECT_EQ(track.Values()[0].value, 6);
  EXPECT_EQ(track.Values()[1].value, 1);
  // A missing value field reads as 0.
  EXPECT_EQ(track.Values()[2].value, 0);
}

TEST(KeyframeTrackTest, LoadOfAnEmptyElementEmptiesTheTrack) {
  TrackDocument doc("<object><rateTrack/></object>");
  ScalarTrack track(false, nullptr);
  track.Insert(0.0f, {1});
  // An element without keys is a successful load of nothing, unlike a missing element, which
  // returns false and leaves the old keys.
  EXPECT_TRUE(track.Load(doc.Root(), "rateTrack"));
  EXPECT_EQ(track.GetKeyCount(), 0);
  EXPECT_FALSE(track.Load(nullptr, "rateTrack"));
  EXPECT_FALSE(track.Load(doc.Root(), nullptr));
}

TEST(ScalarTrackTest, EvaluatesLinearlyAndHoldsTheEndValues) {
  ScalarTrack track(false, nullptr);
  float value = 42.0f;
  // Without keys there is nothing to evaluate: the call fails and the output keeps its 42.
  EXPECT_FALSE(track.Evaluate(0.5f, &value));
  EXPECT_EQ(value, 42.0f);
  track.Insert(0.0f, {1.0f});
  // A single key holds its value at all times, here well after its own.
  EXPECT_TRUE(track.Evaluate(7.0f, &value));
  EXPECT_EQ(value, 1.0f);
  track.Insert(1.0f, {3.0f});
  track.Insert(2.0f, {-1.0f});
  struct Case {
    float time, expected;
  };
  // Inside a segment the value is start + s * (end - start): at 0.25 that is 1 + 0.25 * 2 = 1.5,
  // and at 1.5 it is 3 + 0.5 * -4 = 1.
  for (const Case c : {Case{-5.0f, 1.0f}, Case{0.0f, 1.0f}, Case{0.25f, 1.5f}, Case{1.0f, 3.0f}, Case{1.5f, 1.0f},
                       Case{2.0f, -1.0f}, Case{9.0f, -1.0f}, Case{std::numeric_limits<float>::infinity(), -1.0f},
                       Case{-std::numeric_limits<float>::infinity(), 1.0f}}) {
    value = 0;
    EXPECT_TRUE(track.Evaluate(c.time, &value));
    EXPECT_FLOAT_EQ(value, c.expected) << "time " << c.time;
  }
  // Keys at infinite times: the open segments hold their start value.
  ScalarTrack open(false, nullptr);
  const float inf = std::numeric_limits<float>::infinity();
  open.Insert(-inf, {4.0f});
  open.Insert(0.0f, {8.0f});
  open.Insert(inf, {16.0f});
  // From a key at minus infinity the plain ratio (t - start) / (end - start) would be infinity
  // over infinity, a NaN, which is why such segments hold a value instead of interpolating.
  for (const float t : {-1e30f, -1.0f, 1.0f, 1e30f}) {
    ASSERT_TRUE(open.Evaluate(t, &value));
    EXPECT_EQ(value, t < 0 ? 4.0f : 8.0f) << t;
  }
  ASSERT_TRUE(open.Evaluate(inf, &value));
  EXPECT_EQ(value, 16.0f);
  // A NaN time reads as before the first key.
  EXPECT_TRUE(track.Evaluate(std::nanf(""), &value));
  EXPECT_EQ(value, 1.0f);
  EXPECT_FALSE(track.Evaluate(0.5f, nullptr));
}

TEST(ColorTrackTest, EvaluatesEveryChannelLinearly) {
  ColorTrack track(false, nullptr);
  float r = 7, g = 7, b = 7, a = 7;
  EXPECT_FALSE(track.Evaluate(0.5f, &r, &g, &b, &a));
  EXPECT_EQ(r, 7);
  track.Insert(0.0f, {0, 100, 200, 255});
  track.Insert(1.0f, {100, 0, 200, 0});
  // A quarter of the way: r = 0.25 * 100 = 25, g = 100 - 25 = 75, b is equal at both keys, and a =
  // 255 - 63.75 = 191.25.
  ASSERT_TRUE(track.Evaluate(0.25f, &r, &g, &b, &a));
  EXPECT_FLOAT_EQ(r, 25);
  EXPECT_FLOAT_EQ(g, 75);
  EXPECT_FLOAT_EQ(b, 200);
  EXPECT_FLOAT_EQ(a, 191.25f);
  ASSERT_TRUE(track.Evaluate(-1.0f, &r, &g, &b, &a));
  EXPECT_EQ(a, 255);
  ASSERT_TRUE(track.Evaluate(2.0f, &r, &g, &b, &a));
  EXPECT_EQ(r, 100);
  EXPECT_EQ(a, 0);
  // One null output among the four is enough to make the call fail.
  EXPECT_FALSE(track.Evaluate(0.5f, &r, &g, nullptr, &a));
}

TEST(PointTrackTest, EvaluatesHermiteThroughTheKeys) {
  PointTrack track(true, nullptr);
  float x = 5, y = 5;
  EXPECT_FALSE(track.Evaluate(0.0f, &x, &y));
  EXPECT_EQ(x, 5);
  track.Insert(0.0f, {0, 0, 0, 0, 0, 0});
  track.Insert(1.0f, {1, 2, 0, 0, 0, 0});
  track.Insert(2.0f, {3, 2, 0, 0, 0, 0});
  // The keys went in with zero tangents; without this call the tangent terms compared further down
  // would all be zero and prove nothing.
  track.RecomputeTangents();
  // Through every key, end values outside.
  for (const auto& [t, ex, ey] :
       {std::tuple{-1.0f, 0.0f, 0.0f}, std::tuple{0.0f, 0.0f, 0.0f}, std::tuple{1.0f, 1.0f, 2.0f},
        std::tuple{2.0f, 3.0f, 2.0f}, std::tuple{5.0f, 3.0f, 2.0f}}) {
    ASSERT_TRUE(track.Evaluate(t, &x, &y));
    EXPECT_FLOAT_EQ(x, ex) << t;
    EXPECT_FLOAT_EQ(y, ey) << t;
  }
  // Between keys 1 and 2 the cubic Hermite polynomial with the key
  // tangents: at s = 0.5, (P1 + P2) / 2 + (T1 - T2) / 8.
  const PointKey k1 = track.Values()[1], k2 = track.Values()[2];
  ASSERT_TRUE(track.Evaluate(1.5f, &x, &y));
  EXPECT_FLOAT_EQ(x, (k1.x + k2.x) / 2 + (k1.tangentX - k2.tangentX) / 8);
  EXPECT_FLOAT_EQ(y, (k1.y + k2.y) / 2 + (k1.tangentY - k2.tangentY) / 8);
  // With zero tangents the curve eases: h01(0.25) = 0.15625.
  PointTrack flat(true, nullptr);
  flat.Insert(0.0f, {0, 0, 0, 0, 0, 0});
  flat.Insert(4.0f, {8, -8, 0, 0, 0, 0});
  // Time 1 in a segment of length 4 gives s = 0.25, and h01 = 3s² - 2s³ = 0.1875 - 0.03125 =
  // 0.15625, so x is 1.25 and not the 2 of a straight line.
  ASSERT_TRUE(flat.Evaluate(1.0f, &x, &y));
  EXPECT_FLOAT_EQ(x, 8 * 0.15625f);
  EXPECT_FLOAT_EQ(y, -8 * 0.15625f);
}

// The rule written out independently: middle keys m × (P[k+1] − P[k−1]),
// end keys e × (end chord − neighbouring tangent), all in double.
std::vector<std::pair<float, float>> ExpectedTangents(const std::vector<std::pair<float, float>>& p) {
  const std::size_t n = p.size();
  std::vector<std::pair<float, float>> t(n, {0.0f, 0.0f});
  // With fewer than three keys there is no middle key to start from, and all tangents are zero.
  if (n < 3) return t;
  const double m = PointTrack::kMiddleKeyFactor, e = PointTrack::kEndKeyFactor;
  for (std::size_t k = 1; k + 1 < n; ++k) {
    // Widening to double before subtracting keeps the difference from being rounded to float
    // early. The caller compares with exact equality, so the rounding has to happen at the same
    // places as in the track.
    t[k] = {static_cast<float>(m * (double(p[k + 1].first) - p[k - 1].first)),
            static_cast<float>(m * (double(p[k + 1].second) - p[k - 1].second))};
  }
  // The end keys come after the loop because they read the finished tangents of their neighbours.
  // For n = 3 both ends use t[1].
  t[0] = {static_cast<float>(e * ((double(p[1].first) - p[0].first) - t[1].first)),
          static_cast<float>(e * ((double(p[1].second) - p[0].second) - t[1].second))};
  t[n - 1] = {static_cast<float>(e * ((double(p[n - 1].first) - p[n - 2].first) - t[n - 2].first)),
              static_cast<float>(e * ((double(p[n - 1].second) - p[n - 2].second) - t[n - 2].second))};
  return t;
}

TEST(PointTrackTest, TangentRuleForZeroToFiveKeys) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
  for (int n = 0; n <= 5; ++n) {
    SCOPED_TRACE(n);
    PointTrack track(true, nullptr);
    std::vector<std::pair<float, float>> points;
    // Inserted out of time order; positions in time order.
    for (int k = n - 1; k >= 0; --k) {
      // The starting tangents 9 and -9 must be overwritten, also with zeros for one or two keys,
      // while the aux pair must stay untouched.
      track.Insert(static_cast<float>(k) * 0.2f, {coordinate(rng), coordinate(rng), 9.0f, -9.0f, 0.5f, 0.75f});
    }
    for (const PointKey& key : track.Values()) points.emplace_back(key.x, key.y);
    track.RecomputeTangents();
    const auto expected = ExpectedTangents(points);
    for (int k = 0; k < n; ++k) {
      const PointKey& key = track.Values()[static_cast<std::size_t>(k)];
      EXPECT_EQ(key.tangentX, expected[static_cast<std::size_t>(k)].first) << "key " << k;
      EXPECT_EQ(key.tangentY, expected[static_cast<std::size_t>(k)].second) << "key " << k;
      EXPECT_EQ(key.auxX, 0.5f);
      EXPECT_EQ(key.auxY, 0.75f);
    }
  }
}

TEST(PointTrackTest, ThreeKeyTangentsByHand) {
  PointTrack track(true, nullptr);
  track.Insert(0.0f, {0, 0, 0, 0, 0, 0});
  track.Insert(0.5f, {2, 1, 0, 0, 0, 0});
  track.Insert(1.0f, {6, -3, 0, 0, 0, 0});
  track.RecomputeTangents();
  const auto& v = track.Values();
  const float m = static_cast<float>(PointTrack::kMiddleKeyFactor);
  const float e = static_cast<float>(PointTrack::kEndKeyFactor);
  // The middle key spans its neighbours: 6 - 0 = 6 in x and -3 - 0 = -3 in y. The end chords are 2
  // - 0 and 1 - 0 at the start, 6 - 2 = 4 and -3 - 1 = -4 at the end.
  EXPECT_FLOAT_EQ(v[1].tangentX, m * 6);
  EXPECT_FLOAT_EQ(v[1].tangentY, m * -3);
  EXPECT_FLOAT_EQ(v[0].tangentX, e * (2 - m * 6));
  EXPECT_FLOAT_EQ(v[0].tangentY, e * (1 - m * -3));
  EXPECT_FLOAT_EQ(v[2].tangentX, e * (4 - m * 6));
  EXPECT_FLOAT_EQ(v[2].tangentY, e * (-4 - m * -3));
}

}  // namespace
}  // namespace motes
