# Cross-compiling the 32-bit Windows module with Debian's MinGW-w64 (i686).
# The win32 thread model: the runtime's threads are Windows' own, with no
# threads library linked in. (The posix model links winpthreads, whose TLS
# slot every load of a DLL takes and no unload gives back: a host that loads
# and frees the module runs out of slots.) The C++ library then has no
# std::thread or std::mutex; what needs them uses Windows' primitives.
# Everything of the compiler's runtime is linked in, so the module needs
# nothing beyond Windows' own DLLs and xdwapi.dll. Programs built here run
# under Wine through scripts/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(LIMESIFTER_MINGW_TRIPLE i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${LIMESIFTER_MINGW_TRIPLE}-gcc-win32 REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${LIMESIFTER_MINGW_TRIPLE}-g++-win32 REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${LIMESIFTER_MINGW_TRIPLE}-windres REQUIRED)
find_program(LIMESIFTER_DLLTOOL NAMES ${LIMESIFTER_MINGW_TRIPLE}-dlltool REQUIRED)
find_program(LIMESIFTER_OBJDUMP NAMES ${LIMESIFTER_MINGW_TRIPLE}-objdump REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${LIMESIFTER_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc and libstdc++ go into each module and program. Every
# image is made without a time stamp, so that one source gives one file.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# Small DLLs: each function and datum in a section of its own, which the
# linker drops unless something uses it; optimised for size. (The cache
# entries, since CMake would add its own -O3 or -O2 to the _INIT flags.)
string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,--gc-sections")
foreach(_language C CXX)
  set(CMAKE_${_language}_FLAGS_INIT "-ffunction-sections -fdata-sections")
  set(CMAKE_${_language}_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING
    "Flags of the Release build")
  set(CMAKE_${_language}_FLAGS_RELWITHDEBINFO "-Os -g -DNDEBUG" CACHE STRING
    "Flags of the RelWithDebInfo build (the release package)")
endforeach()

# No folder of the build machine in what is built (file names of the
# sources, the debugging information): the sources are ".", the build
# folder "build".
get_filename_component(_source_dir "${CMAKE_CURRENT_LIST_DIR}" DIRECTORY)
foreach(_language C CXX)
  string(APPEND CMAKE_${_language}_FLAGS_INIT
    " \"-ffile-prefix-map=${_source_dir}=.\""
    " \"-ffile-prefix-map=${CMAKE_BINARY_DIR}=build\"")
endforeach()

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
