/*
 * Decodes PNG files and draws built-in images into anonymous memory mappings that several users
 * share under a byte budget. File and Resource look up the key first; on a miss Reserve asks Admit
 * for room and maps writable pages, the pixels are filled in, and Keep protects, counts and
 * indexes the entry. Drop only lowers the user count, so an unused image can be handed out again
 * until Admit needs its bytes. Admit, Reserve, Keep and Forget take no lock themselves and rely on
 * their caller holding the mutex.
 */
#include "host/scene/decoded_image_cache.h"

#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

#include "host/io/png_io.h"
#include "host/scene/resource_images.h"
#include "model/bitmap.h"

namespace motes::host {
namespace {

std::size_t PageSize() {
  static const std::size_t page = [] {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : std::size_t{4096};
  }();
  return page;
}

}  // namespace

std::string DecodedImageCache::FormatBytes(int64_t bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // Stops at TiB however large the value. 1536 bytes become "1.5 KiB", and 268435456 become "256
  // MiB".
  while (value >= 1024.0 && unit < 4) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
  } else {
    std::snprintf(text, sizeof text, value < 10.0 ? "%.1f %s" : "%.0f %s", value, units[unit]);
  }
  return text;
}

void DecodedImageCache::SetBudget(int64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Lowering the budget drops nothing here; images are let go only when a later Admit needs room.
  budget_ = bytes < 0 ? 0 : bytes;
}

int64_t DecodedImageCache::Budget() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return budget_;
}

int64_t DecodedImageCache::Used() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return used_;
}

int64_t DecodedImageCache::Decodes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return decodes_;
}

std::size_t DecodedImageCache::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return images_.size();
}

DecodedImageCache::~DecodedImageCache() {
  for (Stored& s : images_) Unmap(&s);
}

void DecodedImageCache::Unmap(Stored* stored) {
  if (stored->mapping != nullptr) ::munmap(stored->mapping, stored->mapped);
  stored->mapping = nullptr;
}

void DecodedImageCache::Forget(std::list<Stored>::iterator it) {
  // The index entry goes first, as its key is read from the element erased below.
  if (it->fromFile) {
    byFile_.erase(it->file);
  } else {
    byResource_.erase(it->resource);
  }
  used_ -= it->image.bytes;
  Unmap(&*it);
  images_.erase(it);
}

bool DecodedImageCache::Admit(int64_t bytes, std::string* error) {
  if (used_ + bytes > budget_) {
    // Goes from the oldest and stops once enough is free. With a budget of 100, 90 used and 30
    // wanted, dropping an unused image of 25 leaves 65, and the new one fits.
    for (auto it = images_.begin(); it != images_.end() && used_ + bytes > budget_;) {
      // Taken before Forget, which erases the element and invalidates `it`; other list iterators
      // stay valid.
      const auto next = std::next(it);
      if (it->image.users == 0 && !it->image.pinned) Forget(it);
      it = next;
    }
  }
  if (used_ + bytes <= budget_) return true;
  *error = "its " + FormatBytes(bytes) + " of decoded pixels would pass the image memory budget of " +
           FormatBytes(budget_) + " (" + FormatBytes(used_) + " already held by " + std::to_string(images_.size()) +
           (images_.size() == 1 ? " other image" : " other images") + "; --max-image-memory sets the budget)";
  return false;
}

DecodedImageCache::Stored* DecodedImageCache::Reserve(int32_t width, int32_t height, std::string* error) {
  const auto rowBytes = static_cast<std::size_t>(width) * 4;
  const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);
  const std::size_t page = PageSize();
  // Rounded up to whole pages, the unit of mapping and protection, and the budget counts this
  // size. With 4096-byte pages, 100 x 50 pixels need 20000 bytes and take 20480.
  const std::size_t mapped = (bytes + page - 1) / page * page;
  if (!Admit(static_cast<int64_t>(mapped), error)) return nullptr;
  void* mapping = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    *error = "out of memory for its " + FormatBytes(static_cast<int64_t>(mapped)) + " of pixels";
    return nullptr;
  }
  // The caller owns this entry until it passes it to Keep.
  auto* stored = new Stored();
  stored->mapping = mapping;
  stored->mapped = mapped;
  stored->image.bits = static_cast<const uint8_t*>(mapping);
  stored->image.width = width;
  stored->image.height = height;
  stored->image.stride = static_cast<int32_t>(rowBytes);
  stored->image.bytes = static_cast<int64_t>(mapped);
  return stored;
}

