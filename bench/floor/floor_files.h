// The file calls the floor makes, one implementation per platform: the same
// system calls the stand-in library and the plug-in use for the same work.
#pragma once

#include <cstddef>
#include <string>

namespace floor_bench {

// Each answers false when a call failed; Failure() then says which and why.

// Opens an existing file, reads `size` bytes into `bytes` and closes it.
bool ReadWholeFile(const std::string& path, char* bytes, std::size_t size);

// Creates the file (failing when it exists if `exclusive`, else truncating
// it), writes `size` bytes and closes it.
bool WriteWholeFile(const std::string& path, const char* bytes,
                    std::size_t size, bool exclusive);

bool RemoveFile(const std::string& path);

std::string Failure();

}  // namespace floor_bench
