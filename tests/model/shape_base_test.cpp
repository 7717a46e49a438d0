/*
 * Exercises ShapeBase through a minimal concrete subclass and a host that counts change
 * notifications. Values written under string keys are read back in three ways: through
 * GetProperty, through the base fields that BareShape exposes, and through the XML attributes that
 * Save writes and Load reads. The fixture makes a new host and shape for each test, so counts
 * start from zero. DirectionFromAngle is static and is checked without a shape.
 */
#include "model/shape_base.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <string>

#include "host/scene/pugi_dom.h"
#include "model/xml_node.h"
#include "motes/keys.h"
#include "tests/support/recording_host.h"

namespace motes {
namespace {

// The smallest shape: everything but the base left out.
class BareShape final : public ShapeBase {
 public:
  explicit BareShape(void* host) : ShapeBase(host, "BareShape", testing::TestOwner()) {}
  void GetBirthPosition(int32_t, float*, float*) override {}
  void GetBirthDirection(int32_t, float*, float*) override {}
  // No test here clones a shape or opens an editor, so null is enough to make the class concrete.
  EmitterShape* Clone() const override { return nullptr; }
  EditorCompanion* CreateEditor(void*) override { return nullptr; }
  Point2 Position() const { return basePosition_; }
  float Emission() const { return emissionAngle_; }
  float Spread() const { return spreadAngle_; }
};

class ShapeBaseTest : public ::testing::Test {
 protected:
  testing::RecordingHost host_;
  // Declared after host_ because members are destroyed in reverse order: the shape keeps the
  // host's address and must go first.
  BareShape shape_{&host_};
};

TEST_F(ShapeBaseTest, BaseKeysNotifyOncePerAcceptedWrite) {
  struct Case {
    const char* key;
    float value;
  };
  int expected = 0;
  for (const Case c :
       {Case{kPositionX, 0.25f}, Case{kPositionY, -3.5f}, Case{kEmissionAngle, 270.0f}, Case{kSpreadAngle, 12.5f}}) {
    EXPECT_TRUE(shape_.SetProperty(c.key, &c.value)) << c.key;
    // The count must rise by exactly one per accepted write, from 1 after the first key to 4 after
    // the last, so a missing or doubled notification shows at the key that caused it.
    EXPECT_EQ(host_.modifiedCount, ++expected) << c.key;
    float read = 0;
    EXPECT_TRUE(shape_.GetProperty(c.key, &read));
    EXPECT_EQ(read, c.value);
    EXPECT_EQ(host_.modifiedCount, expected) << "reading notified";
  }
  EXPECT_EQ(shape_.Position(), Point2(0.25f, -3.5f));
  EXPECT_EQ(shape_.Emission(), 270.0f);
  EXPECT_EQ(shape_.Spread(), 12.5f);

  // Unknown keys, near misses and null arguments: false, nothing changes.
  const float v = 9.0f;
  // Neither 9 nor 7 equals a stored value, so a refused write that took effect, or a refused read
  // that touched its output, would show below.
  float out = 7.0f;
  for (const char* key : {"radius", "positionx", "positionX ", ""}) {
    EXPECT_FALSE(shape_.SetProperty(key, &v)) << key;
    EXPECT_FALSE(shape_.GetProperty(key, &out)) << key;
  }
  EXPECT_FALSE(shape_.SetProperty(nullptr, &v));
  EXPECT_FALSE(shape_.SetProperty(kPositionX, nullptr));
  EXPECT_FALSE(shape_.GetProperty(nullptr, &out));
  EXPECT_FALSE(shape_.GetProperty(kPositionX, nullptr));
  EXPECT_EQ(out, 7.0f);
  EXPECT_EQ(host_.modifiedCount, expected);
  EXPECT_EQ(shape_.Position(), Point2(0.25f, -3.5f));
  // A key that is valid for a property is still no command, so the answer is 0.
  EXPECT_EQ(shape_.DoCommand(kPositionX, &out), 0);
}

TEST_F(ShapeBaseTest, DefaultsAndIdentity) {
  EXPECT_EQ(shape_.Position(), ShapeBase::kDefaultPosition);
  EXPECT_EQ(shape_.Emission(), ShapeBase::kDefaultEmissionAngle);
  EXPECT_EQ(shape_.Spread(), ShapeBase::kDefaultSpreadAngle);
  EXPECT_EQ(WideString(shape_.GetTypeName()), u"BareShape");
  EXPECT_STREQ(shape_.GetNarrowTypeName(), "BareShape");
  EXPECT_EQ(shape_.GetHost(), &host_);
  // The cast yields the address of the EditableObject base, which need not be the address of the
  // whole shape.
  EXPECT_EQ(shape_.GetEditable(), static_cast<EditableObject*>(&shape_));
  EXPECT_EQ(shape_.Update(12), 1);
  // Both shapes share one host, so the handles must differ for another reason than the host.
  BareShape other(&host_);
  EXPECT_NE(shape_.GetHandle(), 0);
  EXPECT_NE(other.GetHandle(), 0);
  EXPECT_NE(shape_.GetHandle(), other.GetHandle());
  EXPECT_EQ(host_.modifiedCount, 0);
}

TEST_F(ShapeBaseTest, SaveAndLoadUseTheShapeBaseElement) {
  // Values that text easily loses: an exact fraction, the smallest denormal, a negative zero and a
  // large magnitude.
  const float values[] = {0.125f, std::numeric_limits<float>::denorm_min(), -0.0f, 1e30f};
  shape_.SetProperty(kPositionX, &values[0]);
  shape_.SetProperty(kPositionY, &values[1]);
  shape_.SetProperty(kEmissionAngle, &values[2]);
  shape_.SetProperty(kSpreadAngle, &values[3]);
  host::XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<shape/>").ok);
  DomRef<DomElement> root(host::WrapElement(doc.Document().document_element()));
  EXPECT_EQ(shape_.Save(root.get()), 1);
  // Save puts the attributes on a child of the element it is given, not on that element itself.
  const pugi::xml_node element = doc.Document().document_element().child(kShapeBase);
  ASSERT_TRUE(element) << doc.ToString();
  EXPECT_STREQ(element.attribute(kPositionX).value(), "0.125");

  testing::RecordingHost otherHost;
  // A second shape on its own host starts from defaults, so the values checked below can only have
  // come from the XML.
  BareShape loaded(&otherHost);
  EXPECT_EQ(loaded.Load(root.get()), 1);
  EXPECT_EQ(loaded.Position(), Point2(0.125f, values[1]));
  // Negative zero compares equal to zero, so only the sign bit shows that it survived.
  EXPECT_TRUE(std::signbit(loaded.Emission()));
  EXPECT_EQ(loaded.Spread(), 1e30f);
}

TEST_F(ShapeBaseTest, LoadKeepsValuesThatAreMissingOrNotNumbers) {
  host::XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<shape><shapeBase positionX=\"0.75\" positionY=\"high\"/></shape>").ok);
  DomRef<DomElement> root(host::WrapElement(doc.Document().document_element()));
  EXPECT_EQ(shape_.Load(root.get()), 1);
  // Each attribute stands alone: the unreadable positionY keeps its default while positionX beside
  // it is taken.
  EXPECT_EQ(shape_.Position(), Point2(0.75f, ShapeBase::kDefaultPosition.y));
  EXPECT_EQ(shape_.Emission(), ShapeBase::kDefaultEmissionAngle);
  // No element at all, or no node: nothing changes, still 1.
  host::XmlDocument empty;
  ASSERT_TRUE(empty.Parse("<shape/>").ok);
  DomRef<DomElement> bare(host::WrapElement(empty.Document().document_element()));
  EXPECT_EQ(shape_.Load(bare.get()), 1);
  EXPECT_EQ(shape_.Load(nullptr), 1);
  EXPECT_EQ(shape_.Save(nullptr), 1);
  // Still the value from the first load, so the calls with no data did not reset it to the
  // default.
  EXPECT_EQ(shape_.Position().x, 0.75f);
}

