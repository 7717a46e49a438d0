// What a checkpoint file must match to be restored: the scene's content
// and the build that wrote it. A snapshot's bytes are the module's own
// layout and the replay that follows is the host's own code, so a
// checkpoint restores exactly only into the same scene, module and host.
#pragma once

#include <string>

#include "host/io/content_digest.h"
#include "host/scene/scene.h"

namespace motes::host {

struct CheckpointIdentity {
  // The scene document as read, the seed in effect, and the bytes of every
  // file its objects and background read (named in order, a missing one
  // as missing): an edit of any of them is another scene.
  ContentDigest::Value scene;
  // The running program and the module file it opened.
  ContentDigest::Value build;

  friend bool operator==(const CheckpointIdentity&, const CheckpointIdentity&) = default;

  static CheckpointIdentity Of(const Scene& scene, RenderHost& host, const std::string& modulePath);
  static ContentDigest::Value SceneDigest(const Scene& scene, RenderHost& host);
  // Worked out once per process and module path.
  static ContentDigest::Value BuildDigest(const std::string& modulePath);
};

}  // namespace motes::host
