// What the host offers every object: frame, time, random numbers, images,
// change notification. The host context handed to the factories is the
// host's HostServices; only the object base classes interpret it.
#pragma once

#include <cstdint>

#include "motes/interface_destructor.h"
#include "motes/wide_char.h"

// <windows.h> makes LoadImage a macro (LoadImageA or LoadImageW), which
// would rename the slot below in some files and not in others. The slot
// keeps its own name: the macro goes, and Win32's function stays reachable
// as LoadImageA / LoadImageW. A file that uses both includes <windows.h>
// first.
#ifdef LoadImage
#undef LoadImage
#endif

namespace motes {

class Bitmap;

// The numbers the slots below take and give, by name.
//
// GetRenderMode: 0..3, the bits below.
inline constexpr int32_t kRenderKeepAlphaBit = 1;  // the frame's alpha channel is composited too
inline constexpr int32_t kRenderSmoothBit = 2;     // images are drawn with smoothing
inline constexpr int32_t kRenderPlain = 0;
inline constexpr int32_t kRenderPlainKeepAlpha = kRenderKeepAlphaBit;
inline constexpr int32_t kRenderSmooth = kRenderSmoothBit;
inline constexpr int32_t kRenderSmoothKeepAlpha = kRenderSmoothBit | kRenderKeepAlphaBit;
// GetScaleFactor's indexes.
inline constexpr int32_t kSpriteScaleFactor = 0;
inline constexpr int32_t kSpriteAspectFactor = 1;
inline constexpr int32_t kVerticalDirectionFactor = 2;
// GetOpacity of an opaque layer.
inline constexpr int32_t kOpaqueLayer = 256;
// GetQuality's best.
inline constexpr int32_t kBestQuality = 3;
// GetSimdLevel from which the vector (SSE2/SSSE3) paths may run.
inline constexpr int32_t kSimdLevelVector = 3;
// SetHostFlag's value when an effect adds its light to the frame.
inline constexpr int32_t kHostFlagAdditive = 1;
// The features an effect asks for with RequestHostFeature, in this order,
// when it adds its light or its colour is animated by a track.
inline constexpr int32_t kHostFeatureColorBlending = 3;
inline constexpr int32_t kHostFeatureColorAnimation = 2;

class HostServices {
 public:
  // The deleting destructor, the table's first slot.
  MOTES_INTERFACE_DESTRUCTOR(HostServices)

  // Frame buffer: pixel address (BGRA, 8 bits each), width, height, row
  // stride in bytes. Outputs stay as the caller set them when there is none.
  virtual void GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) = 0;
  virtual void GetFrameSize(int32_t* width, int32_t* height) = 0;
  // kRenderPlain .. kRenderSmoothKeepAlpha (0..3).
  virtual int32_t GetRenderMode() = 0;
  // Frames per second.
  virtual int32_t GetFrameRate() = 0;

  // Uniform in [0, 1].
  virtual float Random() = 0;
  // Uniform in [0, 1), never 1.
  virtual float RandomBelowOne() = 0;
  virtual void GetPixelAspect(int32_t* a, int32_t* b) = 0;
  // Called with 1 after every accepted change.
  virtual void SetModified(int32_t modified) = 0;

  // Image loads; each returns null on failure. Images from the first three
  // go back through ReleaseImageWide, those from LoadImage through
  // ReleaseImage.
  virtual Bitmap* LoadImageResource(const char* name, int32_t id) = 0;
  virtual Bitmap* LoadImageNarrow(const char* fileName) = 0;
  virtual Bitmap* LoadImageWide(const WideChar* fileName) = 0;
  virtual Bitmap* LoadImage(const char* fileName) = 0;
  // Accepts null.
  virtual void ReleaseImageWide(Bitmap* image) = 0;
  virtual void ReleaseImage(Bitmap* image) = 0;

  // kSpriteScaleFactor, kSpriteAspectFactor or kVerticalDirectionFactor.
  virtual float GetScaleFactor(int32_t index) = 0;
  // Opacity of the layer, kOpaqueLayer (256) = opaque.
  virtual int32_t GetOpacity() = 0;
  virtual int32_t GetDefaultTimeBase() = 0;
  // 0 means: use GetDefaultTimeBase.
  virtual int32_t GetTimeBase() = 0;

  virtual void SetHostFlag(int32_t flag) = 0;
  virtual void RequestHostFeature(int32_t feature) = 0;
  // Folder prefix against which bare file names are resolved, with its
  // trailing separator; never null.
  virtual const WideChar* GetMediaFolder() = 0;
  // kBestQuality (3) = best.
  virtual int32_t GetQuality() = 0;

  virtual float GetFrameStep() = 0;
  // kSimdLevelVector (3) or more allows SSE2/SSSE3 code paths.
  virtual int32_t GetSimdLevel() = 0;
  virtual bool IsAnalysisEnabled() = 0;

  // Restarts the random stream from its seed. A host seeking to a frame
  // calls it before rewinding its effects and replaying the frames before
  // the target, so that the replay draws the same numbers as a render in
  // order.
  virtual void ResetRandom() = 0;
};

}  // namespace motes
