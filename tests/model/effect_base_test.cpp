/*
 * Runs EffectBase and ParticleBase through small test doubles and checks births, ageing, limits,
 * preroll, property keys, XML round trips and the default drawing. An update asks the effect for
 * records, which are built in slots the base supplies, take their lifetime from the effect or from
 * their index when spawned, and are then stepped and drawn until their age reaches that lifetime.
 * The doubles count these calls, and the shape logs the frames it is given, which makes a preroll
 * visible from outside. A second pair of doubles gives each record extra bytes and checks that
 * they stay with it while others end.
 */
#include "model/effect_base.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "host/scene/pugi_dom.h"
#include "model/particle_base.h"
#include "model/record_kind_of.h"
#include "model/shape_base.h"
#include "motes/keys.h"
#include "tests/support/recording_host.h"

namespace motes {
namespace {

// Counts the frames it is updated for.
class CountingShape final : public ShapeBase {
 public:
  explicit CountingShape(void* host) : ShapeBase(host, "CountingShape", testing::TestOwner()) {}
  void GetBirthPosition(int32_t, float*, float*) override {}
  void GetBirthDirection(int32_t, float*, float*) override {}
  EmitterShape* Clone() const override { return nullptr; }
  EditorCompanion* CreateEditor(void*) override { return nullptr; }
  // Logs the frame before handing it to the base, so the list keeps the order of the calls. The
  // preroll tests read its length as the number of frames simulated and its ends as the first and
  // last frame.
  int32_t Update(int32_t frame) override {
    frames.push_back(frame);
    return ShapeBase::Update(frame);
  }
  std::vector<int32_t> frames;
};

class TinyEffect;

// A record that remembers its birth and counts what the base asks of it.
class TinyRecord final : public ParticleBase {
 public:
  explicit TinyRecord(EffectBase* effect) : ParticleBase(effect) {}
  // Takes lifetime and tag from the effect at birth, with no variation added, so a test can
  // predict the exact update in which a record ends. The index is stored as the base passed it,
  // which lets tests check numbering across frames and after a rewind.
  void Spawn(int32_t frame, int32_t index) override {
    birthFrame = frame;
    birthIndex = index;
    lifetime = owner->GetCurrentLifetime();
    tag = owner->GetParticleTag();
  }
  void MoveBy(int32_t) override {}
  // Only ages the record. It never moves, so the tests built on it depend on counts and ages and
  // not on positions.
  void Advance() override { Step(); }
  void ApplyLifeTracks(int32_t) override { ++lifeTrackCalls; }
  void Draw() override;
  ParticleBase* Clone() const override { return new TinyRecord(*this); }

  // Hands the base's state to the visitor first, then this type's own fields. Self is deduced, so
  // the same code serves const and mutable records. The draws counter is not visited.
  template <class Self, class Visit>
  static void VisitState(Self& r, Visit& visit) {
    ParticleBase::VisitBaseState(r, visit);
    visit(r.birthFrame);
    visit(r.birthIndex);
    visit(r.lifeTrackCalls);
  }

  int32_t birthFrame = -1;
  int32_t birthIndex = -1;
  int32_t lifeTrackCalls = 0;
  int32_t draws = 0;
};

class TinyEffect final : public EffectBase {
 public:
  explicit TinyEffect(void* host) : EffectBase(host, "TinyEffect", testing::TestOwner()) {}
  TinyEffect(const TinyEffect& other) = default;
  EffectObject* Clone() const override { return nullptr; }
  EditorCompanion* CreateEditor(void*) override { return nullptr; }

  // Builds the copy by value, as Clone returns null in this double. The result is expected to hold
  // no particles and a zero handle while it keeps the property values and the same shape pointer.
  TinyEffect Copy() const {
    TinyEffect copy(*this);
    copy.ResetForClone(0);
    copy.SetHandle(0);
    return copy;
  }
  bool Set(const char* key, float value) { return SetProperty(key, &value); }
  // Starts from NaN, which compares unequal to everything. A GetProperty that reported success
  // without writing would therefore fail the caller's comparison instead of passing on a leftover
  // value.
  float Get(const char* key) {
    float v = std::nanf("");
    EXPECT_TRUE(GetProperty(key, &v)) << key;
    return v;
  }
  std::vector<const TinyRecord*> Records() const {
    std::vector<const TinyRecord*> out;
    for (const ParticleBase* p : Particles()) out.push_back(static_cast<const TinyRecord*>(p));
    return out;
  }

