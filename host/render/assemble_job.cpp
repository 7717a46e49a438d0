#include "host/render/assemble_job.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "host/io/output_folder_lock.h"
#include "host/render/contact_sheet.h"
#include "host/render/earlier_frames.h"
#include "host/render/frame_metadata.h"
#include "host/render/frame_pattern.h"
#include "host/render/preview_writer.h"
#include "host/render/video_encoder.h"

namespace motes::host {

void AssembleJob::Error(const std::string& text) const { std::fprintf(err_, "motes: %s\n", text.c_str()); }

int AssembleJob::Run() {
  namespace fs = std::filesystem;
  const fs::path folder(options_.folder);
  FramePattern pattern;
  std::string why, notice;
  if (!pattern.Set(options_.pattern, &why)) {
    Error(why);
    return kBadInput;
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    Error(options_.folder + ": no such folder");
    return kBadInput;
  }
  // No render may write frames while they are read.
  OutputFolderLock lock;
  if (!lock.Acquire(options_.folder, "pid " + std::to_string(::getpid()) + ": motes assemble " + options_.folder,
                    &why)) {
    Error(options_.folder + ": " + why);
    return kFailure;
  }
  lock.RemoveStaleTemporaries();

  std::vector<int32_t> frames = EarlierFrames::Find(options_.folder, pattern);
  if (options_.hasRange) {
    std::vector<int32_t> missing;
    for (int32_t f = options_.first, at = 0; f <= options_.last; ++f) {
      while (at < static_cast<int32_t>(frames.size()) && frames[at] < f) ++at;
      if (at == static_cast<int32_t>(frames.size()) || frames[at] != f) missing.push_back(f);
    }
    if (!missing.empty()) {
      Error(options_.folder + ": frames " + EarlierFrames::Ranges(missing) + " of " + std::to_string(options_.first) +
            "-" + std::to_string(options_.last) + " are missing (" + pattern.Name(missing.front()) + ")");
      return kBadInput;
    }
    frames = {};
    for (int32_t f = options_.first; f <= options_.last; ++f) frames.push_back(f);
  }
  if (frames.empty()) {
    Error(options_.folder + ": no frames named like " + pattern.Name(0) + " to assemble");
    return kBadInput;
  }
  const int32_t first = frames.front(), last = frames.back();
  if (static_cast<int64_t>(frames.size()) != int64_t{last} - first + 1) {
    std::vector<int32_t> gaps;
    for (std::size_t i = 1; i < frames.size(); ++i) {
      for (int32_t f = frames[i - 1] + 1; f < frames[i]; ++f) gaps.push_back(f);
    }
    Error(options_.folder + ": frames " + EarlierFrames::Ranges(gaps) + " are missing between " +
          std::to_string(first) + " and " + std::to_string(last) + " (--frames A-B assembles a part)");
    return kBadInput;
  }
  const int64_t total = int64_t{last} - first + 1;

  const std::string sheetFile = (folder / "sheet.png").string();
  const std::string previewFile = (folder / "preview.webp").string();
  // Every frame must belong to the render the first one names.
  FrameMetadata reference;
  int32_t width = 0, height = 0;
  std::optional<ContactSheet> sheet;
  PreviewWriter preview;
  VideoEncoder video;
  Bitmap image;
  for (int32_t f = first; f <= last; ++f) {
    const std::string file = (folder / pattern.Name(f)).string();
    PngMetadata png;
    FrameMetadata meta;
    if (!PngIo::Read(file, &image, &why, &png)) {
      Error(file + ": " + why);
      return kBadInput;
    }
    if (!FrameMetadata::FromPng(png, &meta, &why)) {
      Error(file + ": " + why);
      return kBadInput;
    }
    if (meta.frame != f) {
      Error(file + ": holds frame " + std::to_string(meta.frame) + ", not " + std::to_string(f));
      return kBadInput;
    }
    if (f == first) {
      reference = meta;
      width = image.GetWidth();
      height = image.GetHeight();
      sheet.emplace(first, last, width, height);
      if (options_.preview && !preview.Begin(previewFile, width, height, meta.frameRate, total, &why, &notice)) {
        Error(previewFile + ": " + why);
        return kFailure;
      }
      if (!notice.empty()) Error(notice);
      VideoEncoder::Settings settings;
      settings.width = width;
      settings.height = height;
      settings.frameRate = meta.frameRate;
      settings.pixelAspect = meta.pixelAspect;
      settings.transparent = meta.transparent;
      settings.quality = options_.videoQuality;
      if (!options_.video.empty() && !video.Open(options_.video, settings, &why)) {
        Error(why);
        return kFailure;
      }
    } else if (image.GetWidth() != width || image.GetHeight() != height || meta.frameRate != reference.frameRate ||
               meta.start != reference.start || meta.end != reference.end ||
               meta.transparent != reference.transparent || meta.pixelAspect != reference.pixelAspect) {
      Error(file + ": not of the same render as " + pattern.Name(first) + " (its size, frame rate, scene frames, " +
            "alpha or pixel aspect differ)");
      return kBadInput;
    }
    if (options_.sheet && sheet->Wants(f)) sheet->Add(f, image);
    if (options_.preview && !preview.Add(image, &why)) {
      Error(why);
      return kFailure;
    }
    VideoPicture picture;
    if (!options_.video.empty() && (!video.Convert(image, &picture, &why) || !video.Add(std::move(picture), &why))) {
      Error(why);
      return kFailure;
    }
  }

  if (options_.sheet) {
    if (!PngIo::Write(sheetFile, sheet->Sheet(), &why, &notice, options_.pngCompression,
                      FrameMetadata::Plain(options_.software))) {
      Error(sheetFile + ": " + why);
      return kFailure;
    }
    if (!notice.empty()) Error(notice);
  }
  if (options_.preview) {
    if (!preview.Finish(&why)) {
      Error(previewFile + ": " + why);
      return kFailure;
    }
  }
  if (!options_.video.empty()) {
    if (!video.Finish(&why, &notice)) {
      Error(why);
      return kFailure;
    }
    if (!notice.empty()) Error(notice);
  }
  std::string summary = "motes: assembled " + std::to_string(total) + " frame" + (total == 1 ? "" : "s") + " (" +
                        std::to_string(first) + "-" + std::to_string(last) + ") of " +
                        (reference.scene.empty() ? std::string("a scene") : reference.scene) + " at " +
                        std::to_string(reference.frameRate) + " fps\n";
  if (options_.sheet) summary += "motes: contact sheet " + sheetFile + "\n";
  if (options_.preview) summary += "motes: preview " + previewFile + "\n";
  if (!options_.video.empty()) summary += "motes: video " + options_.video + "\n";
  std::fputs(summary.c_str(), out_);
  return kOk;
}

}  // namespace motes::host
