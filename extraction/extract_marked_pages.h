// Copying the marked pages of one document into "<base name>-抽出.xdw".
#pragma once

#include <cstdint>
#include <string>

#include "docuworks/document_library.h"

namespace limesifter {

struct Platform;

// Suffix of the output document's name.
inline constexpr char kOutputSuffix[] = "-抽出.xdw";

// False only when the source cannot be opened; every failure has been shown
// to the user by the time it returns.
bool ExtractMarkedPages(Platform& platform, const std::string& source_path,
                        const std::string& folder,
                        const std::string& base_name,
                        const std::uint32_t& style);

// Removes every marker note of every page; false after the first failure,
// which it has reported.
bool RemoveMarkerNotes(Platform& platform, DwDocument document);

}  // namespace limesifter
