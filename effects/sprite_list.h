// The sprite list of a particle effect: entries loaded from files or host
// resources, or referring to one of the effect's ten attached images, and
// their part in the host's file management. The list gives back every image
// it loaded exactly once.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "effects/sprite_entry.h"
#include "model/bitmap.h"
#include "motes/dom.h"
#include "motes/file_exchange.h"
#include "motes/host_services.h"

namespace motes {

class SpriteList {
 public:
  // The two effect types differ in a few corner rules.
  enum class Flavor {
    kParticle,  // ParticleEffect: empty narrow paths and resource names refused at once
    kSprite,    // SpriteParticleEffect: only null paths refused
  };
  static constexpr int32_t kAttachedImageCount = 10;

  SpriteList(HostServices* host, Flavor flavor);
  // Gives back every owned image.
  ~SpriteList();
  // A copy for a clone: same entries and attached images (referring to the
  // same host pixels); entries referring to attached images point at the
  // copy's own attached images. Owned images are loaded again, each from its
  // path, with LoadImageWide (results stored as they come, even null).
  SpriteList(const SpriteList& other);
  SpriteList& operator=(const SpriteList&) = delete;

  int32_t AddImage(const WideChar* path, const WideChar* secondPath);
  int32_t AddImageNarrow(const char* path, const char* secondPath);
  // Shows a message box naming the resource when it cannot be loaded.
  int32_t AddResourceImage(const char* name, int32_t id);
  int32_t RemoveImage(int32_t index);

  int32_t GetImageCount() const { return static_cast<int32_t>(entries_.size()); }
  // Empty text when the index (taken as unsigned) is not below the count.
  const WideChar* GetImagePath(int32_t index) const;
  const std::vector<SpriteEntry>& Entries() const { return entries_; }
  // Entry (seed mod count), or null for an empty list.
  const SpriteEntry* ChooseBySeed(int32_t seed) const;

  // Attached image number slot (1..10) refers to the given pixels; other
  // numbers change nothing.
  void Attach(int32_t slot, uint8_t* bits, int32_t width, int32_t height, int32_t stride);
  // Attached image number index + 1; callers keep 0 <= index < 10.
  Bitmap& AttachedImage(int32_t index) { return attached_[static_cast<std::size_t>(index)]; }

  // File management: distinct image paths in ascending order (the count is
  // overwritten); full paths put the media folder before bare names.
  void ListFiles(FileEntry* list, int32_t* count) const;
  void ListFullPaths(FileEntry* list, int32_t* count) const;
  // Renames image paths (never the second paths); nothing is reloaded.
  void ReplaceFiles(const FileNamePair* pairs, int32_t count);
  // One file reference element per entry: media folder + image path, the
  // kind text and the shape's type name (empty when there is no shape).
  void WriteFileReferences(DomElement* node, const char* kindName, const WideChar* shapeTypeName) const;

  // For the frame-size check of SpriteParticleEffect: every entry that owns
  // its image gives it back and loads it again from its path.
  void ReloadOwnedImages();

 private:
  void ReleaseEntry(const SpriteEntry& entry);
  // Room for one more entry, so that appending it cannot fail.
  void MakeRoomForOneMore();
  // Attached image number (1..10), or null for any other number.
  Bitmap* AttachedByNumber(int32_t number);
  // A fresh host load of what an owned entry's image came from.
  Bitmap* LoadOwnedAgain(const SpriteEntry& entry);

  HostServices* host_;
  Flavor flavor_;
  std::vector<SpriteEntry> entries_;
  std::array<Bitmap, kAttachedImageCount> attached_;
};

}  // namespace motes
