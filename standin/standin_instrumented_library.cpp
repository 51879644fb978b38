/*
 * Each library call goes through Perform as three lambdas: one that makes the text of its
 * arguments, one that calls the library below, and one that makes the text of what came back.
 * Perform holds one lock from the counting to the trace line, and the configuring and querying
 * methods take the same lock, so a change of plan, recording or trace file falls between two
 * calls, not inside one. The bodies of open and close also keep the list of open documents, which
 * depends on the library below having answered with success. The remaining functions turn names,
 * paths and results into text for the trace.
 */
#include "standin/standin_instrumented_library.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "standin/standin_files.h"

namespace limesifter::standin {
namespace {

std::string Number(const char* name, long long value) {
  return std::string(name) + "=" + std::to_string(value);
}

// A null path is written without quotes, so it can be told from a file named null, which gives
// path="null".
std::string PathArgument(const char* path) {
  return path ? "path=" + Quote(DisplayPath(path)) : "path=null";
}

// 0x80070057 and so on.
std::string FormatResult(DwResult result) {
  char text[16];
  // Printed as an unsigned 32-bit pattern: ten characters and the terminator, which fit the 16
  // bytes.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
  return text;
}

}  // namespace

std::string CallRecord::Line() const {
  // Each optional part brings its own leading blank, so an empty one leaves no double blank. Page
  // info for page 2 of document 1 that succeeds with three annotations ends in "doc=1 page=2 ->
  // 0x00000000 annotations=3".
  std::string line = OperationName(operation);
  if (!arguments.empty()) line += " " + arguments;
  line += " -> " + FormatResult(result);
  if (!outputs.empty()) line += " " + outputs;
  if (injected) line += " injected";
  return line;
}

InstrumentedDocumentLibrary::InstrumentedDocumentLibrary(
    DocumentLibrary& inner, Cancellation* cancellation)
    : inner_(inner), cancellation_(cancellation) {}

// Runs before the call's body. For a save or an extraction with a Cancellation at hand the signal
// is only armed here and comes while the body runs; otherwise it is raised at once, and if its
// handler returns, the call goes on as usual.
void InstrumentedDocumentLibrary::RaiseDuring(Operation operation, int signal) {
  const bool writes = operation == Operation::kSaveDocument ||
                      operation == Operation::kExtractPage;
  if (writes && cancellation_) {
    cancellation_->RaiseOnceWritten(signal);
  } else {
    std::raise(signal);
  }
}

void InstrumentedDocumentLibrary::SetFaults(FaultPlan plan) {
  std::lock_guard<CallLock> lock(mutex_);
  faults_ = std::move(plan);
}

void InstrumentedDocumentLibrary::RecordCalls(bool on) {
  std::lock_guard<CallLock> lock(mutex_);
  // Turning recording off keeps the records made so far; Calls still returns them.
  recording_ = on;
}

void InstrumentedDocumentLibrary::TraceTo(std::string native_path) {
  std::lock_guard<CallLock> lock(mutex_);
  trace_path_ = std::move(native_path);
  // A new destination gets its own warning if it cannot be written.
  trace_failed_ = false;
}

// Takes no lock itself: SetFaults and TraceTo each take it. A variable that is not set leaves the
// present setting alone.
void InstrumentedDocumentLibrary::ConfigureFromEnvironment() {
  if (const char* list = std::getenv("LIMESIFTER_STANDIN_FAULTS")) {
    std::string reason;
    if (auto faults = ParseFaultList(list, &reason)) {
      SetFaults(FaultPlan(*faults));
    } else {
      std::fprintf(stderr,
                   "xdwapi stand-in: ignoring LIMESIFTER_STANDIN_FAULTS=\"%s\": "
                   "%s\n",
                   list, reason.c_str());
    }
  }
  if (const char* trace = std::getenv("LIMESIFTER_STANDIN_TRACE")) {
    TraceTo(trace);
  }
}

// Includes calls answered by the fault plan, since Perform counts before it asks the plan.
std::uint64_t InstrumentedDocumentLibrary::CallCount(Operation operation) const {
  std::lock_guard<CallLock> lock(mutex_);
  return counts_[static_cast<int>(operation)];
}

// Returns copies in the order the calls were made, so the result stays as it is while further
// calls are recorded.
std::vector<CallRecord> InstrumentedDocumentLibrary::Calls(
    std::vector<Operation> operations) const {
  std::lock_guard<CallLock> lock(mutex_);
  std::vector<CallRecord> calls;
  for (const CallRecord& call : calls_) {
    if (operations.empty() ||
        std::find(operations.begin(), operations.end(), call.operation) !=
            operations.end()) {
      calls.push_back(call);
    }
  }
  return calls;
}

std::vector<OpenRecord> InstrumentedDocumentLibrary::OpenDocuments() const {
  std::lock_guard<CallLock> lock(mutex_);
  std::vector<OpenRecord> open;
  for (const auto& [document, path] : open_) open.push_back({document, path});
  return open;
}

void InstrumentedDocumentLibrary::TraceOpenDocuments() {
  // Making the text can run out of memory; nothing thrown here reaches the caller, which may be on
  // its way out of the process.
  try {
    std::lock_guard<CallLock> lock(mutex_);
    if (trace_path_.empty()) return;
    for (const auto& [document, path] : open_) {
      TraceLine(Number("open-at-exit doc", document) + " path=" +
                Quote(DisplayPath(path)));
    }
  } catch (...) {
    // Nothing more can be reported.
  }
}

// The caller holds mutex_, which guards the path and the flag.
void InstrumentedDocumentLibrary::TraceLine(const std::string& line) {
  if (trace_path_.empty()) return;
  // The append comes first in the condition, so it is tried for every line even after a failure;
  // the flag silences only repeated warnings.
  if (!AppendLogLine(trace_path_, line) && !trace_failed_) {
    trace_failed_ = true;
    std::fprintf(stderr, "xdwapi stand-in: cannot write the trace to \"%s\"\n",
                 trace_path_.c_str());
  }
}

// Asks inner_ directly. Going through this object's own DwGetDocumentInfo would enter Perform
// again while its lock is held, count the question as a call and let the fault plan answer it.
std::int32_t InstrumentedDocumentLibrary::PageCount(DwDocument document) {
  DwDocumentInfo info;
  return DwFailed(inner_.DwGetDocumentInfo(document, &info)) ? -1
                                                              : info.pageCount;
}

// Counts the call; answers the planned failure instead when one is due;
// records and traces it. `arguments` and `outputs` make text only when
// someone is looking.
template <typename Arguments, typename Body, typename Outputs>
DwResult InstrumentedDocumentLibrary::Perform(Operation operation,
                                              Arguments arguments, Body body,
                                              Outputs outputs) noexcept {
  try {
    // Held while the body runs too: the bodies change open_, and trace lines must come out in the
    // order of the calls.
    std::lock_guard<CallLock> lock(mutex_);
    // Raised before use, so the first call of an operation is number 1. The third save is call 3
    // of its operation, however many other calls came between.
    std::uint64_t call = ++counts_[static_cast<int>(operation)];
    const int signal = faults_.empty() ? 0 : faults_.SignalFor(operation, call);
    if (signal != 0) RaiseDuring(operation, signal);
    std::optional<DwResult> injected =
        faults_.empty() ? std::nullopt : faults_.ResultFor(operation, call);
    // A planned result skips the body, and with it the changes to open_: a close answered this way
    // leaves its document listed as open.
    DwResult result = injected ? *injected : body();
    // A file that never got that far: the signal still comes in this call.
    if (signal != 0 && cancellation_) cancellation_->Disarm();
    if (Observing()) {
      try {
        CallRecord record;
        record.operation = operation;
        record.arguments = arguments();
        record.result = result;
        // Outputs read through the caller's pointers, which hold an answer only if the library
        // below ran and succeeded. A planned result that counts as success has filled in nothing,
        // so it must not be read either.
        if (!injected && !DwFailed(result)) record.outputs = outputs();
        record.injected = injected.has_value();
        TraceLine(record.Line());
        // Comes after the trace line, because the move empties the record.
        if (recording_) calls_.push_back(std::move(record));
      } catch (...) {
        // The call has been made; a record that could not be put together
        // must not turn its result into a failure.
      }
    }
    return result;
  } catch (const std::bad_alloc&) {
    // Perform is noexcept, so whatever is thrown outside the recording step has to become a result
    // here or below.
    return kDwOutOfMemory;
  } catch (...) {
    return kDwFailure;
  }
}

DwResult InstrumentedDocumentLibrary::DwOpenDocument(const char* path,
                                                     DwDocument* document,
                                                     DwOpenMode* mode) {
  return Perform(
      Operation::kOpenDocument,
      [&] {
        std::string text = PathArgument(path);
        if (mode) text += " " + Number("access", mode->access);
        return text;
      },
      [&] {
        DwResult r = inner_.DwOpenDocument(path, document, mode);
        // The handle is read only after success. If a handle is given out again, the new path
        // replaces the old one.
        if (!DwFailed(r)) open_[*document] = path;
        return r;
      },
      [&] { return Number("doc", *document); });
}

DwResult InstrumentedDocumentLibrary::DwCloseDocument(DwDocument document,
                                                      void* reserved) {
  return Perform(
      Operation::kCloseDocument, [&] { return Number("doc", document); },
      [&] {
        DwResult r = inner_.DwCloseDocument(document, reserved);
        // A failed close keeps the document listed, so it still appears in OpenDocuments and in
        // the lines written at exit.
        if (!DwFailed(r)) open_.erase(document);
        return r;
      },
      [] { return std::string(); });
}

DwResult InstrumentedDocumentLibrary::DwGetDocumentInfo(DwDocument document,
                                                        DwDocumentInfo* info) {
  return Perform(
      Operation::kGetDocumentInfo, [&] { return Number("doc", document); },
      [&] { return inner_.DwGetDocumentInfo(document, info); },
      [&] { return Number("pages", info->pageCount); });
}

DwResult InstrumentedDocumentLibrary::DwGetPageInfo(DwDocument document,
                                                    std::int32_t page,
                                                    DwPageInfo* info) {
  return Perform(
      Operation::kGetPageInfo,
      [&] { return Number("doc", document) + " " + Number("page", page); },
      [&] { return inner_.DwGetPageInfo(document, page, info); },
      [&] { return Number("annotations", info->annotationCount); });
}

DwResult InstrumentedDocumentLibrary::DwExtractPage(DwDocument document,
                                                    std::int32_t page,
                                                    const char* path,
                                                    void* reserved) {
  return Perform(
      Operation::kExtractPage,
      [&] {
        return Number("doc", document) + " " + Number("page", page) + " " +
               PathArgument(path);
      },
      [&] { return inner_.DwExtractPage(document, page, path, reserved); },
      [] { return std::string(); });
}

DwResult InstrumentedDocumentLibrary::DwSaveDocument(DwDocument document,
                                                     void* reserved) {
  return Perform(
      Operation::kSaveDocument, [&] { return Number("doc", document); },
      [&] { return inner_.DwSaveDocument(document, reserved); },
      [] { return std::string(); });
}

DwResult InstrumentedDocumentLibrary::DwGetAnnotationInfo(
    DwDocument document, std::int32_t page, DwAnnotation parent,
    std::int32_t index, DwAnnotationInfo* info, void* reserved) {
  return Perform(
      Operation::kGetAnnotationInfo,
      [&] {
        return Number("doc", document) + " " + Number("page", page) + " " +
               Number("parent", parent) + " " + Number("index", index);
      },
      [&] {
        return inner_.DwGetAnnotationInfo(document, page, parent, index, info,
                                          reserved);
      },
      [&] {
        return Number("annotation", info->handle) + " " +
               Number("type", info->type) + " " +
               Number("children", info->childCount);
      });
}

DwResult InstrumentedDocumentLibrary::DwGetAnnotationAttribute(
    DwAnnotation annotation, const char* name, void* buffer, std::int32_t size,
    void* reserved) {
  return Perform(
      Operation::kGetAnnotationAttribute,
      [&] {
        return Number("annotation", annotation) + " name=" +
               (name ? Quote(DisplayPath(name)) : std::string("null")) + " " +
               Number("size", size);
      },
      [&] {
        return inner_.DwGetAnnotationAttribute(annotation, name, buffer, size,
                                               reserved);
      },
      [&] {
        // The value is the four little-endian bytes written.
        unsigned char bytes[4];
        // Copied as bytes, since a void pointer promises no alignment for an integer.
        std::memcpy(bytes, buffer, sizeof bytes);
        std::uint32_t value = 0;
        // Starts at the highest byte, so the result does not depend on the machine's byte order:
        // 10 27 00 00 gives 0x27, then 0x2710, written as value=10000. The value is unsigned, so
        // four FF bytes give 4294967295.
        for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[i];
        return Number("value", value);
      });
}

DwResult InstrumentedDocumentLibrary::DwRemoveAnnotation(DwDocument document,
                                                         DwAnnotation annotation,
                                                         void* reserved) {
  return Perform(
      Operation::kRemoveAnnotation,
      [&] {
        return Number("doc", document) + " " + Number("annotation", annotation);
      },
      [&] { return inner_.DwRemoveAnnotation(document, annotation, reserved); },
      [] { return std::string(); });
}

DwResult InstrumentedDocumentLibrary::DwInsertDocument(DwDocument document,
                                                       std::int32_t position,
                                                       const char* path,
                                                       void* reserved) {
  // How many pages went in: the page count before and after, asked below
  // (and not counted) only when someone is looking.
  std::int32_t before = -1;
  return Perform(
      Operation::kInsertDocument,
      [&] {
        return Number("doc", document) + " " + Number("position", position) +
               " " + PathArgument(path);
      },
      [&] {
        // Must come before the insertion. Perform's lock is held, so Observing cannot change
        // between here and the making of the record.
        if (Observing()) before = PageCount(document);
        return inner_.DwInsertDocument(document, position, path, reserved);
      },
      [&] {
        // Five pages before and eight after give inserted=3. If either question failed, the count
        // is left out and the insertion's own result stands.
        std::int32_t after = PageCount(document);
        return before < 0 || after < 0 ? std::string()
                                       : Number("inserted", after - before);
      });
}

std::string Quote(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    // Where char is signed, the bytes of non-ASCII characters are negative and would pass the test
    // for control bytes below; as unsigned they are 0x80 or more and are copied unchanged.
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char hex[8];
      // A line feed becomes \x0A, which keeps the trace at one line per call. As backslashes are
      // doubled above, a name that really contains those four characters reads \\x0A instead.
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace limesifter::standin
