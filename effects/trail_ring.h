// The past positions of one trail, kept in its record's side bytes: a
// small header (how many positions are held, and where the newest is) and
// a ring of positions in frame units. The ring's capacity is the side
// size's, so a trail length edited while trails live is a new layout of
// the same bytes (Relayout), not a change to the records.
//
// Memory per trail: 8 bytes of header plus 8 bytes per position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/point2.h"

namespace motes {

class TrailRing {
 public:
  static constexpr std::size_t kHeaderBytes = 2 * sizeof(int32_t);

  // Side bytes for a ring of `positions`.
  static constexpr std::size_t BytesFor(int32_t positions) {
    return kHeaderBytes + static_cast<std::size_t>(positions < 0 ? 0 : positions) * sizeof(Point2);
  }

  // Over a record's side bytes (null or too short for a header: a ring
  // that holds nothing and takes nothing).
  TrailRing(unsigned char* bytes, std::size_t size)
      : bytes_(size >= kHeaderBytes ? bytes : nullptr),
        capacity_(bytes_ != nullptr ? static_cast<int32_t>((size - kHeaderBytes) / sizeof(Point2)) : 0) {
    if (bytes_ != nullptr) {
      std::memcpy(&count_, bytes_, sizeof count_);
      std::memcpy(&newest_, bytes_ + sizeof count_, sizeof newest_);
      // Side bytes are plain data (a snapshot restores them raw): a header
      // no ring of this size could hold reads as an empty ring.
      if (count_ < 0 || count_ > capacity_ || newest_ < 0 || newest_ >= (capacity_ > 0 ? capacity_ : 1)) {
        count_ = 0;
        newest_ = 0;
      }
    }
  }

  int32_t Capacity() const { return capacity_; }
  int32_t Count() const { return count_; }

  // Position `age` steps back: 0 is the newest held (< Count()).
  Point2 At(int32_t age) const {
    int32_t slot = newest_ - age;
    if (slot < 0) slot += capacity_;
    Point2 p;
    std::memcpy(&p, bytes_ + kHeaderBytes + static_cast<std::size_t>(slot) * sizeof(Point2), sizeof p);
    return p;
  }

  // Takes a position as the newest; when full, the oldest goes.
  void Push(const Point2& p) {
    if (capacity_ == 0) return;
    newest_ = count_ == 0 ? 0 : (newest_ + 1 == capacity_ ? 0 : newest_ + 1);
    if (count_ < capacity_) ++count_;
    std::memcpy(bytes_ + kHeaderBytes + static_cast<std::size_t>(newest_) * sizeof(Point2), &p, sizeof p);
    StoreHeader();
  }

  // The newest positions of the ring in `from` carried into the ring in
  // `to` (zeroed, another capacity), as many as it holds.
  static void Relayout(const unsigned char* from, std::size_t fromBytes, unsigned char* to, std::size_t toBytes) {
    const TrailRing source(const_cast<unsigned char*>(from), fromBytes);
    TrailRing target(to, toBytes);
    const int32_t keep = source.Count() < target.Capacity() ? source.Count() : target.Capacity();
    for (int32_t age = keep - 1; age >= 0; --age) target.Push(source.At(age));
  }

 private:
  void StoreHeader() {
    std::memcpy(bytes_, &count_, sizeof count_);
    std::memcpy(bytes_ + sizeof count_, &newest_, sizeof newest_);
  }

  unsigned char* bytes_;
  int32_t capacity_;
  int32_t count_ = 0;
  int32_t newest_ = 0;
};

}  // namespace motes
