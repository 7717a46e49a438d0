// A render's video, through FFmpeg's libraries (no ffmpeg program is run).
// The file's extension picks the container and codec:
//   .mp4   H.264 (libx264), yuv420p, constant quality (CRF, default 20)
//   .webm  VP9 (libvpx), yuv420p, or yuva420p for a transparent scene,
//          constant quality (CRF, default 31)
//   .mov   ProRes 4444 (prores_ks), 10-bit 4:4:4, with alpha for a
//          transparent scene
//   .gif   one palette of up to 256 colours made for the whole animation
//          (libimagequant, from every frame), one bit of alpha
// at the scene's frame rate, with the scene's pixel aspect as the sample
// aspect ratio, tagged BT.709.
//
// Frames are converted to the codec's pixel format by Convert, from any
// thread (the render's workers do it beside their PNG), and given in frame
// order to Add, which hands them to an encoding thread of the encoder's
// own and returns: at most kQueued frames wait there, so the encoder holds
// no more than a few frames however long the render. The file is written
// through an OutputFile: the target name gets the whole video at Finish or
// nothing (a failure, a full disk or an encoder left unfinished removes
// the temporary). Encoding uses a fixed number of threads, so the bytes do
// not depend on the machine or --jobs, and the same frames give the same
// file.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/render/video_picture.h"
#include "model/bitmap.h"

namespace motes::host {

class VideoEncoder {
 public:
  enum class Format { kMp4, kWebm, kMov, kGif };

  struct Settings {
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameRate = 25;
    double pixelAspect = 1.0;
    bool transparent = false;
    // The codec's constant-quality level (H.264 0-51, VP9 0-63; lower is
    // better and larger); -1 for the default. ProRes and GIF have none.
    int32_t quality = -1;
  };

  static constexpr int32_t kDefaultH264Quality = 20;
  static constexpr int32_t kDefaultVp9Quality = 31;
  // Frames waiting for the encoding thread at most.
  static constexpr int kQueued = 2;
  // Threads inside the codec: fixed, so that the bytes are too.
  static constexpr int kCodecThreads = 8;

  // The format the file's extension asks for; false with a reason naming
  // the ones that work.
  static bool FormatOf(const std::string& path, Format* format, std::string* error);
  // The quality levels a format takes (both 0 when it takes none).
  static void QualityRange(Format format, int32_t* least, int32_t* most);

  VideoEncoder();
  // Stops the thread; an unfinished file is removed.
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // Makes the temporary beside `path` and opens the codec. False with a
  // reason (an unwritable folder, a frame size the codec refuses).
  bool Open(const std::string& path, const Settings& settings, std::string* error);
  // Converts a frame of the settings' size for Add. Safe from any thread
  // once open.
  bool Convert(const Bitmap& frame, VideoPicture* picture, std::string* error) const;
  // The next frame in order, converted; waits while kQueued frames wait.
  // False with the reason once encoding has failed.
  bool Add(VideoPicture picture, std::string* error);
  // Encodes what is left, ends the file and renames it over the target.
  // False with a reason; nothing is left under the target's name then.
  // `notice` receives what the OutputFile notices (a link followed).
  bool Finish(std::string* error, std::string* notice = nullptr);
  // Ends the encoding and removes the temporary.
  void Abandon();

  int64_t FramesEncoded() const;

  // What FFmpeg and libimagequant hold for one file (opaque here).
  struct Codec;

 private:
  void Encode();
  bool EncodeOne(VideoPicture& picture, std::string* error);
  // GIF at the end: the palette of every frame's colours, then the frames
  // kept so far mapped to it and encoded.
  bool WriteGifFrames(std::string* error);
  void Fail(const std::string& reason);

  bool OpenFile(const std::string& path, const Settings& settings, std::string* error);

  Format format_ = Format::kMp4;
  std::string path_;  // the target, for messages
  Settings settings_;
  std::unique_ptr<Codec> codec_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<VideoPicture> queue_;
  bool ending_ = false;   // no more frames will come
  bool stopped_ = false;  // the thread is done
  std::string failure_;   // the first failure, once failed
  int64_t encoded_ = 0;
};

}  // namespace motes::host
