// Births on the lit pixels of a mask image stretched over a width x height
// rectangle centred on the current position. The image is loaded through
// the host by file name and held while the name stays the same; the shape
// lists, relinks and references its file for the host's file management.
#pragma once

#include <cstdint>
#include <string>

#include "model/bitmap.h"
#include "model/point2.h"
#include "shapes/tracked_shape.h"

namespace motes {

class MaskShape : public TrackedShape {
 public:
  // Properties (the type's table): kWidth, kHeight (floats, read by Load
  // straight into the size); GetProperty also answers kFileName (into a
  // 260-byte buffer), kFileNameWide (260 wide characters), kCurrentX / Y.
  // Load hands the document's file name to kSetFileName.
  MaskShape(void* hostContext, void* owner);
  // Gives the held image back to the host.
  ~MaskShape() override;

  // A random point of the rectangle whose pixel is lit (any of blue, green,
  // red nonzero), at most kMaxMaskTries candidates; without an image the
  // point (anchor factor, anchor factor).
  void GetBirthPosition(int32_t index, float* x, float* y) override;
  void GetBirthDirection(int32_t index, float* dx, float* dy) override;
  // kSetFileName (narrow name), kSetFileNameWide (wide name).
  int32_t DoCommand(const char* key, void* argument) override;
  // The copy loads its own image for its file name.
  EmitterShape* Clone() const override;

  void ListFiles(FileEntry* list, int32_t* count) override;
  void ListFullPaths(FileEntry* list, int32_t* count) override;
  // Renames without reloading: the held image stays until a different name
  // is set.
  void ReplaceFiles(const FileNamePair* pairs, int32_t count) override;
  bool WriteFileReferences(DomElement* node) override;

  const std::string& FileName() const { return fileName_; }
  const Bitmap* Image() const { return image_; }

 protected:
  // Clones are member-wise copies made by CloneOf (protected for its
  // GuardedShape).
  MaskShape(const MaskShape& other);

  // kFileNameWide, then the current position.
  void ReadDerived(ShapeParam param, float* slot) const override;
  // The file name.
  const char* Text(ShapeParam param) const override;

 private:
  // Stores the name (cut to 259 characters, what every 260-character
  // exchange can carry) and loads its image, unless it is the stored name.
  void SetFileName(const char* name);
  // The stored name in wide characters (through a 260-character buffer).
  WideString WideFileName() const;
  // Lit test of the pixel under (u, v) in [0, 1) x [0, 1).
  bool IsLit(float u, float v) const;

  std::string fileName_;
  Bitmap* image_ = nullptr;
};

}  // namespace motes
