#include "model/particle_pool.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <vector>

#include "model/particle_base.h"
#include "model/record_kind_of.h"

namespace motes {
namespace {

// A record with a side array that counts how many records are alive, so
// that every end is seen exactly once.
class CountedRecord final : public ParticleBase {
 public:
  static constexpr std::size_t kSideBytes = 3 * sizeof(int32_t);
  static int32_t alive;

  explicit CountedRecord(EffectBase* effect) : ParticleBase(effect) { ++alive; }
  CountedRecord(const CountedRecord& other) : ParticleBase(other), id(other.id) { ++alive; }
  CountedRecord(CountedRecord&& other) noexcept : ParticleBase(other), id(other.id) { ++alive; }
  ~CountedRecord() override { --alive; }

  void Spawn(int32_t, int32_t) override {}
  void MoveBy(int32_t) override {}
  void Advance() override {}
  void ApplyLifeTracks(int32_t) override {}
  ParticleBase* Clone() const override { return new CountedRecord(*this); }
  template <class Self, class Visit>
  static void VisitState(Self& r, Visit& visit) {
    ParticleBase::VisitBaseState(r, visit);
    visit(r.id);
  }

  int32_t id = 0;
};
int32_t CountedRecord::alive = 0;

class ParticlePoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CountedRecord::alive = 0;
    ASSERT_TRUE(pool.SetKind(&RecordKindOf<CountedRecord>()));
  }
  void TearDown() override {
    pool.Clear();
    EXPECT_EQ(CountedRecord::alive, 0);
  }
  // n more records with the next ids (from 0), each with its id repeated
  // in its side bytes.
  void Fill(int32_t n) {
    ASSERT_TRUE(pool.Reserve(pool.size() + static_cast<std::size_t>(n)));
    for (int32_t k = 0; k < n; ++k) {
      const int32_t i = nextId++;
      auto* r = new (pool.NextSlot()) CountedRecord(nullptr);
      pool.Append(r);
      r->id = i;
      const int32_t side[3] = {i, -i, i * 7};
      std::memcpy(pool.SideAt(pool.size() - 1), side, sizeof side);
    }
  }
  std::vector<int32_t> Ids() const {
    std::vector<int32_t> ids;
    for (std::size_t i = 0; i < pool.size(); ++i) {
      const auto* r = static_cast<const CountedRecord*>(pool[i]);
      int32_t side[3];
      std::memcpy(side, pool.SideAt(i), sizeof side);
      // The side bytes travel with their record.
      EXPECT_EQ(side[0], r->id);
      EXPECT_EQ(side[1], -r->id);
      EXPECT_EQ(side[2], r->id * 7);
      EXPECT_EQ(pool.IndexOf(r), i);
      ids.push_back(r->id);
    }
    return ids;
  }
  ParticlePool pool;
  int32_t nextId = 0;
};

TEST_F(ParticlePoolTest, SweepEndsRecordsAndKeepsTheRestInOrderWithTheirSideBytes) {
  Fill(10);
  pool.Sweep<CountedRecord>([](CountedRecord&) {}, [](const CountedRecord& p) { return p.id % 3 == 0; });
  EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 4, 5, 7, 8}));
  EXPECT_EQ(CountedRecord::alive, 6);
  // Births after a sweep go to the end, with zeroed side bytes.
  auto* r = new (pool.NextSlot()) CountedRecord(nullptr);
  pool.Append(r);
  const unsigned char* side = pool.SideAt(pool.size() - 1);
  EXPECT_TRUE(std::all_of(side, side + CountedRecord::kSideBytes, [](unsigned char b) { return b == 0; }));
  EXPECT_EQ(Ids().back(), 0);
  pool.Sweep<CountedRecord>([](CountedRecord&) {}, [](const CountedRecord&) { return true; });
  EXPECT_TRUE(pool.empty());
  EXPECT_EQ(CountedRecord::alive, 0);
}

