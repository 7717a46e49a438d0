# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686).
#   cmake -S . -B build-win32 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DMOTES_TESTS=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(MOTES_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${MOTES_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${MOTES_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${MOTES_MINGW_PREFIX}-windres)
# The DLL is stripped after linking, its symbols kept apart.
set(CMAKE_OBJCOPY ${MOTES_MINGW_PREFIX}-objcopy)
set(CMAKE_STRIP ${MOTES_MINGW_PREFIX}-strip)

# Float arithmetic in SSE2 scalar registers, as on x86-64: the x87 unit
# rounds to 80 bits between operations, so the DLL's particles and edge maps
# would differ from the Linux build's in the last bits (and a truncation
# toward zero of such a value can then differ by a whole unit). Every
# processor the host's Windows versions run on has SSE2.
#
# A caller built with Microsoft's compiler keeps the stack only 4-byte
# aligned, where GCC assumes 16 by default and spills SSE registers with
# aligned stores: with an incoming boundary of 2^2 bytes GCC realigns the
# stack in every function that needs more.
set(MOTES_WIN32_FLAGS "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")
set(CMAKE_C_FLAGS_INIT "${MOTES_WIN32_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${MOTES_WIN32_FLAGS}")

set(CMAKE_FIND_ROOT_PATH /usr/${MOTES_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
