/*
 * Draws a one-line progress bar that overwrites itself on a terminal. Update limits how often it
 * draws and takes its text from Line, which depends on its arguments alone; Finish erases the line
 * if one was drawn.
 */
#include "host/render/progress_bar.h"

#include <algorithm>
#include <cmath>

namespace motes::host {

ProgressBar::ProgressBar(int64_t total, bool enabled, std::FILE* out)
    : total_(std::max<int64_t>(total, 1)), enabled_(enabled), out_(out), start_(std::chrono::steady_clock::now()) {}

double ProgressBar::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// 50 of 200 frames after 10 seconds fill 50 * 30 / 200 = 7 cells and show 5.0 fps and 30 s left.
std::string ProgressBar::Line(int64_t done, int64_t total, double seconds, const std::string& phase) {
  total = std::max<int64_t>(total, 1);
  done = std::clamp<int64_t>(done, 0, total);
  const auto filled = static_cast<int>(done * kBarWidth / total);
  std::string line = phase.empty() ? "[" : phase + " [";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
  line += "] " + std::to_string(done) + "/" + std::to_string(total) + " frames";
  if (seconds > 0.0 && done > 0) {
    const double fps = static_cast<double>(done) / seconds;
    char text[64];
    std::snprintf(text, sizeof text, "  %.1f fps", fps);
    line += text;
    const double left = static_cast<double>(total - done) / fps;
    std::snprintf(text, sizeof text, "  %.0f s left", std::ceil(left));
    line += text;
  }
  return line;
}

void ProgressBar::Update(int64_t done) {
  if (!enabled_) return;
  const double now = Seconds();
  // The first update and the one that reaches the total are drawn regardless of the interval.
  if (done < total_ && drawn_ && now - lastDraw_ < kRedrawSeconds) return;
  lastDraw_ = now;
  drawn_ = true;
  // Erasing to the line's end removes what a longer earlier text left behind.
  std::fprintf(out_, "\r%s\033[K", Line(done, total_, now, phase_).c_str());
  std::fflush(out_);
}

void ProgressBar::Finish() {
  if (!enabled_ || !drawn_) return;
  std::fprintf(out_, "\r\033[K");
  std::fflush(out_);
}

}  // namespace motes::host
