#include "host/render/checkpoint_identity.h"

#include <map>
#include <mutex>
#include <vector>

#include "motes/file_exchange.h"
#include "platform/platform.h"

namespace motes::host {
namespace {

// The full paths an object's file management lists (counting pass, then
// filling pass).
template <class Object>
std::vector<std::string> ListedFiles(Object* object) {
  int32_t count = 0;
  object->ListFullPaths(nullptr, &count);
  if (count <= 0) return {};
  std::vector<FileEntry> entries(static_cast<std::size_t>(count));
  int32_t filled = 0;
  object->ListFullPaths(entries.data(), &filled);
  std::vector<std::string> paths;
  for (int32_t i = 0; i < filled && i < count; ++i) {
    paths.push_back(WideToUtf8(WideStringView(entries[static_cast<std::size_t>(i)])));
  }
  return paths;
}

void AddFile(ContentDigest& digest, RenderHost& host, const std::string& name) {
  const std::string path = host.Resolve(name);
  digest.AddField(path);
  ContentDigest file;
  std::string why;
  // A file that cannot be read is named as such: when it can be read again
  // the scene is another one.
  digest.AddNumber(file.AddFile(path, &why) ? 1 : 0);
  const ContentDigest::Value v = file.Finish();
  digest.AddNumber(v.high);
  digest.AddNumber(v.low);
}

}  // namespace

ContentDigest::Value CheckpointIdentity::SceneDigest(const Scene& scene, RenderHost& host) {
  ContentDigest digest;
  digest.AddField(scene.Text());
  digest.AddNumber(scene.Settings().seed);
  if (!scene.Settings().backgroundImage.empty()) AddFile(digest, host, scene.Settings().backgroundImage);
  for (const SceneObject& object : scene.Objects()) {
    std::vector<std::string> files;
    if (object.shape != nullptr) files = ListedFiles(object.shape);
    if (object.effect != nullptr) files = ListedFiles(object.effect);
    digest.AddNumber(files.size());
    for (const std::string& file : files) AddFile(digest, host, file);
  }
  return digest.Finish();
}

ContentDigest::Value CheckpointIdentity::BuildDigest(const std::string& modulePath) {
  static std::mutex mutex;
  static std::map<std::string, ContentDigest::Value> known;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = known.find(modulePath);
  if (it != known.end()) return it->second;
  ContentDigest digest;
  std::string why;
  // Either file unreadable: the digest names what could be read, so a
  // later run that reads it makes another build, never a false match.
  digest.AddNumber(digest.AddFile("/proc/self/exe", &why) ? 1 : 0);
  digest.AddNumber(digest.AddFile(modulePath, &why) ? 1 : 0);
  return known.emplace(modulePath, digest.Finish()).first->second;
}

CheckpointIdentity CheckpointIdentity::Of(const Scene& scene, RenderHost& host, const std::string& modulePath) {
  return CheckpointIdentity{SceneDigest(scene, host), BuildDigest(modulePath)};
}

}  // namespace motes::host