TEST_F(ParticlePoolTest, TheOldestEndWithoutMovingAndBirthsWrapAroundTheBlock) {
  Fill(10);
  // Fill the block exactly, so that later births wrap past its end.
  const int32_t room = static_cast<int32_t>(pool.Capacity() - pool.size());
  for (int32_t i = 0; i < room; ++i) Fill(1);
  const std::size_t capacity = pool.Capacity();
  const unsigned char* sixth = reinterpret_cast<const unsigned char*>(pool[5]);
  // The five oldest end: the head moves on, no record moves.
  pool.Sweep<CountedRecord>([](CountedRecord&) {}, [](const CountedRecord& p) { return p.id < 5; });
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(pool.front()), sixth);
  // Five births wrap into the slots the oldest left.
  for (int32_t i = 0; i < 5; ++i) Fill(1);
  EXPECT_EQ(pool.Capacity(), capacity) << "no growth";
  const std::vector<int32_t> before = Ids();
  ASSERT_EQ(before.size(), capacity);
  // Records on both sides of the block's end go; the order holds.
  pool.Sweep<CountedRecord>([](CountedRecord&) {}, [](const CountedRecord& p) { return p.id == 7 || p.id == 9; });
  std::vector<int32_t> expected;
  for (const int32_t id : before) {
    if (id != 7 && id != 9) expected.push_back(id);
  }
  EXPECT_EQ(Ids(), expected);
  pool.Sweep<CountedRecord>([](CountedRecord&) {}, [](const CountedRecord& p) { return p.id == 0; });
  expected.erase(std::remove(expected.begin(), expected.end(), 0), expected.end());
  EXPECT_EQ(Ids(), expected);
  // Growing unwraps the ring in order.
  const int32_t next = nextId;
  Fill(static_cast<int32_t>(capacity));
  EXPECT_GT(pool.Capacity(), capacity);
  for (int32_t id = next; id < nextId; ++id) expected.push_back(id);
  EXPECT_EQ(Ids(), expected);
  EXPECT_EQ(CountedRecord::alive, static_cast<int32_t>(pool.size()));
}

TEST_F(ParticlePoolTest, AThrowingVisitKeepsTheRecordItWasOnAndAllAfterIt) {
  Fill(8);
  int32_t visits = 0;
  EXPECT_THROW(pool.Sweep<CountedRecord>(
                   [&](CountedRecord& p) {
                     ++visits;
                     if (p.id == 5) throw std::runtime_error("host failed");
                   },
                   [](const CountedRecord& p) { return p.id % 2 == 0; }),
               std::runtime_error);
  EXPECT_EQ(visits, 6);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 3, 5, 6, 7}));
  EXPECT_EQ(CountedRecord::alive, 5);
}

TEST_F(ParticlePoolTest, GrowthKeepsRecordsAndStaysCloseToWhatIsAsked) {
  Fill(1000);
  const std::size_t asked = 1000;
  EXPECT_GE(pool.Capacity(), asked);
  EXPECT_LE(pool.Capacity(), asked + asked / 48 + 8);
  // Growing one record at a time moves the block a few times, never loses one.
  for (int32_t i = 0; i < 200; ++i) Fill(1);
  EXPECT_EQ(pool.size(), 1200u);
  EXPECT_LE(pool.Capacity(), 1200u + 1200u / 16 + 32);
  EXPECT_EQ(pool.BytesHeld(), pool.Capacity() * (sizeof(CountedRecord) + CountedRecord::kSideBytes));
  EXPECT_EQ(CountedRecord::alive, 1200);
  // What cannot be had is refused and changes nothing.
  EXPECT_FALSE(pool.Reserve(std::numeric_limits<std::size_t>::max() / 2));
  EXPECT_EQ(pool.size(), 1200u);
  const std::vector<int32_t> ids = Ids();
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], static_cast<int32_t>(i));
}

TEST_F(ParticlePoolTest, TrimGivesStorageBackBelowAQuarter) {
  Fill(400);
  const std::size_t full = pool.Capacity();
  pool.Sweep<CountedRecord>([](CountedRecord&) {}, [](const CountedRecord& p) { return p.id >= 150; });
  pool.Trim();
  EXPECT_EQ(pool.Capacity(), full) << "above a quarter: kept";
  pool.Sweep<CountedRecord>([](CountedRecord&) {}, [](const CountedRecord& p) { return p.id >= 50; });
  pool.Trim();
  EXPECT_LT(pool.Capacity(), full / 4);
  EXPECT_EQ(Ids().size(), 50u);
  pool.Clear();
  pool.Trim();
  EXPECT_EQ(pool.Capacity(), 0u);
  EXPECT_EQ(pool.BytesHeld(), 0u);
}

