// A deliberately faulty module for the host's image account: its shapes
// load a resource image and then lose it (LeakyShape) or give it back twice
// (TwiceShape). It also announces an effect type it does not build
// (UnbuiltEffect), for what the host says of such types. Built only for the
// tests, never installed.
#include <cstring>
#include <new>

#include "model/shape_base.h"
#include "motes/entry_points.h"

namespace {

class FaultyShape final : public motes::ShapeBase {
 public:
  FaultyShape(void* host, const char* typeName, void* owner, bool twice)
      : ShapeBase(host, typeName, owner), twice_(twice) {}
  ~FaultyShape() override {
    if (twice_ && image_ != nullptr) {
      GetHost()->ReleaseImageWide(image_);
      GetHost()->ReleaseImageWide(image_);
    }
  }
  void GetBirthPosition(int32_t, float* x, float* y) override { *x = *y = 0.5f; }
  void GetBirthDirection(int32_t, float* dx, float* dy) override {
    *dx = 0.0f;
    *dy = 1.0f;
  }
  int32_t Load(motes::DomElement* node) override {
    ShapeBase::Load(node);
    if (image_ == nullptr) image_ = GetHost()->LoadImageResource("dot", 0);
    return 1;
  }
  motes::EmitterShape* Clone() const override { return nullptr; }
  motes::EditorCompanion* CreateEditor(void*) override { return nullptr; }

 private:
  bool twice_;
  motes::Bitmap* image_ = nullptr;
};

}  // namespace

extern "C" {

MOTES_EXPORT int32_t EnumerateShapeTypes(TypeRegistrar registrar) {
  if (registrar == nullptr) return MOTES_E_FAIL;
  registrar("LeakyShape", &CreateShape);
  registrar("TwiceShape", &CreateShape);
  return 0;
}

MOTES_EXPORT int32_t EnumerateEffectTypes(TypeRegistrar registrar) {
  if (registrar == nullptr) return MOTES_E_FAIL;
  registrar("UnbuiltEffect", &CreateEffect);
  return 0;
}

MOTES_EXPORT int32_t GetPluginVersion(void) { return MOTES_PLUGIN_VERSION; }

MOTES_EXPORT void* CreateShape(void* hostContext, const char* typeName, void* owner) {
  if (hostContext == nullptr || typeName == nullptr || owner == nullptr) return nullptr;
  const bool twice = std::strcmp(typeName, "TwiceShape") == 0;
  if (!twice && std::strcmp(typeName, "LeakyShape") != 0) return nullptr;
  auto* shape = new (std::nothrow) FaultyShape(hostContext, twice ? "TwiceShape" : "LeakyShape", owner, twice);
  return static_cast<motes::EmitterShape*>(shape);
}

MOTES_EXPORT void* CreateEffect(void*, const char*, void*) { return nullptr; }

}  // extern "C"
