/*
 * Keeps the running counts of checks, failures and calls, and prints failures as they happen. A
 * call into the module is wrapped in a StackCheck, whose destructor passes the measured stack
 * pointer change to CheckStack after the call returns. ThunkSlot is separate: it decodes machine
 * code to find a table slot.
 */
#include "tests/windows/msvc_host/checker.h"

#include "tests/windows/msvc_host/console.h"

bool Checker::Check(bool ok, const char* what, const char* detail) {
  ++checks_;
  if (!ok) {
    ++failures_;
    Console::Text("FAILED (stack at ");
    Console::Number(misalign_);
    Console::Text(" mod 16): ");
    Console::Text(what);
    if (detail != nullptr) {
      Console::Text(": ");
      Console::Text(detail);
    }
    Console::NewLine();
  }
  return ok;
}

void Checker::CheckStack(const char* name, int32_t espDelta) {
  ++calls_;
  if (espDelta == 0) {
    Check(true, name);
    return;
  }
  Check(false, name, "the stack pointer moved");
  Console::Text("  by ");
  Console::Number(espDelta);
  Console::Line(" bytes");
}

void* Checker::DeletingDestructor(const char* name, void* object, int32_t slot, uint32_t flags) {
  // The object's first word points to its function table.
  void* const* table = *static_cast<void* const* const*>(object);
  const uint32_t args[1] = {flags};
  StackCheck check{this, name, {}};
  return stack_call::Call<void*>(&check.report, table[slot], object, args, 1, misalign_, true);
}

// Returns the slot a virtual call thunk jumps through, or -1 for other code. For the bytes 8B 01
// FF 60 14 the displacement is 0x14, so the slot is 20 / 4 = 5.
int32_t stack_call::ThunkSlot(const void* code) {
  const auto* b = static_cast<const uint8_t*>(code);
  // mov eax, [ecx]
  if (b[0] != 0x8B || b[1] != 0x01) return -1;
  // Either jmp dword ptr [eax + disp], or mov eax, [eax + disp] then jmp eax;
  // the displacement is absent, 8 or 32 bits.
  const bool jumps = b[2] == 0xFF;
  if (!jumps && b[2] != 0x8B) return -1;
  const uint8_t expected = jumps ? 0x20 : 0x00;
  int32_t displacement = 0;
  int32_t length = 4;
  if (b[3] == expected) {
    displacement = 0;
  } else if (b[3] == (expected | 0x40)) {
    displacement = static_cast<int8_t>(b[4]);
    length = 5;
  } else if (b[3] == (expected | 0x80)) {
    std::memcpy(&displacement, b + 4, 4);
    length = 8;
  } else {
    return -1;
  }
  // jmp eax
  if (!jumps && (b[length] != 0xFF || b[length + 1] != 0xE0)) return -1;
  return displacement / 4;
}
