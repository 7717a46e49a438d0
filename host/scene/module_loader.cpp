#include "host/scene/module_loader.h"

#include <climits>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <unistd.h>

#include "host/io/input_file.h"

namespace motes::host {
namespace {

// The registrar is a plain C callback: announcements are collected through
// this pointer while one enumeration runs.
std::vector<AnnouncedType>* gCollecting = nullptr;
AnnouncedType::Family gFamily = AnnouncedType::Family::kShape;

// The callback receives no family, so it takes the one Open put in gFamily before the call. A null
// name is dropped, but a null factory is kept; Scene::Create reports it.
extern "C" void CollectType(const char* typeName, ObjectFactory factory) {
  if (gCollecting != nullptr && typeName != nullptr) {
    gCollecting->push_back({gFamily, typeName, factory});
  }
}

}  // namespace

ModuleLoader::~ModuleLoader() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool ModuleLoader::Open(const std::string& path) {
  // A second Open replaces the first module.
  types_.clear();
  getVersion_ = nullptr;
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
  // A path (not a bare name for the loader's search) must name a regular
  // file: dlopen would wait forever on a FIFO.
  if (path.find('/') != std::string::npos) {
    InputFile file;
    std::string why;
    if (!file.Open(path, &why)) {
      error_ = "cannot open module " + path + ": " + why;
      return false;
    }
  }
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = "cannot open module " + path + ": " + (why ? why : "unknown error");
    return false;
  }
  path_ = path;
  link_map* loaded = nullptr;
  if (dlinfo(handle_, RTLD_DI_LINKMAP, &loaded) == 0 && loaded != nullptr && loaded->l_name != nullptr &&
      loaded->l_name[0] != '\0') {
    path_ = loaded->l_name;
  }
  using Enumerate = int32_t (*)(TypeRegistrar);
  auto shapes = reinterpret_cast<Enumerate>(dlsym(handle_, "EnumerateShapeTypes"));
  auto effects = reinterpret_cast<Enumerate>(dlsym(handle_, "EnumerateEffectTypes"));
  getVersion_ = reinterpret_cast<int32_t (*)()>(dlsym(handle_, "GetPluginVersion"));
  if (shapes == nullptr || effects == nullptr || getVersion_ == nullptr) {
    error_ = "module " + path + " lacks the motes entry points";
    getVersion_ = nullptr;
    return false;
  }
  types_.clear();
  gCollecting = &types_;
  gFamily = AnnouncedType::Family::kShape;
  const int32_t a = shapes(&CollectType);
  gFamily = AnnouncedType::Family::kEffect;
  const int32_t b = effects(&CollectType);
  gCollecting = nullptr;
  if (a != 0 || b != 0) {
    error_ = "module " + path + " refused to announce its types";
    types_.clear();
    return false;
  }
  return true;
}

int32_t ModuleLoader::Version() const { return getVersion_ ? getVersion_() : 0; }

// The pointer leads into types_ and goes stale with the next Open.
const AnnouncedType* ModuleLoader::FindType(const std::string& name) const {
  for (const AnnouncedType& t : types_) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

std::string DefaultModulePath() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "build/libmotes.so";
  std::string path(self, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  // A build folder holds the module beside the program; an install tree
  // holds it in its library folder, found from the program's own folder
  // whatever the tree's prefix (a package, a staged copy, a moved tree).
  const std::string beside = folder + "/libmotes.so";
#ifdef MOTES_INSTALLED_MODULE
  const std::string installed =
      std::filesystem::path(folder + "/" + MOTES_INSTALLED_MODULE).lexically_normal().string();
  if (::access(beside.c_str(), F_OK) != 0 && ::access(installed.c_str(), F_OK) == 0) return installed;
#endif
  return beside;
}

}  // namespace motes::host
