// Decoding a written video again with the libraries that wrote it, for the
// tests of the video encoder, motes render --video and motes assemble.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/bitmap.h"

namespace motes::host::testing {

struct DecodedVideo {
  bool ok = false;
  std::string error;
  std::string codec;        // the stream's codec ("h264", "vp9", "prores", "gif")
  std::string pixelFormat;  // what the decoder gives ("yuv420p", "yuva444p10le"...)
  int width = 0;
  int height = 0;
  AVRational frameRate{0, 1};
  AVRational sampleAspect{0, 1};  // the container's
  AVRational frameAspect{0, 1};   // the first decoded frame's (the bitstream's, when it has one)
  // Every frame, converted back to straight-alpha BGRA (alpha 255 when the
  // stream has none).
  std::vector<std::vector<uint8_t>> frames;
};

inline DecodedVideo DecodeVideo(const std::string& path) {
  DecodedVideo out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    out.error = "cannot open";
    return out;
  }
  avformat_find_stream_info(format, nullptr);
  AVStream* stream = format->nb_streams == 1 ? format->streams[0] : nullptr;
  const AVCodec* decoder = nullptr;
  if (stream != nullptr) {
    // VP9's alpha rides beside the picture, which only libvpx's decoder reads.
    decoder = stream->codecpar->codec_id == AV_CODEC_ID_VP9 ? avcodec_find_decoder_by_name("libvpx-vp9")
                                                            : avcodec_find_decoder(stream->codecpar->codec_id);
  }
  AVCodecContext* context = decoder != nullptr ? avcodec_alloc_context3(decoder) : nullptr;
  if (context == nullptr || avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
      avcodec_open2(context, decoder, nullptr) < 0) {
    out.error = "no decoder";
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return out;
  }
  out.codec = avcodec_get_name(stream->codecpar->codec_id);
  out.width = stream->codecpar->width;
  out.height = stream->codecpar->height;
  out.frameRate = stream->avg_frame_rate;
  // The codec's own (the bitstream, or pasp in QuickTime files); the
  // stream's may come from a display width rounded to whole pixels.
  out.sampleAspect = stream->codecpar->sample_aspect_ratio.num != 0 ? stream->codecpar->sample_aspect_ratio
                                                                    : stream->sample_aspect_ratio;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* converter = nullptr;
  const auto take = [&]() {
    while (avcodec_receive_frame(context, frame) == 0) {
      const auto from = static_cast<AVPixelFormat>(frame->format);
      out.pixelFormat = av_get_pix_fmt_name(from);
      if (out.frames.empty()) out.frameAspect = frame->sample_aspect_ratio;
      converter = sws_getCachedContext(converter, frame->width, frame->height, from, frame->width, frame->height,
                                       AV_PIX_FMT_BGRA, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                       nullptr, nullptr);
      if (from != AV_PIX_FMT_PAL8 && from != AV_PIX_FMT_BGRA && from != AV_PIX_FMT_RGBA) {
        sws_setColorspaceDetails(converter, sws_getCoefficients(SWS_CS_ITU709), 0, sws_getCoefficients(SWS_CS_DEFAULT),
                                 1, 0, 1 << 16, 1 << 16);
      }
      std::vector<uint8_t> bgra(static_cast<std::size_t>(frame->width) * frame->height * 4);
      uint8_t* planes[1] = {bgra.data()};
      const int strides[1] = {frame->width * 4};
      sws_scale(converter, frame->data, frame->linesize, 0, frame->height, planes, strides);
      out.frames.push_back(std::move(bgra));
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (avcodec_send_packet(context, packet) >= 0) take();
    av_packet_unref(packet);
  }
  avcodec_send_packet(context, nullptr);
  take();
  sws_freeContext(converter);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&format);
  out.ok = true;
  return out;
}

// PSNR in dB of channel `channel` (0 blue .. 3 alpha) of a decoded frame
// against the image it was made from; colour channels only where the image
// is opaque enough to be seen (alpha >= 128), so that the colour under a
// transparent pixel, which nothing shows, does not count.
inline double Psnr(const std::vector<uint8_t>& decoded, const Bitmap& image, int channel) {
  double sum = 0;
  int64_t count = 0;
  for (int32_t y = 0; y < image.GetHeight(); ++y) {
    for (int32_t x = 0; x < image.GetWidth(); ++x) {
      const uint8_t* p = image.PixelAddress(x, y);
      if (channel < 3 && p[3] < 128) continue;
      const uint8_t* d = &decoded[(static_cast<std::size_t>(y) * image.GetWidth() + x) * 4];
      const double e = static_cast<double>(d[channel]) - static_cast<double>(p[channel]);
      sum += e * e;
      ++count;
    }
  }
  if (count == 0) return 99.0;
  const double mse = sum / static_cast<double>(count);
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The least PSNR over the three colour channels.
inline double ColourPsnr(const std::vector<uint8_t>& decoded, const Bitmap& image) {
  return std::min({Psnr(decoded, image, 0), Psnr(decoded, image, 1), Psnr(decoded, image, 2)});
}

}  // namespace motes::host::testing
