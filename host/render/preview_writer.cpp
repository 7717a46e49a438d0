#include "host/render/preview_writer.h"

#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/io/interrupt_guard.h"

namespace motes::host {

PreviewWriter::~PreviewWriter() {
  if (encoder_ != nullptr) WebPAnimEncoderDelete(encoder_);
}

int PreviewWriter::TimestampMs(int64_t index) const {
  return static_cast<int>(std::min<int64_t>(index * 1000 / frameRate_, INT32_MAX));
}

bool PreviewWriter::Begin(int32_t width, int32_t height, int32_t frameRate, std::string* error) {
  if (width < 1 || height < 1 || frameRate < 1) {
    *error = "preview: bad frame size or rate";
    return false;
  }
  sourceWidth_ = width;
  sourceHeight_ = height;
  width_ = std::min(width, kMaxWidth);
  height_ = std::max<int32_t>(1, static_cast<int32_t>(int64_t{height} * width_ / width));
  frameRate_ = frameRate;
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
  if (ok) ok = WebPAnimEncoderAdd(encoder_, &picture, TimestampMs(frames_), &config) != 0;
  WebPPictureFree(&picture);
  if (!ok) {
    const char* why = WebPAnimEncoderGetError(encoder_);
    *error = std::string("preview: cannot encode a frame") + (why && *why ? std::string(" (") + why + ")" : "");
    return false;
  }
  ++frames_;
  return true;
}

bool PreviewWriter::Finish(const std::string& path, std::string* error) {
  if (encoder_ == nullptr) {
    *error = "preview: nothing to write";
    return false;
  }
  // The final timestamp gives the last frame its duration.
  if (!WebPAnimEncoderAdd(encoder_, nullptr, TimestampMs(std::max<int64_t>(frames_, 1)), nullptr)) {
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
  const std::string temporary = path + ".part";
  InterruptGuard::Writing(temporary);
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  bool ok = file != nullptr;
  if (ok) ok = std::fwrite(data.bytes, 1, data.size, file) == data.size;
  if (file != nullptr) ok = (std::fclose(file) == 0) && ok;
  WebPDataClear(&data);
  if (!ok) {
    *error = "cannot write " + temporary + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    InterruptGuard::Done();
    return false;
  }
  const bool renamed = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!renamed) {
    *error = "cannot rename " + temporary + " to " + path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
  }
  InterruptGuard::Done();
  return renamed;
}

}  // namespace motes::host
