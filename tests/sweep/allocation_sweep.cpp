// The allocation-failure sweep: this program replaces operator new, so that
// the Nth allocation the module makes fails (std::bad_alloc, or null from
// the nothrow forms). For N = 1, 2, 3, … until the operation completes
// without reaching N, every operation of every type runs on a fresh object
// built by the factories, and each run must
//   - end in the operation's failure value or in success (never a crash, a
//     sanitizer report or an exception reaching the caller),
//   - leave the object usable (it updates, saves and clones afterwards),
//   - leak nothing (the program's live allocations return to their count
//     before the run) and give every host image back exactly once.
// Allocations the host makes for itself (the recording host, the document)
// never fail: a real host's own memory is not the module's to exhaust.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "host/scene/pugi_dom.h"
#include "module/type_registry.h"
#include "motes/attach_image_record.h"
#include "motes/dom.h"
#include "motes/editable_object.h"
#include "motes/editor_companion.h"
#include "motes/effect_object.h"
#include "motes/emitter_shape.h"
#include "motes/entry_points.h"
#include "motes/keys.h"
#include "tests/sweep/allocation_control.h"
#include "tests/sweep/scoped_element.h"
#include "tests/sweep/sweep_host.h"

namespace sweep = motes::sweep;

// --- the program's allocator ---

