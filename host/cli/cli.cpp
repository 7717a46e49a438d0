#include "host/cli/cli.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/cli/example_images.h"
#include "host/io/interrupt_guard.h"
#include "host/io/output_file.h"
#include "host/io/output_folder_lock.h"
#include "host/scene/module_loader.h"
#include "host/render/render_host.h"
#include "host/render/render_job.h"
#include "host/scene/scene.h"
#include "model/editor_companion.h"
#include "model/effect_object.h"
#include "model/emitter_shape.h"

namespace motes::host {
namespace {

constexpr const char kOverview[] =
    "motes - renders scenes of particle effects with the motes module\n"
    "\n"
    "usage: motes [--module PATH] COMMAND [ARGUMENTS]\n"
    "\n"
    "commands:\n"
    "  types                 list the object types the module announces\n"
    "  new TYPE              print a scene holding one default object of TYPE\n"
    "  describe TYPE         list the editable properties and tracks of TYPE\n"
    "  render SCENE -o DIR   render frames, a contact sheet and an animated preview\n"
    "  resave IN OUT         load every object of a scene and save the scene again\n"
    "  make-images DIR       write the images the examples use into DIR\n"
    "  help [COMMAND]        this text, or the text of one command\n"
    "\n"
    "options:\n"
    "  --module PATH         the module to open (default: libmotes.so beside motes)\n"
    "  -h, --help            help; after a command, that command's help\n"
    "\n"
    "Exit status: 0 done, 1 a failure while working, 2 a bad command line or document.\n";

constexpr const char kTypesHelp[] =
    "usage: motes types [--module PATH]\n"
    "\n"
    "Prints one line per type the module announces, in registration order:\n"
    "\"shape NAME\" for emitter shapes, \"effect NAME\" for effects.\n";

constexpr const char kNewHelp[] =
    "usage: motes new TYPE [--module PATH]\n"
    "\n"
    "Prints a complete scene document holding one default object of TYPE. An\n"
    "effect comes with a default emitter shape (a PointShape named \"emitter\").\n"
    "The output is ready to render or to edit:\n"
    "\n"
    "  motes new ParticleEffect > fountain.xml\n"
    "  motes render fountain.xml -o out\n";

constexpr const char kDescribeHelp[] =
    "usage: motes describe TYPE [--module PATH]\n"
    "\n"
    "Lists what the type's editor companion offers for editing, one line each:\n"
    "the key (the attribute or element name in a scene), its kind and its\n"
    "default. Kinds: float, integer (a float stored toward zero), count (an\n"
    "integer of at least 1), flag (0 or 1), byte, text (read only), and track\n"
    "(keyframes; the default column gives the floats per key).\n"
    "\n"
    "  motes describe CircleShape\n";

constexpr const char kRenderHelp[] =
    "usage: motes render SCENE -o DIR [--frames A-B] [--seed N] [--no-sheet]\n"
    "                    [--no-preview] [--jobs N] [--png-compression N]\n"
    "                    [--max-image-memory SIZE] [--module PATH]\n"
    "\n"
    "Renders the scene's frames (all of start..end, or A..B) into\n"
    "DIR/frame_NNNNN.png, a contact sheet of up to 12 evenly spaced frames into\n"
    "DIR/sheet.png and an animated preview into DIR/preview.webp. DIR is created\n"
    "when missing. Rendering frame N alone gives the same picture as frame N of a\n"
    "render from the start: the frames before it are simulated, not drawn.\n"
    "\n"
    "  -o, --output DIR   the output folder\n"
    "  --frames A-B       the frames to render (or --frames N for one)\n"
    "  --seed N           the random seed instead of the scene's\n"
    "  --no-sheet         no contact sheet\n"
    "  --no-preview       no animated preview\n"
    "  --jobs N           threads that render and encode frames (default: one\n"
    "                     per core); each holds its own copy of the scene's\n"
    "                     objects and a frame, and the frames are still written\n"
    "                     in order with the same bytes as --jobs 1\n"
    "  --png-compression N\n"
    "                     zlib's effort for the PNG files, 0 (none) to 9\n"
    "                     (smallest files, slowest); the default 2 is fast,\n"
    "                     6 is what most programs write\n"
    "  --max-image-memory SIZE\n"
    "                     what the decoded images together may take (default\n"
    "                     2G; K, M, G for binary units); a scene whose images\n"
    "                     need more fails with status 2, naming the image\n"
    "\n"
    "A progress bar is shown while stderr is a terminal. At the end a summary\n"
    "names the frames, the seconds taken and the particles alive at the last\n"
    "frame.\n";

constexpr const char kResaveHelp[] =
    "usage: motes resave IN OUT [--module PATH]\n"
    "\n"
    "Loads every object of the scene IN and writes the scene to OUT: the scene's\n"
    "settings as they were, every object as its own Save writes it. Resaving\n"
    "the result gives the same bytes again. OUT - writes to standard output;\n"
    "an existing OUT is replaced only when it is a regular file (a symbolic\n"
    "link is followed to a regular file only).\n";

constexpr const char kMakeImagesHelp[] =
    "usage: motes make-images DIR\n"
    "\n"
    "Writes the images the example scenes use into DIR (created when missing):\n"
    "a mask, a sequence of sprite frames and a background picture.\n";

constexpr const char kSceneFormat[] =
    "\n"
    "Scene documents:\n"
    "  <scene width=\"720\" height=\"480\" frameRate=\"25\" timeBase=\"25\" start=\"0\"\n"
    "         end=\"99\" seed=\"1\" background=\"#000000\" backgroundImage=\"sky.png\"\n"
    "         media=\".\" renderMode=\"2\">\n"
    "    <object type=\"PointShape\" name=\"emitter\"> ... </object>\n"
    "    <object type=\"ParticleEffect\" name=\"sparks\" shape=\"emitter\"> ... </object>\n"
    "  </scene>\n"
    "Every attribute of <scene> is optional (the values above are the defaults;\n"
    "timeBase follows frameRate, background may be #rrggbbaa, media is relative\n"
    "to the scene file). An object's content is what its type saves; start from\n"
    "\"motes new TYPE\".\n";

bool ParseUnsigned(const std::string& text, uint32_t* value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto [ptr, ec] = std::from_chars(begin, end, *value);
  return ec == std::errc() && ptr == end && ptr != begin;
}

// Bytes, with an optional binary unit: 1048576, 512K, 64M, 2G (or 2GiB).
bool ParseByteCount(const std::string& text, int64_t* bytes) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  uint64_t count = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, count);
  if (ec != std::errc() || ptr == begin) return false;
  std::string unit(ptr, end);
  if (unit.size() == 3 && unit.compare(1, 2, "iB") == 0) unit.resize(1);
  int shift = 0;
  if (unit == "K" || unit == "k") {
    shift = 10;
  } else if (unit == "M" || unit == "m") {
    shift = 20;
  } else if (unit == "G" || unit == "g") {
    shift = 30;
  } else if (!unit.empty()) {
    return false;
  }
  if (count > (static_cast<uint64_t>(INT64_MAX) >> shift)) return false;
  *bytes = static_cast<int64_t>(count << shift);
  return true;
}

