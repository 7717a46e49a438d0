// The module as the host sees it: build/libmotes.so opened with dlopen and
// reached only through its five exported entry points.
#include "motes/entry_points.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "motes/effect_object.h"
#include "motes/emitter_shape.h"
#include "platform/platform.h"
#include "tests/support/recording_host.h"

namespace {

constexpr const char* kModulePath = MOTES_BUILD_DIR "/libmotes.so";

using Enumerate = int32_t (*)(TypeRegistrar);
using Version = int32_t (*)();

// The name is copied, so the records do not depend on memory of the module, which is closed before
// the fixture and its records are destroyed.
struct Registration {
  std::string name;
  ObjectFactory factory;
};
// The registrar is a plain function pointer with no room for a context argument, so the current
// test's list is reached through this global. It is set only between SetUp and TearDown.
std::vector<Registration>* gCalls = nullptr;

// C linkage matches the module's C interface. A null name is recorded as a visible marker, because
// building a std::string from null is undefined.
extern "C" void RecordRegistration(const char* typeName, ObjectFactory factory) {
  gCalls->push_back({typeName ? typeName : "<null>", factory});
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves all symbols at once, so an unresolved one fails here and not in the middle
    // of a test. RTLD_LOCAL keeps the library's symbols out of the global lookup, leaving dlsym as
    // the way to them.
    handle_ = dlopen(kModulePath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    enumerateShapes_ = reinterpret_cast<Enumerate>(dlsym(handle_, "EnumerateShapeTypes"));
    enumerateEffects_ = reinterpret_cast<Enumerate>(dlsym(handle_, "EnumerateEffectTypes"));
    version_ = reinterpret_cast<Version>(dlsym(handle_, "GetPluginVersion"));
    createShape_ = reinterpret_cast<ObjectFactory>(dlsym(handle_, "CreateShape"));
    createEffect_ = reinterpret_cast<ObjectFactory>(dlsym(handle_, "CreateEffect"));
    // Checked before any test runs, so that no test calls through a null pointer.
    ASSERT_NE(enumerateShapes_, nullptr);
    ASSERT_NE(enumerateEffects_, nullptr);
    ASSERT_NE(version_, nullptr);
    ASSERT_NE(createShape_, nullptr);
    ASSERT_NE(createEffect_, nullptr);
    // Set last: if an assertion above fails, the list stays unset and the test body is skipped.
    gCalls = &calls_;
  }
  void TearDown() override {
    gCalls = nullptr;
    // TearDown also runs after a failed SetUp, hence the null test. Closing may unmap the module's
    // code, so tests must have destroyed every object they made by this point.
    if (handle_ != nullptr) dlclose(handle_);
  }

  void* handle_ = nullptr;
  Enumerate enumerateShapes_ = nullptr;
  Enumerate enumerateEffects_ = nullptr;
  Version version_ = nullptr;
  ObjectFactory createShape_ = nullptr;
  ObjectFactory createEffect_ = nullptr;
  std::vector<Registration> calls_;
};

// The order counts: it is compared index by index with the order of registration.
const std::vector<std::string> kShapeNames = {"PathShape", "PointShape", "RectShape", "MaskShape", "CircleShape"};

TEST_F(ModuleTest, VersionIs1000OnEveryCall) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(version_(), 1000);
}

TEST_F(ModuleTest, NullRegistrarFailsWithoutCalls) {
  // As an unsigned literal the code exceeds the int32_t range, so the cast is needed to compare it
  // with the negative number of the same bits.
  EXPECT_EQ(enumerateShapes_(nullptr), static_cast<int32_t>(0x80004005));
  EXPECT_EQ(enumerateEffects_(nullptr), static_cast<int32_t>(0x80004005));
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ModuleTest, ShapesAreAnnouncedInOrderWithCreateShape) {
  ASSERT_EQ(enumerateShapes_(&RecordRegistration), 0);
  // Stops before the loop if the count is off, since the loop uses the same index into
  // kShapeNames.
  ASSERT_EQ(calls_.size(), 5u);
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    EXPECT_EQ(calls_[i].name, kShapeNames[i]);
    EXPECT_EQ(calls_[i].factory, createShape_) << calls_[i].name;
  }
}

