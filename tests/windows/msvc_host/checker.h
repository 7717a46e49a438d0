// The Microsoft-ABI host's checks and its calls into the module: every call
// goes through StackCall from the current stack alignment and is one check
// that the stack pointer came back where it must.
#pragma once

#include <cstdint>

#include "tests/windows/msvc_host/stack_call.h"

class Checker {
 public:
  // The stack pointer's remainder mod 16 at the next calls: 0, 4, 8 or 12.
  void SetMisalign(int32_t misalign) { misalign_ = misalign; }
  int32_t Misalign() const { return misalign_; }

  // One check; a failure prints what and the current alignment.
  bool Check(bool ok, const char* what, const char* detail = nullptr);
  int32_t Checks() const { return checks_; }
  int32_t Failures() const { return failures_; }
  // Calls into the module, each one also a check of the stack pointer.
  int32_t Calls() const { return calls_; }

  // A thiscall operation of an object, through the member pointer's slot.
  template <class C, class R, class... P, class... A>
  R Member(const char* name, C* object, R (C::*method)(P...), A... args) {
    return Invoke<R, P...>(name, stack_call::CodeAddress(method), object, true, static_cast<P>(args)...);
  }
  template <class C, class R, class... P, class... A>
  R Member(const char* name, const C* object, R (C::*method)(P...) const, A... args) {
    return Invoke<R, P...>(name, stack_call::CodeAddress(method), const_cast<C*>(object), true,
                           static_cast<P>(args)...);
  }
  // A plain C function (cdecl: the caller pops).
  template <class R, class... P, class... A>
  R Function(const char* name, R (*function)(P...), A... args) {
    return Invoke<R, P...>(name, reinterpret_cast<void*>(function), nullptr, false, static_cast<P>(args)...);
  }
  // Slot `slot` of an object's table, called directly (the deleting
  // destructor, which has no member pointer): thiscall of (flags).
  void* DeletingDestructor(const char* name, void* object, int32_t slot, uint32_t flags);

 private:
  struct StackCheck {
    Checker* checker;
    const char* name;
    stack_call::Report report;
    ~StackCheck() { checker->CheckStack(name, report.espDelta); }
  };
  template <class R, class... P>
  R Invoke(const char* name, void* code, void* self, bool calleePops, P... args) {
    const uint32_t slots[sizeof...(P) + 1] = {stack_call::ToSlot(args)..., 0};
    StackCheck check{this, name, {}};
    return stack_call::Call<R>(&check.report, code, self, slots, static_cast<int32_t>(sizeof...(P)), misalign_,
                               calleePops);
  }
  void CheckStack(const char* name, int32_t espDelta);

  int32_t misalign_ = 0;
  int32_t checks_ = 0;
  int32_t failures_ = 0;
  int32_t calls_ = 0;
};
