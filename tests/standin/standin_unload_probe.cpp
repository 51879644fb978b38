// Loads the stand-in library with dlopen, opens a document and leaves it
// open, then unloads the library, as a host unloads a plug-in and what it
// brought along; for the test that nothing is lost at unload.
//
//   standin_unload_probe LIBRARY DOCUMENT [MARK]
//
// With MARK (a file), "unloaded" is appended to it once dlclose returned.
// Exit status 0, or 1 when a step failed (said on standard error).
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "core/ports/document_library.h"

using limesifter::DwDocument;
using limesifter::DwOpenMode;
using limesifter::DwResult;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: standin_unload_probe LIBRARY DOCUMENT [MARK]\n");
    return 2;
  }
  void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "dlopen: %s\n", ::dlerror());
    return 1;
  }
  using Open = DwResult (*)(const char*, DwDocument*, DwOpenMode*);
  auto open = reinterpret_cast<Open>(::dlsym(library, "DwOpenDocument"));
  if (!open) {
    std::fprintf(stderr, "no DwOpenDocument\n");
    return 1;
  }
  DwOpenMode mode;
  DwDocument document = 0;
  if (open(argv[2], &document, &mode) != 0) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    return 1;
  }
  if (::dlclose(library) != 0) {
    std::fprintf(stderr, "dlclose: %s\n", ::dlerror());
    return 1;
  }
  if (argc > 3) {
    std::FILE* mark = std::fopen(argv[3], "a");
    if (!mark) return 1;
    std::fputs("unloaded\n", mark);
    std::fclose(mark);
  }
  return 0;
}
