// A HostServices for tests: everything configurable, every call counted.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/bitmap.h"
#include "motes/host_services.h"
#include "platform/platform.h"

namespace motes::testing {

class RecordingHost : public HostServices {
 public:
  RecordingHost();
  ~RecordingHost() override;

  // --- configuration ---
  // Random numbers: scripted values are handed out first, in order; after
  // them (or without any) a seeded generator runs.
  void ScriptRandom(std::vector<float> values);
  void Seed(uint32_t seed);
  // The seeded generator's whole state, to take a run back to a point in it
  // (as a host does beside an effect's snapshot).
  std::mt19937 RandomEngine() const { return rng_; }
  void SetRandomEngine(const std::mt19937& engine) { rng_ = engine; }
  // Resizes the frame buffer (all bytes 0).
  void SetFrameSize(int32_t width, int32_t height);
  // Makes the frame buffer report no pixels (address null, sizes 0).
  void ClearFrameBuffer();
  Bitmap& Frame() { return frame_; }

  int32_t frameRate = 25;
  int32_t renderMode = 2;
  int32_t timeBase = 0;
  int32_t defaultTimeBase = 25;
  float scaleFactors[3] = {1.0f, 1.0f, 1.0f};
  int32_t opacity = 256;
  int32_t quality = 3;
  float frameStep = 1.0f;
  int32_t simdLevel = 0;
  bool analysisEnabled = true;
  int32_t pixelAspect[2] = {1, 1};
  WideString mediaFolder;

  // Images the loads hand out, by name (narrow names as given; wide names
  // as UTF-8). Each load returns a fresh copy; unknown names give null.
  void AddImage(const std::string& name, const Bitmap& image);
  void AddImage(const std::string& name, int32_t width, int32_t height, uint32_t bgra);
  void AddResource(const std::string& name, int32_t id, const Bitmap& image);
  // Later loads of that name give null (a file that went away).
  void ForgetImage(const std::string& name) { images_.erase(name); }

  // --- what was called ---
  int32_t modifiedCount = 0;
  int32_t randomCount = 0;
  int32_t loadCount = 0;     // successful loads of every kind
  int32_t releaseCount = 0;  // releases of non-null images
  int32_t failedLoadCount = 0;
  std::vector<std::string> loadLog;      // names asked for, in order ("resource:NAME:ID" for resources)
  std::vector<int32_t> hostFlags;        // SetHostFlag arguments
  std::vector<int32_t> featureRequests;  // RequestHostFeature arguments
  // Images handed out and not given back yet.
  int32_t Outstanding() const { return static_cast<int32_t>(live_.size()); }
  // True when an image was given back that was never handed out, or twice.
  bool badRelease = false;

  // --- HostServices ---
  void GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) override;
  void GetFrameSize(int32_t* width, int32_t* height) override;
  int32_t GetRenderMode() override { return renderMode; }
  int32_t GetFrameRate() override { return frameRate; }
  float Random() override;
  float RandomBelowOne() override;
  void GetPixelAspect(int32_t* a, int32_t* b) override;
  void SetModified(int32_t) override { ++modifiedCount; }
  Bitmap* LoadImageResource(const char* name, int32_t id) override;
  Bitmap* LoadImageNarrow(const char* fileName) override;
  Bitmap* LoadImageWide(const WideChar* fileName) override;
  Bitmap* LoadImage(const char* fileName) override;
  void ReleaseImageWide(Bitmap* image) override { Release(image); }
  void ReleaseImage(Bitmap* image) override { Release(image); }
  float GetScaleFactor(int32_t index) override;
  int32_t GetOpacity() override { return opacity; }
  int32_t GetDefaultTimeBase() override { return defaultTimeBase; }
  int32_t GetTimeBase() override { return timeBase; }
  void SetHostFlag(int32_t flag) override { hostFlags.push_back(flag); }
  void RequestHostFeature(int32_t feature) override { featureRequests.push_back(feature); }
  const WideChar* GetMediaFolder() override { return mediaFolder.c_str(); }
  int32_t GetQuality() override { return quality; }
  float GetFrameStep() override { return frameStep; }
  int32_t GetSimdLevel() override { return simdLevel; }
  bool IsAnalysisEnabled() override { return analysisEnabled; }
  void ResetRandom() override;

 private:
  Bitmap* Hand(const std::string& logName, const Bitmap* source);
  void Release(Bitmap* image);

  std::deque<float> script_;
  std::vector<float> scriptCopy_;
  uint32_t seed_ = 1;
  std::mt19937 rng_;
  Bitmap frame_;
  bool frameCleared_ = false;
  std::map<std::string, Bitmap> images_;
  std::map<std::pair<std::string, int32_t>, Bitmap> resources_;
  std::set<Bitmap*> live_;
};

// The owner pointer the factories insist on.
void* TestOwner();

}  // namespace motes::testing