  int32_t created = 0;
  // Number of records after which CreateParticle returns null. The default is the largest int32,
  // so creation is refused only in a test that lowers it.
  int32_t refuseAfter = std::numeric_limits<int32_t>::max();
  int32_t resets = 0;
  int32_t totalDraws = 0;
  int32_t drawsWhileNotDrawing = 0;

 protected:
  const RecordKind& ParticleKind() const override { return RecordKindOf<TinyRecord>(); }
  // Constructs the record inside the memory the base passes in, so this class neither allocates
  // nor frees it. A refusal returns before the counter is raised, so created counts real records
  // only. Nothing here sets it back, so it runs on across rewinds.
  ParticleBase* CreateParticle(void* slot) override {
    if (created >= refuseAfter) return nullptr;
    ++created;
    return new (slot) TinyRecord(this);
  }
  void ResetRun() override { ++resets; }
};

// Defined after TinyEffect because it needs the complete type for the cast. The cast holds as long
// as the record's owner is a TinyEffect. A draw made while the effect reports that it is not
// drawing is counted separately, so a test can demand zero of them.
void TinyRecord::Draw() {
  ++draws;
  auto* effect = static_cast<TinyEffect*>(owner);
  ++effect->totalDraws;
  if (!effect->IsDrawing()) ++effect->drawsWhileNotDrawing;
}

host::XmlDocument Document(const std::string& text) {
  host::XmlDocument doc;
  EXPECT_TRUE(doc.Parse(text).ok);
  return doc;
}

class EffectBaseTest : public ::testing::Test {
 protected:
  // Gives the effect its shape, without which nothing is born.
  void SetUp() override { effect_.SetShape(&shape_); }
  // Declared before the shape and the effect because both receive its address. Members are
  // destroyed in reverse order, so the effect goes first, then the shape it points to, then the
  // host.
  testing::RecordingHost host_;
  CountingShape shape_{&host_};
  TinyEffect effect_{&host_};
};

TEST_F(EffectBaseTest, KeysNotifyOnceAndConvertTowardZero) {
  struct Case {
    const char* key;
    float written, read;
  };
  int expected = 0;
  // Integer keys drop the fraction toward zero: -3.5 reads back as -3, where rounding down would
  // give -4. The variation keeps its fraction. Limit and particles per emission stop at 0, while
  // lifetime and tag may be negative. A limit of 1e30 becomes the largest int32; as a float, both
  // that value and the expected literal round to 2147483648, so they compare equal.
  for (const Case c :
       {Case{kLifetime, 40.9f, 40}, Case{kLifetime, -3.5f, -3}, Case{kLifetimeVariation, 12.5f, 12.5f},
        Case{kLimit, 250.7f, 250}, Case{kLimit, -4, 0}, Case{kParticleTag, 3.9f, 3}, Case{kParticleTag, -2.5f, -2},
        Case{kParticlesPerEmission, 4.2f, 4}, Case{kParticlesPerEmission, -1, 0}, Case{kFramesBetweenEmissions, 3, 3},
        Case{kPreroll, 7.9f, 7}, Case{kPreroll, 1e9f, EffectBase::kMaxPreroll}, Case{kPreroll, std::nanf(""), 0},
        Case{kLimit, 1e30f, 2147483647.0f}}) {
    EXPECT_TRUE(effect_.Set(c.key, c.written)) << c.key;
    EXPECT_EQ(host_.modifiedCount, ++expected);
    EXPECT_EQ(effect_.Get(c.key), c.read) << c.key << " " << c.written;
  }
  EXPECT_EQ(host_.modifiedCount, expected) << "reading notified";
  const float v = 1;
  float out = 5;
  // An unknown key, a null key and a null value pointer are each refused. A refused call must
  // leave the output at 5 and must not notify the host, which the last two checks confirm.
  EXPECT_FALSE(effect_.SetProperty("size", &v));
  EXPECT_FALSE(effect_.GetProperty("size", &out));
  EXPECT_FALSE(effect_.SetProperty(nullptr, &v));
  EXPECT_FALSE(effect_.SetProperty(kLimit, nullptr));
  EXPECT_FALSE(effect_.GetProperty(kLimit, nullptr));
  EXPECT_EQ(out, 5);
  EXPECT_EQ(host_.modifiedCount, expected);
}

TEST_F(EffectBaseTest, DefaultsIdentityAndAnimatedMark) {
  EXPECT_EQ(effect_.Get(kLifetime), EffectBase::kDefaultLifetime);
  EXPECT_EQ(effect_.Get(kLimit), EffectBase::kDefaultLimit);
  EXPECT_EQ(effect_.Get(kParticlesPerEmission), EffectBase::kDefaultParticlesPerEmission);
  EXPECT_EQ(effect_.Get(kFramesBetweenEmissions), EffectBase::kDefaultFramesBetweenEmissions);
  EXPECT_EQ(effect_.Get(kPreroll), EffectBase::kDefaultPreroll);
  EXPECT_EQ(WideString(effect_.GetTypeName()), u"TinyEffect");
  EXPECT_EQ(effect_.GetHost(), &host_);
  EXPECT_EQ(effect_.GetShape(), &shape_);
  EXPECT_STREQ(effect_.GetKindName(), kSpriteFileKind);
  EXPECT_NE(effect_.GetHandle(), 0);
  EXPECT_EQ(effect_.IsAnimated(), 0);
  effect_.MarkAnimated(1);
  EXPECT_EQ(effect_.IsAnimated(), 1);
  EXPECT_EQ(effect_.Copy().IsAnimated(), 1);
  effect_.MarkAnimated(0);
  EXPECT_EQ(effect_.IsAnimated(), 0);
  // Marking the effect as animated is not an edit: neither call may tell the host that the
  // document changed.
  EXPECT_EQ(host_.modifiedCount, 0);
}

TEST_F(EffectBaseTest, EmitsOnScheduleAndEndsAtLifetime) {
  effect_.Set(kParticlesPerEmission, 3);
  effect_.Set(kFramesBetweenEmissions, 2);
  effect_.Set(kLifetime, 3);
  effect_.Set(kParticleTag, 6);
  // Births on frames 0, 2, 4, ...; each lives three updates, born one
  // included.
  const std::vector<int32_t> expectedLive = {3, 3, 3, 3, 3, 3};
  // On frame 2 the batch from frame 0 reaches age 3 and leaves while three new records arrive, so
  // the count is 3 on frames with and without a birth. A survivor's age is therefore strictly
  // below its lifetime after each update.
  for (int32_t frame = 0; frame < 6; ++frame) {
    EXPECT_EQ(effect_.Update(frame), 1);
    EXPECT_EQ(effect_.GetLiveCount(), expectedLive[static_cast<std::size_t>(frame)]) << frame;
    for (const TinyRecord* r : effect_.Records()) {
      EXPECT_EQ(r->birthFrame % 2, 0);
      EXPECT_EQ(r->age, frame - r->birthFrame + 1);
      EXPECT_LT(r->age, r->lifetime);
      EXPECT_EQ(r->tag, 6);
    }
  }
  // Emissions on frames 0, 2 and 4, three records each.
  EXPECT_EQ(effect_.created, 9);
  // Every particle was stepped and drawn on each of its updates.
  EXPECT_EQ(effect_.totalDraws, 3 * 2 + 3 * 3 + 3 * 3 - 0);
}

TEST_F(EffectBaseTest, BirthOrderIsKeptAsParticlesEnd) {
  effect_.Set(kParticlesPerEmission, 2);
  effect_.Set(kLifetime, 4);
  for (int32_t frame = 0; frame < 10; ++frame) effect_.Update(frame);
  const auto records = effect_.Records();
  ASSERT_EQ(records.size(), 6u);  // born on frames 7, 8, 9
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Two births a frame give frame f the indices 2f and 2f + 1, so the oldest survivors, from
    // frame 7, start at 14. The batch of frame 6 reached age 4 on frame 9 and is gone. Counting on
    // from 14 without a gap also proves that removal did not reorder the rest.
    EXPECT_EQ(records[i]->birthIndex, static_cast<int32_t>(14 + i));
    EXPECT_EQ(records[i]->lifeTrackCalls, records[i]->age);
  }
}

TEST_F(EffectBaseTest, LimitCapsTheLiveCount) {
  effect_.Set(kParticlesPerEmission, 3);
  effect_.Set(kLimit, 5);
  effect_.Update(0);
  EXPECT_EQ(effect_.GetLiveCount(), 3);
  effect_.Update(1);
  // Only two of the three due births fit under the limit of 5.
  EXPECT_EQ(effect_.GetLiveCount(), 5);
  effect_.Update(2);
  EXPECT_EQ(effect_.GetLiveCount(), 5);
  // Lowering the limit stops births but removes nobody: the five live records stay, and created
  // stays at 5.
  effect_.Set(kLimit, 0);
  effect_.Update(3);
  EXPECT_EQ(effect_.GetLiveCount(), 5);
  EXPECT_EQ(effect_.created, 5);
}

TEST_F(EffectBaseTest, NothingIsBornWithoutShapeScheduleOrRecord) {
  TinyEffect lone(&host_);
  lone.Update(0);
  EXPECT_EQ(lone.GetLiveCount(), 0);
  effect_.Set(kParticlesPerEmission, 0);
  effect_.Update(0);
  EXPECT_EQ(effect_.GetLiveCount(), 0);
  effect_.Set(kParticlesPerEmission, 4);
  effect_.Set(kFramesBetweenEmissions, 0);
  effect_.Update(1);
  EXPECT_EQ(effect_.GetLiveCount(), 0);
  effect_.Set(kFramesBetweenEmissions, 1);
  // The third request of four gets a null record. The base must keep the two already born and
  // carry on without the others.
  effect_.refuseAfter = 2;
  effect_.Update(2);
  EXPECT_EQ(effect_.GetLiveCount(), 2);
}

TEST_F(EffectBaseTest, HugeValuesStayBounded) {
  effect_.Set(kParticlesPerEmission, 1e30f);
  effect_.Set(kLimit, std::numeric_limits<float>::infinity());
  effect_.Set(kLifetime, 1e30f);
  // One update makes at most kMaxBirthsPerFrame; the cap fills over frames
  // and holds.
  effect_.Update(0);
  EXPECT_EQ(effect_.GetLiveCount(), EffectBase::kMaxBirthsPerFrame);
  // The division may round down. The update on frame 0 has already made one full batch, so the
  // loop's further updates reach the cap even with a remainder.
  const int32_t fill = EffectBase::kMaxParticles / EffectBase::kMaxBirthsPerFrame;
  for (int32_t f = 1; f <= fill; ++f) effect_.Update(f);
  EXPECT_EQ(effect_.GetLiveCount(), EffectBase::kMaxParticles);
  effect_.Rewind(0);
  EXPECT_EQ(effect_.GetLiveCount(), 0);
}

TEST_F(EffectBaseTest, APrerollOfAFullPopulationEndsWithinItsBudget) {
  // The longest preroll of the largest population: without a work bound one
  // rewind would step 10000 × kMaxParticles particles.
  effect_.Set(kParticlesPerEmission, 1e30f);
  effect_.Set(kLimit, 1e30f);
  effect_.Set(kLifetime, 1e30f);
  effect_.Set(kPreroll, 1e9f);
  effect_.Rewind(0);
  // Each frame counts its births and its steps; the preroll stops with the
  // frame that reaches the budget.
  int64_t work = 0, live = 0, expected = 0;
  // Recomputes the expected frame count independently. Newborns are stepped in the frame they are
  // born in, so live is raised before it is added: with B births a frame, the first frame costs B
  // + B and the second B + 2B, until the population cap stops the births. The condition is tested
  // before each frame, so the frame that crosses the budget still counts in full.
  while (work < EffectBase::kMaxPrerollWork) {
    const int64_t births = std::min<int64_t>(EffectBase::kMaxBirthsPerFrame, EffectBase::kMaxParticles - live);
    live += births;
    work += births + live;
    ++expected;
  }
  EXPECT_EQ(static_cast<int64_t>(shape_.frames.size()), expected);
  // The run starts at the earliest preroll frame and is cut short at its end, so the frames lost
  // are those nearest the rewind target.
  EXPECT_EQ(shape_.frames.front(), -EffectBase::kMaxPreroll);
  EXPECT_EQ(effect_.GetLiveCount(), live);
  // The host learns how far the preroll got (and warns).
  EXPECT_EQ(effect_.GetPrerollFramesRun(), expected);
  // A small population still runs the whole preroll.
  effect_.Set(kLimit, 50);
  shape_.frames.clear();
  effect_.Rewind(0);
  EXPECT_EQ(static_cast<int32_t>(shape_.frames.size()), EffectBase::kMaxPreroll);
  EXPECT_EQ(shape_.frames.back(), -1);
  EXPECT_EQ(effect_.GetPrerollFramesRun(), EffectBase::kMaxPreroll);
  effect_.Set(kPreroll, 0.0f);
  effect_.Rewind(0);
  EXPECT_EQ(effect_.GetPrerollFramesRun(), 0);
}

// Particles that end in the frame they are born in leave no population, but
// their births and steps are work: such a preroll ran its 10000 frames of
// the whole birth bound each (hours) when only survivors were counted.
TEST_F(EffectBaseTest, APrerollOfShortLivedParticlesEndsWithinItsBudget) {
  effect_.Set(kParticlesPerEmission, 1e30f);
  effect_.Set(kLimit, 1e30f);
  effect_.Set(kLifetime, 1.0f);
  effect_.Set(kPreroll, 1e9f);
  effect_.Rewind(0);
  // With a lifetime of 1 every newborn is stepped once and ends, so a frame costs one full batch
  // of births plus as many steps. The plain division matches only while the budget is a whole
  // multiple of that cost, because the frame that reaches the budget still runs.
  EXPECT_EQ(static_cast<int64_t>(shape_.frames.size()),
            EffectBase::kMaxPrerollWork / (2 * EffectBase::kMaxBirthsPerFrame));
  EXPECT_EQ(effect_.GetLiveCount(), 0);
}

TEST_F(EffectBaseTest, SimulateStepsWithoutDrawing) {
  effect_.Set(kLifetime, 10);
  EXPECT_EQ(effect_.Simulate(0), 1);
  EXPECT_EQ(effect_.Simulate(1), 1);
  EXPECT_EQ(effect_.GetLiveCount(), 2);
  EXPECT_EQ(effect_.totalDraws, 0);
  EXPECT_TRUE(effect_.IsDrawing());
  effect_.Update(2);
  // Frames 0 and 1 left one particle each without drawing. Frame 2 adds a third, and this single
  // update draws all three.
  EXPECT_EQ(effect_.totalDraws, 3);
  EXPECT_EQ(effect_.drawsWhileNotDrawing, 0);
}

TEST_F(EffectBaseTest, RewindRestartsAndSimulatesThePreroll) {
  effect_.Set(kParticlesPerEmission, 2);
  effect_.Set(kFramesBetweenEmissions, 3);
  effect_.Set(kLifetime, 100);
  // A run of frames 6 .. 9 in order.
  TinyEffect reference(&host_);
  CountingShape referenceShape(&host_);
  reference.SetShape(&referenceShape);
  reference.Set(kParticlesPerEmission, 2);
  reference.Set(kFramesBetweenEmissions, 3);
  reference.Set(kLifetime, 100);
  for (int32_t f = 6; f < 10; ++f) {
    referenceShape.Update(f);
    reference.Simulate(f);
  }

  for (int32_t frame = 0; frame < 5; ++frame) effect_.Update(frame);
  ASSERT_GT(effect_.GetLiveCount(), 0);
  effect_.Set(kPreroll, 4);
  shape_.frames.clear();
  const int32_t drawsBefore = effect_.totalDraws;
  effect_.Rewind(10);
  EXPECT_EQ(effect_.resets, 1);
  // Rewind(10) with a preroll of 4 covers the frames from 10 - 4 up to 9. Frame 10 itself is left
  // to the next update.
  EXPECT_EQ(shape_.frames, (std::vector<int32_t>{6, 7, 8, 9}));
  EXPECT_EQ(effect_.totalDraws, drawsBefore);
  EXPECT_TRUE(effect_.IsDrawing());
  ASSERT_EQ(effect_.GetLiveCount(), reference.GetLiveCount());
  const auto a = effect_.Records(), b = reference.Records();
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i]->birthIndex, b[i]->birthIndex);
    EXPECT_EQ(a[i]->birthFrame, b[i]->birthFrame);
    EXPECT_EQ(a[i]->age, b[i]->age);
  }
  // Without preroll a rewind just empties; frames far below zero are fine.
  effect_.Set(kPreroll, 0);
  effect_.Rewind(3);
  EXPECT_EQ(effect_.GetLiveCount(), 0);
  effect_.Set(kPreroll, 2);
  shape_.frames.clear();
  // Two frames before this target would begin one below the smallest int32. That frame is dropped
  // rather than wrapped around, which leaves only the smallest value itself.
  effect_.Rewind(std::numeric_limits<int32_t>::min() + 1);
  EXPECT_EQ(shape_.frames, (std::vector<int32_t>{std::numeric_limits<int32_t>::min()}));
}

