// The part every emitter shape shares above the host-side base: properties
// kept in a value array and handled from the type's table (setter, getter,
// the kShapeElement child of Save and Load, the editor companion), and the
// random and ordered birth directions.
#pragma once

#include <array>
#include <cstdint>

#include "model/guarded_shape.h"
#include "model/point2.h"
#include "model/shape_base.h"
#include "motes/dom.h"
#include "shapes/shape_tables.h"

namespace motes {

class TableShape : public ShapeBase {
 public:
  // Setter: the base's keys first (a base position may rebuild the point
  // list), then the type's settable rows; an accepted key notifies once. A
  // rebuild that runs out of memory takes the setting back and lets the
  // failure on to the guard, which answers false.
  // Getter: the base first, then the rows the table marks answered.
  bool SetProperty(const char* key, const float* value) override;
  bool GetProperty(const char* key, float* value) override;
  // The base part, the kShapeElement child from the table, then what the
  // type keeps beside it (SaveFurther / LoadFurther). A null node reads and
  // writes nothing and changes nothing.
  int32_t Save(DomElement* node) override;
  int32_t Load(DomElement* node) override;
  // The companion lists the base keys, the saved rows and the tracks.
  EditorCompanion* CreateEditor(void* context) override;

  const ShapeTypeTable& Table() const { return *table_; }

 protected:
  TableShape(void* hostContext, void* owner, const ShapeTypeTable& table);
  TableShape(const TableShape&) = default;
  TableShape& operator=(const TableShape&) = delete;
  ~TableShape() override = default;

  // The clone of a shape of type T, built as the factories build shapes
  // (with the guarded interface): a member-wise copy of the source with
  // handle 0 and the base part completed. Null when it cannot be allocated;
  // an allocation failure inside the copy propagates to the guard.
  template <class T>
  static T* CloneOf(const T& source) {
    T* copy = new (std::nothrow) GuardedShape<T>(source);
    if (copy != nullptr) {
      copy->SetHandle(0);
      copy->FinishClone(source);
    }
    return copy;
  }

  // The constructor's SetProperty calls, each with its row's default. Called
  // by the most derived constructor, once the type's hooks are in place.
  void SetConstructorDefaults();

  float Float(ShapeParam p) const { return values_[static_cast<std::size_t>(p)].number; }
  int32_t Integer(ShapeParam p) const { return values_[static_cast<std::size_t>(p)].integer; }

  // What the rows leave to the type.
  // Rebuilds the point list (rows marked so, and base positions where the
  // table says).
  virtual void Rebuild();
  // After a row's value is stored, before any rebuild.
  virtual void Stored(ShapeParam param);
  // kDerived rows: the answer, written into the caller's slot.
  virtual void ReadDerived(ShapeParam param, float* slot) const;
  // kText rows: the text, zero-terminated.
  virtual const char* Text(ShapeParam param) const;
  // What the document holds after the kShapeElement child: points, tracks.
  virtual void SaveFurther(DomElement* node);
  virtual void LoadFurther(DomElement* node);

  // One Random draw turned into a direction within the spread.
  Point2 RandomDirection();
  // Direction number i of an ordered fan of n (n >= 1).
  Point2 OrderedDirection(int32_t i, int32_t n) const;
  // Multiplies y by the host's vertical direction factor (GetScaleFactor(2)).
  void ScaleVertical(Point2* direction);

 private:
  struct ShapeValue {
    float number = 0.0f;  // kFloat rows
    int32_t integer = 0;  // kFlag and kCount rows
  };

  const ShapeRow* FindRow(const char* key) const;
  void Store(const ShapeRow& row, const float* slot);
  void SaveShapeElement(DomElement* node);
  void LoadShapeElement(DomElement* node);

  const ShapeTypeTable* table_;
  std::array<ShapeValue, kShapeParamCount> values_{};
};

}  // namespace motes