TEST_F(ModuleTest, EffectsAreAnnouncedInOrderWithCreateEffect) {
  ASSERT_EQ(enumerateEffects_(&RecordRegistration), 0);
  ASSERT_EQ(calls_.size(), 6u);
  EXPECT_EQ(calls_[0].name, "SpriteParticleEffect");
  EXPECT_EQ(calls_[2].name, "ParticleEffect");
  // A set drops repeats, so a size of six at the end proves that no name was registered twice.
  std::set<std::string> distinct;
  for (const Registration& r : calls_) {
    EXPECT_EQ(r.factory, createEffect_) << r.name;
    EXPECT_FALSE(r.name.empty());
    distinct.insert(r.name);
  }
  EXPECT_EQ(distinct.size(), 6u);
  for (const std::string& shape : kShapeNames) EXPECT_EQ(distinct.count(shape), 0u) << shape;
}

TEST_F(ModuleTest, FactoriesRefuseNullArgumentsAndForeignNames) {
  motes::testing::RecordingHost host;
  void* owner = motes::testing::TestOwner();
  ASSERT_EQ(enumerateShapes_(&RecordRegistration), 0);
  ASSERT_EQ(enumerateEffects_(&RecordRegistration), 0);
  // The names come from the module itself and are valid, so the missing host or owner is the only
  // reason left for a refusal.
  for (const Registration& r : calls_) {
    const char* name = r.name.c_str();
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.factory(nullptr, name, owner), nullptr);
    EXPECT_EQ(r.factory(&host, name, nullptr), nullptr);
  }
  for (ObjectFactory f : {createShape_, createEffect_}) {
    EXPECT_EQ(f(&host, nullptr, owner), nullptr);
    EXPECT_EQ(f(&host, "", owner), nullptr);
    EXPECT_EQ(f(&host, "NoSuchShape", owner), nullptr);
    // Exact, case-sensitive names only.
    EXPECT_EQ(f(&host, "circleshape", owner), nullptr);
    EXPECT_EQ(f(&host, "CircleShape ", owner), nullptr);
  }
  // Each factory knows only its own family.
  for (const std::string& shape : kShapeNames) {
    EXPECT_EQ(createEffect_(&host, shape.c_str(), owner), nullptr) << shape;
  }
  EXPECT_EQ(createShape_(&host, "SpriteParticleEffect", owner), nullptr);
  EXPECT_EQ(createShape_(&host, "ParticleEffect", owner), nullptr);
  // None of the refused calls may have reported a change to the host.
  EXPECT_EQ(host.modifiedCount, 0);
}

// The further effect types in their places, every one built: TrailEffect
// (2), SparkEffect (4), SmokeEffect (5) and FlareEffect (6).
TEST_F(ModuleTest, TheFurtherEffectTypesAnswerInTheirPlaces) {
  motes::testing::RecordingHost host;
  ASSERT_EQ(enumerateEffects_(&RecordRegistration), 0);
  ASSERT_EQ(calls_.size(), 6u);
  const char* const further[] = {"TrailEffect", "SparkEffect", "SmokeEffect", "FlareEffect"};
  // Indexes from zero, so the type in place 2 is found at calls_[1].
  const std::size_t places[] = {1, 3, 4, 5};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(further[i]);
    EXPECT_EQ(calls_[places[i]].name, further[i]);
    // The factory returns void*, so the caller must know the family and cast to exactly that
    // interface; the compiler cannot check it.
    auto* effect = static_cast<motes::EffectObject*>(createEffect_(&host, further[i], motes::testing::TestOwner()));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(motes::WideToUtf8(effect->GetTypeName()), further[i]);
    effect->Destroy();
  }
}

