// The module of this build (build-bench/libmotes.so), opened once for the
// benchmarks that go through the reference host.
#pragma once

#include "host/scene/module_loader.h"

namespace motes::bench {

inline const host::ModuleLoader& BuiltModule() {
  static host::ModuleLoader module;
  static const bool opened = module.Open(MOTES_BUILD_DIR "/libmotes.so");
  (void)opened;
  return module;
}

}  // namespace motes::bench