TEST_F(ParticlePoolTest, ANewSideSizeCarriesEveryLiveRecordsBytesOverAndLaterRecordsUseIt) {
  Fill(40);
  // Growing by a relayout: the three ints move behind a marker per record.
  struct Seen {
    int32_t calls = 0;
  } seen;
  const std::size_t wider = 5 * sizeof(int32_t);
  ASSERT_TRUE(pool.SetSideSize(
      wider,
      [](const ParticleBase& r, const unsigned char* from, std::size_t fromBytes, unsigned char* to,
         std::size_t toBytes, void* context) {
        ++static_cast<Seen*>(context)->calls;
        EXPECT_EQ(fromBytes, 3 * sizeof(int32_t));
        EXPECT_EQ(toBytes, 5 * sizeof(int32_t));
        for (std::size_t i = 0; i < toBytes; ++i) EXPECT_EQ(to[i], 0) << "zeroed beforehand";
        const int32_t marker = static_cast<const CountedRecord&>(r).id + 1000;
        std::memcpy(to, &marker, sizeof marker);
        std::memcpy(to + sizeof marker, from, fromBytes);
      },
      &seen));
  EXPECT_EQ(seen.calls, 40);
  EXPECT_EQ(pool.SideSize(), wider);
  EXPECT_EQ(pool.BytesHeld(), pool.Capacity() * (sizeof(CountedRecord) + wider));
  pool.Sweep<CountedRecord>([](CountedRecord&) {}, [](const CountedRecord& p) { return p.id % 2 != 0; });
  // Growth and births keep the new stride.
  ASSERT_TRUE(pool.Reserve(pool.Capacity() * 3));
  for (std::size_t i = 0; i < pool.size(); ++i) {
    const auto* r = static_cast<const CountedRecord*>(pool[i]);
    int32_t side[5];
    std::memcpy(side, pool.SideAt(i), sizeof side);
    EXPECT_EQ(side[0], r->id + 1000);
    EXPECT_EQ(side[1], r->id);
    EXPECT_EQ(side[3], r->id * 7);
    EXPECT_EQ(side[4], 0);
  }
  // Without a relayout the common prefix stays; a size of 0 drops the array.
  ASSERT_TRUE(pool.SetSideSize(sizeof(int32_t), nullptr, nullptr));
  int32_t first;
  std::memcpy(&first, pool.SideAt(3), sizeof first);
  EXPECT_EQ(first, static_cast<const CountedRecord*>(pool[3])->id + 1000);
  ASSERT_TRUE(pool.SetSideSize(0, nullptr, nullptr));
  EXPECT_EQ(pool.SideAt(0), nullptr);
  EXPECT_EQ(pool.size(), 20u);
  // Only a record of the pool has side bytes here; a copy made elsewhere
  // has none.
  ASSERT_TRUE(pool.SetSideSize(8, nullptr, nullptr));
  EXPECT_EQ(pool.SideOf(pool[7]), pool.SideAt(7));
  CountedRecord elsewhere(*static_cast<const CountedRecord*>(pool[7]));
  EXPECT_EQ(pool.SideOf(&elsewhere), nullptr);
  // A new kind starts with its own side bytes.
  pool.Clear();
  ASSERT_TRUE(pool.SetKind(nullptr));
  ASSERT_TRUE(pool.SetKind(&RecordKindOf<CountedRecord>()));
  EXPECT_EQ(pool.SideSize(), CountedRecord::kSideBytes);
}

TEST_F(ParticlePoolTest, MovingAPoolMovesItsRecordsAndAKindStaysWhileRecordsLive) {
  Fill(3);
  ParticlePool other(std::move(pool));
  EXPECT_TRUE(pool.empty());
  EXPECT_EQ(other.size(), 3u);
  EXPECT_FALSE(other.SetKind(nullptr)) << "records of the kind are alive";
  other.Clear();
  EXPECT_TRUE(other.SetKind(nullptr));
  EXPECT_EQ(CountedRecord::alive, 0);
}

}  // namespace
}  // namespace motes