TEST_F(EffectBaseTest, ACopyStartsEmptyWithTheSameValues) {
  effect_.Set(kLifetime, 33);
  effect_.Set(kParticleTag, 4);
  effect_.Update(0);
  effect_.Update(1);
  const TinyEffect copy = effect_.Copy();
  EXPECT_EQ(copy.GetLiveCount(), 0);
  EXPECT_EQ(copy.GetCurrentLifetime(), 33);
  EXPECT_EQ(copy.GetParticleTag(), 4);
  EXPECT_EQ(copy.GetHandle(), 0);
  EXPECT_EQ(copy.GetShape(), &shape_);
  EXPECT_EQ(effect_.GetLiveCount(), 2);
}

TEST_F(EffectBaseTest, SaveAndLoadUseTheEffectBaseElement) {
  effect_.Set(kLifetime, 77);
  effect_.Set(kLifetimeVariation, -0.1f);
  effect_.Set(kParticlesPerEmission, 5);
  effect_.Set(kFramesBetweenEmissions, 9);
  effect_.Set(kPreroll, 12);
  {
    // Integers past 2^24 cannot pass through a float slot, but documents
    // carry them exactly.
    auto doc = Document("<e><effectBase particleTag=\"16777217\" limit=\"2147483647\"/></e>");
    DomRef<DomElement> root(host::WrapElement(doc.Document().document_element()));
    effect_.Load(root.get());
    // 16777217 is 2^24 + 1, which a float would round to 16777216. Reading the integer through the
    // getter instead of Get keeps the check exact.
    EXPECT_EQ(effect_.GetParticleTag(), 16777217);
    EXPECT_EQ(effect_.GetCurrentLimit(), 2147483647);
  }
  host::XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<effect/>").ok);
  DomRef<DomElement> root(host::WrapElement(doc.Document().document_element()));
  EXPECT_EQ(effect_.Save(root.get()), 1);
  ASSERT_TRUE(doc.Document().document_element().child(kEffectBase)) << doc.ToString();

  testing::RecordingHost otherHost;
  // A new effect on another host, so the values compared below can only have come from the saved
  // element.
  TinyEffect loaded(&otherHost);
  EXPECT_EQ(loaded.Load(root.get()), 1);
  EXPECT_EQ(loaded.Get(kLifetime), 77);
  EXPECT_EQ(loaded.Get(kLifetimeVariation), -0.1f);
  EXPECT_EQ(loaded.GetCurrentLimit(), 2147483647);
  EXPECT_EQ(loaded.GetParticleTag(), 16777217);
  EXPECT_EQ(loaded.Get(kParticlesPerEmission), 5);
  EXPECT_EQ(loaded.Get(kFramesBetweenEmissions), 9);
  EXPECT_EQ(loaded.Get(kPreroll), 12);
}