TEST(DirectionFromAngleTest, ClockwiseFromUpWithYDown) {
  struct Case {
    float angle, offset, x, y;
  };
  const float quarter = static_cast<float>(std::numbers::pi / 2);
  // The expected direction is (sin t, -cos t), where t is the angle in degrees turned into radians
  // plus the offset, which is already in radians. For 90 with an offset of minus a quarter turn, t
  // is 0 and the result (0, -1). Angles need no normalizing: -90 acts as 270, and 450 as 90.
  for (const Case c : {Case{0, 0, 0, -1}, Case{90, 0, 1, 0}, Case{180, 0, 0, 1}, Case{270, 0, -1, 0},
                       Case{-90, 0, -1, 0}, Case{450, 0, 1, 0}, Case{0, quarter, 1, 0}, Case{90, -quarter, 0, -1},
                       Case{45, 0, 0.70710678f, -0.70710678f}}) {
    // Starts far from any unit vector, so an output left unwritten fails the checks.
    Point2 d(5, 5);
    ShapeBase::DirectionFromAngle(c.angle, c.offset, &d);
    EXPECT_NEAR(d.x, c.x, 1e-6) << c.angle << " + " << c.offset;
    EXPECT_NEAR(d.y, c.y, 1e-6) << c.angle << " + " << c.offset;
    EXPECT_NEAR(std::hypot(d.x, d.y), 1.0, 1e-6);
  }
  ShapeBase::DirectionFromAngle(0, 0, nullptr);
  // Not-a-number angles give a not-a-number direction, not a crash.
  Point2 d;
  ShapeBase::DirectionFromAngle(std::nanf(""), 0, &d);
  EXPECT_TRUE(std::isnan(d.x));
}

}  // namespace
}  // namespace motes
