/*
 * Turns bitmaps into a video file through FFmpeg, with a second pass for GIF. Open builds the
 * codec state and starts one thread; Convert makes pictures on the callers' threads, Add queues
 * them, and the thread encodes them in queue order. Finish lets the queue drain, joins the thread,
 * and then flushes, writes the trailer and commits the file. One mutex guards the queue, flags,
 * failure text and count; the codec state itself relies on the join instead. For GIF the thread
 * only gathers colours and spools frames, and Finish makes the palette and encodes.
 */
#include "host/render/video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <libdeflate.h>
#include <libimagequant.h>
#include <omp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/io/errno_text.h"
#include "host/io/output_file.h"
#include "host/io/png_io.h"

namespace motes::host {
namespace {

std::string AvText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct FormatInfo {
  const char* extension;
  VideoEncoder::Format format;
  const char* muxer;
  const char* codec;
};

// Extensions are lower case because FormatOf lowers the path's before comparing. The codec names
// are FFmpeg's encoder names, looked up when a file is opened.
constexpr FormatInfo kFormats[] = {
    {".mp4", VideoEncoder::Format::kMp4, "mp4", "libx264"},
    {".webm", VideoEncoder::Format::kWebm, "webm", "libvpx-vp9"},
    {".mov", VideoEncoder::Format::kMov, "mov", "prores_ks"},
    {".gif", VideoEncoder::Format::kGif, "gif", "gif"},
};

const FormatInfo& InfoOf(VideoEncoder::Format format) {
  for (const FormatInfo& info : kFormats) {
    if (info.format == format) return info;
  }
  return kFormats[0];
}

// The 4:2:0 formats halve both chroma dimensions, which is why OpenFile insists on even sizes for
// MP4 and WebM. MP4 ignores `transparent`; for GIF the alpha travels in the palette entries
// instead.
AVPixelFormat PixelFormatOf(VideoEncoder::Format format, bool transparent) {
  switch (format) {
    case VideoEncoder::Format::kMp4:
      return AV_PIX_FMT_YUV420P;
    case VideoEncoder::Format::kWebm:
      return transparent ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
    case VideoEncoder::Format::kMov:
      return transparent ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV444P10LE;
    case VideoEncoder::Format::kGif:
      return AV_PIX_FMT_PAL8;
  }
  return AV_PIX_FMT_YUV420P;
}

// The converter of the calling thread, kept between frames of one size and
// pixel format (made anew for another, with its colour details set).
SwsContext* Converter(int width, int height, AVPixelFormat to) {
  // One converter per thread, since a SwsContext must not be used by two threads at once. The
  // destructor frees it when the thread ends.
  struct Kept {
    SwsContext* context = nullptr;
    int width = 0;
    int height = 0;
    AVPixelFormat to = AV_PIX_FMT_NONE;
    ~Kept() { sws_freeContext(context); }
  };
  thread_local Kept kept;
  if (kept.context != nullptr && kept.width == width && kept.height == height && kept.to == to) return kept.context;
  // If making the new context fails, a null is kept, so the next call misses the test above and
  // tries again.
  sws_freeContext(kept.context);
  // Exact chroma (no dithering or fast paths that round differently).
  kept.context =
      sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, to,
                     SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP | SWS_BITEXACT, nullptr, nullptr, nullptr);
  kept.width = width;
  kept.height = height;
  kept.to = to;
  if (kept.context != nullptr) {
    // Full-range sRGB in, BT.709 limited range out, as players expect.
    const int* rgb = sws_getCoefficients(SWS_CS_DEFAULT);
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // The 1 marks the source as full range and the 0 after bt709 marks the output as limited.
    // Brightness stays 0, and contrast and saturation are 1.0 in 16.16 fixed point (1 << 16).
    sws_setColorspaceDetails(kept.context, rgb, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  }
  return kept.context;
}

// A frame whose alpha has been cut to GIF's one bit: below half is
// transparent (and black, so that one palette entry covers it all).
void GifRgba(const Bitmap& frame, bool transparent, std::vector<uint8_t>* rgba) {
  const auto width = static_cast<std::size_t>(frame.GetWidth());
  rgba->resize(width * 4 * static_cast<std::size_t>(frame.GetHeight()));
  uint8_t* out = rgba->data();
  for (int32_t y = 0; y < frame.GetHeight(); ++y) {
    const uint8_t* p = frame.PixelAddress(0, y);
    for (std::size_t x = 0; x < width; ++x, p += 4, out += 4) {
      // Alpha 127 gives 0,0,0,0 while 128 keeps the colour and becomes 255. When the video is not
      // transparent, even alpha 0 comes out opaque. The bitmap's bytes are B, G, R, A, hence the
      // swapped indices below.
      const bool clear = transparent && p[3] < 128;
      out[0] = clear ? 0 : p[2];
      out[1] = clear ? 0 : p[1];
      out[2] = clear ? 0 : p[0];
      out[3] = clear ? 0 : 255;
    }
  }
}

}  // namespace

// Everything FFmpeg and libimagequant hold for one file, freed in order.
struct VideoEncoder::Codec {
  // Also runs on a half-built Codec when OpenFile gives up early, so each step copes with a null
  // or unset member. The buffer is freed through io, because FFmpeg may have replaced the one it
  // was given. The OutputFile is a member and so outlives this body.
  ~Codec() {
    avcodec_free_context(&context);
    if (format != nullptr) avformat_free_context(format);
    if (io != nullptr) av_freep(&io->buffer);
    avio_context_free(&io);
    av_packet_free(&packet);
    if (histogram != nullptr) liq_histogram_destroy(histogram);
    if (quantizer != nullptr) liq_attr_destroy(quantizer);
    if (spool >= 0) ::close(spool);
    if (deflater != nullptr) libdeflate_free_compressor(deflater);
  }

