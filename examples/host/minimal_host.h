// The services a host gives the module's objects, in their smallest useful
// form: one BGRA frame, a seeded random stream, and a soft round sprite for
// every resource image the objects ask for. Every image handed out is
// counted, so the program can tell that each came back exactly once.
#pragma once

#include <cstdint>
#include <memory>
#include <motes/motes.h>
#include <vector>

class MinimalHost final : public motes::HostServices {
 public:
  MinimalHost(int32_t width, int32_t height, uint32_t seed);
  ~MinimalHost() override = default;
  // A MinGW build of a host also implements the single Microsoft-style
  // destructor slot; elsewhere this is nothing.
  MOTES_DELETING_DESTRUCTOR(MinimalHost)

  // Fills the frame with opaque black, before the objects draw a frame.
  void ClearFrame();
  const std::vector<uint8_t>& Frame() const { return frame_; }
  int32_t ImagesOut() const { return imagesOut_; }
  int32_t BadReleases() const { return badReleases_; }

  void GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) override;
  void GetFrameSize(int32_t* width, int32_t* height) override;
  // 2: smooth sprites over an opaque frame.
  int32_t GetRenderMode() override { return 2; }
  int32_t GetFrameRate() override { return 25; }
  float Random() override;
  float RandomBelowOne() override;
  void GetPixelAspect(int32_t* a, int32_t* b) override;
  void SetModified(int32_t) override {}
  motes::Bitmap* LoadImageResource(const char* name, int32_t id) override;
  // This host has no image files: file loads fail, and the objects go on
  // without the image.
  motes::Bitmap* LoadImageNarrow(const char*) override { return nullptr; }
  motes::Bitmap* LoadImageWide(const motes::WideChar*) override { return nullptr; }
  motes::Bitmap* LoadImage(const char*) override { return nullptr; }
  void ReleaseImageWide(motes::Bitmap* image) override;
  void ReleaseImage(motes::Bitmap* image) override;
  // Positions are in frame widths across and frame heights down: index 1
  // and 2 turn the one into the other (width / height), so sprites stay
  // round on a frame that is not square.
  float GetScaleFactor(int32_t index) override;
  int32_t GetOpacity() override { return 256; }
  int32_t GetDefaultTimeBase() override { return 25; }
  int32_t GetTimeBase() override { return 0; }
  void SetHostFlag(int32_t) override {}
  void RequestHostFeature(int32_t) override {}
  const motes::WideChar* GetMediaFolder() override { return mediaFolder_; }
  int32_t GetQuality() override { return 3; }
  float GetFrameStep() override { return 1.0f; }
  // 3: the module may use its SSE2 and SSSE3 paths.
  int32_t GetSimdLevel() override { return 3; }
  bool IsAnalysisEnabled() override { return true; }
  void ResetRandom() override { state_ = seed_; }

 private:
  struct Image {
    motes::BitmapData record;
    std::vector<uint8_t> pixels;
  };
  uint32_t Next();
  void Release(motes::Bitmap* image);

  int32_t width_;
  int32_t height_;
  std::vector<uint8_t> frame_;
  uint32_t seed_;
  uint32_t state_;
  std::vector<std::unique_ptr<Image>> images_;
  int32_t imagesOut_ = 0;
  int32_t badReleases_ = 0;
  motes::WideChar mediaFolder_[1] = {0};
};
