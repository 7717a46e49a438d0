// The render's progress on a terminal: a bar, frames done, frames per
// second and the time left, redrawn in place on stderr at most every
// kRedrawSeconds. Silent when stderr is not a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace motes::host {

class ProgressBar {
 public:
  static constexpr double kRedrawSeconds = 0.1;
  static constexpr int kBarWidth = 30;

  // enabled: usually isatty(stderr).
  ProgressBar(int64_t total, bool enabled, std::FILE* out = stderr);
  void Update(int64_t done);
  // Clears the bar's line.
  void Finish();
  double Seconds() const;
  // The text of the bar for `done` frames after `seconds`; a phase (such
  // as the replay before the first frame of a seek) leads the line.
  static std::string Line(int64_t done, int64_t total, double seconds, const std::string& phase = "");
  void SetPhase(std::string phase) { phase_ = std::move(phase); }

 private:
  int64_t total_;
  bool enabled_;
  std::FILE* out_;
  std::chrono::steady_clock::time_point start_;
  double lastDraw_ = -1.0;
  bool drawn_ = false;
  std::string phase_;
};

}  // namespace motes::host
