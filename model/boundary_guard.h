// The one place where an exception stops: every call the host makes into
// the module (an entry point or an operation of an object interface) runs
// its body through Guarded, which answers the operation's failure value
// instead of letting the exception unwind into the host. The host is
// foreign code (built by another compiler, with other unwinding tables), so
// an exception that reached it would end the host's process.
//
// What that guarantees, exactly: no exception raised by the module's own
// code or by the C++ runtime it carries leaves an operation the host
// called. An exception the host throws out of one of its own callbacks
// (a HostServices operation, a document node) while the module runs is
// the host's: the Linux build shares its host's C++ runtime and unwinder,
// so such an exception unwinds through the module's frames and stops here
// too, whatever its type; the 32-bit Windows DLL unwinds with DWARF tables
// of its own, and a host built with Microsoft's compiler raises its
// exceptions as structured exceptions, which pass through the DLL's frames
// to the host without reaching this catch or running the DLL's
// destructors (the object is left as it was at the throw, and may leak
// what it held then). A host must not let exceptions out of its callbacks.
//
// What gets here is almost always std::bad_alloc: the module's own code
// keeps its state whole when an allocation fails (containers grown before
// anything is taken from the host, owners that release in destructors), so
// the object stays usable and nothing leaks after a failed call.
#pragma once

#include <utility>

namespace motes {

template <class Result, class Body>
Result Guarded(Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return failure;
  }
}

// For operations without a result: a failure changes nothing the caller
// can see beyond what the operation had done when it ran out.
template <class Body>
void Guarded(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

}  // namespace motes