  OutputFile file;
  int writeError = 0;  // errno of the first write that failed
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* context = nullptr;
  // Owned by `format` and freed with it.
  AVStream* stream = nullptr;
  AVPacket* packet = nullptr;
  // Counted in frames, as the codec's time base is one frame: at 25 frames a second, 50 means two
  // seconds.
  int64_t nextPts = 0;
  // GIF: the frames wait in an unlinked file beside the target (deflated),
  // while the histogram of all of them gathers; the palette comes at the
  // end, then the frames are mapped to it and encoded.
  liq_attr* quantizer = nullptr;
  liq_histogram* histogram = nullptr;
  int spool = -1;
  libdeflate_compressor* deflater = nullptr;
  // Frames written to the spool, and so the number of records WriteGifFrames reads back.
  int64_t spooled = 0;
};

namespace {

// FFmpeg's write callback. The errno of the first failure is kept in the Codec so that messages
// can give the system's reason rather than FFmpeg's error; errno is cleared first so that a stale
// value is not taken for it.
int WritePacket(void* opaque, uint8_t* data, int size) {
  auto* codec = static_cast<VideoEncoder::Codec*>(opaque);
  errno = 0;
  if (std::fwrite(data, 1, static_cast<std::size_t>(size), codec->file.Stream()) != static_cast<std::size_t>(size)) {
    if (codec->writeError == 0) codec->writeError = errno != 0 ? errno : EIO;
    return AVERROR(codec->writeError);
  }
  return size;
}

// FFmpeg's seek callback, which muxers need to go back and fill in sizes once they are known. It
// returns the new position, or a negative AVERROR.
int64_t Seek(void* opaque, int64_t offset, int whence) {
  auto* codec = static_cast<VideoEncoder::Codec*>(opaque);
  std::FILE* stream = codec->file.Stream();
  // AVSEEK_SIZE asks for the file's length and must not move the position, so the old one is
  // restored after looking at the end.
  if (whence == AVSEEK_SIZE) {
    const off_t at = ::ftello(stream);
    if (std::fseek(stream, 0, SEEK_END) != 0) return AVERROR(errno);
    const off_t size = ::ftello(stream);
    ::fseeko(stream, at, SEEK_SET);
    return size;
  }
  // AVSEEK_FORCE is a flag bit FFmpeg may add to whence; fseeko understands only the plain SEEK_
  // values.
  if (::fseeko(stream, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
  return ::ftello(stream);
}

// Loops because write may take only part of the data. A call that takes nothing is reported as
// EIO, so the loop cannot spin.
bool WriteAll(int fd, const void* data, std::size_t size, int* failure) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *failure = n < 0 ? errno : EIO;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reaching the end of the file before `size` bytes is a failure, just as a read error is.
bool ReadAll(int fd, void* data, std::size_t size) {
  auto* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A file of no name in `folder`, gone when closed.
int AnonymousFile(const std::string& folder) {
  // Not every file system supports O_TMPFILE, so a named file unlinked at once is the fallback;
  // its data lives on until the descriptor is closed. Gives -1 with errno set when both ways fail.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/.motes-spool-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

// The comparison ignores case, so clip.MP4 is MP4. `format` is left untouched on failure.
bool VideoEncoder::FormatOf(const std::string& path, Format* format, std::string* error) {
  std::string extension = std::filesystem::path(path).extension().string();
  // The lambda takes an unsigned char because tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const FormatInfo& info : kFormats) {
    if (extension == info.extension) {
      *format = info.format;
      return true;
    }
  }
  *error = "cannot write a video named '" + path + "': the name must end in .mp4 (H.264), .webm (VP9), " +
           ".mov (ProRes 4444) or .gif";
  return false;
}

// A `most` of 0 also serves as the mark that a format takes no quality, which OpenFile tests.
void VideoEncoder::QualityRange(Format format, int32_t* least, int32_t* most) {
  *least = 0;
  *most = format == Format::kMp4 ? 51 : format == Format::kWebm ? 63 : 0;
}

VideoEncoder::VideoEncoder() = default;

VideoEncoder::~VideoEncoder() { Abandon(); }

// Puts the path in front of whatever reason OpenFile gives, so the steps inside need not name the
// file.
bool VideoEncoder::Open(const std::string& path, const Settings& settings, std::string* error) {
  path_ = path;
  std::string why;
  if (OpenFile(path, settings, &why)) return true;
  *error = path + ": " + why;
  return false;
}

// Everything is built in a local Codec that moves into codec_ only after the last step that
// reports failure. An early return therefore frees what was made so far and leaves the encoder
// closed, with no thread running.
bool VideoEncoder::OpenFile(const std::string& path, const Settings& settings, std::string* error) {
  // Ends any earlier file and joins its thread, so the members below can be changed without the
  // lock.
  Abandon();
  // The libraries' own chatter (x264's statistics, libvpx's version) is not
  // ours to print; what fails comes back as our message.
  av_log_set_level(AV_LOG_QUIET);
  if (!FormatOf(path, &format_, error)) return false;
  settings_ = settings;
  const FormatInfo& info = InfoOf(format_);
  if (settings.width < 1 || settings.height < 1 || settings.frameRate < 1) {
    *error = "bad frame size or rate";
    return false;
  }
  if ((format_ == Format::kMp4 || format_ == Format::kWebm) && (settings.width % 2 != 0 || settings.height % 2 != 0)) {
    *error = std::string(format_ == Format::kMp4 ? "H.264" : "VP9") +
             " at 4:2:0 needs an even width and height (the scene is " + std::to_string(settings.width) + " x " +
             std::to_string(settings.height) + "); .mov and .gif take any size";
    return false;
  }
  int32_t least = 0, most = 0;
  QualityRange(format_, &least, &most);
  // A negative quality means the default and passes for every format. For MP4, 51 passes and 52 is
  // refused; for .mov and .gif even 0 is refused, because `most` is 0.
  if (settings.quality >= 0 && (most == 0 || settings.quality < least || settings.quality > most)) {
    *error = most == 0 ? std::string(info.extension) + " takes no quality setting"
                       : "the quality of " + std::string(info.extension) + " is " + std::to_string(least) + " to " +
                             std::to_string(most);
    return false;
  }
  auto codec = std::make_unique<Codec>();
  if (!codec->file.Open(path, error)) return false;
  const AVCodec* encoder = avcodec_find_encoder_by_name(info.codec);
  if (encoder == nullptr) {
    *error = std::string("this FFmpeg has no ") + info.codec + " encoder";
    return false;
  }
  if (avformat_alloc_output_context2(&codec->format, nullptr, info.muxer, nullptr) < 0 || codec->format == nullptr) {
    *error = "out of memory";
    return false;
  }
  constexpr int kIoBuffer = 1 << 16;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
  // The 1 makes the context writable, and codec.get() is what the callbacks receive as `opaque`.
  // Moving the unique_ptr into codec_ later does not move the object, so that pointer stays good.
  codec->io =
      buffer != nullptr ? avio_alloc_context(buffer, kIoBuffer, 1, codec.get(), nullptr, &WritePacket, &Seek) : nullptr;
  codec->packet = av_packet_alloc();
  codec->context = avcodec_alloc_context3(encoder);
  if (codec->io == nullptr || codec->packet == nullptr || codec->context == nullptr) {
    // The context owns the buffer only once it has been made, so until then it must be freed here;
    // av_free accepts null.
    if (codec->io == nullptr) av_free(buffer);
    *error = "out of memory";
    return false;
  }
  codec->format->pb = codec->io;
  // The custom I/O flag tells FFmpeg that pb belongs to the caller, so it does not close it.
  codec->format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
  AVCodecContext* c = codec->context;
  c->width = settings.width;
  c->height = settings.height;
  // One tick is one frame, which lets nextPts simply count up by one.
  c->time_base = AVRational{1, settings.frameRate};
  c->framerate = AVRational{settings.frameRate, 1};
  c->pix_fmt = PixelFormatOf(format_, settings.transparent);
  // A pixel aspect of zero or less is taken as square.
  const auto [p, q] = PngIo::AspectTerms(settings.pixelAspect > 0 ? settings.pixelAspect : 1.0);
  c->sample_aspect_ratio = AVRational{static_cast<int>(p), static_cast<int>(q)};
  c->thread_count = kCodecThreads;
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  // These tags must agree with the matrix and range set in Converter; if they differed, players
  // would decode the colours wrongly. GIF stores RGB palette entries and needs none.
  if (format_ != Format::kGif) {
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
  }
  // Containers with this flag keep the codec's parameter sets in their own header. The encoder
  // must know before avcodec_open2, which is when it produces them.
  if (codec->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  switch (format_) {
    case Format::kMp4:
      av_dict_set_int(&options, "crf", settings.quality >= 0 ? settings.quality : kDefaultH264Quality, 0);
      av_dict_set(&options, "preset", "medium", 0);
      break;
    case Format::kWebm:
      // Constant quality: a CRF with no bitrate target.
      c->bit_rate = 0;
      av_dict_set_int(&options, "crf", settings.quality >= 0 ? settings.quality : kDefaultVp9Quality, 0);
      av_dict_set(&options, "deadline", "good", 0);
      av_dict_set(&options, "cpu-used", "4", 0);
      av_dict_set(&options, "row-mt", "1", 0);
      break;
    case Format::kMov:
      av_dict_set(&options, "profile", "4444", 0);
      av_dict_set(&options, "vendor", "apl0", 0);  // what QuickTime expects to read
      break;
    case Format::kGif:
      break;
  }
  // Options the encoder does not use stay in the dictionary after the call, so it is freed whether
  // or not opening worked.
  const int opened = avcodec_open2(c, encoder, &options);
  av_dict_free(&options);
  if (opened < 0) {
    *error = std::string("cannot open the ") + info.codec + " encoder: " + AvText(opened);
    return false;
  }
  // Comes after the encoder is open, because the parameters copied here include header data that
  // opening produces.
  codec->stream = avformat_new_stream(codec->format, nullptr);
  if (codec->stream == nullptr || avcodec_parameters_from_context(codec->stream->codecpar, c) < 0) {
    *error = "out of memory";
    return false;
  }
  // Only a request: avformat_write_header may pick another time base, which is why SendAndWrite
  // rescales each packet.
  codec->stream->time_base = c->time_base;
  codec->stream->avg_frame_rate = c->framerate;
  codec->stream->sample_aspect_ratio = c->sample_aspect_ratio;
  const int header = avformat_write_header(codec->format, nullptr);
  if (header < 0) {
    *error = codec->writeError != 0 ? "cannot write: " + ErrnoText::Of(codec->writeError)
                                    : "cannot start the file: " + AvText(header);
    return false;
  }
  // The spool is placed in the temporary's folder, so the waiting frames take their room there.
  // Level 1 is libdeflate's fastest compression.
  if (format_ == Format::kGif) {
    codec->quantizer = liq_attr_create();
    codec->histogram = codec->quantizer != nullptr ? liq_histogram_create(codec->quantizer) : nullptr;
    codec->deflater = libdeflate_alloc_compressor(1);
    codec->spool = AnonymousFile(std::filesystem::path(codec->file.TemporaryPath()).parent_path().string());
    if (codec->histogram == nullptr || codec->deflater == nullptr || codec->spool < 0) {
      *error = "cannot keep the frames for the palette: " +
               (codec->spool < 0 ? ErrnoText::Of(errno) : std::string("out of memory"));
      return false;
    }
  }
  // Must happen before the thread starts, since Encode uses codec_ without taking the lock.
  codec_ = std::move(codec);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    // Abandon above left ending_ true; without this reset the new thread would find an empty queue
    // and stop at once.
    ending_ = stopped_ = false;
    failure_.clear();
    encoded_ = 0;
  }
  thread_ = std::thread([this] { Encode(); });
  return true;
}

// Reads only members that stay fixed while the file is open, plus the calling thread's own
// converter, so several workers can run it together.
bool VideoEncoder::Convert(const Bitmap& frame, VideoPicture* picture, std::string* error) const {
  if (frame.GetBits() == nullptr || frame.GetWidth() != settings_.width || frame.GetHeight() != settings_.height) {
    *error = path_ + ": the frame does not match the video";
    return false;
  }
  if (format_ == Format::kGif) {
    try {
      GifRgba(frame, settings_.transparent, &picture->Rgba());
    } catch (const std::bad_alloc&) {
      *error = path_ + ": out of memory for a frame";
      return false;
    }
    return true;
  }
  const AVPixelFormat to = PixelFormatOf(format_, settings_.transparent);
  AVFrame* out = av_frame_alloc();
  if (out == nullptr) {
    *error = path_ + ": out of memory for a frame";
    return false;
  }
  // av_frame_get_buffer sizes the planes from format, width and height, so they are set before it.
  out->format = to;
  out->width = settings_.width;
  out->height = settings_.height;
  SwsContext* converter = Converter(settings_.width, settings_.height, to);
  if (av_frame_get_buffer(out, 0) < 0 || converter == nullptr) {
    av_frame_free(&out);
    *error = path_ + ": out of memory for a frame";
    return false;
  }
  const uint8_t* source[1] = {frame.GetBits()};
  const int stride[1] = {frame.GetStride()};
  sws_scale(converter, source, stride, 0, settings_.height, out->data, out->linesize);
  picture->Adopt(out);
  return true;
}

// Meant for one caller at a time in frame order, because timestamps are given by queue order and
// not by the picture.
bool VideoEncoder::Add(VideoPicture picture, std::string* error) {
  std::unique_lock<std::mutex> lock(mutex_);
  // With two pictures waiting, a third call blocks until the thread takes one. stopped_ also ends
  // the wait, otherwise a failed encoder would leave the caller waiting for room that never comes.
  changed_.wait(lock, [&] { return static_cast<int>(queue_.size()) < kQueued || stopped_; });
  if (stopped_ || codec_ == nullptr) {
    *error = path_ + ": " + (failure_.empty() ? "the encoder is not open" : failure_);
    return false;
  }
  queue_.push_back(std::move(picture));
  // The same condition variable serves the caller and the thread, so everyone is woken and each
  // rechecks its own condition.
  changed_.notify_all();
  return true;
}

void VideoEncoder::Fail(const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failure_.empty()) failure_ = reason;
}

// The thread's body. It leaves the loop when the queue is empty and ending_ is set, so pictures
// queued before Finish are still encoded, or at the first failure.
void VideoEncoder::Encode() {
  // libimagequant's OpenMP teams, one thread here: the render's workers
  // already fill the cores, and idle team threads spin.
  omp_set_num_threads(1);
  for (;;) {
    VideoPicture picture;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return !queue_.empty() || ending_; });
      if (queue_.empty()) break;
      // The picture is taken out under the lock but encoded outside it, so Add can queue the next
      // one meanwhile.
      picture = std::move(queue_.front());
      queue_.pop_front();
      changed_.notify_all();
    }
    std::string why;
    bool ok = false;
    // An exception leaving a thread's function would end the whole program, so running out of
    // memory is turned into an ordinary failure.
    try {
      ok = EncodeOne(picture, &why);
    } catch (const std::bad_alloc&) {
      why = "out of memory";
    }
    if (!ok) {
      Fail(why);
      break;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ++encoded_;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Set on both ways out. Together with the wake-up it releases an Add still waiting for room, and
  // clearing the queue frees pictures that a failure left behind.
  stopped_ = true;
  queue_.clear();
  changed_.notify_all();
}

namespace {

// Sends one frame (null: the end) and writes every packet that comes out.
bool SendAndWrite(VideoEncoder::Codec& codec, AVFrame* frame, std::string* error) {
  // One frame in may give no packet or several, since encoders hold frames back to look ahead.
  // Taking packets until EAGAIN leaves the encoder ready for the next frame; AVERROR_EOF ends the
  // loop after the null frame has drained it.
  int sent = avcodec_send_frame(codec.context, frame);
  if (sent < 0) {
    *error = "the encoder refused a frame: " + AvText(sent);
    return false;
  }
  for (;;) {
    const int received = avcodec_receive_packet(codec.context, codec.packet);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) {
      *error = "encoding failed: " + AvText(received);
      return false;
    }
    // From frames to the stream's own ticks: if the muxer chose 1/12800 at 25 frames a second, a
    // timestamp of 3 becomes 3 * 512 = 1536.
    av_packet_rescale_ts(codec.packet, codec.context->time_base, codec.stream->time_base);
    codec.packet->stream_index = codec.stream->index;
    // Takes over the packet's data and leaves the packet blank, so it can be reused without an
    // unref.
    const int written = av_interleaved_write_frame(codec.format, codec.packet);
    if (written < 0) {
      *error = codec.writeError != 0 ? "cannot write: " + ErrnoText::Of(codec.writeError)
                                     : "cannot write a frame: " + AvText(written);
      return false;
    }
  }
}

}  // namespace

// Runs on the encoding thread only. It needs no lock for the codec, because Finish and Abandon
// join that thread before they touch it.
bool VideoEncoder::EncodeOne(VideoPicture& picture, std::string* error) {
  Codec& codec = *codec_;
  if (format_ != Format::kGif) {
    AVFrame* frame = picture.Frame();
    frame->pts = codec.nextPts++;
    return SendAndWrite(codec, frame, error);
  }
  // GIF: into the histogram and the spool, [size][deflated RGBA].
  std::vector<uint8_t>& rgba = picture.Rgba();
  // The image refers to the pixels in rgba without copying them, so it is destroyed while the
  // vector is still alive. The final 0 selects the default gamma.
  liq_image* image = liq_image_create_rgba(codec.quantizer, rgba.data(), settings_.width, settings_.height, 0);
  const bool added = image != nullptr && liq_histogram_add_image(codec.histogram, codec.quantizer, image) == LIQ_OK;
  if (image != nullptr) liq_image_destroy(image);
  if (!added) {
    *error = "cannot gather the palette's colours";
    return false;
  }
  // Eight bytes are left free in front for the length, so a record goes out in one write. A 100 x
  // 100 frame is 40000 bytes raw; if it deflates to 900, the record is 908 bytes.
  std::vector<uint8_t> deflated(libdeflate_deflate_compress_bound(codec.deflater, rgba.size()) + 8);
  const std::size_t size =
      libdeflate_deflate_compress(codec.deflater, rgba.data(), rgba.size(), deflated.data() + 8, deflated.size() - 8);
  const uint64_t length = size;
  std::memcpy(deflated.data(), &length, 8);
  int failure = 0;
  // A size of 0 means libdeflate could not fit its output. No errno exists in that case, so
  // `failure` stays 0 and EIO is reported.
  if (size == 0 || !WriteAll(codec.spool, deflated.data(), size + 8, &failure)) {
    *error = "cannot keep a frame for the palette: " + ErrnoText::Of(failure != 0 ? failure : EIO);
    return false;
  }
  ++codec.spooled;
  return true;
}

// GIF's second pass, run by Finish once the thread has been joined. It makes one palette from the
// gathered histogram, then reads each record back in order, inflates it, maps it to the palette
// and encodes it.
bool VideoEncoder::WriteGifFrames(std::string* error) {
  Codec& codec = *codec_;
  liq_result* result = nullptr;
  // With no frames the histogram holds no colours to quantize, so this is a success with nothing
  // to write.
  if (codec.spooled == 0) return true;
  if (liq_histogram_quantize(codec.histogram, codec.quantizer, &result) != LIQ_OK || result == nullptr) {
    *error = "cannot make the palette";
    return false;
  }
  std::unique_ptr<liq_result, void (*)(liq_result*)> kept(result, &liq_result_destroy);
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(libdeflate_alloc_decompressor(),
                                                                                        &libdeflate_free_decompressor);
  // Writing left the spool's offset at its end, so it is rewound before reading.
  if (inflater == nullptr || ::lseek(codec.spool, 0, SEEK_SET) != 0) {
    *error = "cannot read the frames kept for the palette";
    return false;
  }
  const auto width = static_cast<std::size_t>(settings_.width);
  const auto height = static_cast<std::size_t>(settings_.height);
  std::vector<uint8_t> rgba(width * height * 4), deflated;
  std::vector<unsigned char*> rows(height);
  for (int64_t i = 0; i < codec.spooled; ++i) {
    uint64_t length = 0;
    // Bounds the length before it sizes a vector: for a 100 x 100 frame anything above 40000 * 2 +
    // 1024 = 81024 is refused instead of being allocated.
    bool ok = ReadAll(codec.spool, &length, 8) && length <= rgba.size() * 2 + 1024;
    if (ok) {
      deflated.resize(length);
      // With null for the actual size, libdeflate succeeds only if the output fills rgba exactly,
      // so a record that inflates to too little fails as well.
      ok = ReadAll(codec.spool, deflated.data(), length) &&
           libdeflate_deflate_decompress(inflater.get(), deflated.data(), length, rgba.data(), rgba.size(), nullptr) ==
               LIBDEFLATE_SUCCESS;
    }
    if (!ok) {
      *error = "cannot read the frames kept for the palette";
      return false;
    }
    AVFrame* frame = av_frame_alloc();
    // Frees the frame on every way out of this pass through the loop. The lambda is there because
    // av_frame_free wants the address of a pointer.
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> owned(frame, [](AVFrame* f) { av_frame_free(&f); });
    if (frame == nullptr) {
      *error = "out of memory for a frame";
      return false;
    }
    frame->format = AV_PIX_FMT_PAL8;
    frame->width = settings_.width;
    frame->height = settings_.height;
    liq_image* image = liq_image_create_rgba(codec.quantizer, rgba.data(), settings_.width, settings_.height, 0);
    if (av_frame_get_buffer(frame, 0) < 0 || image == nullptr) {
      if (image != nullptr) liq_image_destroy(image);
      *error = "out of memory for a frame";
      return false;
    }
    // linesize can be larger than the width because FFmpeg aligns rows, so each row's start is
    // computed from it.
    for (std::size_t y = 0; y < height; ++y)
      rows[y] = frame->data[0] + y * static_cast<std::size_t>(frame->linesize[0]);
    const liq_error mapped = liq_write_remapped_image_rows(result, image, rows.data());
    liq_image_destroy(image);
    if (mapped != LIQ_OK) {
      *error = "cannot map a frame to the palette";
      return false;
    }
    // The palette as refined by the mapping, 0xAARRGGBB per entry.
    const liq_palette* palette = liq_get_palette(result);
    auto* entries = reinterpret_cast<uint32_t*>(frame->data[1]);
    // PAL8 has 256 entries in data[1] whatever the palette's count, so those past it are filled
    // with opaque black. A colour of r 255, g 128, b 0, a 255 is stored as 0xFFFF8000.
    for (unsigned k = 0; k < 256; ++k) {
      const liq_color c = k < palette->count ? palette->entries[k] : liq_color{0, 0, 0, 255};
      entries[k] = (uint32_t{c.a} << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
    }
    // The first pass does not advance nextPts for GIF, so the timestamps start at 0 here.
    frame->pts = codec.nextPts++;
    if (!SendAndWrite(codec, frame, error)) return false;
  }
  return true;
}

// The steps depend on their order: drain and join, GIF's second pass, flush the encoder, trailer,
// flush the I/O buffer, commit. The first failure skips the rest, and the codec is released either
// way.
bool VideoEncoder::Finish(std::string* error, std::string* notice) {
  // OpenMP keeps this setting per calling thread, so the one made in Encode does not cover the
  // palette work done on this thread.
  omp_set_num_threads(1);
  if (codec_ == nullptr) {
    *error = path_ + ": the encoder is not open";
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  std::string why;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    why = failure_;
  }
  Codec& codec = *codec_;
  bool ok = why.empty();
  if (ok && format_ == Format::kGif) ok = WriteGifFrames(&why);
  // The null frame makes the encoder give up the frames it still holds back; without it the video
  // would lose its last ones.
  ok = ok && SendAndWrite(codec, nullptr, &why);
  if (ok) {
    const int ended = av_write_trailer(codec.format);
    // Pushes the last buffered bytes through WritePacket, so the test of writeError below also
    // catches a disk that fills up at the very end.
    avio_flush(codec.io);
    if (ended < 0 || codec.writeError != 0) {
      ok = false;
      why = codec.writeError != 0 ? "cannot write: " + ErrnoText::Of(codec.writeError)
                                  : "cannot end the file: " + AvText(ended);
    }
  }
  if (ok && notice != nullptr) *notice = codec.file.Notice();
  // Commit is reached only when everything before it worked. Otherwise the reset below destroys
  // the OutputFile uncommitted, and the target keeps what it had.
  ok = ok && codec.file.Commit(&why);
  if (!ok) *error = path_ + ": " + why;
  codec_.reset();
  return ok;
}

// Drops the waiting pictures, so the thread finishes at most the one it has in hand. Harmless on
// an encoder never opened or already finished: there is no thread to join and nothing to release.
void VideoEncoder::Abandon() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    queue_.clear();
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  // The Codec's OutputFile removes the temporary.
  codec_.reset();
}

// For GIF this counts frames put in the spool, since the thread goes no further than that before
// Finish.
int64_t VideoEncoder::FramesEncoded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return encoded_;
}

}  // namespace motes::host
