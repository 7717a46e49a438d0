// The recording host with every service marked as host work (HostScope):
// what the host allocates for itself never fails in the sweep.
#pragma once

#include <cstdint>

#include "tests/support/recording_host.h"
#include "tests/sweep/allocation_control.h"

namespace motes::sweep {

// Each override opens a HostScope, forwards its arguments unchanged to the same method of
// RecordingHost and hands back the result, so the scope covers the whole base call and ends on
// return. The class adds no state of its own. The R:: qualifier is essential: an unqualified call
// would dispatch back to the override and recurse without end. A service without an override here
// would still run, but outside this class's scope.
class SweepHost final : public testing::RecordingHost {
 public:
  using R = testing::RecordingHost;

  void GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) override {
    HostScope s;
    R::GetFrameBuffer(bits, width, height, stride);
  }
  void GetFrameSize(int32_t* width, int32_t* height) override {
    HostScope s;
    R::GetFrameSize(width, height);
  }
  // The unnamed HostScope lives until the end of the full expression, so it still stands while the
  // right side of the comma runs. Written as a statement of its own, HostScope(); would end before
  // the call.
  int32_t GetRenderMode() override { return HostScope(), R::GetRenderMode(); }
  int32_t GetFrameRate() override { return HostScope(), R::GetFrameRate(); }
  float Random() override {
    HostScope s;
    // The result is computed before s is destroyed, so the base call is wholly inside the scope.
    return R::Random();
  }
  float RandomBelowOne() override {
    HostScope s;
    return R::RandomBelowOne();
  }
  void GetPixelAspect(int32_t* a, int32_t* b) override {
    HostScope s;
    R::GetPixelAspect(a, b);
  }
  void SetModified(int32_t modified) override {
    HostScope s;
    R::SetModified(modified);
  }
  // The bitmap comes back unwrapped, unlike the elements of ScopedElement, so the release
  // overrides can pass the caller's pointer straight to the base.
  Bitmap* LoadImageResource(const char* name, int32_t id) override {
    HostScope s;
    return R::LoadImageResource(name, id);
  }
  Bitmap* LoadImageNarrow(const char* name) override {
    HostScope s;
    return R::LoadImageNarrow(name);
  }
  Bitmap* LoadImageWide(const WideChar* name) override {
    HostScope s;
    return R::LoadImageWide(name);
  }
  Bitmap* LoadImage(const char* name) override {
    HostScope s;
    return R::LoadImage(name);
  }
  void ReleaseImageWide(Bitmap* image) override {
    HostScope s;
    R::ReleaseImageWide(image);
  }
  void ReleaseImage(Bitmap* image) override {
    HostScope s;
    R::ReleaseImage(image);
  }
  float GetScaleFactor(int32_t index) override {
    HostScope s;
    return R::GetScaleFactor(index);
  }
  int32_t GetOpacity() override { return HostScope(), R::GetOpacity(); }
  int32_t GetDefaultTimeBase() override { return HostScope(), R::GetDefaultTimeBase(); }
  int32_t GetTimeBase() override { return HostScope(), R::GetTimeBase(); }
  void SetHostFlag(int32_t flag) override {
    HostScope s;
    R::SetHostFlag(flag);
  }
  void RequestHostFeature(int32_t feature) override {
    HostScope s;
    R::RequestHostFeature(feature);
  }
  const WideChar* GetMediaFolder() override {
    HostScope s;
    return R::GetMediaFolder();
  }
  int32_t GetQuality() override { return HostScope(), R::GetQuality(); }
  float GetFrameStep() override {
    HostScope s;
    return R::GetFrameStep();
  }
  int32_t GetSimdLevel() override { return HostScope(), R::GetSimdLevel(); }
  bool IsAnalysisEnabled() override {
    HostScope s;
    return R::IsAnalysisEnabled();
  }
  void ResetRandom() override {
    HostScope s;
    R::ResetRandom();
  }
};

}  // namespace motes::sweep
