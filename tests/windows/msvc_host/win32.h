// The few Win32 functions the Microsoft-ABI test host calls, declared here
// from their documented signatures (the host is built without any SDK).
// kernel32.def lists them for the import library.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

using Win32Handle = void*;
using Win32Bool = int32_t;
using Win32Dword = uint32_t;
using Win32Proc = int(__stdcall*)();

__declspec(dllimport) Win32Handle __stdcall GetStdHandle(Win32Dword which);
__declspec(dllimport) Win32Bool
    __stdcall WriteFile(Win32Handle file, const void* data, Win32Dword size, Win32Dword* written, void* overlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(uint32_t code);
__declspec(dllimport) Win32Handle __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) Win32Proc __stdcall GetProcAddress(Win32Handle module, const char* name);
__declspec(dllimport) Win32Bool __stdcall FreeLibrary(Win32Handle module);
__declspec(dllimport) Win32Dword __stdcall GetLastError();
__declspec(dllimport) Win32Handle __stdcall GetProcessHeap();
__declspec(dllimport) void* __stdcall HeapAlloc(Win32Handle heap, Win32Dword flags, size_t size);
__declspec(dllimport) Win32Bool __stdcall HeapFree(Win32Handle heap, Win32Dword flags, void* block);

}  // extern "C"

inline constexpr Win32Dword kWin32StdOutput = static_cast<Win32Dword>(-11);
inline constexpr Win32Dword kWin32HeapZeroMemory = 0x00000008;