TEST_F(EffectBaseTest, LoadBoundsValuesAndKeepsMissingOnes) {
  auto doc = Document(
      "<e><effectBase lifetime=\"12.9\" limit=\"-5\" preroll=\"1e12\" "
      "particlesPerEmission=\"many\" framesBetweenEmissions=\"nan\"/></e>");
  DomRef<DomElement> root(host::WrapElement(doc.Document().document_element()));
  EXPECT_EQ(effect_.Load(root.get()), 1);
  EXPECT_EQ(effect_.Get(kLifetime), 12);
  EXPECT_EQ(effect_.Get(kLimit), 0);
  EXPECT_EQ(effect_.Get(kPreroll), EffectBase::kMaxPreroll);
  // Text that is not a number leaves the earlier value in place, as a missing attribute does. NaN
  // in a document is treated the same way, whereas NaN written to preroll through SetProperty
  // becomes 0.
  EXPECT_EQ(effect_.Get(kParticlesPerEmission), EffectBase::kDefaultParticlesPerEmission);
  EXPECT_EQ(effect_.Get(kFramesBetweenEmissions), EffectBase::kDefaultFramesBetweenEmissions);  // NaN: kept
  EXPECT_EQ(effect_.Get(kLifetimeVariation), EffectBase::kDefaultLifetimeVariation);
  const int32_t before = host_.modifiedCount;
  auto bare = Document("<e/>");
  DomRef<DomElement> bareRoot(host::WrapElement(bare.Document().document_element()));
  // A missing effectBase element and a null node both count as success, change no value and do not
  // notify the host.
  EXPECT_EQ(effect_.Load(bareRoot.get()), 1);
  EXPECT_EQ(effect_.Load(nullptr), 1);
  EXPECT_EQ(effect_.Save(nullptr), 1);
  EXPECT_EQ(host_.modifiedCount, before);
  EXPECT_EQ(effect_.Get(kLifetime), 12);
}