bool ParseFrames(const std::string& text, int32_t* first, int32_t* last) {
  const std::size_t dash = text.find('-');
  uint32_t a = 0, b = 0;
  if (dash == std::string::npos) {
    if (!ParseUnsigned(text, &a)) return false;
    b = a;
  } else if (!ParseUnsigned(text.substr(0, dash), &a) || !ParseUnsigned(text.substr(dash + 1), &b)) {
    return false;
  }
  if (a > static_cast<uint32_t>(SceneSettings::kMaxFrame) || b > static_cast<uint32_t>(SceneSettings::kMaxFrame) ||
      a > b) {
    return false;
  }
  *first = static_cast<int32_t>(a);
  *last = static_cast<int32_t>(b);
  return true;
}

bool IsHelp(const std::string& a) { return a == "-h" || a == "--help"; }

const char* FieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kFloatField:
      return "float";
    case FieldKind::kIntegerField:
      return "integer";
    case FieldKind::kCountField:
      return "count";
    case FieldKind::kFlagField:
      return "flag";
    case FieldKind::kByteField:
      return "byte";
    case FieldKind::kTextField:
      return "text";
    case FieldKind::kTrackField:
      return "track";
  }
  return "?";
}

}  // namespace

int Cli::Run(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Run(args);
}

