// The reference scenarios of the fault sweep: which documents are selected,
// under which profile, and what a run that nothing disturbs must write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standin/standin_sketch.h"

namespace limesifter::testing {

struct SweepFile {
  std::string name;  // ASCII, so that the path is the same in every encoding
  std::string text;  // the file's bytes
};

struct SweepScenario {
  std::string name;
  std::vector<SweepFile> files;       // selected in this order
  std::optional<std::uint32_t> style;  // the command's profile; none: no profile
};

// (a) the sample document without a profile; (b) the same with markers
// removed (style 1); (c) three files, the second unmarked; (d) a document
// whose third marked page is its last.
std::vector<SweepScenario> ReferenceScenarios();

// The name of the document written for `source_name`, as the file system
// shows it in UTF-8: "<base name>-抽出.xdw".
std::string OutputName(const std::string& source_name);

// What a clean run writes for a source of this text: every page that bears
// a top-level lime marker, in order, without those markers when `style`
// asks for it. Worked out from the file itself, not from a run.
standin::Sketch ExpectedPages(const std::string& source_text,
                              std::uint32_t style);

// A page without its top-level lime markers.
standin::SketchPage WithoutMarkers(standin::SketchPage page);

}  // namespace limesifter::testing
