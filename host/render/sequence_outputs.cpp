/*
 * Gathers a render's frames into a contact sheet, a preview and a video, each made only when the
 * settings ask for it. Begin sets them up before any frame comes. Sample then puts a frame's cell
 * straight into the sheet but leaves its preview and video data in the EncodedFrame, which Take
 * later moves on to the two encoders. Finish completes all three after the last frame.
 */
#include "host/render/sequence_outputs.h"

#include <filesystem>
#include <utility>

#include "host/render/frame_metadata.h"

namespace motes::host {

std::string SequenceOutputs::SheetFile() const {
  return (std::filesystem::path(settings_.folder) / "sheet.png").string();
}

std::string SequenceOutputs::PreviewFile() const {
  return (std::filesystem::path(settings_.folder) / "preview.webp").string();
}

bool SequenceOutputs::Begin(const Settings& settings, const Report& report) {
  settings_ = settings;
  const VideoEncoder::Settings& frames = settings_.frames;
  if (settings_.sheet) sheet_.emplace(settings_.first, settings_.last, frames.width, frames.height);
  std::string why, notice;
  // The last frame counts too: 10 to 19 is 10 frames. Widening before the subtraction keeps a long
  // range from overflowing.
  if (settings_.preview && !preview_.Begin(PreviewFile(), frames.width, frames.height, frames.frameRate,
                                           int64_t{settings_.last} - settings_.first + 1, &why, &notice)) {
    report(PreviewFile() + ": " + why);
    return false;
  }
  if (!notice.empty()) report(notice);
  if (HasVideo() && !video_.Open(settings_.video, frames, &why)) {
    report(why);
    return false;
  }
  return true;
}

bool SequenceOutputs::Needs(int32_t frame) const {
  // The video takes every frame.
  return HasVideo() || (sheet_ && sheet_->Wants(frame)) ||
         (settings_.preview && preview_.Samples(int64_t{frame} - settings_.first));
}

bool SequenceOutputs::Sample(int32_t frame, const Bitmap& image, EncodedFrame* out) {
  if (sheet_ && sheet_->Wants(frame)) sheet_->Add(frame, image);
  std::string why;
  // The preview counts from the sequence's first frame, the sheet by the scene's own numbers: with
  // first 10, frame 12 is the preview's 2.
  if (settings_.preview && preview_.Samples(int64_t{frame} - settings_.first) &&
      !preview_.EncodeFrame(image, &out->webp, &why)) {
    out->problem = why;
    return false;
  }
  if (HasVideo() && !video_.Convert(image, &out->video, &why)) {
    out->problem = why;
    return false;
  }
  return true;
}

bool SequenceOutputs::Take(EncodedFrame* frame, std::string* error) {
  // This runs for every frame taken, also one the preview did not sample, whose webp Sample left
  // as it was.
  if (settings_.preview && !preview_.AddEncoded(std::move(frame->webp), error)) return false;
  return !HasVideo() || video_.Add(std::move(frame->video), error);
}

// The first failure is reported and ends the work, so the outputs after it in the order sheet,
// preview, video are not finished.
bool SequenceOutputs::Finish(const Report& report) {
  std::string why, notice;
  if (sheet_) {
    if (!PngIo::Write(SheetFile(), sheet_->Sheet(), &why, &notice, settings_.pngCompression,
                      FrameMetadata::Plain(settings_.software))) {
      report(SheetFile() + ": " + why);
      return false;
    }
    if (!notice.empty()) report(notice);
  }
  if (settings_.preview && !preview_.Finish(&why)) {
    report(PreviewFile() + ": " + why);
    return false;
  }
  if (HasVideo()) {
    if (!video_.Finish(&why, &notice)) {
      report(why);
      return false;
    }
    if (!notice.empty()) report(notice);
  }
  return true;
}

// The list comes from the settings alone, so it is the same before and after Finish has written
// anything.
std::vector<RenderSummary::Output> SequenceOutputs::Outputs() const {
  std::vector<RenderSummary::Output> outputs;
  if (settings_.sheet) outputs.push_back({"sheet", SheetFile()});
  if (settings_.preview) outputs.push_back({"preview", PreviewFile()});
  if (HasVideo()) outputs.push_back({"video", settings_.video});
  return outputs;
}

}  // namespace motes::host
