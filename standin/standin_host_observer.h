// The stand-in library tells a host that wants to know which documents it is
// asked to open: when the process exports a C function named
// kOpenObserverSymbol (the native command-line host does; other hosts do
// not), every DwOpenDocument hands it the path (code page 932, as the
// library receives it) and the access asked for, before the document is
// opened or the call fails.
#pragma once

#include <cstdint>

#include "core/ports/document_library.h"

namespace limesifter::standin {

constexpr char kOpenObserverSymbol[] = "limesifter_host_document_opened";
using OpenObserver = void (*)(const char* path, std::int32_t access);

// Calls the host's observer, if there is one. One implementation per
// platform: the lookup is the system's.
void TellHostOfOpen(const char* path, const DwOpenMode* mode) noexcept;

}  // namespace limesifter::standin