int Cli::Run(const std::vector<std::string>& all) {
  InterruptGuard::Install();
  modulePath_ = DefaultModulePath();
  std::vector<std::string> args;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == "--module") {
      if (i + 1 >= all.size()) return Usage("", "--module needs a path");
      modulePath_ = all[++i];
    } else {
      args.push_back(all[i]);
    }
  }
  if (args.empty()) return Usage("", "no command given");
  const std::string command = args.front();
  args.erase(args.begin());
  if (IsHelp(command)) return Help("");
  if (command == "help") return Help(args.empty() ? "" : args.front());
  for (const std::string& a : args) {
    if (IsHelp(a)) return Help(command);
  }
  if (command == "types") {
    if (!args.empty()) return Usage(command, "unexpected argument '" + args.front() + "'");
    return Types();
  }
  if (command == "new") return New(args);
  if (command == "describe") return Describe(args);
  if (command == "render") return Render(args);
  if (command == "resave") return Resave(args);
  if (command == "make-images") return MakeImages(args);
  return Usage("", "unknown command '" + command + "'");
}

int Cli::Usage(const std::string& command, const std::string& problem) {
  std::fprintf(err_, "motes%s%s: %s\n", command.empty() ? "" : " ", command.c_str(), problem.c_str());
  std::fprintf(err_, "Run 'motes %s--help' for help.\n", command.empty() ? "" : (command + " ").c_str());
  return kUsage;
}

bool Cli::OpenModule(ModuleLoader* module) {
  if (module->Open(modulePath_)) return true;
  std::fprintf(err_, "motes: %s\n", module->Error().c_str());
  return false;
}

int Cli::Help(const std::string& command) {
  if (command.empty()) {
    std::fputs(kOverview, out_);
    std::fputs(kSceneFormat, out_);
    return kOk;
  }
  if (command == "types") {
    std::fputs(kTypesHelp, out_);
  } else if (command == "new") {
    std::fputs(kNewHelp, out_);
    // The types, with those the module announces but does not build marked.
    ModuleLoader module;
    if (module.Open(modulePath_)) {
      RenderHost host;
      std::fputs("\ntypes:\n", out_);
      for (const AnnouncedType& t : module.Types()) {
        void* object = t.factory ? t.factory(static_cast<HostServices*>(&host), t.name.c_str(), &host) : nullptr;
        const bool built = object != nullptr;
        if (object != nullptr) {
          if (t.family == AnnouncedType::Family::kShape) {
            static_cast<EmitterShape*>(object)->Destroy();
          } else {
            static_cast<EffectObject*>(object)->Destroy();
          }
        }
        std::fprintf(out_, "  %-6s %s%s\n", t.family == AnnouncedType::Family::kShape ? "shape" : "effect",
                     t.name.c_str(), built ? "" : "  (announced but not built)");
      }
    }
  } else if (command == "describe") {
    std::fputs(kDescribeHelp, out_);
  } else if (command == "render") {
    std::fputs(kRenderHelp, out_);
    std::fputs(kSceneFormat, out_);
  } else if (command == "resave") {
    std::fputs(kResaveHelp, out_);
  } else if (command == "make-images") {
    std::fputs(kMakeImagesHelp, out_);
  } else {
    return Usage("", "no help for unknown command '" + command + "'");
  }
  return kOk;
}