namespace {

// Gets the memory for each replaced form of new. The switch is asked first, so a chosen failure
// returns null before anything is allocated or counted; only a block really obtained raises the
// live count, which Free lowers again.
void* Allocate(std::size_t size, std::size_t alignment) {
  if (sweep::ShouldFailAllocation()) return nullptr;
  // malloc(0) may return null, which would look like a failure, while new must give a non-null
  // pointer for size 0.
  if (size == 0) size = 1;
  void* p = nullptr;
  // Forms without an alignment pass 0 and so take malloc, whose blocks already suit max_align_t;
  // posix_memalign serves the stricter ones.
  if (alignment <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else if (posix_memalign(&p, alignment, size) != 0) {
    // The pointer is not dependable after an error, so it is set to null for the check below.
    p = nullptr;
  }
  if (p != nullptr) sweep::CountAllocation(+1);
  return p;
}

// One function serves the delete forms below, because free takes blocks from malloc and
// posix_memalign alike. Null is left out of the count, since no allocation was counted for it.
void Free(void* p) {
  if (p == nullptr) return;
  sweep::CountAllocation(-1);
  std::free(p);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* p = Allocate(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

// These replace the global operators for the whole program. Both new and delete must stay routed
// through Allocate and Free: a pair counted on one side only would shift the live count and upset
// the leak check.
void* operator new(std::size_t n) { return AllocateOrThrow(n, 0); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n, 0); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Free(p); }

namespace motes::sweep {
namespace {

// --- one world per run: host, documents, objects ---

enum class Outcome { kSucceeded, kFailed, kWrong };

// What an operation answered: its success value, its failure value, or
// anything else (kWrong fails the test).
Outcome Answer(bool succeeded, bool failed) {
  if (succeeded) return Outcome::kSucceeded;
  return failed ? Outcome::kFailed : Outcome::kWrong;
}
Outcome Int(int32_t result) { return Answer(result == 1, result == 0); }
Outcome Bool(bool result) { return result ? Outcome::kSucceeded : Outcome::kFailed; }
// Joins two answers, the worse one winning: kWrong over kFailed over kSucceeded. A chain of calls
// can thus go on after a failure and still report it at the end.
Outcome Both(Outcome a, Outcome b) {
  if (a == Outcome::kWrong || b == Outcome::kWrong) return Outcome::kWrong;
  return a == Outcome::kSucceeded && b == Outcome::kSucceeded ? Outcome::kSucceeded : Outcome::kFailed;
}

// Pixels the effects' attached image 2 refers to.
uint8_t gAttachedPixels[6 * 6 * 4];

bool IsEffect(const std::string& type) { return FindType(EffectTypes(), type.c_str()) != nullptr; }
// The effects drawn as strokes keep no sprite list.
bool DrawsImages(const std::string& type) {
  return type == kParticleEffectName || type == kSpriteParticleEffectName || type == kSmokeEffectName;
}
// The effects with an edge map.
bool ReadsEdges(const std::string& type) {
  return type == kParticleEffectName || type == kSpriteParticleEffectName || type == kSparkEffectName;
}

// Holds what one run needs, built anew each time. It owns effect and shape as raw pointers and
// destroys those that are not null, so code that destroys one itself must null the pointer.
// Documents and their root elements live as long as the world, with roots_ declared last so that
// the roots go before the documents they belong to.
class World {
 public:
  explicit World(std::string type) : type_(std::move(type)) {
    // The scope keeps these allocations from failing, but they still enter the live count, so they
    // must be freed before the leak check.
    HostScope scope;
    host.SetFrameSize(32, 24);
    // The same seed each time makes the runs draw the same random numbers, which keeps the nth
    // allocation at a comparable place from run to run.
    host.Seed(3);
    host.AddImage("dot.png", 6, 6, 0xffffffffu);
    host.AddImage("star.png", 5, 4, 0x80ff8040u);
    host.AddImage("flake.png", 3, 5, 0xc0c0c0c0u);
    host.AddImage("mask.png", 16, 12, 0xffffffffu);
    Bitmap resource;
    resource.Create(4, 4);
    host.AddResource("RES", 1, resource);
    for (int i = 1; i <= 8; ++i) host.AddImage("spark_0" + std::to_string(i) + ".png", 3, 3, 0xffff0000u);
    // Image sequences are found by listing this folder.
    host.mediaFolder = AnsiToWide(MOTES_SOURCE_DIR "/examples/media/");
  }
  ~World() {
    // The effect goes first because it was given the shape through SetShape.
    if (effect != nullptr) effect->Destroy();
    if (shape != nullptr) shape->Destroy();
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  const std::string& Type() const { return type_; }
  bool ForEffect() const { return IsEffect(type_); }

  // The object under test, fresh from the factory; effects get a point
  // shape to be born from.
  void Create() {
    if (ForEffect()) {
      effect = static_cast<EffectObject*>(CreateEffect(&host, type_.c_str(), testing::TestOwner()));
      shape = static_cast<EmitterShape*>(CreateShape(&host, kPointShapeName, testing::TestOwner()));
      ASSERT_NE(effect, nullptr);
      ASSERT_NE(shape, nullptr);
      effect->SetShape(shape);
    } else {
      shape = static_cast<EmitterShape*>(CreateShape(&host, type_.c_str(), testing::TestOwner()));
      ASSERT_NE(shape, nullptr);
    }
  }
  EditableObject* Edit() const { return ForEffect() ? effect->GetEditable() : shape->GetEditable(); }

  // Every kind of state the type keeps: properties, tracks, images, points.
  void Enrich() {
    EditableObject* edit = Edit();
    auto set = [&](const char* key, float v) { EXPECT_TRUE(edit->SetProperty(key, &v)) << key; };
    // SetProperty takes a pointer to float, so an integer property travels as its bit pattern.
    // Plain conversion would turn 1 into 1.0f, whose bits read as the integer 1065353216.
    auto bits = [&](const char* key, int32_t v) {
      float slot;
      std::memcpy(&slot, &v, sizeof slot);
      EXPECT_TRUE(edit->SetProperty(key, &slot)) << key;
    };
    if (ForEffect()) {
      set(kLifetime, 6);
      set(kLimit, 30);
      set(kParticlesPerEmission, 2);
      set(kPreroll, 3);
      bits(kAdditive, 1);
      if (ReadsEdges(type_)) bits(kEdgeInteraction, 1);
      const float color[2][4] = {{255, 128, 64, 255}, {10, 20, 30, 40}};
      edit->InsertKey(kColorOverLife, 0.0f, color[0]);
      edit->InsertKey(kColorOverLife, 1.0f, color[1]);
      const float half = 0.5f, two = 2.0f, rate = 60.0f;
      edit->InsertKey(kSizeOverLife, 0.0f, &half);
      edit->InsertKey(kSizeOverLife, 1.0f, &two);
      edit->InsertKey(kRateTrack, 0.0f, &rate);
      edit->InsertKey(kLimitTrack, 0.5f, &two);
      if (type_ == kTrailEffectName) {
        set(kTrailLength, 12);
        edit->InsertKey(kWidthOverTrail, 0.5f, &half);
        edit->InsertKey(kColorOverTrail, 1.0f, color[1]);
      } else if (type_ == kSparkEffectName) {
        set(kSplitCount, 3);
        edit->InsertKey(kColorOverStreak, 1.0f, color[1]);
      } else if (type_ == kSmokeEffectName) {
        set(kTurbulence, 30);
        set(kWindX, 3);
      } else if (type_ == kFlareEffectName) {
        set(kRays, 6);
        set(kLensGhosts, 2);
        set(kFlicker, 0.5f);
      }
      if (type_ == kParticleEffectName || type_ == kTrailEffectName || type_ == kSparkEffectName) {
        // Bursts within the ten frames (lives of six): children, flashes,
        // glows and a second generation.
        set(kBurstCount, 3);
        set(kBurstGenerations, 2);
        set(kBurstLifetime, 3);
        set(kBurstFlash, 20);
        set(kBurstGlow, 10);
        edit->InsertKey(kBurstColorOverLife, 0.0f, color[0]);
      }
      if (!DrawsImages(type_)) return;
      set(kSpin, 5);
      EXPECT_EQ(effect->AddImage(u"dot.png", u"star.png"), 1);
      EXPECT_EQ(effect->AddImageNarrow("flake.png", nullptr), 1);
      EXPECT_EQ(effect->AddResourceImage("RES", 1), 1);
      // Sets up attached image 2 ahead of the AddImage call that names it; 24 is the row length in
      // bytes, 6 pixels of 4 bytes.
      AttachImageRecord record{2, gAttachedPixels, 6, 6, 24};
      EXPECT_TRUE(effect->SetProperty(kAttachImage, reinterpret_cast<const float*>(&record)));
      EXPECT_EQ(effect->AddImage(u"<attached 2>", nullptr), 1);
      if (type_ == kSpriteParticleEffectName) {
        EXPECT_EQ(effect->DoCommand(kLoadSequence, const_cast<char*>("spark_01.png")), 1);
        set(kSequenceCycle, 8);
      }
      return;
    }
    set(kPositionX, 0.4f);
    set(kSpreadAngle, 45.0f);
    // Each position key is six floats; the loop sets them at times 0, 0.5 and 1. Its results are
    // not checked, since the rectangle also passes here and has no tracks.
    const float keys[3][6] = {{0, 0, 0, 0, 1, 2}, {0.1f, 0.2f, 0, 0, 0, 0}, {-0.1f, 0.05f, 0, 0, 0, 0}};
    for (int k = 0; k < 3; ++k) edit->InsertKey(kPositionTrack, static_cast<float>(k) * 0.5f, keys[k]);
    if (type_ == kPathShapeName) {
      for (float x : {0.1f, 0.5f, 0.9f, 0.3f}) {
        float point[3] = {x, 1.0f - x, 0.0f};
        EXPECT_EQ(shape->DoCommand(kAddPoint, point), 1);
      }
    } else if (type_ == kMaskShapeName) {
      EXPECT_EQ(shape->DoCommand(kSetFileName, const_cast<char*>("mask.png")), 1);
    } else if (type_ == kCircleShapeName) {
      set(kCount, 12);
      const float factor = 2.0f;
      edit->InsertKey(kCountTrack, 1.0f, &factor);
    } else if (type_ == kRectShapeName) {
      set(kWidth, 0.5f);
      bits(kOutline, 1);
    }
  }

  // A root element to save into or load from.
  DomElement* NewDocument(const std::string& text = "<object/>") {
    // Parsing and wrapping are the document's own work, so the scope covers the whole function and
    // an armed failure does not land in it. Document and root are stored at the same index, which
    // Text uses; the returned pointer is borrowed and belongs to the world.
    HostScope scope;
    auto& document = documents_.emplace_back(std::make_unique<host::XmlDocument>());
    EXPECT_TRUE(document->Parse(text).ok) << text;
    roots_.emplace_back(ScopedElement::Wrap(host::WrapElement(document->Document().document_element())));
    return roots_.back().get();
  }
  std::string Text(std::size_t index) const {
    HostScope scope;
    return documents_[index]->ToString();
  }

  // After the operation: the object still works.
  void ExpectUsable() {
    // The sweep calls this with the allocator disarmed, so each checked step has to succeed even
    // if the operation failed. Frames 40 to 42 lie past those the operations use. The clone is
    // destroyed here, or the leak check would count it.
    ASSERT_NE(Edit(), nullptr);
    float v = 20.0f;
    if (ForEffect()) {
      EXPECT_TRUE(effect->SetProperty(kSpeed, &v));
      for (int32_t f = 40; f < 43; ++f) {
        shape->Update(f);
        EXPECT_EQ(effect->Update(f), 1);
      }
      EXPECT_EQ(effect->Save(NewDocument()), 1);
      EffectObject* clone = effect->Clone();
      ASSERT_NE(clone, nullptr);
      EXPECT_EQ(clone->Update(44), 1);
      clone->Destroy();
    } else {
      v = 0.5f;
      EXPECT_TRUE(shape->SetProperty(kPositionY, &v));
      EXPECT_EQ(shape->Update(7), 1);
      float x = 0, y = 0;
      shape->GetBirthPosition(3, &x, &y);
      EXPECT_EQ(shape->Save(NewDocument()), 1);
      EmitterShape* clone = shape->Clone();
      ASSERT_NE(clone, nullptr);
      EXPECT_EQ(clone->Update(8), 1);
      clone->Destroy();
    }
  }

  // Runs the shape and the effect through frames [from, to).
  void Frames(int32_t from, int32_t to) {
    // The shape moves to frame f before the effect, so births in that frame see the shape's
    // current state. Both pointers must be set, so this is for effects.
    for (int32_t f = from; f < to; ++f) {
      shape->Update(f);
      effect->Update(f);
    }
  }

  SweepHost host;
  EffectObject* effect = nullptr;
  EmitterShape* shape = nullptr;
  // A snapshot taken while preparing, and the population it holds.
  std::vector<uint8_t> snapshot;
  int32_t savedLive = 0;

 private:
  std::string type_;
  std::vector<std::unique_ptr<host::XmlDocument>> documents_;
  std::vector<DomRef<DomElement>> roots_;
};

// --- the operations ---

struct Operation {
  // Becomes part of the test's name through CaseName, so it may hold only letters, digits and
  // underscores.
  const char* name;
  // The types the operation applies to.
  std::function<bool(const std::string& type)> applies;
  // Sets the world up before the sweep arms the allocator.
  std::function<void(World&, const std::string& richDocument)> prepare;
  // Runs armed, and maps the module's answers to an Outcome. An allocation of its own would be
  // taken for the module's, and its bad_alloc would escape into the test.
  std::function<Outcome(World&)> run;
};

void Rich(World& w, const std::string&) {
  w.Create();
  w.Enrich();
}

bool Every(const std::string&) { return true; }
bool Effects(const std::string& type) { return IsEffect(type); }
bool Shapes(const std::string& type) { return !IsEffect(type); }
// The rectangle has no keyframe tracks.
bool WithTracks(const std::string& type) { return type != kRectShapeName; }

// The table of the sweep: each entry gives a name, the types it fits, an unarmed preparation and
// the armed run. Cases picks up a new entry for the types that its applies function accepts.
std::vector<Operation> Operations() {
  return {
      {"Create", Every, [](World&, const std::string&) {},
       [](World& w) {
         // The shape is made first. If the effect then fails, the shape is destroyed and nulled
         // here, so a failed run leaves both pointers null and the sweep skips its usability
         // check, which needs the pair.
         if (w.ForEffect()) {
           w.shape = static_cast<EmitterShape*>(CreateShape(&w.host, kPointShapeName, testing::TestOwner()));
           if (w.shape == nullptr) return Outcome::kFailed;
           w.effect = static_cast<EffectObject*>(CreateEffect(&w.host, w.Type().c_str(), testing::TestOwner()));
           if (w.effect == nullptr) {
             w.shape->Destroy();
             w.shape = nullptr;
             return Outcome::kFailed;
           }
           w.effect->SetShape(w.shape);
           return Outcome::kSucceeded;
         }
         w.shape = static_cast<EmitterShape*>(CreateShape(&w.host, w.Type().c_str(), testing::TestOwner()));
         return w.shape != nullptr ? Outcome::kSucceeded : Outcome::kFailed;
       }},
      {"Load", Every,
       [](World& w, const std::string& rich) {
         // Document 0 holds the enriched object's saved text; the run parses that text again as
         // document 1 and loads it into an object that was created but not enriched.
         w.Create();
         w.NewDocument(rich);
       },
       [](World& w) {
         DomElement* root = w.NewDocument(w.Text(0));
         return w.ForEffect() ? Int(w.effect->Load(root)) : Int(w.shape->Load(root));
       }},
      {"Save", Every, Rich,
       [](World& w) {
         DomElement* root = w.NewDocument();
         Outcome o = w.ForEffect() ? Int(w.effect->Save(root)) : Int(w.shape->Save(root));
         if (w.ForEffect()) o = Both(o, Bool(w.effect->WriteFileReferences(root)));
         return o;
       }},
      {"Clone", Every, Rich,
       [](World& w) {
         if (w.ForEffect()) {
           EffectObject* clone = w.effect->Clone();
           if (clone == nullptr) return Outcome::kFailed;
           clone->Destroy();
         } else {
           EmitterShape* clone = w.shape->Clone();
           if (clone == nullptr) return Outcome::kFailed;
           clone->Destroy();
         }
         return Outcome::kSucceeded;
       }},
      {"Update10Frames", Every, Rich,
       [](World& w) {
         Outcome o = Outcome::kSucceeded;
         // A failed frame does not end the loop. Only the nth allocation fails, so the later
         // frames run on whatever state that failure left behind and must still answer 0 or 1.
         for (int32_t f = 0; f < 10; ++f) {
           o = Both(o, Int(w.shape->Update(f)));
           if (w.ForEffect()) o = Both(o, Int(w.effect->Update(f)));
         }
         return o;
       }},
      {"Draw", Effects,
       [](World& w, const std::string& rich) {
         Rich(w, rich);
         // The population is simulated through frames 4 to 7 unarmed, so that the armed run covers
         // the single Update of frame 8.
         w.effect->Rewind(4);
         for (int32_t f = 4; f < 8; ++f) w.effect->Simulate(f);
       },
       [](World& w) { return Int(w.effect->Update(8)); }},
      {"Births", Shapes, Rich,
       [](World& w) {
         // The answers of these calls are not judged, so the run reports success by itself;
         // trouble shows only in a crash or in what the sweep checks afterwards.
         for (int32_t i = 0; i < 20; ++i) {
           float x = 0, y = 0;
           w.shape->GetBirthPosition(i, &x, &y);
           w.shape->GetBirthDirection(i, &x, &y);
         }
         return Outcome::kSucceeded;
       }},
      {"Rewind", Effects, Rich,
       [](World& w) {
         w.effect->Rewind(5);
         return Int(w.effect->Simulate(5));
       }},
      {"Images", [](const std::string& type) { return !IsEffect(type) || DrawsImages(type); }, Rich,
       [](World& w) {
         // Shapes have their own version of this: the mask reloads its file, the path adds a point
         // and removes one at index 0, and the others do nothing. Doing nothing reaches no
         // allocation, so their sweep ends after the first pass.
         if (!w.ForEffect()) {
           if (w.Type() == kMaskShapeName) return Int(w.shape->DoCommand(kSetFileName, const_cast<char*>("mask.png")));
           if (w.Type() != kPathShapeName) return Outcome::kSucceeded;
           float point[3] = {0.7f, 0.1f, 0.0f};
           Outcome o = Int(w.shape->DoCommand(kAddPoint, point));
           int32_t index = 0;
           return Both(o, Int(w.shape->DoCommand(kRemovePoint, &index)));
         }
         EffectObject* e = w.effect;
         Outcome o = Int(e->AddImage(u"dot.png", nullptr));
         o = Both(o, Int(e->AddImageNarrow("star.png", "flake.png")));
         o = Both(o, Int(e->AddResourceImage("RES", 1)));
         o = Both(o, Int(e->DoCommand(kAddImage, const_cast<char*>("flake.png"))));
         o = Both(o, Int(e->AddImage(u"<attached 2>", u"dot.png")));
         o = Both(o, Int(e->RemoveImage(1)));
         if (w.Type() == kSpriteParticleEffectName) {
           // DoCommand wants a writable pointer; a local array provides one without allocating.
           WideChar path[] = u"spark_02.png";
           o = Both(o, Int(e->DoCommand(kLoadSequenceWide, path)));
         }
         return o;
       }},
      {"TrackEdits", WithTracks, Rich,
       [](World& w) {
         EditableObject* edit = w.Edit();
         float record[6] = {0.3f, 0.6f, 0.9f, 1.0f, 0, 0};
         float time = 0, out[6] = {};
         Outcome o = Outcome::kSucceeded;
         // Arrays, not containers: the operation's own code must not allocate.
         static const char* const kEffectTracks[] = {kColorOverLife, kSizeOverLife, kRateTrack, kLifetimeTrack};
         static const char* const kShapeTracks[] = {kPositionTrack, kCountTrack};
         const std::span<const char* const> tracks =
             w.ForEffect() ? std::span<const char* const>(kEffectTracks) : std::span<const char* const>(kShapeTracks);
         for (const char* track : tracks) {
           // The last time, 0.125, lies before the other two, so a key also has to go in ahead of
           // existing ones.
           for (float t : {0.25f, 0.75f, 0.125f}) {
             const int32_t inserted = edit->InsertKey(track, t, record);
             // Shapes other than the circle have no count track (0).
             if (!(track == kCountTrack && w.Type() != kCircleShapeName)) o = Both(o, Int(inserted));
           }
           // These answers are dropped: a shape without a count track has no such key to find.
           edit->GetKeyByIndex(track, 1, &time, out);
           edit->GetKeyAtTime(track, 0.5f, out);
           edit->RemoveKeyAt(track, 0);
         }
         if (!w.ForEffect()) w.shape->RecomputeTangents();
         // For shapes tracks[1] is the count track, which only the circle has, so the position
         // track is cleared instead; effects clear the size track.
         o = Both(o, Int(edit->ClearKeys(tracks[1] == kCountTrack ? kPositionTrack : tracks[1])));
         return o;
       }},
      {"Properties", Every, Rich,
       [](World& w) {
         EditableObject* edit = w.Edit();
         static const char* const kEffectKeys[] = {kSize, kSpeed, kGravity, kLimit, kPreroll, kSequenceCycle};
         static const char* const kShapeKeys[] = {kPositionX, kEmissionAngle, kCount, kRadius, kWidth};
         const std::span<const char* const> keys =
             w.ForEffect() ? std::span<const char* const>(kEffectKeys) : std::span<const char* const>(kShapeKeys);
         float v = 3.0f;
         // One key list serves several types, so single answers are not judged. v is shared: a key
         // is set to whatever GetProperty left there for the one before.
         for (const char* key : keys) {
           edit->SetProperty(key, &v);
           edit->GetProperty(key, &v);
         }
         EditorCompanion* editor = w.ForEffect() ? w.effect->CreateEditor(nullptr) : w.shape->CreateEditor(nullptr);
         // Null is not counted as a failure; an editor that was made must be destroyed, or the
         // leak check would find it.
         if (editor != nullptr) editor->Destroy();
         return Outcome::kSucceeded;
       }},
      // A running population: particles of every age and, where the type
      // reads the frame, its edge map.
      {"SaveState", Effects,
       [](World& w, const std::string& rich) {
         Rich(w, rich);
         w.Frames(0, 8);
         HostScope scope;
         // Called with null, SaveState answers the size needed. The buffer is made here, one byte
         // larger, since the armed run must not allocate: if 500 bytes are needed, capacity is 501
         // and the run must write 500.
         w.snapshot.assign(static_cast<std::size_t>(w.effect->SaveState(nullptr, 0)) + 1, 0);
       },
       [](World& w) {
         const auto capacity = static_cast<int32_t>(w.snapshot.size());
         const int32_t size = w.effect->SaveState(nullptr, 0);
         if (size == 0) return Outcome::kFailed;
         const int32_t written = w.effect->SaveState(w.snapshot.data(), capacity);
         // Success needs the promised number of bytes and room to spare; a count between 0 and
         // size is neither success nor failure and gives kWrong.
         return Answer(written == size && size < capacity, written == 0);
       }},
      // Restored over a population that has moved on: on success the saved
      // one is back, on failure the moved-on one is untouched.
      {"RestoreState", Effects,
       [](World& w, const std::string& rich) {
         Rich(w, rich);
         w.Frames(0, 8);
         HostScope scope;
         w.snapshot.resize(static_cast<std::size_t>(w.effect->SaveState(nullptr, 0)));
         ASSERT_EQ(w.effect->SaveState(w.snapshot.data(), static_cast<int32_t>(w.snapshot.size())),
                   static_cast<int32_t>(w.snapshot.size()));
         w.savedLive = w.effect->GetLiveCount();
         w.Frames(8, 12);
       },
       [](World& w) {
         const int32_t liveBefore = w.effect->GetLiveCount();
         const int32_t restored = w.effect->RestoreState(w.snapshot.data(), static_cast<int32_t>(w.snapshot.size()));
         const int32_t live = w.effect->GetLiveCount();
         // Example: with 10 saved and 14 live before, answer 1 needs 10 live and answer 0 needs
         // 14; answer 1 with 14 live is kWrong.
         return Answer(restored == 1 && live == w.savedLive, restored == 0 && live == liveBefore);
       }},
      {"Files", Every, Rich,
       [](World& w) {
         FileEntry list[8];
         int32_t count = 0;
         FileNamePair pair{};
         CopyText(pair.oldName, u"dot.png", kPathBufferSize);
         CopyText(pair.newName, u"dot2.png", kPathBufferSize);
         DomElement* root = w.NewDocument();
         if (w.ForEffect()) {
           w.effect->ListFiles(nullptr, &count);
           w.effect->ListFiles(list, &count);
           w.effect->ListFullPaths(list, &count);
           w.effect->ReplaceFiles(&pair, 1);
           return Bool(w.effect->WriteFileReferences(root));
         }
         w.shape->ListFiles(nullptr, &count);
         // The entries are filled only when they fit the array of eight.
         if (count <= 8) w.shape->ListFiles(list, &count);
         count = 0;
         w.shape->ListFullPaths(nullptr, &count);
         if (count <= 8) w.shape->ListFullPaths(list, &count);
         w.shape->ReplaceFiles(&pair, 1);
         return Bool(w.shape->WriteFileReferences(root));
       }},
  };
}

// --- the sweep ---

struct SweepCase {
  std::string type;
  Operation operation;
};

void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.type << " " << c.operation.name; }

std::string CaseName(const ::testing::TestParamInfo<SweepCase>& info) {
  // Type and operation together are unique, as GoogleTest requires of parameter names.
  return info.param.type + "_" + info.param.operation.name;
}

std::vector<SweepCase> Cases() {
  std::vector<SweepCase> cases;
  // Every type the module builds; one announced and not built yet has no
  // object to sweep.
  for (std::span<const RegisteredType> types : {ShapeTypes(), EffectTypes()}) {
    for (const RegisteredType& type : types) {
      if (type.construct == nullptr) continue;
      for (const Operation& op : Operations()) {
        if (op.applies(type.name)) cases.push_back({type.name, op});
      }
    }
  }
  return cases;
}

// The saved form of the enriched object: the document the Load operation reads.
std::string RichDocument(const std::string& type) {
  World w(type);
  w.Create();
  w.Enrich();
  DomElement* root = w.NewDocument();
  if (w.ForEffect()) {
    EXPECT_EQ(w.effect->Save(root), 1);
  } else {
    EXPECT_EQ(w.shape->Save(root), 1);
  }
  return w.Text(0);
}

class AllocationSweep : public ::testing::TestWithParam<SweepCase> {};

// Each pass builds a world unarmed, arms failure n around the run alone, then judges the answer,
// the object, the images and the live count. The order matters: the checks themselves may
// allocate, so disarming has to come before the first of them.
TEST_P(AllocationSweep, EveryFailedAllocationEndsInAFailureValueOrSuccess) {
  const SweepCase& c = GetParam();
  const std::string rich = RichDocument(c.type);
  // The first run counts nothing against the sweep: lazily built statics of
  // the libraries settle, so that the live count is comparable afterwards.
  {
    World w(c.type);
    c.operation.prepare(w, rich);
    c.operation.run(w);
  }
  int64_t runs = 0;
  // An operation with 5 allocations takes 6 passes: n = 1 to 5 each fail one, and n = 6 is not
  // reached, must succeed and ends the loop.
  for (int64_t n = 1;; ++n) {
    // Taken before the world exists and compared after it is gone, so host, documents and snapshot
    // have to balance too.
    const int64_t liveBefore = LiveAllocations();
    bool reached = false;
    {
      World w(c.type);
      c.operation.prepare(w, rich);
      // An ASSERT inside Create or prepare leaves only the function it stands in, so the test has
      // to stop here itself.
      if (::testing::Test::HasFatalFailure()) return;
      ArmAllocationFailure(n);
      const Outcome outcome = c.operation.run(w);
      reached = DisarmAllocationFailure();
      ++runs;
      if (reached) {
        ASSERT_NE(outcome, Outcome::kWrong) << "allocation " << n;
      } else {
        // Nothing failed: the operation must have done its whole work.
        ASSERT_EQ(outcome, Outcome::kSucceeded) << "allocation " << n;
      }
      // Both pointers are null after a failed Create, which leaves no object to use.
      if (w.effect != nullptr || w.shape != nullptr) w.ExpectUsable();
      // Also stops on EXPECT failures from Enrich and ExpectUsable, so that the message names the
      // first n that went wrong.
      ASSERT_FALSE(::testing::Test::HasFailure()) << "allocation " << n;
      // Destroyed by hand rather than by the world, because the image counts below are read from
      // the host while it still exists. Nulling the pointers keeps the world's destructor from
      // destroying them again.
      if (w.effect != nullptr) w.effect->Destroy();
      if (w.shape != nullptr) w.shape->Destroy();
      w.effect = nullptr;
      w.shape = nullptr;
      ASSERT_EQ(w.host.Outstanding(), 0) << "allocation " << n;
      ASSERT_FALSE(w.host.badRelease) << "allocation " << n;
    }
    ASSERT_EQ(LiveAllocations(), liveBefore) << "allocation " << n << " leaked";
    if (!reached) break;
  }
  RecordProperty("runs", std::to_string(runs));
  std::printf("%s %s: %lld runs\n", c.type.c_str(), c.operation.name, static_cast<long long>(runs));
}

INSTANTIATE_TEST_SUITE_P(EveryType, AllocationSweep, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace motes::sweep
