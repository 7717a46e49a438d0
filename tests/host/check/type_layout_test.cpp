// What the host learns of each type from the module alone: its elements and
// their roles, every attribute's kind and default, the keys of its tracks,
// and what Load reads that Save does not write.
#include "host/check/type_layout.h"

#include <gtest/gtest.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using Role = ElementLayout::Role;
using testing::TypeBuilt;

// Looks up an announced type in an open module, has TypeLayout::Learn work out its layout, and
// checks the elements, attributes and track keys found there. Tests about unbuilt or unfamiliar
// types open the faulty test module in a loader of their own, beside the fixture's.
class TypeLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(module.Open(testing::ModulePath())) << module.Error(); }
  TypeLayout Learn(const std::string& type) {
    const AnnouncedType* t = module.FindType(type);
    // An expectation, since the fatal ASSERT macros return without a value and cannot be used in a
    // function that returns a layout. An unknown type is therefore recorded as a failure and
    // yields an empty layout.
    EXPECT_NE(t, nullptr) << type;
    return t != nullptr ? TypeLayout::Learn(*t) : TypeLayout();
  }
  ModuleLoader module;
};

TEST_F(TypeLayoutTest, AnEffectsElementsAttributesAndTracks) {
  if (!TypeBuilt("ParticleEffect")) GTEST_SKIP() << "not built yet";
  const TypeLayout layout = Learn("ParticleEffect");
  ASSERT_TRUE(layout.built);
  struct Expected {
    const char* element;
    const char* attribute;
    ValueKind kind;
    const char* defaultText;  // null: no default
  };
  const Expected expected[] = {
      {"effectBase", "lifetime", ValueKind::kWholeNumber, "100"},
      {"effectElement", "speed", ValueKind::kNumber, "25"},
      {"effectElement", "additive", ValueKind::kFlag, "0"},
      {"fileReference", "imagePath", ValueKind::kText, nullptr},
      {"fileReference", "resourceId", ValueKind::kWholeNumber, nullptr},
  };
  // The pointers are asserted before they are followed, so a missing element or attribute ends the
  // test with its name in the trace instead of a crash.
  for (const Expected& e : expected) {
    SCOPED_TRACE(std::string(e.element) + " " + e.attribute);
    const ElementLayout* element = layout.FindElement(e.element);
    ASSERT_NE(element, nullptr);
    const AttributeLayout* a = element->FindAttribute(e.attribute);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->read);
    EXPECT_EQ(a->kind, e.kind);
    EXPECT_EQ(a->hasDefault, e.defaultText != nullptr);
    // Building or comparing a string from a null pointer is undefined, so the text is compared
    // only where a default is expected; hasDefault covers the other rows.
    if (e.defaultText != nullptr) {
      EXPECT_EQ(a->defaultText, e.defaultText);
    }
  }
  // The two roles differ in how often the element may stand in an object: settings are read once,
  // records once per item.
  EXPECT_EQ(layout.FindElement("effectElement")->role, Role::kSettings);
  EXPECT_EQ(layout.FindElement("fileReference")->role, Role::kRecords);
  EXPECT_EQ(layout.FindElement("effectElement")->FindAttribute("swayJitter"), nullptr) << "a sprite effect's key";

  const ElementLayout* colour = layout.FindElement("colorOverLife");
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->role, Role::kTrack);
  // The time is not counted among the floats: a colour key has five attributes, t and four values.
  EXPECT_EQ(colour->keyFloats, 4);
  EXPECT_EQ(colour->timeAttribute, "t");
  EXPECT_TRUE(colour->timeRequired) << "a key without a time is dropped";
  const ElementLayout* key = colour->FindChild("key");
  ASSERT_NE(key, nullptr);
  // Joining the names lets one comparison check their order, their number and their spelling, with
  // the time first.
  std::string names;
  for (const AttributeLayout& a : key->attributes) names += a.name + " ";
  EXPECT_EQ(names, "t r g b a ");
  EXPECT_EQ(key->FindAttribute("g")->defaultText, "0") << "a missing value reads as 0";
}

TEST_F(TypeLayoutTest, AShapesPointsAndTextAndCountKinds) {
  const TypeLayout path = Learn("PathShape");
  ASSERT_TRUE(path.built);
  const ElementLayout* point = path.FindElement("point");
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->role, Role::kRecords);
  EXPECT_EQ(point->FindAttribute("pointY")->kind, ValueKind::kNumber);
  // A count is a kind of its own, apart from the plain whole number that lifetime has.
  EXPECT_EQ(path.FindElement("shapeElement")->FindAttribute("count")->kind, ValueKind::kCount);
  const TypeLayout mask = Learn("MaskShape");
  EXPECT_EQ(mask.FindElement("shapeElement")->FindAttribute("fileName")->kind, ValueKind::kText);
  // Six values beside the time, by the same counting as the four of a colour key.
  EXPECT_EQ(mask.FindElement("positionTrack")->keyFloats, 6);
  // A type a module announces and does not build.
  ModuleLoader faulty;
  ASSERT_TRUE(faulty.Open(testing::BuildDir() + "/libmotes_faulty_module.so")) << faulty.Error();
  // FindType also finds a type that is announced but not built, so the pointer can be followed;
  // Learn reports the state through `built` instead of failing.
  EXPECT_FALSE(TypeLayout::Learn(*faulty.FindType("UnbuiltEffect")).built);
}

// A module the host's tables know nothing of is described all the same.
TEST_F(TypeLayoutTest, ATypeOfAnotherModuleIsLearnedToo) {
  ModuleLoader faulty;
  ASSERT_TRUE(faulty.Open(testing::BuildDir() + "/libmotes_faulty_module.so")) << faulty.Error();
  const TypeLayout layout = TypeLayout::Learn(*faulty.FindType("TwiceShape"));
  // TwiceShape is a type of the test module alone, so its layout can come only from asking that
  // module.
  ASSERT_TRUE(layout.built);
  const ElementLayout* base = layout.FindElement("shapeBase");
  ASSERT_NE(base, nullptr);
  ASSERT_NE(base->FindAttribute("emissionAngle"), nullptr);
  EXPECT_EQ(base->FindAttribute("emissionAngle")->kind, ValueKind::kNumber);
}

}  // namespace
}  // namespace motes::host
