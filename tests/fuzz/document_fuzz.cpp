// Input: XML text. Every shape and effect type loads the root element, runs
// a few frames (effects drawing into a 64x48 frame, born from each shape in
// turn), saves into a fresh document, clones and is destroyed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/scene/pugi_dom.h"
#include "motes/dom.h"
#include "tests/fuzz/fuzz_objects.h"

namespace {

using namespace motes;

// Frames 0 to 5 run on each effect; its clone and the shapes' clones are then updated at frame 6,
// the next in line.
constexpr int32_t kFrames = 6;

// Callers pass exactly one of the two pointers. The element belongs to a document made for this
// call, so one object's attributes never mix with another's; the text is built and thrown away,
// since only the saving itself is exercised.
void SaveIntoFreshDocument(EmitterShape* shape, EffectObject* effect) {
  host::XmlDocument out;
  DomRef<DomElement> element(host::WrapElement(out.Document().append_child("object")));
  if (shape != nullptr) shape->Save(element.get());
  if (effect != nullptr) {
    effect->Save(element.get());
    effect->WriteFileReferences(element.get());
  }
  (void)out.ToString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  host::XmlDocument document;
  if (!document.Parse(std::string(reinterpret_cast<const char*>(data), size)).ok) return 0;
  DomRef<DomElement> root(host::WrapElement(document.Document().document_element()));
  // Leaving here is cheap: no host or object has been made yet, so there is nothing to destroy.
  if (!root) return 0;

  const std::unique_ptr<testing::RecordingHost> hostOwner = fuzz::FreshHost();
  testing::RecordingHost& host = *hostOwner;
  // Scene-like attributes of the root set what the host answers.
  const pugi::xml_node top = document.Document().document_element();
  // The fallback is the host's own value, so a missing attribute leaves what FreshHost set.
  host.frameRate = top.attribute("frameRate").as_int(host.frameRate);
  host.timeBase = top.attribute("timeBase").as_int(host.timeBase);
  host.renderMode = top.attribute("renderMode").as_int(host.renderMode);
  host.frameStep = top.attribute("frameStep").as_float(host.frameStep);
  host.simdLevel = top.attribute("simdLevel").as_int(host.simdLevel);
  std::vector<EmitterShape*> shapes;
  for (const std::string& name : fuzz::ShapeTypeNames()) {
    EmitterShape* shape = fuzz::NewShape(host, name);
    if (shape == nullptr) continue;
    shape->Load(root.get());
    shapes.push_back(shape);
  }
  for (int32_t f = 0; f < 2; ++f) {
    for (EmitterShape* shape : shapes) shape->Update(f);
  }

  for (const std::string& name : fuzz::EffectTypeNames()) {
    EffectObject* effect = fuzz::NewEffect(host, name);
    if (effect == nullptr) continue;
    effect->Load(root.get());
    // Load may have set the preroll and Rewind runs it, so the limit has to come between the two.
    fuzz::LimitPreroll(*effect);
    effect->Rewind(0);
    // Busy is asked before the first frame too, because the preroll in Rewind may already have
    // filled the effect.
    for (int32_t f = 0; f < kFrames && !fuzz::Busy(*effect); ++f) {
      // With four shapes, frames 4 and 5 return to shapes 0 and 1.
      EmitterShape* shape = shapes.empty() ? nullptr : shapes[static_cast<std::size_t>(f) % shapes.size()];
      if (shape != nullptr) shape->Update(f);
      effect->SetShape(shape);
      effect->Update(f);
    }
    SaveIntoFreshDocument(nullptr, effect);
    EffectObject* clone = effect->Clone();
    if (clone != nullptr) {
      clone->SetShape(shapes.empty() ? nullptr : shapes.front());
      clone->Update(kFrames);
      clone->Destroy();
    }
    effect->Destroy();
  }

  for (EmitterShape* shape : shapes) {
    SaveIntoFreshDocument(shape, nullptr);
    EmitterShape* clone = shape->Clone();
    if (clone != nullptr) {
      clone->Update(kFrames);
      float x = 0;
      float y = 0;
      clone->GetBirthPosition(0, &x, &y);
      clone->GetBirthDirection(3, &x, &y);
      clone->Destroy();
    }
    // Shapes go last: the effects, destroyed above, were handed pointers to them.
    shape->Destroy();
  }
  return 0;
}