// A record with a side array, as a trail keeps its past positions: each
// step appends its age to its own ring in the side bytes.
class RingRecord final : public ParticleBase {
 public:
  static constexpr int32_t kRing = 4;
  // Five int32 values, 20 bytes: the birth index first, then a ring of the last four ages.
  static constexpr std::size_t kSideBytes = (kRing + 1) * sizeof(int32_t);
  explicit RingRecord(EffectBase* effect) : ParticleBase(effect) {}
  void Spawn(int32_t, int32_t index) override {
    birthIndex = index;
    // Lives of 2 to 5 steps, so that records end out of birth order.
    lifetime = 2 + (index * 7) % 4;
    Side()[0] = index;
  }
  void MoveBy(int32_t) override {}
  // Step has to come first: it raises the age to at least 1, which keeps the ring slot between 1
  // and 4. At age 0 the expression would give slot 0 and overwrite the birth index. Age 5 returns
  // to slot 1.
  void Advance() override {
    Step();
    int32_t* side = Side();
    if (side[0] != birthIndex) ++mismatches;
    side[1 + (age - 1) % kRing] = age;
  }
  void ApplyLifeTracks(int32_t) override {}
  ParticleBase* Clone() const override { return new RingRecord(*this); }
  template <class Self, class Visit>
  static void VisitState(Self& r, Visit& visit) {
    ParticleBase::VisitBaseState(r, visit);
    visit(r.birthIndex);
  }
  // Asks the owner for the bytes on each call instead of storing a pointer, so the address is
  // looked up afresh after other records have ended.
  int32_t* Side() const { return reinterpret_cast<int32_t*>(owner->SideData(*this)); }

