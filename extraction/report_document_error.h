#pragma once

#include "core/ports/document_library.h"

namespace limesifter {

struct Platform;

// The user's text for a failed library call's result code.
const char* DocumentErrorText(DwResult code);

// Shows DocumentErrorText(code) in a message box.
void ReportDocumentError(Platform& platform, DwResult code);

}  // namespace limesifter
