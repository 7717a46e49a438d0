// The tables that describe an emitter shape type: every property once (key,
// storage, whether the getter answers it, what setting it rebuilds, its
// default, what it means), the tracks with what they mean, and the orders
// in which the constructor, Save and Load walk them. The setter, the
// getter, Save, Load and the editor companion (with the facts it hands the
// host) all read these rows, so a property is described in exactly one
// place; each type's orders are its own and stay as they are written here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "model/key_meaning.h"
#include "model/shape_base.h"
#include "motes/keys.h"

namespace motes {

// Every property any shape keeps or answers, as an index into the shape's
// value array. A type's rows name the ones it has.
enum class ShapeParam : uint8_t {
  Radius,
  Outline,
  Ordered,
  Count,
  Width,
  Height,
  Columns,
  Rows,
  CurrentX,
  CurrentY,
  FileName,
  FileNameWide,
};
inline constexpr int32_t kShapeParamCount = static_cast<int32_t>(ShapeParam::FileNameWide) + 1;

enum class ShapeStorage : uint8_t {
  kFloat,    // one float, stored as given; a float attribute
  kFlag,     // integer bits, copied unchanged both ways; an int attribute
  kCounted,  // float in, toward zero, raised to 1, bounded by maxCount; float
             // of it out; saved as an int, read back as a float
  kText,     // a narrow file name the type keeps: the getter copies it into a
             // 260-character buffer; saved as text, loaded through loadCommand
  kDerived,  // answered by the getter from the type's state; never set or saved
};

// What storing a row's value rebuilds (the type's point list).
enum class ShapeRebuild : uint8_t { kNothing, kPoints, kPointsWhenNonzero };

struct ShapeRow {
  const char* key;
  ShapeParam param;
  ShapeStorage storage;
  // GetProperty answers the key (the others give false).
  bool answered = false;
  ShapeRebuild rebuild = ShapeRebuild::kNothing;
  // The value of a new object (flags and counts: the integer value); the
  // editor companion shows it.
  float defaultValue = 0.0f;
  // Counts: the bound above; point lists are allocated per count.
  int32_t maxCount = std::numeric_limits<int32_t>::max();
  // Load reads the attribute straight into the value, without the setter.
  bool loadsIntoField = false;
  // Text rows: the command Load hands the text it read to.
  const char* loadCommand = "";
  // Saved rows: what the key means (unit, useful range, slider span).
  KeyMeaning about = {};
};

// A track of a shape type and what it means.
struct ShapeTrackRow {
  const char* key;
  TrackMeaning about;
};

// The position track every shape with tracks has, first.
inline constexpr ShapeTrackRow kPositionTrackRow = {
    kPositionTrack, PointTrackMeaning("x, y: an offset added to the shape's position",
                                      "moves the shape over time along a smooth curve through the keys")};

// The ordered flag of a shape that never consults it: stored, saved, loaded
// and cloned, so that a document keeps what it said.
inline constexpr ShapeRow kUnusedOrderedRow = {
    .key = kOrdered,
    .param = ShapeParam::Ordered,
    .storage = ShapeStorage::kFlag,
    .defaultValue = 0,
    .about = Means("", "kept and saved; it changes nothing for this shape")};

// The keys the shape base answers, saved in kShapeBase, in the order the
// editor companion shows them.
struct ShapeBaseRow {
  const char* key;
  float defaultValue;
  KeyMeaning about;
};
inline constexpr ShapeBaseRow kShapeBaseRows[] = {
    {kPositionX, ShapeBase::kDefaultPosition.x,
     Means("frame widths", "where the shape sits across the frame: 0 the left edge, 1 the right").Slider(0, 1)},
    {kPositionY, ShapeBase::kDefaultPosition.y,
     Means("frame heights", "where the shape sits down the frame: 0 the top edge, 1 the bottom").Slider(0, 1)},
    {kEmissionAngle, ShapeBase::kDefaultEmissionAngle,
     Means("degrees", "the direction particles start in: 0 up, 90 right, 180 down, clockwise").Slider(-180, 180)},
    {kSpreadAngle, ShapeBase::kDefaultSpreadAngle,
     Means("degrees",
           "random directions spread up to this far to either side of the emission angle (an ordered "
           "PointShape fan steps from the emission angle over twice this angle, to one side)")
         .Slider(0, 180)},
};

inline constexpr KeyFacts kShapeBaseFacts = ElementFactsOf(
    kShapeBase, "what every shape has: its position and its emission directions", "Position and direction");
inline constexpr KeyFacts kShapeElementFacts = ElementFactsOf(kShapeElement, "the shape's own settings", "Shape");

struct ShapeTypeTable {
  const char* typeName = "";
  // In the order the setter and the getter compare their keys.
  std::span<const ShapeRow> rows = {};
  // Keys the constructor sets through SetProperty, to their defaults, in order.
  std::span<const char* const> constructorOrder = {};
  // The attributes of the kShapeElement child, in the order Save writes them.
  std::span<const char* const> saveOrder = {};
  // Keys in the order Load reads them, and in the order it applies them.
  std::span<const char* const> loadReadOrder = {};
  std::span<const char* const> loadApplyOrder = {};
  // Tracks in member, saving and loading order; kPositionTrack first.
  std::span<const ShapeTrackRow> tracks = {};
  // The facts of the repeated records the type saves beside its settings
  // (the path's points): their element, then its attributes.
  std::span<const KeyFacts> recordFacts = {};
  // kPositionX / kPositionY, accepted by the base, rebuild the point list.
  bool basePositionRebuilds = false;
};

// Room the editor companion keeps for a type's tracks.
inline constexpr std::size_t kMaxShapeTracks = 4;
// Room it keeps for the facts of a type's records.
inline constexpr std::size_t kMaxShapeRecordFacts = 4;

// The row of a key, or null.
constexpr const ShapeRow* FindShapeRow(const ShapeTypeTable& t, const char* key) {
  for (const ShapeRow& row : t.rows) {
    if (IsKey(key, row.key)) return &row;
  }
  return nullptr;
}

// --- checks every type's table passes at compile time ---

namespace shape_table_detail {

constexpr bool Lists(std::span<const char* const> keys, const char* key) {
  for (const char* k : keys) {
    if (IsKey(k, key)) return true;
  }
  return false;
}

constexpr bool Settable(const ShapeRow& row) {
  return row.storage == ShapeStorage::kFloat || row.storage == ShapeStorage::kFlag ||
         row.storage == ShapeStorage::kCounted;
}

}  // namespace shape_table_detail

// Distinct keys and params; at most one text row (Load keeps one text
// buffer); every listed key has a row of the right kind; what Load applies it
// has read, through the setter or, for text, through the row's command; the
// editor companion has room for every saved row and track.
constexpr bool ValidShapeTable(const ShapeTypeTable& t) {
  using namespace shape_table_detail;
  int32_t texts = 0;
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    const ShapeRow& row = t.rows[i];
    for (std::size_t j = i + 1; j < t.rows.size(); ++j) {
      if (IsKey(row.key, t.rows[j].key) || row.param == t.rows[j].param) return false;
    }
    if (row.storage == ShapeStorage::kText && (++texts > 1 || *row.loadCommand == 0)) return false;
    if (row.loadsIntoField && row.storage != ShapeStorage::kFloat) return false;
    if (row.storage == ShapeStorage::kDerived && !row.answered) return false;
  }
  for (const char* key : t.constructorOrder) {
    const ShapeRow* row = FindShapeRow(t, key);
    if (row == nullptr || !Settable(*row)) return false;
  }
  for (const auto& order : {t.saveOrder, t.loadReadOrder}) {
    for (const char* key : order) {
      const ShapeRow* row = FindShapeRow(t, key);
      if (row == nullptr || row->storage == ShapeStorage::kDerived) return false;
    }
  }
  for (const char* key : t.loadApplyOrder) {
    const ShapeRow* row = FindShapeRow(t, key);
    if (row == nullptr || row->loadsIntoField || !Lists(t.loadReadOrder, key)) return false;
    if (!Settable(*row) && row->storage != ShapeStorage::kText) return false;
  }
  if (t.saveOrder.size() > static_cast<std::size_t>(kShapeParamCount) || t.tracks.size() > kMaxShapeTracks ||
      t.recordFacts.size() > kMaxShapeRecordFacts) {
    return false;
  }
  return t.tracks.empty() || IsKey(t.tracks.front().key, kPositionTrack);
}

}  // namespace motes