  int32_t birthIndex = -1;
  // Shared by all records and kept between tests, so a test must set it to 0 before it runs.
  static int32_t mismatches;
};
int32_t RingRecord::mismatches = 0;

class RingEffect final : public EffectBase {
 public:
  explicit RingEffect(void* host) : EffectBase(host, "RingEffect", testing::TestOwner()) {}
  EffectObject* Clone() const override { return nullptr; }
  EditorCompanion* CreateEditor(void*) override { return nullptr; }

 protected:
  const RecordKind& ParticleKind() const override { return RecordKindOf<RingRecord>(); }
  ParticleBase* CreateParticle(void* slot) override { return new (slot) RingRecord(this); }
};

TEST_F(EffectBaseTest, SideBytesStayWithTheirRecordAsOthersEnd) {
  RingRecord::mismatches = 0;
  RingEffect effect(&host_);
  effect.SetShape(&shape_);
  const float three = 3;
  effect.SetProperty(kParticlesPerEmission, &three);
  for (int32_t frame = 0; frame < 40; ++frame) effect.Update(frame);
  EXPECT_EQ(RingRecord::mismatches, 0);
  ASSERT_GT(effect.GetLiveCount(), 0);
  int32_t previous = -1;
  for (const ParticleBase* p : effect.Particles()) {
    const auto* r = static_cast<const RingRecord*>(p);
    EXPECT_GT(r->birthIndex, previous) << "birth order";
    previous = r->birthIndex;
    const int32_t* side = r->Side();
    EXPECT_EQ(side[0], r->birthIndex);
    // Only the last four ages can still be in the ring. A younger record has written fewer, so the
    // range starts at 1 for it.
    for (int32_t a = std::max(1, r->age - RingRecord::kRing + 1); a <= r->age; ++a) {
      EXPECT_EQ(side[1 + (a - 1) % RingRecord::kRing], a);
    }
  }
}

