#include "host/render/preview_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "host/io/output_file.h"

namespace motes::host {

int64_t PreviewWriter::TimestampMs(int64_t index) const { return index * 1000 / frameRate_; }

int64_t PreviewWriter::SampleIndex(int64_t sample) const {
  if (count_ <= kMaxFrames) return sample;
  // Sample k of kMaxFrames shows frame floor(k * count / kMaxFrames):
  // the first frame always, then evenly spread; never past the last.
  return sample * count_ / kMaxFrames;
}

bool PreviewWriter::Samples(int64_t index) const {
  if (!begun_ || index < 0 || index >= count_) return false;
  if (count_ <= kMaxFrames) return true;
  // The least k with k * count / kMaxFrames >= index, rounded down.
  const int64_t k = (index * kMaxFrames + count_ - 1) / count_;
  return k < kMaxFrames && SampleIndex(k) == index;
}

bool PreviewWriter::Begin(int32_t width, int32_t height, int32_t frameRate, int64_t count, std::string* error) {
  begun_ = false;
  pictures_.clear();
  if (width < 1 || height < 1 || frameRate < 1 || count < 1) {
    *error = "preview: bad frame size, rate or count";
    return false;
  }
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
  nextSampled_ = SampleIndex(0);
  WebPConfig config;
  if (!WebPConfigInit(&config)) {
    *error = "preview: the WebP library does not match its headers";
    return false;
  }
  begun_ = true;
  return true;
}

bool PreviewWriter::EncodeFrame(const Bitmap& frame, std::vector<uint8_t>* webp, std::string* error) const {
  webp->clear();
  if (!begun_ || frame.GetBits() == nullptr || frame.GetWidth() != sourceWidth_ ||
      frame.GetHeight() != sourceHeight_) {
    *error = "preview: frame does not match the preview";
    return false;
  }
  return EncodePicture(frame, width_, height_, kMethod, webp, error);
}

bool PreviewWriter::EncodePicture(const Bitmap& frame, int32_t width, int32_t height, int method,
                                  std::vector<uint8_t>* webp, std::string* error) {
  webp->clear();
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
    *error = "preview: the WebP library does not match its headers";
    return false;
  }
  config.quality = kQuality;
  config.method = method;
  picture.use_argb = 1;
  picture.width = frame.GetWidth();
  picture.height = frame.GetHeight();
  WebPMemoryWriter written;
  WebPMemoryWriterInit(&written);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &written;
  bool ok = WebPPictureImportBGRA(&picture, frame.GetBits(), frame.GetStride()) != 0;
  if (ok && (width != frame.GetWidth() || height != frame.GetHeight())) {
    ok = WebPPictureRescale(&picture, width, height) != 0;
  }
  if (ok) ok = WebPEncode(&config, &picture) != 0;
  if (ok) {
    try {
      webp->assign(written.mem, written.mem + written.size);
    } catch (...) {
      ok = false;
      picture.error_code = VP8_ENC_ERROR_OUT_OF_MEMORY;
    }
  }
  const bool outOfMemory = picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY;
  WebPPictureFree(&picture);
  WebPMemoryWriterClear(&written);
  if (!ok) *error = outOfMemory ? "preview: out of memory for a frame" : "preview: cannot encode a frame";
  return ok;
}

bool PreviewWriter::Add(const Bitmap& frame, std::string* error) {
  std::vector<uint8_t> webp;
  if (!begun_ || frame.GetWidth() != sourceWidth_ || frame.GetHeight() != sourceHeight_) {
    *error = "preview: frame does not match the preview";
    return false;
  }
  if (WantsNext() && !EncodeFrame(frame, &webp, error)) return false;
  return AddEncoded(std::move(webp), error);
}

bool PreviewWriter::AddEncoded(std::vector<uint8_t> webp, std::string* error) {
  if (!begun_) {
    *error = "preview: not begun";
    return false;
  }
  const int64_t index = offered_++;
  if (index != nextSampled_) return true;
  if (webp.empty()) {
    *error = "preview: a sampled frame came without its picture";
    return false;
  }
  pictures_.push_back({index, std::move(webp)});
  const auto encoded = static_cast<int64_t>(pictures_.size());
  nextSampled_ = encoded < std::min(count_, kMaxFrames) ? SampleIndex(encoded) : INT64_MAX;
  return true;
}

bool PreviewWriter::Finish(const std::string& path, std::string* error, std::string* notice) {
  if (!begun_ || pictures_.empty()) {
    *error = "preview: nothing to write";
    return false;
  }
  std::unique_ptr<WebPMux, void (*)(WebPMux*)> mux(WebPMuxNew(), &WebPMuxDelete);
  if (mux == nullptr) {
    *error = "preview: out of memory for the animation";
    return false;
  }
  bool ok = WebPMuxSetCanvasSize(mux.get(), width_, height_) == WEBP_MUX_OK;
  WebPMuxAnimParams animation;
  animation.bgcolor = 0xffffffffu;  // what browsers ignore; white, as encoders write
  animation.loop_count = 0;         // forever
  ok = ok && WebPMuxSetAnimationParams(mux.get(), &animation) == WEBP_MUX_OK;
  for (std::size_t k = 0; ok && k < pictures_.size(); ++k) {
    // Shown from its own time until the next sample's (the last one until
    // the end of the frames offered), so the sampled preview plays in real
    // time.
    const int64_t end = k + 1 < pictures_.size() ? pictures_[k + 1].index : std::max<int64_t>(offered_, 1);
    const int64_t duration = std::clamp<int64_t>(TimestampMs(end) - TimestampMs(pictures_[k].index), 1, kMaxDurationMs);
    WebPMuxFrameInfo frame{};
    frame.bitstream.bytes = pictures_[k].webp.data();
    frame.bitstream.size = pictures_[k].webp.size();
    frame.id = WEBP_CHUNK_ANMF;
    frame.duration = static_cast<int>(duration);
    frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
    frame.blend_method = WEBP_MUX_NO_BLEND;  // a whole picture, alpha and all
    ok = WebPMuxPushFrame(mux.get(), &frame, 0) == WEBP_MUX_OK;
  }
  WebPData data;
  WebPDataInit(&data);
  ok = ok && WebPMuxAssemble(mux.get(), &data) == WEBP_MUX_OK;
  if (!ok) {
    *error = "preview: cannot assemble the animation";
    WebPDataClear(&data);
    return false;
  }
  OutputFile file;
  ok = file.Open(path, error);
  if (ok && notice != nullptr) *notice = file.Notice();
  if (ok) ok = file.Write(data.bytes, data.size, error) && file.Commit(error);
  WebPDataClear(&data);
  return ok;
}

}  // namespace motes::host
