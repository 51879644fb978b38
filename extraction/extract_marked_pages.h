// Copying the marked pages of one document into "<base name>-抽出.xdw".
#pragma once

#include <cstdint>
#include <string>

#include "core/command_identity.h"
#include "core/ports/document_library.h"

namespace limesifter {

struct Platform;

// How many more names a later marked page tries when its extraction finds
// the temporary name taken.
constexpr unsigned kMaxTempNameClashes = 16;

// The output goes beside the source: its folder (drive and directory, the
// final separator kept) and its whole base name, then kOutputSuffix. False
// only when the source cannot be opened; every failure has been shown to the
// user by the time it returns.
bool ExtractMarkedPages(Platform& platform, const std::string& source_path,
                        std::uint32_t style);

// Removes every marker note of every page; false after the first failure,
// which it has reported.
bool RemoveMarkerNotes(Platform& platform, DwDocument document);

}  // namespace limesifter
