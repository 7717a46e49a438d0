// The host services of the determinism driver: a frame that it paints with a
// fixed backdrop before every frame, a fixed random stream, and images made
// from their names. Everything it computes is integer arithmetic or a single
// correctly rounded float operation, so that both builds of the driver hand
// the module the same bits.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "motes/bitmap_data.h"
#include "motes/host_services.h"
#include "tests/windows/determinism/determinism_scenes.h"
#include "tests/windows/determinism/wide_text.h"

namespace motes_driver {

class DriverHost final : public motes::HostServices {
 public:
  DriverHost(const HostSetup& setup, const WideChar* mediaFolder);
  virtual ~DriverHost() = default;
  MOTES_DELETING_DESTRUCTOR(DriverHost)

  void GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) override;
  void GetFrameSize(int32_t* width, int32_t* height) override;
  int32_t GetRenderMode() override { return setup_.renderMode; }
  int32_t GetFrameRate() override { return 25; }
  float Random() override;
  float RandomBelowOne() override;
  void GetPixelAspect(int32_t* a, int32_t* b) override;
  void SetModified(int32_t modified) override;
  motes::Bitmap* LoadImageResource(const char* name, int32_t id) override;
  motes::Bitmap* LoadImageNarrow(const char* fileName) override;
  motes::Bitmap* LoadImageWide(const WideChar* fileName) override;
  motes::Bitmap* LoadImage(const char* fileName) override;
  void ReleaseImageWide(motes::Bitmap* image) override;
  void ReleaseImage(motes::Bitmap* image) override;
  // Sprite aspect and vertical direction factors: width ÷ height × the
  // pixel aspect, as the reference host answers; 1 for the sprite scale.
  float GetScaleFactor(int32_t index) override;
  int32_t GetOpacity() override { return 256; }
  int32_t GetDefaultTimeBase() override { return 25; }
  int32_t GetTimeBase() override { return 0; }
  void SetHostFlag(int32_t) override {}
  void RequestHostFeature(int32_t) override {}
  const WideChar* GetMediaFolder() override { return mediaFolder_.c_str(); }
  int32_t GetQuality() override { return setup_.quality; }
  float GetFrameStep() override { return 1.0f; }
  int32_t GetSimdLevel() override { return setup_.simdLevel; }
  bool IsAnalysisEnabled() override { return setup_.analysis; }
  void ResetRandom() override { state_ = setup_.seed; }

  // Paints the backdrop the effect draws over.
  void PaintBackdrop();
  const std::vector<uint8_t>& Frame() const { return frame_; }
  // The random stream's state: a run resumed from a snapshot draws the
  // numbers the straight run drew from there.
  uint32_t RandomState() const { return state_; }
  void SetRandomState(uint32_t state) { state_ = state; }

  // Images handed out and not given back, and give-backs of images that
  // were not out (or through the wrong release).
  int32_t LiveImages() const { return static_cast<int32_t>(images_.size()); }
  int32_t BadReleases() const { return badReleases_; }
  int32_t Loads() const { return loads_; }

 private:
  enum class Family { kWide, kNarrow };
  struct Image {
    std::unique_ptr<motes::BitmapData> record;
    std::vector<uint8_t> pixels;
    Family family;
  };
  // The picture of a file: size, colour and shape follow from its name.
  motes::Bitmap* Make(const std::string& name, Family family);
  void Release(motes::Bitmap* image, Family family);
  uint32_t Next();

  HostSetup setup_;
  WideText mediaFolder_;
  std::vector<uint8_t> frame_;
  uint32_t state_;
  std::map<motes::Bitmap*, Image> images_;
  int32_t badReleases_ = 0;
  int32_t loads_ = 0;
  int32_t modified_ = 0;
};

}  // namespace motes_driver
