// Shared pieces of the stand-in library's tests: documents written from
// sketches and read back into them, and a way to run calls in a process of
// their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standin/standin_sketch.h"
#include "tests/support/posix_scratch.h"
#include "tests/support/posix_whole_file.h"

namespace limesifter::standin::testing {

// A fresh folder per test, removed whatever its permissions.
using limesifter::testing::ScratchFolder;

using limesifter::testing::ReadWholeFile;
using limesifter::testing::WriteWholeFile;
// Writes the document's text (SketchText) to dir/name, returning the path.
std::string WriteDocument(const ScratchFolder& dir, const std::string& name,
                          const SketchDocument& document);
std::string WriteDocument(const ScratchFolder& dir, const std::string& name,
                          const Sketch& pages);
// The document in the file; nullopt when there is none or it is none.
std::optional<SketchDocument> ReadDocument(const std::string& path);

struct ProbeRun {
  int status = -1;  // exit status; -1 when the probe did not exit normally
  bool timed_out = false;           // killed after its time ran out
  std::vector<std::string> lines;   // its standard output, one per command
  std::string errors;               // its standard error
};
using Environment = std::vector<std::pair<std::string, std::string>>;
// Runs the probe (see standin_probe.cpp) with these arguments. Its
// environment is this process's, without any LIMESIFTER_STANDIN_ variable,
// plus `env`. A probe still running after `seconds` is killed.
ProbeRun RunProbe(const std::vector<std::string>& arguments,
                  const Environment& env = {}, int seconds = 120);
// The same for any program: argv[0] is its path.
ProbeRun RunProgram(const std::vector<std::string>& argv,
                    const Environment& env = {}, int seconds = 120);

}  // namespace limesifter::standin::testing
