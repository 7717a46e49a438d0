#include "shapes/mask_shape.h"

#include <algorithm>
#include <limits>
#include <new>

#include "model/numeric.h"
#include "model/xml_node.h"
#include "motes/keys.h"
#include "platform/platform.h"
#include "shapes/shape_constants.h"
#include "shapes/shape_tables.h"

namespace motes {
namespace {

using P = ShapeParam;
using S = ShapeStorage;

constexpr ShapeRow kPropertyRows[] = {
    // The size takes no setter on load and rebuilds nothing.
    {.key = kWidth,
     .param = P::Width,
     .storage = S::kFloat,
     .answered = true,
     .defaultValue = kAnchorFactor,
     .loadsIntoField = true,
     .about = Means("frame widths",
                    "width of the rectangle the mask image is stretched over, centred on the "
                    "position")
                  .Slider(0, 1)},
    {.key = kHeight,
     .param = P::Height,
     .storage = S::kFloat,
     .answered = true,
     .defaultValue = kAnchorFactor,
     .loadsIntoField = true,
     .about = Means("frame heights",
                    "height of the rectangle the mask image is stretched over, centred on the "
                    "position")
                  .Slider(0, 1)},
    // Loaded through the command, which loads the image for a new name.
    {.key = kFileName,
     .param = P::FileName,
     .storage = S::kText,
     .answered = true,
     .loadCommand = kSetFileName,
     .about = Means("",
                    "the mask image (PNG), relative to the media folder: particles are born only where its "
                    "pixels are not black; without one every birth is at the frame's centre")},
    {.key = kFileNameWide, .param = P::FileNameWide, .storage = S::kDerived, .answered = true},
    {.key = kCurrentX, .param = P::CurrentX, .storage = S::kDerived, .answered = true},
    {.key = kCurrentY, .param = P::CurrentY, .storage = S::kDerived, .answered = true},
};
constexpr const char* kDocumentOrder[] = {kWidth, kHeight, kFileName};
constexpr const char* kLoadApplyOrder[] = {kFileName};
constexpr ShapeTrackRow kTracks[] = {kPositionTrackRow};

constexpr ShapeTypeTable kTable{
    .typeName = kMaskShapeName,
    .rows = kPropertyRows,
    .saveOrder = kDocumentOrder,
    .loadReadOrder = kDocumentOrder,
    .loadApplyOrder = kLoadApplyOrder,
    .tracks = kTracks,
};
static_assert(ValidShapeTable(kTable));

// A bare name resolves against the media folder; a name with a drive or a
// directory stands as it is.
WideString FullPath(const WideString& name, const WideChar* mediaFolder) {
  const PathParts parts = SplitPath(name);
  if (!parts.drive.empty() || !parts.directory.empty()) return name;
  WideString full = mediaFolder != nullptr ? WideString(mediaFolder) : WideString();
  full += name;
  return full;
}

// A text as it arrives in a 260-character buffer: at most 259 characters.
WideString FromBuffer(const WideChar* buffer) {
  WideChar copy[kPathBufferSize];
  CopyText(copy, buffer, kPathBufferSize);
  return WideString(copy);
}

// The count is the next free entry: a negative one addresses no entry, and
// it never steps past the int32 range.
bool CanFill(const int32_t* count) { return *count >= 0 && *count < std::numeric_limits<int32_t>::max(); }
void Advance(int32_t* count) {
  if (*count < std::numeric_limits<int32_t>::max()) ++*count;
}

}  // namespace

MaskShape::MaskShape(void* hostContext, void* owner) : TrackedShape(hostContext, owner, kTable) {}

MaskShape::MaskShape(const MaskShape& other) : TrackedShape(other), fileName_(other.fileName_), image_(nullptr) {}

MaskShape::~MaskShape() {
  if (image_ != nullptr) host_->ReleaseImage(image_);
}

void MaskShape::SetFileName(const char* name) {
  if (name == nullptr) return;
  char cut[kPathBufferSize];
  CopyText(cut, name, kPathBufferSize);
  if (fileName_ == cut) return;
  fileName_ = cut;
  // Given back before the next load is asked for; if that load fails by
  // throwing, no reference to the given-back image is left behind.
  Bitmap* previous = image_;
  image_ = nullptr;
  if (previous != nullptr) host_->ReleaseImage(previous);
  image_ = host_->LoadImage(fileName_.c_str());
}

WideString MaskShape::WideFileName() const {
  WideChar wide[kPathBufferSize];
  AnsiToWide(fileName_.c_str(), wide, kPathBufferSize);
  return WideString(wide);
}

bool MaskShape::IsLit(float u, float v) const {
  const int32_t width = image_->GetWidth();
  const int32_t height = image_->GetHeight();
  // An image without pixels has nothing lit.
  if (width < 1 || height < 1 || image_->GetBits() == nullptr) return false;
  // u, v < 1, but the products can still round up to the image size.
  const int32_t px = std::min(TruncateToInt32(static_cast<float>(width) * u), width - 1);
  const int32_t py = std::min(TruncateToInt32(static_cast<float>(height) * v), height - 1);
  const uint8_t* pixel = image_->PixelAddress(std::max(px, 0), std::max(py, 0));
  return pixel[0] != 0 || pixel[1] != 0 || pixel[2] != 0;
}

void MaskShape::GetBirthPosition(int32_t, float* x, float* y) {
  Point2 candidate(kAnchorFactor, kAnchorFactor);
  if (image_ != nullptr) {
    const Point2 size(Float(ShapeParam::Width), Float(ShapeParam::Height));
    const Point2 origin = current_ - kAnchorFactor * size;
    for (int32_t attempt = 0; attempt < kMaxMaskTries; ++attempt) {
      const float r1 = host_->Random();
      const float r2 = host_->Random();
      candidate = Point2(origin.x + r1 * size.x, origin.y + r2 * size.y);
      const float u = (candidate.x - origin.x) / size.x;
      const float v = (candidate.y - origin.y) / size.y;
      // [0, 1) on both axes; NaN fails the test.
      if (!(u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f)) continue;
      if (IsLit(u, v)) break;
    }
  }
  WritePoint(candidate, x, y);
}

void MaskShape::GetBirthDirection(int32_t, float* dx, float* dy) {
  const Point2 direction = RandomDirection();
  WritePoint(direction, dx, dy);
}

void MaskShape::ReadDerived(ShapeParam param, float* slot) const {
  if (param == ShapeParam::FileNameWide) {
    // The slot addresses the caller's 260 wide characters.
    AnsiToWide(fileName_.c_str(), reinterpret_cast<WideChar*>(slot), kPathBufferSize);
    return;
  }
  TrackedShape::ReadDerived(param, slot);
}

const char* MaskShape::Text(ShapeParam) const { return fileName_.c_str(); }

int32_t MaskShape::DoCommand(const char* key, void* argument) {
  if (key == nullptr || argument == nullptr) return 0;
  if (ShapeBase::DoCommand(key, argument) != 0) return 1;
  bool handled = false;
  if (IsKey(key, kSetFileName)) {
    SetFileName(static_cast<const char*>(argument));
    handled = true;
  }
  if (IsKey(key, kSetFileNameWide)) {
    char narrow[kPathBufferSize];
    WideToAnsi(static_cast<const WideChar*>(argument), narrow, kPathBufferSize);
    SetFileName(narrow);
    handled = true;
  }
  if (!handled) return 0;
  // Also when the name was the stored one and nothing was reloaded.
  NotifyModified();
  return 1;
}

EmitterShape* MaskShape::Clone() const {
  MaskShape* copy = CloneOf(*this);
  if (copy == nullptr) return nullptr;
  // Never shared: the copy gives back only what it loaded itself.
  try {
    copy->image_ = host_->LoadImage(copy->fileName_.c_str());
  } catch (...) {
    copy->Destroy();
    throw;
  }
  return copy;
}

void MaskShape::ListFiles(FileEntry* list, int32_t* count) {
  if (count == nullptr) return;
  ShapeBase::ListFiles(list, count);
  if (fileName_.empty()) return;
  if (list != nullptr) {
    if (!CanFill(count)) return;
    AnsiToWide(fileName_.c_str(), list[*count], kPathBufferSize);
  }
  Advance(count);
}

void MaskShape::ListFullPaths(FileEntry* list, int32_t* count) {
  if (count == nullptr) return;
  ShapeBase::ListFullPaths(list, count);
  if (list == nullptr) {
    if (!fileName_.empty()) Advance(count);
    return;
  }
  const WideChar* mediaFolder = host_->GetMediaFolder();
  if (fileName_.empty() || !CanFill(count)) return;
  CopyText(list[*count], FullPath(WideFileName(), mediaFolder).c_str(), kPathBufferSize);
  Advance(count);
}

void MaskShape::ReplaceFiles(const FileNamePair* pairs, int32_t count) {
  if (pairs == nullptr) return;
  ShapeBase::ReplaceFiles(pairs, count);
  const WideChar* mediaFolder = host_->GetMediaFolder();
  for (int32_t i = 0; i < count; ++i) {
    if (fileName_.empty()) continue;
    // Recomputed per pair: a later pair can match what an earlier one set.
    const WideString wide = WideFileName();
    // The full path as ListFullPaths hands it out, in one entry.
    const WideString full = FromBuffer(FullPath(wide, mediaFolder).c_str());
    const WideString oldPath = FromBuffer(pairs[i].oldName);
    if (oldPath != wide && oldPath != full) continue;
    WideChar newPath[kPathBufferSize];
    CopyText(newPath, pairs[i].newName, kPathBufferSize);
    char narrow[kPathBufferSize];
    WideToAnsi(newPath, narrow, kPathBufferSize);
    fileName_ = narrow;
  }
}

bool MaskShape::WriteFileReferences(DomElement* node) {
  {
    const WideChar* mediaFolder = host_->GetMediaFolder();
    WideString path = mediaFolder != nullptr ? WideString(mediaFolder) : WideString();
    path += WideFileName();
    XmlNode xml;
    DomRef<DomElement> element(xml.CreateChild(node, kFileReference));
    if (element) {
      xml.Select(element.get());
      xml.SetWideString(kFilePath, path.c_str());
      xml.SetString(kFileKind, kMaskFileKind);
      xml.SetWideString(kFileOwner, GetTypeName());
      xml.Finish();
    }
  }
  ShapeBase::WriteFileReferences(node);
  return true;
}

}  // namespace motes
