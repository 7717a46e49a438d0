#include "effects/sprite_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <type_traits>

#include "model/xml_node.h"
#include "motes/keys.h"

namespace motes {

namespace {

// The image number of an attached-image reference, read the way the C
// library's text-to-integer conversion reads it: leading blanks, an optional
// sign, then digits up to the first non-digit; no digits give 0. Saturates
// instead of overflowing (any such number refers to nothing anyway).
template <class Char>
int32_t ReadReferenceNumber(const Char* text) {
  auto blank = [](Char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  while (blank(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    ++text;
  }
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (value <= std::numeric_limits<int32_t>::max()) value = value * 10 + (*text - '0');
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// The text after the prefix and its one separator character, or null when
// `path` does not begin with the prefix. A path that ends right after the
// prefix has no separator to skip and reads as no digits.
template <class Char>
const Char* AfterReferencePrefix(const Char* path, const Char* prefix, std::size_t prefixLength) {
  for (std::size_t i = 0; i < prefixLength; ++i) {
    if (path[i] != prefix[i]) return nullptr;  // also stops at path's terminator
  }
  const Char* rest = path + prefixLength;
  return *rest == 0 ? rest : rest + 1;
}

// The number text of an attached-image reference in either form, or null
// for a file name. The legacy prefix ends in its separator (the colon).
const char* ReferenceNumberText(const char* path) {
  if (const char* rest = AfterReferencePrefix(path, kAttachedImagePrefix, std::strlen(kAttachedImagePrefix))) {
    return rest;
  }
  const std::size_t legacy = std::strlen(kLegacyAttachedImagePrefix);
  return std::strncmp(path, kLegacyAttachedImagePrefix, legacy) == 0 ? path + legacy : nullptr;
}

// Wide paths compare with the prefixes converted from the ANSI code page.
const WideChar* ReferenceNumberText(const WideChar* path) {
  WideChar prefix[kPathBufferSize];
  const int32_t length = AnsiToWide(kAttachedImagePrefix, prefix, kPathBufferSize);
  if (const WideChar* rest = AfterReferencePrefix(path, prefix, static_cast<std::size_t>(length))) {
    return rest;
  }
  const int32_t legacy = AnsiToWide(kLegacyAttachedImagePrefix, prefix, kPathBufferSize);
  for (int32_t i = 0; i < legacy; ++i) {
    if (path[i] != prefix[i]) return nullptr;
  }
  return path + legacy;
}

bool IsLoaded(const Bitmap* image) { return image != nullptr && image->GetBits() != nullptr; }

// A name of a relinking record, read within its 260 units however the
// host filled them.
WideString RecordName(const WideChar (&name)[kPathBufferSize]) {
  WideChar buffer[kPathBufferSize];
  CopyText(buffer, name, kPathBufferSize);
  return WideString(buffer);
}

bool IsBareName(const WideString& path) {
  const PathParts parts = SplitPath(path);
  return parts.drive.empty() && parts.directory.empty();
}

}  // namespace

SpriteList::SpriteList(HostServices* host, Flavor flavor) : host_(host), flavor_(flavor) {}

SpriteList::~SpriteList() {
  for (const SpriteEntry& entry : entries_) ReleaseEntry(entry);
}

SpriteList::SpriteList(const SpriteList& other)
    : host_(other.host_), flavor_(other.flavor_), entries_(other.entries_), attached_(other.attached_) {
  for (SpriteEntry& entry : entries_) {
    if (entry.ownsImage) {
      entry.image = LoadOwnedAgain(entry);
    } else {
      // References into the source's attached images move to our own, which
      // refer to the same host pixels but live as long as this list.
      for (std::size_t i = 0; i < attached_.size(); ++i) {
        if (entry.image == &other.attached_[i]) entry.image = &attached_[i];
      }
    }
    if (entry.ownsSecondImage) {
      entry.secondImage = host_ ? host_->LoadImageWide(entry.secondImagePath.c_str()) : nullptr;
    }
  }
}

Bitmap* SpriteList::AttachedByNumber(int32_t number) {
  if (number < 1 || number > kAttachedImageCount) return nullptr;
  return &attached_[static_cast<std::size_t>(number - 1)];
}

Bitmap* SpriteList::LoadOwnedAgain(const SpriteEntry& entry) {
  if (host_ == nullptr) return nullptr;
  // Resource entries have no path; their resource is asked for again.
  if (!entry.resourceName.empty()) {
    return host_->LoadImageResource(entry.resourceName.c_str(), entry.resourceId);
  }
  return host_->LoadImageWide(entry.imagePath.c_str());
}

void SpriteList::ReleaseEntry(const SpriteEntry& entry) {
  if (host_ == nullptr) return;
  if (entry.ownsImage) host_->ReleaseImageWide(entry.image);
  if (entry.ownsSecondImage) host_->ReleaseImageWide(entry.secondImage);
}

// Each add makes every allocation it needs (the entry's texts, room in the
// list) before it asks the host for an image: once an image is loaded,
// nothing can fail until the entry that gives it back is in the list.
static_assert(std::is_nothrow_move_constructible_v<SpriteEntry>);

void SpriteList::MakeRoomForOneMore() {
  if (entries_.size() == entries_.capacity()) entries_.reserve(std::max<std::size_t>(4, entries_.size() * 2));
}

int32_t SpriteList::AddImage(const WideChar* path, const WideChar* secondPath) {
  if (path == nullptr || host_ == nullptr) return 0;
  const bool hasSecond = secondPath != nullptr && secondPath[0] != 0;
  SpriteEntry entry;
  entry.imagePath = path;
  if (hasSecond) entry.secondImagePath = secondPath;
  MakeRoomForOneMore();
  if (const WideChar* number = ReferenceNumberText(path)) {
    entry.image = AttachedByNumber(ReadReferenceNumber(number));
    // A number outside 1..10 names no image: nothing to add.
    if (entry.image == nullptr) return 0;
  } else {
    entry.image = host_->LoadImageWide(path);
    if (!IsLoaded(entry.image)) {
      host_->ReleaseImageWide(entry.image);
      return 0;
    }
    entry.ownsImage = 1;
  }
  if (hasSecond) {
    entry.secondImage = host_->LoadImageWide(secondPath);
    if (!IsLoaded(entry.secondImage)) {
      host_->ReleaseImageWide(entry.secondImage);
      if (entry.ownsImage) host_->ReleaseImageWide(entry.image);
      return 0;
    }
    entry.ownsSecondImage = 1;
  }
  entries_.push_back(std::move(entry));
  return 1;
}

int32_t SpriteList::AddImageNarrow(const char* path, const char* secondPath) {
  if (path == nullptr || host_ == nullptr) return 0;
  if (flavor_ == Flavor::kParticle && path[0] == 0) return 0;
  const bool hasSecond = secondPath != nullptr && secondPath[0] != 0;
  SpriteEntry entry;
  WideChar buffer[kPathBufferSize];
  AnsiToWide(path, buffer, kPathBufferSize);
  entry.imagePath = buffer;
  if (hasSecond) {
    AnsiToWide(secondPath, buffer, kPathBufferSize);
    entry.secondImagePath = buffer;
  }
  MakeRoomForOneMore();
  if (const char* number = ReferenceNumberText(path)) {
    entry.image = AttachedByNumber(ReadReferenceNumber(number));
    if (entry.image == nullptr) return 0;
  } else {
    entry.image = host_->LoadImageNarrow(path);
    if (!IsLoaded(entry.image)) {
      host_->ReleaseImageWide(entry.image);
      return 0;
    }
    entry.ownsImage = 1;
  }
  if (hasSecond) {
    entry.secondImage = host_->LoadImageNarrow(secondPath);
    if (!IsLoaded(entry.secondImage)) {
      host_->ReleaseImageWide(entry.secondImage);
      if (entry.ownsImage) host_->ReleaseImageWide(entry.image);
      return 0;
    }
    entry.ownsSecondImage = 1;
  }
  entries_.push_back(std::move(entry));
  return 1;
}

int32_t SpriteList::AddResourceImage(const char* name, int32_t id) {
  if (name == nullptr || host_ == nullptr) return 0;
  if (flavor_ == Flavor::kParticle && name[0] == 0) return 0;
  SpriteEntry entry;
  entry.resourceName = name;
  entry.resourceId = id;
  MakeRoomForOneMore();
  Bitmap* image = host_->LoadImageResource(name, id);
  if (!IsLoaded(image)) {
    host_->ReleaseImageWide(image);
    char nameText[kPathBufferSize];
    CopyText(nameText, name, kPathBufferSize);
    char message[2 * kPathBufferSize];
    std::snprintf(message, sizeof message, "Could not load the sprite image resource \"%s\" (id %d).", nameText,
                  static_cast<int>(id));
    ShowMessageBox(message, "Particle sprite");
    return 0;
  }
  entry.image = image;
  entry.ownsImage = 1;
  entries_.push_back(std::move(entry));
  return 1;
}

int32_t SpriteList::RemoveImage(int32_t index) {
  if (index < 0 || index >= GetImageCount()) return 0;
  const auto at = entries_.begin() + index;
  ReleaseEntry(*at);
  entries_.erase(at);
  return 1;
}

const WideChar* SpriteList::GetImagePath(int32_t index) const {
  static const WideChar kEmpty[1] = {0};
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(entries_.size())) return kEmpty;
  return entries_[static_cast<std::size_t>(index)].imagePath.c_str();
}

const SpriteEntry* SpriteList::ChooseBySeed(int32_t seed) const {
  if (entries_.empty()) return nullptr;
  const int64_t count = static_cast<int64_t>(entries_.size());
  int64_t index = static_cast<int64_t>(seed) % count;
  if (index < 0) index += count;
  return &entries_[static_cast<std::size_t>(index)];
}

void SpriteList::Attach(int32_t slot, uint8_t* bits, int32_t width, int32_t height, int32_t stride) {
  if (Bitmap* image = AttachedByNumber(slot)) image->Attach(bits, width, height, stride);
}

namespace {

std::set<WideString> DistinctPaths(const std::vector<SpriteEntry>& entries) {
  std::set<WideString> paths;
  for (const SpriteEntry& entry : entries) paths.insert(entry.imagePath);
  return paths;
}

}  // namespace

void SpriteList::ListFiles(FileEntry* list, int32_t* count) const {
  if (count == nullptr) return;
  const std::set<WideString> paths = DistinctPaths(entries_);
  *count = static_cast<int32_t>(paths.size());
  if (list == nullptr) return;
  int32_t slot = 0;
  for (const WideString& path : paths) CopyText(list[slot++], path.c_str(), kPathBufferSize);
}

void SpriteList::ListFullPaths(FileEntry* list, int32_t* count) const {
  if (count == nullptr) return;
  const std::set<WideString> paths = DistinctPaths(entries_);
  *count = static_cast<int32_t>(paths.size());
  if (list == nullptr || host_ == nullptr) return;
  const WideChar* folderText = host_->GetMediaFolder();
  const WideString folder = folderText ? folderText : WideString();
  int32_t slot = 0;
  for (const WideString& path : paths) {
    const WideString full = IsBareName(path) ? folder + path : path;
    CopyText(list[slot++], full.c_str(), kPathBufferSize);
  }
}

void SpriteList::ReplaceFiles(const FileNamePair* pairs, int32_t count) {
  if (pairs == nullptr || count <= 0 || host_ == nullptr) return;
  const WideChar* folderText = host_->GetMediaFolder();
  const WideString folder = folderText ? folderText : WideString();
  for (SpriteEntry& entry : entries_) {
    for (int32_t i = 0; i < count; ++i) {
      const WideString oldName = RecordName(pairs[i].oldName);
      // Read again for every pair: a later pair may rename an earlier
      // pair's result. The working texts hold 259 units like the host's
      // buffers; a text that had to be cut is not the file it named and
      // matches nothing.
      const WideString& name = entry.imagePath;
      const bool nameFits = name.size() < static_cast<std::size_t>(kPathBufferSize);
      const WideString full = IsBareName(name) ? folder + name : name;
      const bool fullFits = full.size() < static_cast<std::size_t>(kPathBufferSize);
      if ((nameFits && name == oldName) || (fullFits && full == oldName)) {
        entry.imagePath = RecordName(pairs[i].newName);
      }
    }
  }
}

void SpriteList::WriteFileReferences(DomElement* node, const char* kindName, const WideChar* shapeTypeName) const {
  if (node == nullptr || host_ == nullptr) return;
  const WideChar* folderText = host_->GetMediaFolder();
  const WideString folder = folderText ? folderText : WideString();
  static const WideChar kEmpty[1] = {0};
  for (const SpriteEntry& entry : entries_) {
    const WideString path = folder + entry.imagePath;
    XmlNode xml;
    DomElement* child = xml.CreateChild(node, kFileReference);
    if (child == nullptr) continue;
    xml.Select(child);
    xml.SetWideString(kFilePath, path.c_str());
    xml.SetString(kFileKind, kindName ? kindName : "");
    xml.SetWideString(kFileOwner, shapeTypeName ? shapeTypeName : kEmpty);
    xml.Finish();
    child->Release();
  }
}

void SpriteList::ReloadOwnedImages() {
  if (host_ == nullptr) return;
  // Only images the host handed out go back to it; attached images stay.
  for (SpriteEntry& entry : entries_) {
    if (!entry.ownsImage) continue;
    host_->ReleaseImageWide(entry.image);
    entry.image = LoadOwnedAgain(entry);
  }
}

}  // namespace motes
