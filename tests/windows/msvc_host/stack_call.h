// Calls into the module from a chosen stack alignment, checking the stack
// pointer after each (stack_call.S). Member operations are called through
// member function pointers, so that the slot each call reaches is the one
// this compiler lays out from the module's own interface headers: a virtual
// member's pointer is a small thunk that jumps through the object's table.
#pragma once

#include <cstdint>
#include <cstring>

struct StackCallSpec {
  void* function;
  void* thisPointer;
  const uint32_t* args;
  int32_t count;
  int32_t misalign;
  int32_t calleePops;
  int32_t espDelta;
  uint32_t edx;
};
static_assert(sizeof(StackCallSpec) == 32);

extern "C" uint32_t __cdecl StackCall(StackCallSpec* spec);
extern "C" uint32_t __cdecl StackPointerBeforeCall();

namespace stack_call {

// One 4-byte stack slot per argument: every argument type that crosses the
// boundary is a pointer, a 32-bit integer, a float or a bool.
template <class T>
uint32_t ToSlot(T value) {
  static_assert(sizeof(T) <= 4, "arguments are passed in one 4-byte slot");
  uint32_t slot = 0;
  std::memcpy(&slot, &value, sizeof value);
  return slot;
}
inline uint32_t ToSlot(bool value) { return value ? 1u : 0u; }

template <class R>
R FromResult(uint32_t eax) {
  static_assert(sizeof(R) <= 4, "results come back in EAX");
  R result;
  std::memcpy(&result, &eax, sizeof result);
  return result;
}
template <>
inline bool FromResult<bool>(uint32_t eax) {
  return (eax & 0xFFu) != 0;
}
template <>
inline void FromResult<void>(uint32_t) {}

// The code address a member function pointer holds (single inheritance:
// one pointer, to the function or to its virtual-call thunk).
template <class Member>
void* CodeAddress(Member member) {
  static_assert(sizeof(Member) == sizeof(void*), "a single-inheritance member pointer");
  void* address = nullptr;
  std::memcpy(&address, &member, sizeof address);
  return address;
}

// The table slot a virtual-call thunk jumps through: it reads
// `mov eax, [ecx]` then `jmp [eax + disp8]` or `jmp [eax + disp32]`.
// -1 when the code is not such a thunk.
int32_t ThunkSlot(const void* code);

// Filled by the caller of a check: the last call's stack pointer report.
struct Report {
  int32_t espDelta = 0;
};

template <class R>
R Call(Report* report, void* function, void* self, const uint32_t* args, int32_t count, int32_t misalign,
       bool calleePops) {
  StackCallSpec spec{function, self, args, count, misalign, calleePops ? 1 : 0, 0, 0};
  const uint32_t eax = StackCall(&spec);
  report->espDelta = spec.espDelta;
  return FromResult<R>(eax);
}

}  // namespace stack_call
