// The reference host's HostServices: one frame buffer of the scene's size,
// the scene's frame rate and time base, a seeded random stream, PNG images
// resolved against the scene's media folder, the built-in resource images,
// and an account of every image handed out and given back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/scene/decoded_image_cache.h"
#include "host/scene/seeded_random.h"
#include "model/bitmap.h"
#include "motes/host_services.h"
#include "platform/platform.h"

namespace motes::host {

class RenderHost final : public HostServices {
 public:
  // A load the host could not satisfy: the name as asked, the file it
  // looked at (empty for resources) and why.
  struct FailedLoad {
    std::string name;
    std::string path;
    std::string reason;
  };

  // A host with decoded images of its own.
  RenderHost();
  // A host over decoded images shared with other hosts (the workers of one
  // render), which must outlive it.
  explicit RenderHost(DecodedImageCache& shared);
  // Deletes images that were never given back (the balance reports them).
  ~RenderHost() override;
  RenderHost(const RenderHost&) = delete;
  RenderHost& operator=(const RenderHost&) = delete;

  // --- configuration by the scene ---
  // A frame of width x height, all bytes 0; false when it cannot be made.
  bool SetFrameSize(int32_t width, int32_t height);
  void SetFrameRate(int32_t frameRate) { frameRate_ = frameRate; }
  void SetTimeBase(int32_t timeBase) { timeBase_ = timeBase; }
  void SetRenderMode(int32_t mode) { renderMode_ = mode; }
  // Width ÷ height of one pixel as displayed (1 for square pixels; 2 for
  // pixels shown twice as wide as high). Values that are not positive and
  // finite keep square pixels.
  void SetPixelAspect(double aspect);
  double PixelAspect() const { return pixelAspect_; }
  void SetSeed(uint32_t seed) { random_.Seed(seed); }
  // The random stream where it stands, and put back (with checkpoints).
  const SeededRandom& RandomStream() const { return random_; }
  void SetRandomStream(const SeededRandom& stream) { random_ = stream; }
  // UTF-8 folder; a trailing '/' is added when missing.
  void SetMediaFolder(const std::string& folder);
  const std::string& MediaFolder() const { return mediaFolderUtf8_; }
  Bitmap& Frame() { return frame_; }

  // The file a name refers to: absolute names as they are, others after
  // the media folder; '\\' separators become '/'.
  std::string Resolve(const std::string& utf8Name) const;

  // --- image account ---
  int64_t HandedOut() const { return handedOut_; }
  int64_t GivenBack() const { return givenBack_; }
  // Releases of images the host never handed out (or handed out through
  // the other family), which the host refuses.
  int64_t ForeignReleases() const { return foreignReleases_; }
  // True when every image handed out has been given back exactly once
  // through its own release; otherwise false with a description.
  bool CheckBalance(std::string* message) const;
  const std::vector<FailedLoad>& FailedLoads() const { return failedLoads_; }
  std::size_t FailedLoadCount() const { return failedLoads_.size(); }
  // Reads a PNG by name, as the image loads do, without handing it out
  // (for the scene's background image): `image` is attached to the shared
  // read-only pixels, which stay for the host's life.
  bool ReadImage(const std::string& utf8Name, Bitmap* image, std::string* path, std::string* reason);

  // --- decoded images ---
  // Bytes all decoded images together may take (DecodedImageCache); a load
  // past it fails, naming the budget.
  void SetImageMemoryBudget(int64_t bytes) { images_->SetBudget(bytes); }
  const DecodedImageCache& Images() const { return *images_; }

  // --- HostServices ---
  void GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) override;
  void GetFrameSize(int32_t* width, int32_t* height) override;
  int32_t GetRenderMode() override { return renderMode_; }
  int32_t GetFrameRate() override { return frameRate_; }
  float Random() override { return random_.Uniform(); }
  float RandomBelowOne() override { return random_.BelowOne(); }
  void GetPixelAspect(int32_t* a, int32_t* b) override;
  void SetModified(int32_t modified) override;
  Bitmap* LoadImageResource(const char* name, int32_t id) override;
  Bitmap* LoadImageNarrow(const char* fileName) override;
  Bitmap* LoadImageWide(const WideChar* fileName) override;
  Bitmap* LoadImage(const char* fileName) override;
  void ReleaseImageWide(Bitmap* image) override;
  void ReleaseImage(Bitmap* image) override;
  float GetScaleFactor(int32_t index) override;
  int32_t GetOpacity() override { return kOpaqueLayer; }
  int32_t GetDefaultTimeBase() override { return frameRate_; }
  int32_t GetTimeBase() override { return timeBase_; }
  void SetHostFlag(int32_t flag) override { hostFlags_ = flag; }
  void RequestHostFeature(int32_t feature) override { featureRequests_.push_back(feature); }
  const WideChar* GetMediaFolder() override { return mediaFolder_.c_str(); }
  int32_t GetQuality() override { return kBestQuality; }
  float GetFrameStep() override { return 1.0f; }
  int32_t GetSimdLevel() override { return simdLevel_; }
  bool IsAnalysisEnabled() override { return true; }
  void ResetRandom() override { random_.Reset(); }

  int64_t ModifiedCount() const { return modifiedCount_; }

 private:
  enum class Family { kWide, kPlain };

  // What an image handed out came from.
  struct Handed {
    Family family;
    DecodedImageCache::Image* decoded;
  };

  // Loads a file through the decoded-image cache and hands out a new image
  // over its shared pixels.
  Bitmap* LoadFile(const std::string& utf8Name, Family family);
  Bitmap* Hand(DecodedImageCache::Image* decoded, Family family);
  void Release(Bitmap* image, Family family);
  static void Attach(Bitmap* image, const DecodedImageCache::Image& decoded);

  Bitmap frame_;
  int32_t frameRate_ = 25;
  int32_t timeBase_ = 25;
  int32_t renderMode_ = kRenderSmooth;
  double pixelAspect_ = 1.0;
  int32_t simdLevel_ = 0;
  int32_t hostFlags_ = 0;
  std::vector<int32_t> featureRequests_;
  int64_t modifiedCount_ = 0;
  SeededRandom random_;
  std::string mediaFolderUtf8_;
  WideString mediaFolder_;

  // Decoded files and resource images, shared by every object that asks
  // (objects reload their images when the frame size changes, and effects
  // share sequence frames), within the budget: the host's own, or the ones
  // it was given.
  DecodedImageCache ownImages_;
  DecodedImageCache* images_ = &ownImages_;
  std::map<Bitmap*, Handed> live_;
  int64_t handedOut_ = 0;
  int64_t givenBack_ = 0;
  int64_t foreignReleases_ = 0;
  std::vector<FailedLoad> failedLoads_;
};

}  // namespace motes::host
