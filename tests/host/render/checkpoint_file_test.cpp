// Checkpoint files: what is written is read back whole, and every file that
// is not a whole checkpoint of this scene and build is refused with its
// reason, never restored.
#include "host/render/checkpoint_file.h"

#include <cstring>
#include <gtest/gtest.h>

#include "host/render/checkpoint_folder.h"
#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;
using Verdict = CheckpointFile::Verdict;

// Builds a checkpoint that a lossy write or read would betray. The random stream is moved five
// draws past its seed, so a file that kept only the seed would come back at the wrong place.
Checkpoint Sample(int32_t frame) {
  Checkpoint c;
  c.frame = frame;
  c.random.Seed(7);
  for (int i = 0; i < 5; ++i) c.random.NextBits();
  // Three snapshots of unequal size, a large one between two tiny ones: 70000 does not fit in 16
  // bits, and the last holds a single byte, so a boundary misplaced by one shows.
  for (std::size_t size : {std::size_t{3}, std::size_t{70000}, std::size_t{1}}) {
    Checkpoint::Snapshot& s = c.effects.emplace_back();
    s.bytes.reset(new unsigned char[size]);
    s.size = size;
    // The value wraps modulo 256 and depends on the size, so the snapshots begin with 3, 112 and
    // 1. Two swapped snapshots, or bytes read from a shifted offset, would not compare equal.
    for (std::size_t i = 0; i < size; ++i) s.bytes[i] = static_cast<unsigned char>(i * 31 + size);
  }
  return c;
}

// The refusal cases change one pair at a time: another first pair must be reported as another
// scene, another second pair as another build.
const CheckpointIdentity kIdentity{{1, 2}, {3, 4}};

TEST(CheckpointFileTest, WhatIsWrittenIsReadBackWhole) {
  TempFolder dir;
  const Checkpoint written = Sample(120);
  std::string why;
  ASSERT_TRUE(CheckpointFile::Write(dir / "c", written, kIdentity, &why)) << why;
  EXPECT_TRUE(CheckpointFile::Matches(dir / "c", kIdentity));
  Checkpoint read;
  ASSERT_EQ(CheckpointFile::Read(dir / "c", kIdentity, &read, &why), Verdict::kRestorable) << why;
  EXPECT_EQ(read.frame, 120);
  // Drawing advances a stream and `written` is const, so both sides are copied and the copies are
  // drawn from.
  SeededRandom a = written.random, b = read.random;
  EXPECT_EQ(a.NextBits(), b.NextBits()) << "the random stream goes on where it stood";
  ASSERT_EQ(read.effects.size(), written.effects.size());
  for (std::size_t i = 0; i < read.effects.size(); ++i) {
    // The sizes must agree before the bytes are compared, because memcmp reads that many bytes
    // from both buffers.
    ASSERT_EQ(read.effects[i].size, written.effects[i].size);
    EXPECT_EQ(std::memcmp(read.effects[i].bytes.get(), written.effects[i].bytes.get(), read.effects[i].size), 0);
  }
  // Written atomically: nothing but the file itself is left in the folder.
  EXPECT_EQ(testing::FilesIn(dir.Path()), std::vector<std::string>{"c"});
}