int Cli::Types() {
  ModuleLoader module;
  if (!OpenModule(&module)) return kFailure;
  for (const AnnouncedType& t : module.Types()) {
    std::fprintf(out_, "%s %s\n", t.family == AnnouncedType::Family::kShape ? "shape" : "effect", t.name.c_str());
  }
  return kOk;
}

int Cli::New(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage("new", args.empty() ? "which type? (motes types lists them)" : "one type only");
  ModuleLoader module;
  if (!OpenModule(&module)) return kFailure;
  RenderHost host;
  int status = kOk;
  {
    Scene scene(module, host);
    Diagnostic problem;
    if (!scene.CreateDefault(args.front(), &problem)) {
      std::fprintf(err_, "motes new: %s\n", problem.message.c_str());
      status = kUsage;
    } else {
      std::fputs(scene.Save().c_str(), out_);
    }
  }
  std::string balance;
  if (!host.CheckBalance(&balance)) {
    std::fprintf(err_, "motes new: %s\n", balance.c_str());
    status = kFailure;
  }
  return status;
}

int Cli::Describe(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    return Usage("describe", args.empty() ? "which type? (motes types lists them)" : "one type only");
  }
  ModuleLoader module;
  if (!OpenModule(&module)) return kFailure;
  const AnnouncedType* type = module.FindType(args.front());
  if (type == nullptr) return Usage("describe", "unknown type '" + args.front() + "' (motes types lists them)");
  RenderHost host;
  void* object = type->factory ? type->factory(static_cast<HostServices*>(&host), type->name.c_str(), &host) : nullptr;
  if (object == nullptr) return Usage("describe", "type '" + type->name + "' is announced but not built");
  const bool shape = type->family == AnnouncedType::Family::kShape;
  EditorCompanion* editor = shape ? static_cast<EmitterShape*>(object)->CreateEditor(&host)
                                  : static_cast<EffectObject*>(object)->CreateEditor(&host);
  int status = kOk;
  if (editor == nullptr) {
    std::fprintf(err_, "motes describe: %s offers no editor companion\n", type->name.c_str());
    status = kFailure;
  } else {
    std::fprintf(out_, "%s %s\n", shape ? "shape" : "effect", editor->GetTypeName());
    for (int32_t i = 0; i < editor->GetFieldCount(); ++i) {
      const FieldDescription* field = editor->GetField(i);
      if (field == nullptr || field->key == nullptr) continue;
      std::fprintf(out_, "  %-30s %-8s %g\n", field->key, FieldKindName(field->kind),
                   static_cast<double>(field->defaultValue));
    }
    editor->Destroy();
  }
  if (shape) {
    static_cast<EmitterShape*>(object)->Destroy();
  } else {
    static_cast<EffectObject*>(object)->Destroy();
  }
  std::string balance;
  if (!host.CheckBalance(&balance)) {
    std::fprintf(err_, "motes describe: %s\n", balance.c_str());
    status = kFailure;
  }
  return status;
}

