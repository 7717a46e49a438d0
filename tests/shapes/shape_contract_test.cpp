// What every emitter shape shares, checked for each type as the factory
// makes it: names, editor companions, bad input, base keys, track
// operations, update without a time base, tangents, clone and documents.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "model/keyframe_track.h"
#include "model/shape_base.h"
#include "model/table_editor.h"
#include "motes/keys.h"
#include "shapes/tracked_shape.h"
#include "tests/shapes/shape_test_support.h"

namespace motes::testing {
namespace {

// One test parameter. The name is used to construct the shape, as the expected type name and as
// the test label, so it has to match the registered name exactly.
struct ShapeType {
  const char* name;
  bool hasPositionTrack;
};

// In registration order.
const ShapeType kTypes[] = {
    {kPathShapeName, true}, {kPointShapeName, true},  {kRectShapeName, false},
    {kMaskShapeName, true}, {kCircleShapeName, true},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShapeType. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ShapeType& type, std::ostream* os) { *os << type.name; }

// GoogleTest needs these labels to be unique and free of spaces and punctuation, which puts the
// same demand on the type names.
std::string TypeLabel(const ::testing::TestParamInfo<ShapeType>& param) { return param.param.name; }

// Builds a fresh shape for each test and type. A fatal failure in SetUp skips the test body, so
// the tests may use both pointers without checking them.
class ShapeContractTest : public ::testing::TestWithParam<ShapeType> {
 protected:
  void SetUp() override {
    shape_ = MakeShape(host_, GetParam().name);
    ASSERT_NE(shape_, nullptr);
    editable_ = shape_->GetEditable();
    ASSERT_NE(editable_, nullptr);
    // Construction may notify the host, so the counter starts again from zero and tests can
    // compare it with absolute numbers.
    host_.modifiedCount = 0;
  }
  // Declared before the shape so that it is destroyed after it; the shape holds a pointer to this
  // host.
  RecordingHost host_;
  ShapePtr shape_;
  // Borrowed from the shape and not owned, so it must not be used once the shape is reset.
  EditableObject* editable_ = nullptr;
};

TEST_P(ShapeContractTest, TypeNameAndEditorCompanionDescribeTheType) {
  EXPECT_EQ(WideString(shape_->GetTypeName()), WidenAscii(GetParam().name));
  // Only the address matters: the editor must hand back this same pointer.
  int context = 0;
  EditorCompanion* editor = shape_->CreateEditor(&context);
  ASSERT_NE(editor, nullptr);
  // The cast is unchecked and relies on every type creating a table editor.
  auto* table = static_cast<TableEditor*>(editor);
  EXPECT_STREQ(editor->GetTypeName(), GetParam().name);
  EXPECT_EQ(table->GetContext(), &context);
  // The address is taken from the EmitterShape pointer. Converting a pointer to another base of
  // the same object to void* could give a different address.
  EXPECT_EQ(table->GetObject(), static_cast<void*>(shape_.get()));
  EXPECT_EQ(table->GetFlags(), 0);
  EXPECT_EQ(editor->GetField(-1), nullptr);
  // Valid indices run from 0 to count - 1, so the count itself is already outside.
  EXPECT_EQ(editor->GetField(editor->GetFieldCount()), nullptr);

  std::set<std::string> keys;
  bool listsPositionTrack = false;
  for (int32_t i = 0; i < editor->GetFieldCount(); ++i) {
    const FieldDescription* field = editor->GetField(i);
    ASSERT_NE(field, nullptr);
    // The insertion reports false for a key that is already in the set, which is how a field
    // listed twice is caught.
    EXPECT_TRUE(keys.insert(field->key).second) << field->key;
    float value = 0;
    switch (field->kind) {
      case FieldKind::kTrackField:
        if (std::strcmp(field->key, kPositionTrack) == 0) {
          listsPositionTrack = true;
          EXPECT_EQ(field->defaultValue, 6.0f);
        }
        // A listed track is one the editing interface knows: it can be cleared.
        EXPECT_EQ(editable_->ClearKeys(field->key), 1) << field->key;
        break;
      case FieldKind::kFlagField:
        // Flags the type answers read back as the default's integer bits.
        if (shape_->GetProperty(field->key, &value)) {
          // The table holds the default as a float while the slot holds integer bits. A default of
          // 1.0f is converted to the integer 1 and compared with the bits, not with the slot read
          // as a float.
          EXPECT_EQ(SlotBits(&value), static_cast<int32_t>(field->defaultValue)) << field->key;
        }
        break;
      case FieldKind::kTextField:
        break;
      default:
        // A listed key may be one the type accepts but does not answer, so the default is compared
        // only when the read succeeds.
        if (shape_->GetProperty(field->key, &value)) {
          EXPECT_EQ(value, field->defaultValue) << field->key;
        }
        break;
    }
  }
  // Checked in both directions: a type without the track must not list it either.
  EXPECT_EQ(listsPositionTrack, GetParam().hasPositionTrack);
  EXPECT_TRUE(keys.count(kPositionX) && keys.count(kSpreadAngle));
  // The companion is held by a raw pointer, so the test has to release it through its own Destroy.
  editor->Destroy();
}

// The saved text from before and after stands for the whole stored state, so even a change in a
// property that cannot be read back would show.
TEST_P(ShapeContractTest, BadArgumentsAndUnknownKeysChangeNothingAndNotifyNothing) {
  ShapeDocument before;
  before.Save(*shape_);
  const float one = 1.0f;
  float out = 0.0f;
  EXPECT_FALSE(shape_->SetProperty(nullptr, &one));
  EXPECT_FALSE(shape_->SetProperty(kPositionX, nullptr));
  EXPECT_FALSE(shape_->SetProperty("unknownKey", &one));
  EXPECT_FALSE(shape_->SetProperty("PositionX", &one));  // keys are case-sensitive
  EXPECT_FALSE(shape_->GetProperty(nullptr, &out));
  EXPECT_FALSE(shape_->GetProperty(kPositionX, nullptr));
  EXPECT_FALSE(shape_->GetProperty("unknownKey", &out));
  int argument = 0;
  EXPECT_EQ(shape_->DoCommand(nullptr, &argument), 0);
  EXPECT_EQ(shape_->DoCommand("unknownCommand", &argument), 0);
  // No document node: nothing is read or written, and nothing is emptied.
  EXPECT_EQ(shape_->Save(nullptr), 1);
  // Both calls report success with 1, so a null node counts as nothing to do and not as a failure.
  EXPECT_EQ(shape_->Load(nullptr), 1);
  const auto key = PointKeyValue(1, 2);
  float time = 0;
  float record[6] = {};
  EXPECT_EQ(editable_->InsertKey("unknownTrack", 0.0f, key.data()), 0);
  EXPECT_EQ(editable_->InsertKey(nullptr, 0.0f, key.data()), 0);
  // This answers 0 for each type, either because the value is null or because the shape has no
  // such track.
  EXPECT_EQ(editable_->InsertKey(kPositionTrack, 0.0f, nullptr), 0);
  EXPECT_EQ(editable_->RemoveKeyAt("unknownTrack", 0), 0);
  EXPECT_EQ(editable_->ClearKeys("unknownTrack"), 0);
  EXPECT_EQ(editable_->ClearKeys(nullptr), 0);
  EXPECT_EQ(editable_->GetKeyCount("unknownTrack"), 0);
  EXPECT_EQ(editable_->GetKeyCount(nullptr), 0);
  EXPECT_EQ(editable_->GetKeyAtTime("unknownTrack", 0.0f, record), 0);
  EXPECT_EQ(editable_->GetKeyByIndex("unknownTrack", 0, &time, record), 0);
  // Relies on the counter being zeroed in SetUp: none of the refused calls above may reach the
  // host.
  EXPECT_EQ(host_.modifiedCount, 0);
  ShapeDocument after;
  after.Save(*shape_);
  EXPECT_EQ(after.Text(), before.Text());
}

TEST_P(ShapeContractTest, FlagBitsRoundTripUnchanged) {
  // Integer bits, not float values: 1 is not 1.0f, and a NaN pattern must
  // come back bit for bit.
  const int32_t patterns[] = {1, 0, -1, 2, 0x7FC00001, 0x3F800000};
  for (const char* key : {kOrdered, kOutline}) {
    float probe = 0;
    // Some types accept a flag without answering it. For those the read is skipped below and the
    // saved document alone proves the value.
    const bool answered = shape_->GetProperty(key, &probe);
    for (int32_t bits : patterns) {
      const float slot = BitsSlot(bits);
      // Leaves only the inner loop, so the other flag is still tried.
      if (!shape_->SetProperty(key, &slot)) break;  // the type has no such flag
      if (answered) {
        float out = 0;
        ASSERT_TRUE(shape_->GetProperty(key, &out));
        // Bits are compared because a NaN is unequal even to itself as a float.
        EXPECT_EQ(SlotBits(&out), bits) << key;
      }
      // Saved as the integer itself.
      ShapeDocument doc;
      doc.Save(*shape_);
      // The attribute must hold the decimal integer, so the pattern 0x7FC00001 is saved as
      // 2143289345.
      EXPECT_EQ(doc.Node().child(kShapeElement).attribute(key).as_int(), bits) << key;
    }
  }
}

TEST_P(ShapeContractTest, BaseKeysAreNotifiedOnceByTheBase) {
  const char* keys[] = {kPositionX, kPositionY, kEmissionAngle, kSpreadAngle};
  // Multiples of 0.125 are exact in binary, so the values can be compared without a tolerance.
  // Each key gets two different values, 0.125 and then 0.375 for the first, so the second write
  // cannot pass on what the first one left.
  float value = 0.125f;
  for (const char* key : keys) {
    const int32_t before = host_.modifiedCount;
    EXPECT_TRUE(shape_->SetProperty(key, &value)) << key;
    EXPECT_EQ(host_.modifiedCount, before + 1) << key;
    EXPECT_EQ(Get(*shape_, key), value) << key;
    // The editing interface reaches the same handlers.
    value += 0.25f;
    EXPECT_TRUE(editable_->SetProperty(key, &value));
    float read = 0;
    EXPECT_TRUE(editable_->GetProperty(key, &read));
    EXPECT_EQ(read, value);
  }
  // Reading never notifies.
  const int32_t before = host_.modifiedCount;
  for (const char* key : keys) Get(*shape_, key);
  EXPECT_EQ(host_.modifiedCount, before);
}

TEST_P(ShapeContractTest, CloneHasHandleZeroAndAnswersBirthsLikeTheSource) {
  // A changed spread and position show that the copy takes the current state and not the defaults.
  Set(*shape_, kSpreadAngle, 70.0f);
  Set(*shape_, kPositionX, 0.35f);
  ShapePtr copy(shape_->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<ShapeBase*>(copy.get())->GetHandle(), 0);
  EXPECT_NE(static_cast<ShapeBase*>(shape_.get())->GetHandle(), 0);
  EXPECT_EQ(WideString(copy->GetTypeName()), WideString(shape_->GetTypeName()));
  ShapeDocument a, b;
  a.Save(*shape_);
  b.Save(*copy);
  EXPECT_EQ(a.Text(), b.Text());
  host_.Seed(5);
  const std::vector<float> fromSource = BirthRun(*shape_, 8, 5);
  // The copy draws from the same host as the source, so the seed has to be set again; otherwise
  // its run would continue where the source's run stopped.
  host_.Seed(5);
  EXPECT_EQ(BirthRun(*copy, 8, 5), fromSource);
}

// The copy must catch what the host throws and answer false, just as a shape from the factory
// does. An exception that escaped would fail the test.
TEST_P(ShapeContractTest, AClonesFailuresEndAtItsOwnBoundary) {
  ThrowingHost host;
  ShapePtr shape = MakeShape(host, GetParam().name);
  ShapePtr copy(shape->Clone());
  ASSERT_NE(copy, nullptr);
  // Raised only after the shape and its copy exist, so that building them is not disturbed.
  host.throwOnModified = true;
  const float x = 0.75f;
  EXPECT_FALSE(copy->SetProperty(kPositionX, &x));
  // The editing interface is a separate way in and needs the same protection.
  EXPECT_FALSE(copy->GetEditable()->SetProperty(kSpreadAngle, &x));
  host.throwOnModified = false;
  // After the failures the copy must still work, so a normal update succeeds.
  EXPECT_EQ(copy->Update(1), 1);
}

TEST_P(ShapeContractTest, DefaultObjectSurvivesSaveAndLoad) {
  ShapeDocument doc;
  doc.Save(*shape_);
  // The second shape lives on its own host, so only the document can carry state from one to the
  // other.
  RecordingHost other;
  ShapePtr loaded = MakeShape(other, GetParam().name);
  doc.Load(*loaded);
  ShapeDocument again;
  again.Save(*loaded);
  EXPECT_EQ(again.Text(), doc.Text());
}

// The saved layout of every type, with every attribute away from its
// default and every track keyed: element order, attribute order, integer and
// float forms. Scene documents hold exactly this, so loading it and saving
// again must give the same bytes.
TEST(ShapeDocumentLayoutTest, EveryTypeResavesItsFullDocumentByteForByte) {
  struct Layout {
    const char* type;
    const char* body;
  };
  const char* const kBase =
      "  <shapeBase positionX=\"0.25\" positionY=\"0.75\" emissionAngle=\"-45\" spreadAngle=\"12.5\" />\n";
  // Inside this test the name hides the track key of the same name and stands for the XML text of
  // a track.
  const char* const kPositionTrack =
      "  <positionTrack>\n"
      "    <key t=\"0\" x=\"0.125\" y=\"-0.5\" tx=\"0\" ty=\"0\" ax=\"0\" ay=\"0\" />\n"
      "    <key t=\"2\" x=\"1\" y=\"3\" tx=\"0.25\" ty=\"0.5\" ax=\"7\" ay=\"8\" />\n"
      "  </positionTrack>\n";
  const Layout layouts[] = {
      {kPathShapeName,
       "  <shapeElement ordered=\"1\" count=\"7\" />\n"
       "  <point pointX=\"-0.3\" pointY=\"0.1\" />\n"
       "  <point pointX=\"0\" pointY=\"-0.2\" />\n"
       "  <point pointX=\"0.3\" pointY=\"0.15\" />\n"},
      {kPointShapeName, "  <shapeElement ordered=\"1\" count=\"4\" />\n"},
      {kRectShapeName,
       "  <shapeElement width=\"0.3\" height=\"0.2\" outline=\"0\" ordered=\"1\" columns=\"3\" rows=\"2\" />\n"},
      {kMaskShapeName, "  <shapeElement width=\"0.6\" height=\"0.4\" fileName=\"mask.png\" />\n"},
      {kCircleShapeName, "  <shapeElement radius=\"0.2\" outline=\"0\" ordered=\"1\" count=\"48\" />\n"},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.type);
    // The order is fixed: base, shape element with any points, position track, then count track.
    // The text must also match the writer's two-space indent and line ends, since it is compared
    // as a whole.
    std::string text = std::string("<?xml version=\"1.0\"?>\n<object>\n") + kBase + layout.body;
    // Wrapping the type in a std::string compares the characters; comparing the two pointers would
    // not do that.
    if (std::string(layout.type) != kRectShapeName) text += kPositionTrack;
    if (std::string(layout.type) == kCircleShapeName) {
      text += "  <countTrack>\n    <key t=\"0\" v=\"0.25\" />\n    <key t=\"1.5\" v=\"2\" />\n  </countTrack>\n";
    }
    text += "</object>\n";
    RecordingHost host;
    ShapePtr shape = MakeShape(host, layout.type);
    ASSERT_NE(shape, nullptr);
    ShapeDocument doc;
    doc.Parse(text);
    doc.Load(*shape);
    ShapeDocument again;
    again.Save(*shape);
    // Compared with the text written here and not with the parsed document saved again, so a
    // change in the writer's own formatting shows up too.
    EXPECT_EQ(again.Text(), text);
  }
}

// A type added to the table gets every contract test from this line.
INSTANTIATE_TEST_SUITE_P(AllShapes, ShapeContractTest, ::testing::ValuesIn(kTypes), TypeLabel);

// --- track operations of the shapes with a position track ---

class PositionTrackTest : public ShapeContractTest {};

// A second key at the same time is reported as success and notifies the host, yet the first value
// stays. A caller that wants to replace a key has to remove it first.
TEST_P(PositionTrackTest, InsertKeepsAnExistingKeyAndReportsSuccess) {
  const auto first = PointKeyValue(1, 2, 3, 4, 5, 6);
  const auto second = PointKeyValue(9, 9, 9, 9, 9, 9);
  EXPECT_EQ(editable_->InsertKey(kPositionTrack, 0.5f, first.data()), 1);
  EXPECT_EQ(editable_->InsertKey(kPositionTrack, 0.5f, second.data()), 1);
  EXPECT_EQ(host_.modifiedCount, 2);
  EXPECT_EQ(editable_->GetKeyCount(kPositionTrack), 1);
  float record[6] = {};
  ASSERT_EQ(editable_->GetKeyAtTime(kPositionTrack, 0.5f, record), 1);
  EXPECT_EQ(std::vector<float>(record, record + 6), first);
  // A time that is not a number has no place among the keys.
  EXPECT_EQ(editable_->InsertKey(kPositionTrack, std::nanf(""), second.data()), 0);
  EXPECT_EQ(editable_->GetKeyCount(kPositionTrack), 1);
  // The refused insert does not notify, so the count stays at the two successful calls.
  EXPECT_EQ(host_.modifiedCount, 2);
}

TEST_P(PositionTrackTest, KeysAreAddressedInTimeOrderWithBoundsChecked) {
  const auto late = PointKeyValue(0.3f, 0.3f);
  const auto early = PointKeyValue(0.1f, 0.1f, 0, 0, 7, 8);
  // The later key goes in first, so index 0 can only be the 0.25 key if the track sorts by time.
  editable_->InsertKey(kPositionTrack, 0.75f, late.data());
  editable_->InsertKey(kPositionTrack, 0.25f, early.data());
  host_.modifiedCount = 0;

  float time = -1;
  float record[6] = {};
  ASSERT_EQ(editable_->GetKeyByIndex(kPositionTrack, 0, &time, record), 1);
  EXPECT_EQ(time, 0.25f);
  EXPECT_EQ(std::vector<float>(record, record + 6), early);
  struct Bad {
    int32_t index;
    bool nullTime;
    bool nullOutput;
  };
  // Two keys make 2 the first index past the end. The last two rows use a valid index with one
  // null output each.
  for (const Bad& bad : {Bad{-1, false, false}, Bad{2, false, false}, Bad{0, true, false}, Bad{0, false, true}}) {
    EXPECT_EQ(editable_->GetKeyByIndex(kPositionTrack, bad.index, bad.nullTime ? nullptr : &time,
                                       bad.nullOutput ? nullptr : record),
              0)
        << bad.index;
  }
  // Between keys there is no key at that exact time.
  EXPECT_EQ(editable_->GetKeyAtTime(kPositionTrack, 0.5f, record), 0);
  EXPECT_EQ(editable_->GetKeyAtTime(kPositionTrack, 0.25f, nullptr), 0);

  EXPECT_EQ(editable_->RemoveKeyAt(kPositionTrack, 2), 0);
  EXPECT_EQ(editable_->RemoveKeyAt(kPositionTrack, -1), 0);
  EXPECT_EQ(editable_->RemoveKeyAt(nullptr, 0), 0);
  EXPECT_EQ(editable_->GetKeyCount(kPositionTrack), 2);
  // Refused removals must be silent; only the successful ones below notify.
  EXPECT_EQ(host_.modifiedCount, 0);
  EXPECT_EQ(editable_->RemoveKeyAt(kPositionTrack, 0), 1);
  EXPECT_EQ(host_.modifiedCount, 1);
  // Indices close up after a removal: the key at 0.75 moves from index 1 to index 0.
  ASSERT_EQ(editable_->GetKeyByIndex(kPositionTrack, 0, &time, record), 1);
  EXPECT_EQ(time, 0.75f);
  EXPECT_EQ(editable_->ClearKeys(kPositionTrack), 1);
  EXPECT_EQ(host_.modifiedCount, 2);
  EXPECT_EQ(editable_->GetKeyCount(kPositionTrack), 0);
}

// Times from 0 to 1 are evaluated with both ends included. A single key holds its value over that
// whole window, and a time outside it or NaN is refused.
TEST_P(PositionTrackTest, EvaluationWindowIncludesBothEnds) {
  float x = 0, y = 0;
  EXPECT_EQ(editable_->EvaluatePositionTrack(0.5f, &x, &y), 0);  // empty track
  const auto key = PointKeyValue(0.2f, -0.4f);
  editable_->InsertKey(kPositionTrack, 0.0f, key.data());
  struct Case {
    float time;
    int32_t result;
  };
  for (const Case& c : {Case{-0.001f, 0}, Case{0.0f, 1}, Case{1.0f, 1}, Case{1.001f, 0}, Case{std::nanf(""), 0}}) {
    // Seven is a marker unlike either key value, so a refused call that still wrote x would be
    // noticed.
    x = y = 7;
    EXPECT_EQ(editable_->EvaluatePositionTrack(c.time, &x, &y), c.result) << c.time;
    if (c.result == 1) {
      EXPECT_EQ(x, 0.2f);
      EXPECT_EQ(y, -0.4f);
    } else {
      EXPECT_EQ(x, 7.0f);
    }
  }
  EXPECT_EQ(editable_->EvaluatePositionTrack(0.5f, nullptr, &y), 0);
  EXPECT_EQ(editable_->EvaluatePositionTrack(0.5f, &x, nullptr), 0);
}

TEST_P(PositionTrackTest, UpdateWithoutTimeBaseKeepsTheBasePosition) {
  // With both rates at zero a frame number cannot be turned into a track time, so the update
  // succeeds but leaves the position at its base.
  host_.timeBase = 0;
  host_.defaultTimeBase = 0;
  const auto key = PointKeyValue(0.25f, 0.25f);
  editable_->InsertKey(kPositionTrack, 0.0f, key.data());
  // The cast is valid because this suite runs only for types with a position track.
  const auto* tracked = static_cast<TrackedShape*>(shape_.get());
  EXPECT_EQ(shape_->Update(10), 1);
  EXPECT_EQ(tracked->CurrentPosition(), ShapeBase::kDefaultPosition);

  // The default time base stands in for a zero time base.
  host_.defaultTimeBase = 25;
  EXPECT_EQ(shape_->Update(10), 1);
  // The track value is an offset added to the base: 0.5 + 0.25 = 0.75 for x and 0.3 + 0.25 = 0.55
  // for y. With one key it is the same wherever in the window frame 10 falls.
  EXPECT_FLOAT_EQ(tracked->CurrentPosition().x, ShapeBase::kDefaultPosition.x + 0.25f);
  EXPECT_FLOAT_EQ(tracked->CurrentPosition().y, ShapeBase::kDefaultPosition.y + 0.25f);
}

TEST_P(PositionTrackTest, RecomputeTangentsAppliesTheTrackRule) {
  // The tangents go in as 5 so that any slot the recomputation skips stands out.
  const auto p0 = PointKeyValue(0, 0, 5, 5, 1, 2);
  const auto p1 = PointKeyValue(1, 2, 5, 5);
  const auto p2 = PointKeyValue(3, 0, 5, 5);
  editable_->InsertKey(kPositionTrack, 0.0f, p0.data());
  editable_->InsertKey(kPositionTrack, 0.5f, p1.data());
  editable_->InsertKey(kPositionTrack, 1.0f, p2.data());
  shape_->RecomputeTangents();
  float time = 0;
  float k0[6], k1[6], k2[6];
  editable_->GetKeyByIndex(kPositionTrack, 0, &time, k0);
  editable_->GetKeyByIndex(kPositionTrack, 1, &time, k1);
  editable_->GetKeyByIndex(kPositionTrack, 2, &time, k2);
  const double m = PointTrack::kMiddleKeyFactor, e = PointTrack::kEndKeyFactor;
  // A middle tangent is the factor times the distance between its neighbours: x runs from 0 to 3,
  // and y is 0 at both, so its tangent is 0.
  EXPECT_FLOAT_EQ(k1[2], static_cast<float>(m * 3));
  EXPECT_FLOAT_EQ(k1[3], 0.0f);
  // An end tangent is its factor times the step to the neighbour less the neighbour's own tangent:
  // the x step is 1 - 0 and the middle tangent is m * 3. The middle keys therefore have to be
  // computed before the ends.
  EXPECT_FLOAT_EQ(k0[2], static_cast<float>(e * (1 - m * 3)));
  EXPECT_FLOAT_EQ(k0[3], static_cast<float>(e * 2));
  EXPECT_FLOAT_EQ(k2[2], static_cast<float>(e * (2 - m * 3)));
  // The middle y tangent is 0, so only the step from 2 down to 0 remains.
  EXPECT_FLOAT_EQ(k2[3], static_cast<float>(e * -2));
  EXPECT_EQ(k0[4], 1.0f);  // the aux pair is carried, never computed
  EXPECT_EQ(k0[5], 2.0f);
}

TEST_P(PositionTrackTest, CloneOwnsIndependentTracks) {
  const auto key = PointKeyValue(0.1f, 0.2f);
  editable_->InsertKey(kPositionTrack, 0.0f, key.data());
  ShapePtr copy(shape_->Clone());
  ASSERT_NE(copy, nullptr);
  EditableObject* copyEditable = copy->GetEditable();
  EXPECT_EQ(copyEditable->GetKeyCount(kPositionTrack), 1);
  copyEditable->InsertKey(kPositionTrack, 1.0f, key.data());
  EXPECT_EQ(copyEditable->GetKeyCount(kPositionTrack), 2);
  EXPECT_EQ(editable_->GetKeyCount(kPositionTrack), 1);
  // The borrowed editing pointer of the source dangles from here on, so only the copy's pointer is
  // used below.
  shape_.reset();  // the copy's track outlives the source
  float x = 0, y = 0;
  EXPECT_EQ(copyEditable->EvaluatePositionTrack(0.0f, &x, &y), 1);
  EXPECT_EQ(x, 0.1f);
}

// Keeps the table as the single list of types: setting its flag is enough to include a new type in
// the track tests.
std::vector<ShapeType> TrackedTypes() {
  std::vector<ShapeType> types;
  for (const ShapeType& t : kTypes) {
    if (t.hasPositionTrack) types.push_back(t);
  }
  return types;
}

// ValuesIn copies the elements, so passing a temporary vector is fine. The suite runs the track
// tests only; contract tests inherited through the fixture are not repeated.
INSTANTIATE_TEST_SUITE_P(TrackedShapes, PositionTrackTest, ::testing::ValuesIn(TrackedTypes()), TypeLabel);

}  // namespace
}  // namespace motes::testing