TEST(CheckpointFileTest, AnythingButAWholeCheckpointOfThisSceneAndBuildIsRefused) {
  TempFolder dir;
  std::string why;
  ASSERT_TRUE(CheckpointFile::Write(dir / "good", Sample(40), kIdentity, &why)) << why;
  const std::string good = ReadFile(dir / "good");
  std::string flipped = good;
  // One bit changes and the length does not, so the length checks pass and the checksum has to
  // catch it.
  flipped[flipped.size() / 2] ^= 0x10;
  std::string header = good;
  header[20] ^= 0x01;  // inside the scene digest: damage, not another scene
  struct Case {
    const char* name;
    std::string bytes;
    CheckpointIdentity identity;
    Verdict verdict;
    const char* reason;
  };
  // The first seven cases spoil the bytes and keep the identity; the last two keep the bytes and
  // ask with another identity. A changed scene digest must fail on the checksum, not be taken for
  // another scene.
  const std::vector<Case> cases = {
      {"cut short", good.substr(0, good.size() - 1), kIdentity, Verdict::kDamaged, "cut short"},
      {"cut in the header", good.substr(0, 30), kIdentity, Verdict::kDamaged, "too short"},
      {"cut to nothing", "", kIdentity, Verdict::kDamaged, "too short"},
      {"a byte past its end", good + "x", kIdentity, Verdict::kDamaged, "past its end"},
      {"a byte changed", flipped, kIdentity, Verdict::kDamaged, "checksum"},
      {"its header changed", header, kIdentity, Verdict::kDamaged, "checksum"},
      {"not a checkpoint", std::string(200, 'x'), kIdentity, Verdict::kDamaged, "not a checkpoint file"},
      {"another scene", good, {{9, 9}, {3, 4}}, Verdict::kOtherScene, "another scene"},
      {"another build", good, {{1, 2}, {9, 9}}, Verdict::kOtherBuild, "another build"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "c", c.bytes);
    Checkpoint read;
    EXPECT_EQ(CheckpointFile::Read(dir / "c", c.identity, &read, &why), c.verdict);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  Checkpoint read;
  // An absent file has a verdict of its own, apart from a damaged one.
  EXPECT_EQ(CheckpointFile::Read(dir / "none", kIdentity, &read, &why), Verdict::kMissing);
  EXPECT_FALSE(CheckpointFile::Matches(dir / "none", kIdentity));
}

TEST(CheckpointFileTest, TheFolderFindsTheLatestUsableOneAndNamesTheOthers) {
  TempFolder dir;
  const CheckpointFolder folder(dir / "ck", kIdentity, 10, 20);
  std::string why;
  ASSERT_TRUE(folder.Prepare(&why)) << why;
  for (int32_t f : {10, 30, 50}) ASSERT_TRUE(folder.Write(Sample(f), &why)) << why;
  // The one at 50 damaged; another scene's at 30 is not taken either.
  WriteFile(folder.PathOf(50), "damaged");
  const CheckpointFolder other(dir / "ck", {{5, 5}, {3, 4}}, 10, 20);
  // Both folders share one directory and a file's name depends on its frame only, so this replaces
  // the checkpoint written for 30 above.
  ASSERT_TRUE(other.Write(Sample(30), &why)) << why;
  Checkpoint found;
  std::vector<std::string> refusals;
  // The search goes back from the newest at or before 60: 50 is refused, then 30, and 10 is taken.
  // The refusals keep that order.
  ASSERT_TRUE(folder.Latest(60, &found, &refusals));
  EXPECT_EQ(found.frame, 10);
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_NE(refusals[0].find(folder.PathOf(50)), std::string::npos) << refusals[0];
  EXPECT_NE(refusals[1].find("another scene"), std::string::npos) << refusals[1];
  refusals.clear();
  EXPECT_FALSE(folder.Latest(9, &found, &refusals)) << "nothing at or before 9";
  // Due: on the spacing from the scene's start, and not there already.
  EXPECT_FALSE(folder.Due(10));
  EXPECT_TRUE(folder.Due(30)) << "another scene's";
  EXPECT_TRUE(folder.Due(50)) << "damaged";
  EXPECT_TRUE(folder.Due(70));
  // With the start at 10 and a spacing of 20, 70 is due but 71 is not; -10 lies on the spacing
  // too, but before the start.
  EXPECT_FALSE(folder.Due(71));
  EXPECT_FALSE(folder.Due(-10));
}

TEST(CheckpointFileTest, NamesHoldTheFrame) {
  int32_t frame = -1;
  EXPECT_EQ(CheckpointFile::Name(120), "checkpoint_00120.motes");
  EXPECT_TRUE(CheckpointFile::Match("checkpoint_00120.motes", &frame));
  EXPECT_EQ(frame, 120);
  // The number must be exactly five digits here, so the four-digit and the six-digit spelling of
  // 120 both fail, as do a sign, an added suffix, another prefix and no digits.
  for (const char* name : {"checkpoint_0120.motes", "checkpoint_000120.motes", "checkpoint_-0120.motes",
                           "checkpoint_00120.motes.tmp", "frame_00120.png", "checkpoint_.motes"}) {
    EXPECT_FALSE(CheckpointFile::Match(name, &frame)) << name;
  }
}

}  // namespace
}  // namespace motes::host