int Cli::Render(const std::vector<std::string>& args) {
  RenderOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    std::string v;
    if (a == "-o" || a == "--output") {
      if (!value(&options.outputFolder) || options.outputFolder.empty()) return Usage("render", a + " needs a folder");
    } else if (a == "--frames") {
      if (!value(&v) || !ParseFrames(v, &options.first, &options.last)) {
        return Usage("render", "--frames needs A-B (0 <= A <= B <= 99999) or N");
      }
      options.hasRange = true;
    } else if (a == "--seed") {
      if (!value(&v) || !ParseUnsigned(v, &options.seed)) return Usage("render", "--seed needs a number from 0 to 4294967295");
      options.hasSeed = true;
    } else if (a == "--no-sheet") {
      options.sheet = false;
    } else if (a == "--no-preview") {
      options.preview = false;
    } else if (a == "--jobs") {
      uint32_t jobs = 0;
      if (!value(&v) || !ParseUnsigned(v, &jobs) || jobs < 1 || jobs > static_cast<uint32_t>(RenderJob::kMaxJobs)) {
        return Usage("render", "--jobs needs a number from 1 to " + std::to_string(RenderJob::kMaxJobs));
      }
      options.jobs = static_cast<int32_t>(jobs);
    } else if (a == "--png-compression") {
      uint32_t level = 0;
      if (!value(&v) || !ParseUnsigned(v, &level) || level > static_cast<uint32_t>(PngIo::kMaxCompression)) {
        return Usage("render", "--png-compression needs a number from 0 to 9");
      }
      options.pngCompression = static_cast<int>(level);
    } else if (a == "--max-image-memory") {
      if (!value(&v) || !ParseByteCount(v, &options.maxImageMemory)) {
        return Usage("render", "--max-image-memory needs a size such as 512M or 2G");
      }
    } else if (!a.empty() && a[0] == '-') {
      return Usage("render", "unknown option '" + a + "'");
    } else if (options.scenePath.empty()) {
      options.scenePath = a;
    } else {
      return Usage("render", "unexpected argument '" + a + "'");
    }
  }
  if (options.scenePath.empty()) return Usage("render", "which scene?");
  if (options.outputFolder.empty()) return Usage("render", "where to? (-o DIR)");
  options.progress = ::isatty(::fileno(err_)) != 0;
  ModuleLoader module;
  if (!OpenModule(&module)) return kFailure;
  RenderJob job(module, options, out_, err_);
  return job.Run();
}

int Cli::Resave(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage("resave", "needs IN and OUT");
  ModuleLoader module;
  if (!OpenModule(&module)) return kFailure;
  RenderHost host;
  int status = kOk;
  {
    Scene scene(module, host);
    Diagnostic problem;
    if (!scene.LoadFile(args[0], &problem)) {
      std::fprintf(err_, "motes: %s\n", problem.Format().c_str());
      status = kUsage;
    } else {
      // A document a user keeps: flushed to the disk before it replaces
      // the old one. "-" writes to standard output.
      OutputFile file;
      file.SetDurable(true);
      std::string why;
      const bool written = file.Open(args[1], &why, out_) && file.Write(scene.Save(), &why) && file.Commit(&why);
      if (!file.Notice().empty()) std::fprintf(err_, "motes: %s\n", file.Notice().c_str());
      if (!written) {
        std::fprintf(err_, "motes: %s: %s\n", args[1].c_str(), why.c_str());
        status = kFailure;
      }
    }
  }
  std::string balance;
  if (!host.CheckBalance(&balance)) {
    std::fprintf(err_, "motes: %s: %s\n", args[0].c_str(), balance.c_str());
    status = kFailure;
  }
  return status;
}

int Cli::MakeImages(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage("make-images", "needs one folder");
  std::error_code ec;
  std::filesystem::create_directories(args[0], ec);
  if (!std::filesystem::is_directory(args[0], ec)) {
    std::fprintf(err_, "motes: %s: cannot create the folder\n", args[0].c_str());
    return kFailure;
  }
  std::string why;
  OutputFolderLock lock;
  if (!lock.Acquire(args[0], "pid " + std::to_string(::getpid()) + ": motes make-images " + args[0], &why)) {
    std::fprintf(err_, "motes: %s: %s\n", args[0].c_str(), why.c_str());
    return kFailure;
  }
  lock.RemoveStaleTemporaries();
  std::vector<std::string> written;
  if (!ExampleImages::WriteAll(args[0], &written, &why)) {
    std::fprintf(err_, "motes: %s\n", why.c_str());
    return kFailure;
  }
  for (const std::string& f : written) std::fprintf(out_, "%s\n", f.c_str());
  return kOk;
}

}  // namespace motes::host
