// Marker notes, and the walk that finding marked pages and removing their
// markers share: a document's pages in order and, on each page, its top-level
// annotations from the first until the first marker note.
#pragma once

#include <cstdint>

#include "core/ports/document_library.h"

namespace limesifter {

struct Platform;

// A top-level annotation is a marker when it is a sticky note whose fill
// colour reads as lime. A colour that cannot be read never counts as lime.
bool IsMarkerNote(DocumentLibrary& documents, const DwAnnotationInfo& info);

// The pages of `document`, by DwGetDocumentInfo; none when it fails.
std::int32_t PageCount(DocumentLibrary& documents, DwDocument document);

enum class MarkerLookup { kFound, kNone, kFailed };

// Reads the page's information, then its top-level annotations one by one
// from the first, and stops at the first marker note, whose record goes to
// *marker. kFailed when a call failed, which has then been reported.
MarkerLookup FindMarkerNote(Platform& platform, DwDocument document,
                            std::int32_t page, DwAnnotationInfo* marker);

}  // namespace limesifter
