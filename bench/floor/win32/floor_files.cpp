// The floor's file calls on Windows: CreateFileA, ReadFile or WriteFile,
// CloseHandle, DeleteFileA, as the stand-in library and the plug-in make
// them.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "bench/floor/floor_files.h"

namespace floor_bench {
namespace {

// Overwritten by each failure and left alone by success; Failure() hands out a copy.
std::string g_failure;

bool Fail(const char* call, const std::string& path, DWORD error) {
  g_failure =
      std::string(call) + " " + path + ": error " + std::to_string(error);
  return false;
}

// The largest piece one call moves: a DWORD's worth, kept well below it.
DWORD Piece(std::size_t left) {
  // A 64-bit size may not fit the DWORD that ReadFile and WriteFile take, and a plain cast would
  // drop its high bits. The limit is 256 MiB: with 600 MiB left, full calls move 256, 256 and then
  // 88 MiB.
  return left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
}

}  // namespace

bool ReadWholeFile(const std::string& path, char* bytes, std::size_t size) {
  // Without the share modes for writing and deletion, the open would fail while another handle has
  // the file open for either.
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE |
                                  FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Fail("CreateFileA", path, ::GetLastError());
  }
  std::size_t got = 0;
  // A call may move less than asked, so offset and remainder are worked out anew from got. With
  // size 0 the file is only opened and closed.
  while (got < size) {
    DWORD read = 0;
    if (!::ReadFile(file, bytes + got, Piece(size - got), &read, nullptr) ||
        read == 0) {
      DWORD error = read == 0 ? ERROR_HANDLE_EOF : ::GetLastError();
      ::CloseHandle(file);
      return Fail("ReadFile", path, error);
    }
    got += read;
  }
  if (!::CloseHandle(file)) return Fail("CloseHandle", path, ::GetLastError());
  return true;
}

bool WriteWholeFile(const std::string& path, const char* bytes,
                    std::size_t size, bool exclusive) {
  // Share mode 0 keeps other opens out until the handle is closed. CREATE_NEW fails when the name
  // exists; CREATE_ALWAYS empties an existing file.
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                              exclusive ? CREATE_NEW : CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Fail("CreateFileA", path, ::GetLastError());
  }
  std::size_t done = 0;
  while (done < size) {
    DWORD written = 0;
    if (!::WriteFile(file, bytes + done, Piece(size - done), &written,
                     nullptr) ||
        written == 0) {
      DWORD error = written == 0 ? ERROR_WRITE_FAULT : ::GetLastError();
      ::CloseHandle(file);
      return Fail("WriteFile", path, error);
    }
    done += written;
  }
  if (!::CloseHandle(file)) return Fail("CloseHandle", path, ::GetLastError());
  return true;
}

bool RemoveFile(const std::string& path) {
  // WriteWholeFile and ReadWholeFile close their handles before they return, so neither holds up
  // the deletion.
  if (!::DeleteFileA(path.c_str())) {
    return Fail("DeleteFileA", path, ::GetLastError());
  }
  return true;
}

std::string Failure() { return g_failure; }

}  // namespace floor_bench
