// Records of the host's file management protocol.
#pragma once

#include "motes/wide_char.h"

namespace motes {

// One entry of a file list: 259 UTF-16 units and the terminator.
using FileEntry = WideChar[kPathBufferSize];

// One relinking pair of ReplaceFiles (2 × 260 UTF-16 units, 1040 bytes).
struct FileNamePair {
  WideChar oldName[kPathBufferSize];
  WideChar newName[kPathBufferSize];
};
static_assert(sizeof(FileNamePair) == 2 * kPathBufferSize * sizeof(WideChar));

}  // namespace motes
