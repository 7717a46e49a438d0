// The host services of the Microsoft-ABI test host: what the module calls
// back. Every slot counts its calls and checks its arguments, so that a
// call landing in the wrong slot shows; the images it hands out are bare
// boundary records followed by guard bytes the module must never touch.
#pragma once

#include <cstdint>

#include "motes/bitmap_data.h"
#include "motes/host_services.h"
#include "tests/windows/msvc_host/checker.h"

class TestHost final : public motes::HostServices {
 public:
  // The slots in table order (the deleting destructor first).
  enum Slot : int32_t {
    kGetFrameBuffer,
    kGetFrameSize,
    kGetRenderMode,
    kGetFrameRate,
    kRandom,
    kRandomBelowOne,
    kGetPixelAspect,
    kSetModified,
    kLoadImageResource,
    kLoadImageNarrow,
    kLoadImageWide,
    kLoadImage,
    kReleaseImageWide,
    kReleaseImage,
    kGetScaleFactor,
    kGetOpacity,
    kGetDefaultTimeBase,
    kGetTimeBase,
    kSetHostFlag,
    kRequestHostFeature,
    kGetMediaFolder,
    kGetQuality,
    kGetFrameStep,
    kGetSimdLevel,
    kIsAnalysisEnabled,
    kResetRandom,
    kSlotCount
  };
  static const char* SlotName(int32_t slot);

  explicit TestHost(Checker* checker);
  ~TestHost();

  void GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) override;
  void GetFrameSize(int32_t* width, int32_t* height) override;
  int32_t GetRenderMode() override;
  int32_t GetFrameRate() override;
  float Random() override;
  float RandomBelowOne() override;
  void GetPixelAspect(int32_t* a, int32_t* b) override;
  void SetModified(int32_t modified) override;
  motes::Bitmap* LoadImageResource(const char* name, int32_t id) override;
  motes::Bitmap* LoadImageNarrow(const char* fileName) override;
  motes::Bitmap* LoadImageWide(const wchar_t* fileName) override;
  motes::Bitmap* LoadImage(const char* fileName) override;
  void ReleaseImageWide(motes::Bitmap* image) override;
  void ReleaseImage(motes::Bitmap* image) override;
  float GetScaleFactor(int32_t index) override;
  int32_t GetOpacity() override;
  int32_t GetDefaultTimeBase() override;
  int32_t GetTimeBase() override;
  void SetHostFlag(int32_t flag) override;
  void RequestHostFeature(int32_t feature) override;
  const wchar_t* GetMediaFolder() override;
  int32_t GetQuality() override;
  float GetFrameStep() override;
  int32_t GetSimdLevel() override;
  bool IsAnalysisEnabled() override;
  void ResetRandom() override;

  int32_t Calls(int32_t slot) const { return calls_[slot]; }
  // The frame's pixels that are not the background any more.
  int32_t DrawnPixels() const;
  void ClearFrame();
  // FNV-1a over the frame's bytes: one frame's picture as a number.
  uint32_t FrameHash() const;
  // The random stream's state, to run a stretch of frames again.
  uint32_t RandomState() const { return random_; }
  void SetRandomState(uint32_t state) { random_ = state; }
  // Images out and not given back; guards intact on all ever handed out.
  int32_t LiveImages() const;
  bool GuardsIntact() const;
  // The last name a load was asked for (ASCII).
  const char* LastLoadName() const { return lastLoad_; }

  static constexpr int32_t kFrameWidth = 64;
  static constexpr int32_t kFrameHeight = 48;

 private:
  struct Image {
    motes::BitmapData* record;  // null once given back
    uint8_t* block;
    bool narrowFamily;
    bool everOut;
  };
  motes::Bitmap* Make(const char* asciiName, bool narrowFamily, int32_t width, int32_t height);
  void Release(motes::Bitmap* image, bool narrowFamily, const char* slot);
  void Count(Slot slot) { ++calls_[slot]; }
  bool PlausibleName(const char* name);

  Checker* checker_;
  int32_t calls_[kSlotCount] = {};
  uint8_t* frame_;
  uint32_t random_ = 12345u;
  static constexpr int32_t kMaxImages = 2048;
  Image images_[kMaxImages] = {};
  int32_t imageCount_ = 0;
  char lastLoad_[64] = {};
};
