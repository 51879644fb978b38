/*
 * Makes chosen library calls fail on purpose and records calls in a trace file, both set up
 * through the environment. Until Load has run, the fault list and the trace path are empty, so
 * CountCall just counts and tracing does nothing. After that, CountCall yields the result to
 * force, if there is one, and TraceCall builds a line that TraceLine appends.
 */
#include "docuworks/standin/standin_hooks.h"

#include <cstdio>
#include <cstdlib>

#include "docuworks/standin/standin_files.h"

namespace limesifter::standin {

void Hooks::Load() {
  if (loaded_) return;
  loaded_ = true;
  if (const char* list = std::getenv("LIMESIFTER_STANDIN_FAULTS")) {
    std::string reason;
    if (auto faults = ParseFaultList(list, &reason)) {
      faults_ = std::move(*faults);
    } else {
      std::fprintf(stderr,
                   "xdwapi stand-in: ignoring LIMESIFTER_STANDIN_FAULTS=\"%s\": "
                   "%s\n",
                   list, reason.c_str());
    }
  }
  if (const char* trace = std::getenv("LIMESIFTER_STANDIN_TRACE")) {
    trace_path_ = trace;
  }
}

std::optional<DwResult> Hooks::CountCall(Operation operation) {
  // Counting comes first, so numbers start at 1: a fault with call 3 hits the third call of its
  // operation. If two faults name the same call, the earlier in the list wins.
  std::uint64_t call = ++calls_[static_cast<int>(operation)];
  for (const Fault& fault : faults_) {
    if (fault.operation == operation && fault.call == call) return fault.result;
  }
  return std::nullopt;
}

void Hooks::TraceCall(Operation operation, const std::string& arguments,
                      DwResult result, const std::string& outputs,
                      bool injected) {
  if (!tracing()) return;
  std::string line = OperationName(operation);
  if (!arguments.empty()) line += " " + arguments;
  line += " -> " + FormatResult(result);
  if (!outputs.empty()) line += " " + outputs;
  if (injected) line += " injected";
  TraceLine(line);
}

void Hooks::TraceLine(const std::string& line) {
  if (!tracing()) return;
  // The write is tried again for later lines; just the warning is limited to one.
  if (!AppendLogLine(trace_path_, line) && !trace_failed_) {
    trace_failed_ = true;
    std::fprintf(stderr, "xdwapi stand-in: cannot write the trace to \"%s\"\n",
                 trace_path_.c_str());
  }
}

std::string FormatResult(DwResult result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
  return text;
}

std::string Quote(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    // Where char is signed, bytes from 0x80 up would be negative without this cast and be escaped
    // as control bytes.
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace limesifter::standin
