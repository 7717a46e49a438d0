// The HostServices under which the host learns what a type reads and
// writes: a small frame, fixed answers, and a small white image for every
// load, whatever the name, so that an object keeps every file reference it
// is given. Counts what it hands out and gets back.
#pragma once

#include <cstdint>
#include <set>

#include "model/bitmap.h"
#include "motes/host_services.h"

namespace motes::host {

class ProbeHost final : public HostServices {
 public:
  ProbeHost();
  ProbeHost(const ProbeHost&) = delete;
  ProbeHost& operator=(const ProbeHost&) = delete;

  ~ProbeHost() override;
  // Images handed out and not given back yet.
  std::size_t Outstanding() const { return live_.size(); }

  void GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) override;
  void GetFrameSize(int32_t* width, int32_t* height) override;
  int32_t GetRenderMode() override { return kRenderSmooth; }
  int32_t GetFrameRate() override { return 25; }
  float Random() override { return 0.5f; }
  float RandomBelowOne() override { return 0.5f; }
  void GetPixelAspect(int32_t* a, int32_t* b) override;
  void SetModified(int32_t) override {}
  Bitmap* LoadImageResource(const char* name, int32_t id) override;
  Bitmap* LoadImageNarrow(const char* fileName) override;
  Bitmap* LoadImageWide(const WideChar* fileName) override;
  Bitmap* LoadImage(const char* fileName) override;
  void ReleaseImageWide(Bitmap* image) override;
  void ReleaseImage(Bitmap* image) override;
  float GetScaleFactor(int32_t) override { return 1.0f; }
  int32_t GetOpacity() override { return kOpaqueLayer; }
  int32_t GetDefaultTimeBase() override { return 25; }
  int32_t GetTimeBase() override { return 25; }
  void SetHostFlag(int32_t) override {}
  void RequestHostFeature(int32_t) override {}
  const WideChar* GetMediaFolder() override;
  int32_t GetQuality() override { return kBestQuality; }
  float GetFrameStep() override { return 1.0f; }
  int32_t GetSimdLevel() override { return 0; }
  bool IsAnalysisEnabled() override { return false; }
  void ResetRandom() override {}

 private:
  Bitmap* Hand(const void* name);
  void Give(Bitmap* image);

  Bitmap frame_;
  std::set<Bitmap*> live_;
};

}  // namespace motes::host
