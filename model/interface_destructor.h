// The slot an object interface's virtual destructor takes in its table of
// virtual operations, where the host program reads the table by position.
//
// The Windows host program is built with Microsoft's compiler: there a
// virtual destructor is one slot, the deleting destructor, a thiscall
// function of (flags) that destroys the object, frees it when bit 0 of flags
// is set, and returns it. GCC, MinGW included, follows the Itanium C++ ABI
// and gives a virtual destructor two slots (complete and deleting), which
// would move every later operation one slot down. So with MinGW an interface
// declares that single slot itself, keeps its destructor protected (nothing
// deletes through the interface type) and the module's classes implement the
// slot with MOTES_DELETING_DESTRUCTOR. Elsewhere both macros are the plain
// virtual destructor and nothing.
#pragma once

#if defined(_WIN32) && defined(__GNUC__) && !defined(_MSC_VER)

#define MOTES_SINGLE_SLOT_DESTRUCTOR 1

// Replaces `virtual ~Interface() = default;` at its place in the interface;
// leaves the access at public.
#define MOTES_INTERFACE_DESTRUCTOR(Interface)                       \
  virtual void* DeletingDestructor(unsigned int flags) = 0;         \
                                                                    \
 protected:                                                         \
  ~Interface() = default;                                           \
                                                                    \
 public:

// In a class that implements such an interface and has its own virtual
// destructor (GCC places that after the interface's slots).
#define MOTES_DELETING_DESTRUCTOR(Class)                             \
  void* DeletingDestructor(unsigned int flags) override {            \
    if ((flags & 1u) != 0) {                                         \
      delete this;                                                   \
    } else {                                                         \
      this->~Class();                                                \
    }                                                                \
    return this;                                                     \
  }

#else

#define MOTES_SINGLE_SLOT_DESTRUCTOR 0
#define MOTES_INTERFACE_DESTRUCTOR(Interface) virtual ~Interface() = default;
#define MOTES_DELETING_DESTRUCTOR(Class)

#endif
