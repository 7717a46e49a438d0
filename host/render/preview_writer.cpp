#include "host/render/preview_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <climits>

#include "host/io/output_file.h"

namespace motes::host {

PreviewWriter::~PreviewWriter() {
  if (encoder_ != nullptr) WebPAnimEncoderDelete(encoder_);
}

int PreviewWriter::TimestampMs(int64_t index) const {
  return static_cast<int>(std::min<int64_t>(index * 1000 / frameRate_, INT_MAX));
}

int64_t PreviewWriter::SampleIndex(int64_t sample) const {
  if (count_ <= kMaxFrames) return sample;
  // Sample k of kMaxFrames shows frame floor(k * count / kMaxFrames):
  // the first frame always, then evenly spread; never past the last.
  return sample * count_ / kMaxFrames;
}

bool PreviewWriter::Begin(int32_t width, int32_t height, int32_t frameRate, int64_t count, std::string* error) {
  if (width < 1 || height < 1 || frameRate < 1 || count < 1) {
    *error = "preview: bad frame size, rate or count";
    return false;
  }
  if (encoder_ != nullptr) WebPAnimEncoderDelete(encoder_);
  encoder_ = nullptr;
  sourceWidth_ = width;
  sourceHeight_ = height;
  const int32_t longSide = std::max(width, height);
  if (longSide > kMaxLongSide) {
    width_ = std::max<int32_t>(1, static_cast<int32_t>(int64_t{width} * kMaxLongSide / longSide));
    height_ = std::max<int32_t>(1, static_cast<int32_t>(int64_t{height} * kMaxLongSide / longSide));
  } else {
    width_ = width;
    height_ = height;
  }
  frameRate_ = frameRate;
  count_ = count;
  offered_ = 0;
  encoded_ = 0;
  nextSampled_ = SampleIndex(0);
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) {
    *error = "preview: the WebP library does not match its headers";
    return false;
  }
  options.anim_params.loop_count = 0;  // forever
  encoder_ = WebPAnimEncoderNew(width_, height_, &options);
  if (encoder_ == nullptr) {
    *error = "preview: cannot start the WebP animation encoder";
    return false;
  }
  return true;
}

bool PreviewWriter::Add(const Bitmap& frame, std::string* error) {
  if (encoder_ == nullptr || frame.GetWidth() != sourceWidth_ || frame.GetHeight() != sourceHeight_) {
    *error = "preview: frame does not match the preview";
    return false;
  }
  const int64_t index = offered_++;
  if (index != nextSampled_) return true;
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
    *error = "preview: the WebP library does not match its headers";
    return false;
  }
  config.quality = kQuality;
  config.method = 2;  // a quick preview, not an archive
  picture.use_argb = 1;
  picture.width = sourceWidth_;
  picture.height = sourceHeight_;
  bool ok = WebPPictureImportBGRA(&picture, frame.GetBits(), frame.GetStride()) != 0;
  if (ok && (width_ != sourceWidth_ || height_ != sourceHeight_)) {
    ok = WebPPictureRescale(&picture, width_, height_) != 0;
  }
  // Shown from its own time, so the sampled preview plays in real time.
  if (ok) ok = WebPAnimEncoderAdd(encoder_, &picture, TimestampMs(index), &config) != 0;
  WebPPictureFree(&picture);
  if (!ok) {
    const char* why = WebPAnimEncoderGetError(encoder_);
    *error = std::string("preview: cannot encode a frame") + (why && *why ? std::string(" (") + why + ")" : "");
    return false;
  }
  ++encoded_;
  nextSampled_ = encoded_ < std::min(count_, kMaxFrames) ? SampleIndex(encoded_) : INT64_MAX;
  return true;
}

bool PreviewWriter::Finish(const std::string& path, std::string* error, std::string* notice) {
  if (encoder_ == nullptr || encoded_ == 0) {
    *error = "preview: nothing to write";
    return false;
  }
  // The final timestamp gives the last frame its duration: up to the end
  // of the frames offered.
  if (!WebPAnimEncoderAdd(encoder_, nullptr, TimestampMs(std::max<int64_t>(offered_, 1)), nullptr)) {
    *error = "preview: cannot finish the animation";
    return false;
  }
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder_, &data)) {
    *error = "preview: cannot assemble the animation";
    WebPDataClear(&data);
    return false;
  }
  OutputFile file;
  bool ok = file.Open(path, error);
  if (ok && notice != nullptr) *notice = file.Notice();
  if (ok) ok = file.Write(data.bytes, data.size, error) && file.Commit(error);
  WebPDataClear(&data);
  return ok;
}

}  // namespace motes::host
