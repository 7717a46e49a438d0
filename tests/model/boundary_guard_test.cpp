// The objects the factories build catch whatever their operations throw and
// answer the operation's failure value: here every host service the
// operations reach throws, as an allocation inside the module would, and
// then a type of the host's own that the module knows nothing of (this
// build shares the host's C++ runtime; a Microsoft-built host's structured
// exceptions cannot be caught by the Windows DLL, see boundary_guard.h).
#include "model/boundary_guard.h"

#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

#include "host/scene/pugi_dom.h"
#include "module/type_registry.h"
#include "motes/editable_object.h"
#include "motes/effect_object.h"
#include "motes/emitter_shape.h"
#include "motes/entry_points.h"
#include "motes/keys.h"
#include "tests/support/recording_host.h"

namespace motes::testing {
namespace {

// A host's own exception type.
struct HostFault {
  int code;
};

class ThrowingHost : public RecordingHost {
 public:
  bool throwing = false;
  // Throws a HostFault instead of std::bad_alloc.
  bool own = false;

  void SetModified(int32_t m) override {
    Throw();
    RecordingHost::SetModified(m);
  }
  // Throw() returns void, so the comma operator runs it first and then yields the recorded value.
  // The overrides below use the same form.
  int32_t GetFrameRate() override { return Throw(), RecordingHost::GetFrameRate(); }
  int32_t GetDefaultTimeBase() override { return Throw(), RecordingHost::GetDefaultTimeBase(); }
  int32_t GetTimeBase() override { return Throw(), RecordingHost::GetTimeBase(); }
  Bitmap* LoadImageWide(const WideChar* name) override { return Throw(), RecordingHost::LoadImageWide(name); }
  Bitmap* LoadImageNarrow(const char* name) override { return Throw(), RecordingHost::LoadImageNarrow(name); }
  Bitmap* LoadImageResource(const char* name, int32_t id) override {
    return Throw(), RecordingHost::LoadImageResource(name, id);
  }
  const WideChar* GetMediaFolder() override { return Throw(), RecordingHost::GetMediaFolder(); }

 private:
  void Throw() const {
    if (!throwing) return;
    if (own) throw HostFault{7};
    throw std::bad_alloc();
  }
};

// One guarded operation: a name for the failure message and a call that reports whether the
// expected answer came back. An exception that gets through escapes the call and fails the test.
struct Case {
  std::string name;
  // True when the call answered its failure value.
  std::function<bool()> call;
};

class BoundaryGuardTest : public ::testing::Test {
 protected:
  // The image and the resource are registered up front, so an AddImage that answers 0 for them in
  // the cases has failed because of the throw and not because the name is unknown.
  void SetUp() override {
    host.AddImage("a.png", 4, 4, 0xffffffffu);
    host.AddResource("res", 1, host.Frame());
    ASSERT_TRUE(document.Parse("<object/>").ok);
    node = host::WrapElement(document.Document().child("object"));
  }
  // The wrapped element is released first. The tests destroy their objects and clones before they
  // return, so nothing may be outstanding here, even after operations that were cut short by an
  // exception.
  void TearDown() override {
    node->Release();
    EXPECT_EQ(host.Outstanding(), 0);
    EXPECT_FALSE(host.badRelease);
  }

  // Every call answers its failure value while the host throws, both
  // std::bad_alloc and a type of its own.
  void ExpectFailureValues(const std::vector<Case>& cases, const std::string& name) {
    for (const bool own : {false, true}) {
      host.own = own;
      for (const Case& c : cases) {
        host.throwing = true;
        EXPECT_TRUE(c.call()) << name << " " << c.name << (own ? " (the host's own exception)" : "");
        host.throwing = false;
      }
    }
  }