DecodedImageCache::Image* DecodedImageCache::Keep(Stored* stored) {
  ::mprotect(stored->mapping, stored->mapped, PROT_READ);
  used_ += stored->image.bytes;
  ++decodes_;
  images_.push_back(std::move(*stored));
  // Stored has no destructor that unmaps, so deleting the moved-from shell leaves the mapping to
  // the list's element.
  delete stored;
  // List elements do not move when others come or go, so the indexes and the returned Image
  // pointer can refer to this one directly.
  const auto it = std::prev(images_.end());
  if (it->fromFile) {
    byFile_[it->file] = it;
  } else {
    byResource_[it->resource] = it;
  }
  ++it->image.users;
  return &it->image;
}

DecodedImageCache::Image* DecodedImageCache::File(const std::string& path, std::string* error) {
  // Held while decoding too: two workers asking for one new file decode it
  // once.
  std::lock_guard<std::mutex> lock(mutex_);
  InputFile file;
  std::string why;
  // Opened even when the image is already held, because the key comes from the open file and not
  // from its path.
  if (!file.Open(path, &why)) {
    *error = "cannot open the image: " + why;
    return nullptr;
  }
  if (const auto found = byFile_.find(file.Id()); found != byFile_.end()) {
    ++found->second->image.users;
    return &found->second->image;
  }
  // Unmaps the pixels if decoding fails after the space was reserved; on success release() hands
  // them to Keep.
  std::unique_ptr<Stored, void (*)(Stored*)> reserved(nullptr, [](Stored* s) {
    if (s->mapping != nullptr) ::munmap(s->mapping, s->mapped);
    delete s;
  });
  const PngIo::PixelTarget target = [&](int32_t width, int32_t height, int32_t* stride,
                                        std::string* refusal) -> uint8_t* {
    reserved.reset(Reserve(width, height, refusal));
    if (reserved == nullptr) return nullptr;
    *stride = reserved->image.stride;
    return static_cast<uint8_t*>(reserved->mapping);
  };
  if (!PngIo::Read(file, target, error)) return nullptr;
  reserved->fromFile = true;
  reserved->file = file.Id();
  return Keep(reserved.release());
}

DecodedImageCache::Image* DecodedImageCache::Resource(const char* name, int32_t id, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::pair<std::string, int32_t> key(name != nullptr ? name : "", id);
  if (const auto found = byResource_.find(key); found != byResource_.end()) {
    ++found->second->image.users;
    return &found->second->image;
  }
  Bitmap drawn;
  // Drawn into a bitmap first, as the size to reserve is taken from the result.
  if (!ResourceImages::Make(name, id, &drawn)) {
    *error = std::string("no built-in image of that name (known: ") + ResourceImages::Names() + ")";
    return nullptr;
  }
  Stored* stored = Reserve(drawn.GetWidth(), drawn.GetHeight(), error);
  if (stored == nullptr) return nullptr;
  auto* bits = static_cast<uint8_t*>(stored->mapping);
  // Copied by row, so the bitmap's own row spacing does not matter; the mapping's rows are packed.
  for (int32_t y = 0; y < drawn.GetHeight(); ++y) {
    std::memcpy(bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(stored->image.stride),
                drawn.PixelAddress(0, y), static_cast<std::size_t>(stored->image.stride));
  }
  stored->resource = std::move(key);
  return Keep(stored);
}

void DecodedImageCache::Drop(Image* image) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An extra Drop at zero users has no effect, so the count cannot go negative.
  if (image != nullptr && image->users > 0) --image->users;
}

void DecodedImageCache::Pin(Image* image) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Admit passes over a pinned image even at zero users, and its bytes stay counted against the
  // budget.
  if (image != nullptr) image->pinned = true;
}

}  // namespace motes::host
