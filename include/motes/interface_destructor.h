// The rules that keep the object interfaces' tables of virtual operations
// the same for the module and for a host built with another compiler. The
// Windows host program is built with Microsoft's compiler and calls every
// operation by its slot number; the module is built with GCC (MinGW-w64 for
// Windows). Every interface that crosses the boundary (EmitterShape,
// EffectObject, EditableObject, EditorCompanion, HostServices, DomElement,
// DomElementList) follows them:
//
// 1. No overloaded virtual operations. Microsoft's compiler gathers the
//    overloads of one name into neighbouring slots in an order of its own,
//    GCC keeps declaration order: every slot after the first overload could
//    differ. One name, one slot.
// 2. No struct or class returned by value; results come back through
//    out-parameters (or as a pointer or an integer). For an 8-byte struct
//    MinGW returns EDX:EAX while Microsoft's compiler passes a hidden
//    pointer to a member function's result, which also moves every argument.
// 3. One destructor slot. Microsoft's compiler gives a virtual destructor
//    one slot, the deleting destructor: a thiscall function of (flags) that
//    destroys the object, frees it when bit 0 of flags is set, and returns
//    it. GCC follows the Itanium C++ ABI and gives it two (complete and
//    deleting), which moves every later slot down by one; even a destructor
//    that stands last would make a slot appended after it off by one. So with
//    MinGW an interface declares that single slot itself
//    (MOTES_INTERFACE_DESTRUCTOR, at the destructor's place in the table),
//    keeps its real destructor protected and non-virtual (nothing deletes
//    through the interface type), and the module's classes implement the
//    slot with MOTES_DELETING_DESTRUCTOR. Hosts end objects with their
//    Destroy or Release operations, but a host built with Microsoft's
//    compiler may call the deleting destructor as well.
// 4. thiscall: the object in ECX, the arguments on the stack, popped by the
//    callee. Both compilers use it for member functions on 32-bit x86 (GCC
//    since 4.7), so nothing is declared; no operation is variadic (that
//    would be cdecl) and none names a calling convention of its own.
// 5. Fixed-size types only: int32_t rather than long or int where the size
//    matters, bool as one byte, WideChar (two bytes), enums of a fixed
//    underlying type, pointers. Records a host reads at fixed offsets are
//    standard-layout structs with static_asserts on their layout
//    (BitmapData, FileNamePair).
// 6. Single inheritance within one interface, no virtual bases. An object
//    that presents a second interface hands out a pointer to it (for
//    example GetEditable); the module's compiler makes the adjusting thunks.
// 7. Operations are appended, never inserted: a slot keeps its number.
// 8. Each interface header compiles on its own against a bare standard
//    library (<cstdint>, <cstddef> only) and next to <windows.h>, so a host
//    can include it anywhere.
//
// Off Windows both macros are the plain virtual destructor and nothing.
#pragma once

#if defined(_WIN32) && defined(__GNUC__) && !defined(_MSC_VER)

#define MOTES_SINGLE_SLOT_DESTRUCTOR 1

// Replaces `virtual ~Interface() = default;` at its place in the interface;
// leaves the access at public.
#define MOTES_INTERFACE_DESTRUCTOR(Interface)               \
  virtual void* DeletingDestructor(unsigned int flags) = 0; \
                                                            \
 protected:                                                 \
  ~Interface() = default;                                   \
                                                            \
 public:

// In a class that implements such an interface and has its own virtual
// destructor (GCC places that after the interface's slots).
#define MOTES_DELETING_DESTRUCTOR(Class)                  \
  void* DeletingDestructor(unsigned int flags) override { \
    if ((flags & 1u) != 0) {                              \
      delete this;                                        \
    } else {                                              \
      this->~Class();                                     \
    }                                                     \
    return this;                                          \
  }

#else

#define MOTES_SINGLE_SLOT_DESTRUCTOR 0
#define MOTES_INTERFACE_DESTRUCTOR(Interface) virtual ~Interface() = default;
#define MOTES_DELETING_DESTRUCTOR(Class)

#endif
