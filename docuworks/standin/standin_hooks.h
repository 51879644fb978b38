// The stand-in library's test hooks, read from the environment at the first
// call of the process:
//   LIMESIFTER_STANDIN_FAULTS  calls that are to fail (see standin_faults.h);
//                              a malformed value is ignored with one warning
//                              on stderr.
//   LIMESIFTER_STANDIN_TRACE   a file that gets one line per call and, when
//                              the process ends, one line per document still
//                              open.
// Not thread-safe by itself: the library calls it under its own lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "docuworks/document_library.h"
#include "docuworks/standin/standin_faults.h"

namespace limesifter::standin {

class Hooks {
 public:
  // Reads the environment the first time; later calls do nothing.
  void Load();

  // Counts a call of `operation`; the injected result when this call is one
  // that is to fail.
  std::optional<DwResult> CountCall(Operation operation);

  bool tracing() const { return !trace_path_.empty(); }
  // "<operation> <arguments> -> 0x<result>[ <outputs>][ injected]"
  void TraceCall(Operation operation, const std::string& arguments,
                 DwResult result, const std::string& outputs, bool injected);
  void TraceLine(const std::string& line);

 private:
  bool loaded_ = false;
  std::vector<Fault> faults_;
  std::uint64_t calls_[kOperationCount] = {};
  std::string trace_path_;
  bool trace_failed_ = false;
};

// 0x80070057 and so on.
std::string FormatResult(DwResult result);
// A quoted string for a trace line: " and \ escaped, control bytes as \xNN.
std::string Quote(const std::string& utf8);

}  // namespace limesifter::standin
