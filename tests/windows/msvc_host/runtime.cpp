// The little of a C and C++ runtime that the Microsoft-ABI test host needs,
// since it links no runtime library at all (/nodefaultlib): the memory
// functions the compiler may call, operator new and delete over the process
// heap, the pure-call handler and the marker the compiler asks for when
// floating point is used. Built with -fno-builtin, so that these loops stay
// loops rather than becoming calls to themselves.
#include <cstddef>
#include <cstdint>

#include "tests/windows/msvc_host/console.h"
#include "tests/windows/msvc_host/win32.h"

extern "C" {

// The compiler emits a reference to this symbol in every object that uses
// floating point; the runtime normally defines it.
int _fltused = 0x9875;

void* memcpy(void* target, const void* source, size_t size) {
  auto* t = static_cast<unsigned char*>(target);
  const auto* s = static_cast<const unsigned char*>(source);
  for (size_t i = 0; i < size; ++i) t[i] = s[i];
  return target;
}

void* memmove(void* target, const void* source, size_t size) {
  auto* t = static_cast<unsigned char*>(target);
  const auto* s = static_cast<const unsigned char*>(source);
  if (t < s) {
    for (size_t i = 0; i < size; ++i) t[i] = s[i];
  } else {
    for (size_t i = size; i > 0; --i) t[i - 1] = s[i - 1];
  }
  return target;
}

void* memset(void* target, int value, size_t size) {
  auto* t = static_cast<unsigned char*>(target);
  for (size_t i = 0; i < size; ++i) t[i] = static_cast<unsigned char>(value);
  return target;
}

int memcmp(const void* a, const void* b, size_t size) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < size; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

size_t strlen(const char* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

int strcmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const auto x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

// A pure virtual function was called: an object's table is not what this
// host's compiler laid out.
int __cdecl _purecall() {
  Console::Line("FAILED: a pure virtual call");
  ExitProcess(3);
}

}  // extern "C"

namespace {

void* Allocate(size_t size) {
  void* block = HeapAlloc(GetProcessHeap(), kWin32HeapZeroMemory, size == 0 ? 1 : size);
  if (block == nullptr) {
    Console::Line("FAILED: out of memory");
    ExitProcess(4);
  }
  return block;
}

void Free(void* block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, size_t) noexcept { Free(block); }
void operator delete[](void* block, size_t) noexcept { Free(block); }
