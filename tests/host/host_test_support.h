// Shared helpers of the host tests: a fresh temporary folder per test, the
// motes program run as a user runs it, and small file utilities.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/capability.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "host/io/png_io.h"
#include "host/scene/module_loader.h"
#include "host/scene/render_host.h"
#include "motes/effect_object.h"
#include "motes/emitter_shape.h"

namespace motes::host::testing {

inline std::string BuildDir() { return MOTES_BUILD_DIR; }
inline std::string SourceDir() { return MOTES_SOURCE_DIR; }
inline std::string ModulePath() { return BuildDir() + "/libmotes.so"; }
inline std::string ExamplesDir() { return SourceDir() + "/examples"; }
// Small scenes for the tests that need realistic ones to render (the
// examples as they were at 480 x 320 and 720 x 480, on the examples'
// media through tests/host/scenes/media): quick where the 1920 x 1080
// examples would be slow, and fixed, so that remaking an example changes no
// test.
inline std::string ScenesDir() { return SourceDir() + "/tests/host/scenes"; }

// A new empty folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("motes_host_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Writes a file as editors save one: a new file renamed over the old, so
// that a program watching it never reads it half written (WriteFile
// empties the file first, and a reader between the two sees no scene).
inline void ReplaceFile(const std::string& path, const std::string& text) {
  const std::string written = path + ".new";
  WriteFile(written, text);
  std::filesystem::rename(written, path);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names of the files in a folder, sorted; empty for a missing folder.
inline std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs build/motes with the arguments in `folder` (empty: where the test
// runs), standard input from the file `input`; stdout and stderr are
// captured (so the progress bar stays off).
inline RunResult RunMotesFrom(const std::vector<std::string>& args, const std::string& input,
                              const std::string& folder) {
  TempFolder capture;
  std::string command = folder.empty() ? "" : "cd " + ShellQuote(folder) + " && ";
  command += ShellQuote(BuildDir() + "/motes");
  for (const std::string& a : args) command += " " + ShellQuote(a);
  command += " >" + ShellQuote(capture / "out") + " 2>" + ShellQuote(capture / "err") + " <" + ShellQuote(input);
  RunResult result;
  const int raw = std::system(command.c_str());
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
  result.out = ReadFile(capture / "out");
  result.err = ReadFile(capture / "err");
  return result;
}

// Standard input is /dev/null (a device, not a file).
inline RunResult RunMotes(const std::vector<std::string>& args) { return RunMotesFrom(args, "/dev/null", ""); }

// Standard input is a file holding `input`.
inline RunResult RunMotesWithInput(const std::vector<std::string>& args, const std::string& input,
                                   const std::string& folder = "") {
  TempFolder feed;
  WriteFile(feed / "in", input);
  return RunMotesFrom(args, feed / "in", folder);
}

// The decoded pixels of a PNG (BGRA rows, preceded by its size), for
// comparing frames that differ in their text chunks; empty when it cannot
// be read.
inline std::string PixelsOfFile(const std::string& path) {
  Bitmap image;
  std::string why;
  if (!PngIo::Read(path, &image, &why)) return {};
  std::string bytes = std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight()) + ":";
  for (int32_t y = 0; y < image.GetHeight(); ++y) {
    bytes.append(reinterpret_cast<const char*>(image.PixelAddress(0, y)),
                 static_cast<std::size_t>(image.GetWidth()) * 4);
  }
  return bytes;
}

// A PNG of width x height: transparent black above row `litFrom`, opaque
// white from there down. False when it cannot be written.
inline bool WriteLitImage(const std::string& path, int32_t width, int32_t height, int32_t litFrom = 0) {
  Bitmap image;
  if (!image.Create(width, height)) return false;
  for (int32_t y = std::max(litFrom, 0); y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) std::memset(image.PixelAddress(x, y), 255, 4);
  }
  std::string why;
  return PngIo::Write(path, image, &why);
}

// Gives up, for this process and what it runs, the two capabilities with
// which root passes over permission bits. The process keeps its user, so the
// build's programs stay reachable wherever the tree is (a clone may sit in a
// folder only its owner can enter). False when the system refuses.
inline bool DropPermissionOverrides() {
  for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    // Out of the bounding set, so that no program started from here gets it back.
    if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
  }
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  const uint32_t overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
  data[0].effective &= ~overrides;
  data[0].permitted &= ~overrides;
  data[0].inheritable &= ~overrides;
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Runs `check` where permission bits hold (they do not for root): when the
// tests run as root, in a child process that gives up the capabilities that
// override them, or failing that drops to "nobody"; in this process
// otherwise. Its text is returned.
inline std::string AsUnprivileged(const std::function<std::string()>& check) {
  if (::geteuid() != 0) return check();
  int channel[2];
  if (::pipe(channel) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    constexpr uid_t kNobody = 65534;
    const bool bound = DropPermissionOverrides() || (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0);
    std::string text = bound ? check() : "cannot drop privileges";
    (void)!::write(channel[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return text;
}

// Whether the module builds objects of the type. The shapes and effects
// land over time; tests that need one skip until it is there.
inline bool TypeBuilt(const std::string& typeName) {
  ModuleLoader module;
  if (!module.Open(ModulePath())) return false;
  const AnnouncedType* type = module.FindType(typeName);
  if (type == nullptr || type->factory == nullptr) return false;
  RenderHost host;
  void* object = type->factory(static_cast<HostServices*>(&host), type->name.c_str(), &host);
  if (object == nullptr) return false;
  if (type->family == AnnouncedType::Family::kShape) {
    static_cast<EmitterShape*>(object)->Destroy();
  } else {
    static_cast<EffectObject*>(object)->Destroy();
  }
  return true;
}

}  // namespace motes::host::testing
