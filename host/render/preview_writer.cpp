/*
 * Builds an animated WebP chunk by chunk from still WebP pictures. Begin writes a 44-byte header
 * whose RIFF size is still zero, AddEncoded counts the frames offered and passes the sampled ones
 * to Append, and Finish patches the header and commits the file once the full count has come. The
 * counters offered_, written_ and nextSampled_ carry the order, so frames must be offered in
 * sequence; Samples and EncodeFrame use just what Begin set and may run beside that.
 */
#include "host/render/preview_writer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <webp/encode.h>

#include "host/io/errno_text.h"
#include "host/io/output_file.h"

namespace motes::host {

// Rounded down from the frame's index, not summed from durations, so rounding never adds up: at 30
// frames per second the times are 0, 33, 66, 100.
int64_t PreviewWriter::TimestampMs(int64_t index) const { return index * 1000 / frameRate_; }

int64_t PreviewWriter::SampleIndex(int64_t sample) const {
  if (count_ <= kMaxFrames) return sample;
  // Sample k of kMaxFrames shows frame floor(k * count / kMaxFrames):
  // the first frame always, then evenly spread; never past the last.
  return sample * count_ / kMaxFrames;
}

// Inverts SampleIndex without a search. With 1500 frames, index 5 gives k = 4499 / 1500 = 2, and
// sample 2 is frame 5, so it is one; index 4 also gives k = 2 and is not.
bool PreviewWriter::Samples(int64_t index) const {
  if (!begun_ || index < 0 || index >= count_) return false;
  if (count_ <= kMaxFrames) return true;
  // The least k with k * count / kMaxFrames >= index, rounded down.
  const int64_t k = (index * kMaxFrames + count_ - 1) / count_;
  return k < kMaxFrames && SampleIndex(k) == index;
}

// Keeps the proportions and never enlarges: 1920x1080 becomes 960x540. The short side of a very
// thin frame would round to 0, hence the minimum of 1.
void PreviewWriter::Size(int32_t width, int32_t height, int32_t* previewWidth, int32_t* previewHeight) {
  const int32_t longSide = std::max(width, height);
  if (longSide > kMaxLongSide) {
    *previewWidth = std::max<int32_t>(1, static_cast<int32_t>(int64_t{width} * kMaxLongSide / longSide));
    *previewHeight = std::max<int32_t>(1, static_cast<int32_t>(int64_t{height} * kMaxLongSide / longSide));
  } else {
    *previewWidth = width;
    *previewHeight = height;
  }
}

namespace {

void Put24(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
}

void Put32(uint8_t* p, uint32_t v) {
  Put24(p, v);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The container: RIFF's size at 4, VP8X's flags at 20 (patched at the end).
constexpr std::size_t kRiffSizeAt = 4;
constexpr std::size_t kFlagsAt = 20;
constexpr uint8_t kAnimationFlag = 0x02;
constexpr uint8_t kAlphaFlag = 0x10;
// A chunk's payload is padded to an even length.
constexpr uint64_t kMaxRiffSize = 0xfffffff6u;

}  // namespace

bool PreviewWriter::Begin(const std::string& path, int32_t width, int32_t height, int32_t frameRate, int64_t count,
                          std::string* error, std::string* notice) {
  // Cleared first and set again as the last step, so a Begin that fails part way leaves a writer
  // that refuses frames.
  begun_ = false;
  file_.reset();
  if (width < 1 || height < 1 || frameRate < 1 || count < 1) {
    *error = "preview: bad frame size, rate or count";
    return false;
  }
  WebPConfig config;
  if (!WebPConfigInit(&config)) {
    *error = "preview: the WebP library does not match its headers";
    return false;
  }
  sourceWidth_ = width;
  sourceHeight_ = height;
  Size(width, height, &width_, &height_);
  frameRate_ = frameRate;
  count_ = count;
  offered_ = 0;
  written_ = 0;
  alpha_ = false;
  nextSampled_ = SampleIndex(0);
  auto file = std::make_unique<OutputFile>();
  if (!file->Open(path, error)) return false;
  if (notice != nullptr) *notice = file->Notice();
  // RIFF, VP8X (animation; canvas size), ANIM (background, loop forever).
  uint8_t header[12 + 18 + 14] = {'R', 'I', 'F', 'F', 0,   0,  0, 0, 'W', 'E',           'B',
                                  'P', 'V', 'P', '8', 'X', 10, 0, 0, 0,   kAnimationFlag};
  // The container stores the canvas size as width - 1 and height - 1, in 24 bits each.
  Put24(header + 24, static_cast<uint32_t>(width_ - 1));
  Put24(header + 27, static_cast<uint32_t>(height_ - 1));
  std::memcpy(header + 30, "ANIM", 4);
  Put32(header + 34, 6);
  // What browsers ignore; white, as encoders write. Loop count 0: forever.
  Put32(header + 38, 0xffffffffu);
  header[42] = header[43] = 0;
  if (!file->Write(header, sizeof header, error)) return false;
  bytes_ = sizeof header;
  file_ = std::move(file);
  begun_ = true;
  return true;
}

// Wraps the picture's chunks in an ANMF chunk: an 8-byte chunk header, 16 bytes of position, size,
// duration and flags, then the image data as encoded.
bool PreviewWriter::Append(const std::vector<uint8_t>& webp, int64_t durationMs, std::string* error) {
  // The picture's own file: RIFF header, then VP8X (when it has alpha) and
  // the chunks an animation frame holds (ALPH, VP8 or VP8L).
  std::size_t at = 12;
  if (webp.size() < at + 8 || std::memcmp(webp.data(), "RIFF", 4) != 0) {
    *error = "preview: a picture is not a WebP image";
    return false;
  }
  // VP8X describes a whole file and may not stand inside an animation frame, so its 8-byte header
  // and 10-byte payload are skipped.
  if (std::memcmp(webp.data() + at, "VP8X", 4) == 0) at += 18;
  const std::size_t data = webp.size() - at;
  // Walks the chunks just to learn whether one is ALPH; Finish needs that for the header's alpha
  // flag.
  for (std::size_t c = at; c + 8 <= webp.size();) {
    if (std::memcmp(webp.data() + c, "ALPH", 4) == 0) alpha_ = true;
    const uint32_t length = webp[c + 4] | (webp[c + 5] << 8) | (webp[c + 6] << 16) | (uint32_t{webp[c + 7]} << 24);
    // The length field leaves out the padding byte: a payload of 5 bytes takes 8 + 5 + 1 = 14.
    c += 8 + length + (length & 1);
  }
  uint8_t frame[8 + 16];
  std::memcpy(frame, "ANMF", 4);
  Put32(frame + 4, static_cast<uint32_t>(16 + data));
  Put24(frame + 8, 0);  // at the canvas's corner
  Put24(frame + 11, 0);
  Put24(frame + 14, static_cast<uint32_t>(width_ - 1));
  Put24(frame + 17, static_cast<uint32_t>(height_ - 1));
  Put24(frame + 20, static_cast<uint32_t>(durationMs));
  frame[23] = 0x02;  // a whole picture, alpha and all: not blended, not disposed
  // Checked before anything is written, since the RIFF size field has 32 bits.
  if (bytes_ + sizeof frame + data > kMaxRiffSize) {
    *error = "preview: the animation grows too large";
    return false;
  }
  if (!file_->Write(frame, sizeof frame, error) || !file_->Write(webp.data() + at, data, error)) return false;
  bytes_ += sizeof frame + data;
  ++written_;
  return true;
}

bool PreviewWriter::EncodeFrame(const Bitmap& frame, std::vector<uint8_t>* webp, std::string* error) const {
  webp->clear();
  if (!begun_ || frame.GetBits() == nullptr || frame.GetWidth() != sourceWidth_ || frame.GetHeight() != sourceHeight_) {
    *error = "preview: frame does not match the preview";
    return false;
  }
  return EncodePicture(frame, width_, height_, kMethod, webp, error);
}

// Imports the pixels, rescales them if the size differs, and encodes into a memory writer. Each
// step runs only if the one before succeeded, and all outcomes meet at the same clean-up.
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
    // The copy can throw; catching it here lets the library's buffers below still be freed.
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

// A frame that is not a sample goes on as an empty vector, which AddEncoded accepts; it must still
// be passed on to be counted.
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
  // Counted before any check, so the index moves on for skipped frames too.
  const int64_t index = offered_++;
  if (index != nextSampled_) return true;
  if (webp.empty()) {
    *error = "preview: a sampled frame came without its picture";
    return false;
  }
  // written_ rises only in Append, so here it is still the number of the current sample, and one
  // more is the next. After the last sample, INT64_MAX matches no index and the remaining frames
  // are just counted.
  const int64_t sample = written_ + 1;
  nextSampled_ = sample < std::min(count_, kMaxFrames) ? SampleIndex(sample) : INT64_MAX;
  // Shown from its own time until the next sample's (the last one until
  // the end of the frames), so the sampled preview plays in real time.
  const int64_t end = nextSampled_ != INT64_MAX ? nextSampled_ : count_;
  // With 1500 frames at 25 per second, samples 0, 1 and 2 are frames 0, 2 and 5, so the first two
  // last 80 and 120 ms. The lower bound matters above 1000 frames per second, where two times can
  // be equal.
  const int64_t duration = std::clamp<int64_t>(TimestampMs(end) - TimestampMs(index), 1, kMaxDurationMs);
  return Append(webp, duration, error);
}

bool PreviewWriter::Finish(std::string* error) {
  if (!begun_ || written_ == 0) {
    *error = "preview: nothing to write";
    return false;
  }
  // The last sample's duration was worked out from count_, so a short run would not match what is
  // already in the file.
  if (offered_ != count_) {
    *error = "preview: " + std::to_string(count_ - offered_) + " frames never came";
    return false;
  }
  std::FILE* stream = file_->Stream();
  uint8_t size[4];
  // RIFF's size leaves out the first 8 bytes, its tag and the size field itself.
  Put32(size, static_cast<uint32_t>(bytes_ - 8));
  const uint8_t flags = kAnimationFlag | (alpha_ ? kAlphaFlag : 0);
  // The sizes and flags only the end knows, then the file under its name.
  const bool patched = std::fseek(stream, kRiffSizeAt, SEEK_SET) == 0 && std::fwrite(size, 1, 4, stream) == 4 &&
                       std::fseek(stream, kFlagsAt, SEEK_SET) == 0 && std::fwrite(&flags, 1, 1, stream) == 1;
  if (!patched) {
    *error = "cannot write: " + ErrnoText::Of(errno != 0 ? errno : EIO);
    file_.reset();
    return false;
  }
  const bool ok = file_->Commit(error);
  file_.reset();
  // Cleared whether or not the commit succeeded; another animation needs a new Begin.
  begun_ = false;
  return ok;
}

}  // namespace motes::host
