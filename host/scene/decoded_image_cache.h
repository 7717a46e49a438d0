// The decoded images of one render, shared and budgeted. A file is decoded
// once however its name is spelled (the key is its identity: device and
// inode), a built-in resource image is drawn once per name and id, and
// every object that asks is handed the same pixels. Those pixels are read
// only: they live in a mapping protected against writing, so an object
// that wrote into an image it was given would fault at once instead of
// changing every other user's picture (the module's types copy an image
// before changing it). All the images together stay within a budget of
// bytes; an image that would pass it is refused with a reason, after the
// images no object holds any more have been dropped. One cache serves the
// hosts of all of a render's workers: every operation takes its lock, and
// an Image's pixels and size never change once it is handed out.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "host/io/input_file.h"

namespace motes::host {

class DecodedImageCache {
 public:
  static constexpr int64_t kDefaultBudget = int64_t{2} << 30;  // 2 GiB

  // Read-only pixels, 4 bytes each (blue, green, red, alpha), rows packed.
  struct Image {
    const uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    int64_t bytes = 0;  // of the mapping
    // Objects holding the image, plus one while it is pinned.
    int64_t users = 0;
    bool pinned = false;
  };

  DecodedImageCache() = default;
  ~DecodedImageCache();
  DecodedImageCache(const DecodedImageCache&) = delete;
  DecodedImageCache& operator=(const DecodedImageCache&) = delete;

  void SetBudget(int64_t bytes);
  int64_t Budget() const;
  // Bytes of every image held now.
  int64_t Used() const;
  int64_t Decodes() const;
  std::size_t Count() const;

  // The decoded PNG file, with one more user. Null with a reason (a file
  // that is not a regular file, a damaged PNG, over the budget).
  Image* File(const std::string& path, std::string* error);
  // The built-in resource image (ResourceImages), with one more user. Null
  // with a reason for an unknown name or over the budget.
  Image* Resource(const char* name, int32_t id, std::string* error);
  // One user fewer.
  void Drop(Image* image);
  // Kept for the whole render whatever the users (the background).
  void Pin(Image* image);

  // "256 MiB" and the like, for messages.
  static std::string FormatBytes(int64_t bytes);

 private:
  // An image and its mapping, in images_.
  struct Stored {
    Image image;
    void* mapping = nullptr;
    std::size_t mapped = 0;
    bool fromFile = false;
    InputFile::Identity file;
    std::pair<std::string, int32_t> resource;
  };

  // Makes room for `bytes` more (dropping images without users), or says
  // why there is none.
  bool Admit(int64_t bytes, std::string* error);
  // A writable mapping for width x height pixels within the budget, not
  // yet counted; null with a reason.
  Stored* Reserve(int32_t width, int32_t height, std::string* error);
  // Makes the reserved image read only, counts it and keeps it.
  Image* Keep(Stored* stored);
  void Unmap(Stored* stored);
  void Forget(std::list<Stored>::iterator it);

  mutable std::mutex mutex_;
  int64_t budget_ = kDefaultBudget;
  int64_t used_ = 0;
  int64_t decodes_ = 0;
  // Oldest first, which is the order images without users are dropped in.
  std::list<Stored> images_;
  std::map<InputFile::Identity, std::list<Stored>::iterator> byFile_;
  std::map<std::pair<std::string, int32_t>, std::list<Stored>::iterator> byResource_;
};

}  // namespace motes::host