  ThrowingHost host;
  host::XmlDocument document;
  DomElement* node = nullptr;
};

// Every type the registry builds, and the clone of each: an object the
// factory or a Clone made without its guard lets the exception through.
TEST_F(BoundaryGuardTest, EffectOperationsAnswerTheirFailureValue) {
  for (const RegisteredType& type : EffectTypes()) {
    if (type.construct == nullptr) continue;
    auto* made = static_cast<EffectObject*>(CreateEffect(&host, type.name, TestOwner()));
    ASSERT_NE(made, nullptr) << type.name;
    // The stroke-drawn types keep no sprite list.
    const int32_t images = made->AddImage(u"a.png", nullptr);
    EffectObject* clone = made->Clone();
    ASSERT_NE(clone, nullptr) << type.name;
    for (EffectObject* effect : {made, clone}) {
      const std::string name = std::string(type.name) + (effect == clone ? " clone" : "");
      EditableObject* edit = effect->GetEditable();
      ASSERT_EQ(effect->Save(node), 1);
      const float value = 10.0f;
      const float key[4] = {1, 1, 1, 1};
      WideString wide = u"a.png";
      FileEntry files[2];
      int32_t count = 0;
      const std::vector<Case> cases = {
          {"SetProperty", [&] { return !effect->SetProperty(kSpeed, &value); }},
          {"DoCommand", [&] { return effect->DoCommand(kAddImageWide, wide.data()) == 0; }},
          {"Update", [&] { return effect->Update(0) == 0; }},
          {"Simulate", [&] { return effect->Simulate(1) == 0; }},
          {"Load", [&] { return effect->Load(node) == 0; }},
          // A type without sprites asks the host nothing to clone.
          {"Clone",
           [&] {
             EffectObject* copy = effect->Clone();
             if (copy != nullptr) copy->Destroy();
             return copy == nullptr || images == 0;
           }},
          {"AddImage", [&] { return effect->AddImage(u"a.png", nullptr) == 0; }},
          {"AddImageNarrow", [&] { return effect->AddImageNarrow("a.png", nullptr) == 0; }},
          {"AddResourceImage", [&] { return effect->AddResourceImage("res", 1) == 0; }},
          {"WriteFileReferences", [&] { return !effect->WriteFileReferences(node) || images == 0; }},
          {"ListFullPaths", [&] { return effect->ListFullPaths(files, &count), true; }},
          {"InsertKey", [&] { return edit->InsertKey(kColorOverLife, 0.5f, key) == 0; }},
          {"ClearKeys", [&] { return edit->ClearKeys(kSizeOverLife) == 0; }},
          {"Rewind", [&] { return effect->Rewind(0), true; }},
      };
      ExpectFailureValues(cases, name);
      // Still whole: it runs, saves and goes.
      EXPECT_EQ(effect->Update(1), 1) << name;
      EXPECT_EQ(effect->Save(node), 1) << name;
      EXPECT_EQ(edit->GetImageCount(), images) << name;
    }
    clone->Destroy();
    made->Destroy();
  }
}

TEST_F(BoundaryGuardTest, ShapeOperationsAnswerTheirFailureValue) {
  for (const RegisteredType& type : ShapeTypes()) {
    ASSERT_NE(type.construct, nullptr) << type.name;
    auto* made = static_cast<EmitterShape*>(CreateShape(&host, type.name, TestOwner()));
    ASSERT_NE(made, nullptr) << type.name;
    EmitterShape* clone = made->Clone();
    ASSERT_NE(clone, nullptr) << type.name;
    for (EmitterShape* shape : {made, clone}) {
      const std::string name = std::string(type.name) + (shape == clone ? " clone" : "");
      ASSERT_EQ(shape->Save(node), 1);
      const float value = 0.25f;
      const std::vector<Case> cases = {
          {"SetProperty", [&] { return !shape->SetProperty(kPositionX, &value); }},
          // Whether these reach the host depends on the type; they return.
          {"Update", [&] { return shape->Update(0), true; }},
          {"Load", [&] { return shape->Load(node), true; }},
      };
      ExpectFailureValues(cases, name);
      EXPECT_EQ(shape->Update(1), 1) << name;
    }
    clone->Destroy();
    made->Destroy();
  }
}

// Here the exception comes from the caller's registrar instead of the host. The enumeration has to
// turn it into MOTES_E_FAIL and not pass it on.
TEST(BoundaryGuard, EnumerationsCatchWhatTheRegistrarThrows) {
  const TypeRegistrar throwing = [](const char*, ObjectFactory) { throw std::bad_alloc(); };
  EXPECT_EQ(EnumerateShapeTypes(throwing), MOTES_E_FAIL);
  EXPECT_EQ(EnumerateEffectTypes(throwing), MOTES_E_FAIL);
}

}  // namespace
}  // namespace motes::testing