// Every type the module builds reports the name it was created by, and is
// destroyed inside the module.
TEST_F(ModuleTest, CreatedObjectsReportTheirOwnTypeName) {
  motes::testing::RecordingHost host;
  ASSERT_EQ(enumerateShapes_(&RecordRegistration), 0);
  // The second enumeration appends to the same list, so this count marks the border: entries below
  // it are shapes, the rest effects. The cast in the loop depends on it.
  const std::size_t shapeCount = calls_.size();
  ASSERT_EQ(enumerateEffects_(&RecordRegistration), 0);
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    const Registration& r = calls_[i];
    // Each object is made through the factory that was registered with its name, the way a host
    // would do it.
    void* object = r.factory(&host, r.name.c_str(), motes::testing::TestOwner());
    ASSERT_NE(object, nullptr) << r.name;
    if (i < shapeCount) {
      auto* shape = static_cast<motes::EmitterShape*>(object);
      EXPECT_EQ(motes::WideToUtf8(shape->GetTypeName()), r.name);
      shape->Destroy();
    } else {
      auto* effect = static_cast<motes::EffectObject*>(object);
      EXPECT_EQ(motes::WideToUtf8(effect->GetTypeName()), r.name);
      effect->Destroy();
    }
  }
}

// The last word of every output line of a command.
std::vector<std::string> LastWords(const std::string& command) {
  std::vector<std::string> words;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  // A pipe that cannot be opened gives an empty list, so callers must not take empty for success.
  if (pipe == nullptr) return words;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    // Trailing blanks go first, or the last space would be the one at the end and the word after
    // it empty. A line ending in " T CreateShape" and a newline gives "CreateShape".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
      text.pop_back();
    }
    const std::size_t lastSpace = text.rfind(' ');
    // A line without any space adds nothing.
    if (lastSpace != std::string::npos) words.push_back(text.substr(lastSpace + 1));
  }
  pclose(pipe);
  return words;
}

// The defined dynamic symbols of the library, as `nm -D --defined-only`
// lists them.
std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  // The quotes keep a path with spaces together as one shell argument.
  for (std::string name : LastWords("nm -D --defined-only '" + library + "'")) {
    // Symbol versions (name@@VERSION) name the same symbol.
    const std::size_t at = name.find('@');
    if (at != std::string::npos) name.resize(at);
    names.insert(name);
  }
  return names;
}

TEST(ModuleExportsTest, LibraryNeedsTheStandardLibrariesOnly) {
  std::vector<std::string> needed;
  for (const std::string& line : LastWords("objdump -p '" + std::string(kModulePath) + "' | grep NEEDED")) {
    needed.push_back(line);
  }
  // Without this an empty result, as when objdump is not installed, would pass the loop below with
  // nothing checked.
  ASSERT_FALSE(needed.empty());
  // The C and C++ runtimes, and the sanitizer runtimes in a sanitizer build.
  const std::set<std::string> allowed = {"libstdc++.so.6", "libm.so.6",    "libgcc_s.so.1",
                                         "libc.so.6",      "libasan.so.8", "libubsan.so.1"};
  // The list is an upper bound: a library on it may be absent, but none outside it may appear.
  for (const std::string& library : needed) EXPECT_EQ(allowed.count(library), 1u) << library;
}

TEST(ModuleExportsTest, LibraryExportsExactlyTheFiveEntryPoints) {
  const std::set<std::string> symbols = DefinedDynamicSymbols(kModulePath);
  const std::set<std::string> expected = {"CreateEffect", "CreateShape", "EnumerateEffectTypes", "EnumerateShapeTypes",
                                          "GetPluginVersion"};
  // Equality works both ways, catching a lost entry point as well as an internal symbol that leaks
  // out. An empty set from a failed nm fails too.
  EXPECT_EQ(symbols, expected);
}

}  // namespace