TEST(ParticleBaseTest, DefaultDrawIsAWhiteDotInsideTheFrame) {
  testing::RecordingHost host;
  host.SetFrameSize(40, 20);
  TinyEffect effect(&host);
  TinyRecord record(&effect);
  EXPECT_EQ(record.GetHost(), &host);
  record.position = Point2(0.5f, 0.5f);
  // The qualified call skips TinyRecord's override, which only counts. Position 0.5, 0.5 on a 40
  // by 20 frame is pixel 20, 10.
  record.ParticleBase::Draw();
  const uint8_t* centre = host.Frame().PixelAddress(20, 10);
  EXPECT_EQ(centre[0], 255);
  EXPECT_EQ(centre[1], 255);
  EXPECT_EQ(centre[2], 255);
  EXPECT_EQ(centre[3], 0);  // alpha untouched
  EXPECT_EQ(host.Frame().PixelAddress(0, 0)[0], 0);
  EXPECT_EQ(host.Frame().PixelAddress(30, 10)[0], 0);
  // Edges, far away, not-a-number and no frame at all: clipped, no harm.
  for (const Point2 p : {Point2(0, 0), Point2(1, 1), Point2(-1e30f, 1e30f), Point2(std::nanf(""), 0.5f),
                         Point2(std::numeric_limits<float>::infinity(), 0)}) {
    record.position = p;
    record.ParticleBase::Draw();
  }
  EXPECT_EQ(host.Frame().PixelAddress(0, 0)[0], 255);
  host.ClearFrameBuffer();
  record.position = Point2(0.5f, 0.5f);
  record.ParticleBase::Draw();
  // A record without an owner has no host and nothing to draw on. The override would dereference
  // the null owner, so this call too must name the base version.
  TinyRecord orphan(nullptr);
  EXPECT_EQ(orphan.GetHost(), nullptr);
  orphan.ParticleBase::Draw();
}

}  // namespace
}  // namespace motes
