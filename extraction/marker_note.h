#pragma once

#include "core/ports/document_library.h"

namespace limesifter {

// A top-level annotation is a marker when it is a sticky note whose fill
// colour reads as lime. A colour that cannot be read never counts as lime.
bool IsMarkerNote(DocumentLibrary& documents, const DwAnnotationInfo& info);

}  // namespace limesifter
