// A DocumentLibrary laid over another, as a test file system is stacked over
// a real one: it counts every call per operation; answers the calls a
// FaultPlan names with their result instead (such a call does nothing at
// all: the library below never sees it); knows which documents were opened
// through it and not closed; and can keep a record of every call in memory
// and append it as a line to a trace file.
//
// xdwapi's exported functions reach the stand-in library through one of
// these, configured from LIMESIFTER_STANDIN_FAULTS and
// LIMESIFTER_STANDIN_TRACE; tests make their own and configure it in code.
// Calls are serialised by a lock of its own.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>  // std::lock_guard
#include <string>
#include <vector>

#include "core/ports/document_library.h"
#include "standin/standin_call_lock.h"
#include "standin/standin_cancellation.h"
#include "standin/standin_faults.h"

namespace limesifter::standin {

struct CallRecord {
  Operation operation = Operation::kOpenDocument;
  std::string arguments;  // "doc=1 page=2"
  DwResult result = 0;
  std::string outputs;    // what it read or made, when it succeeded
  bool injected = false;  // the result came from the fault plan

  // "<operation> <arguments> -> 0x<result>[ <outputs>][ injected]", the
  // trace's line.
  std::string Line() const;
};

struct OpenRecord {
  DwDocument document = 0;
  std::string path;  // as it was given
};

class InstrumentedDocumentLibrary final : public DocumentLibrary {
 public:
  // `inner` must outlive this, and so must `cancellation`: the one the
  // library below answers to, through which a planned signal is raised
  // in the middle of a save or an extraction (without it, as they begin).
  explicit InstrumentedDocumentLibrary(DocumentLibrary& inner,
                                       Cancellation* cancellation = nullptr);

  // Replaces the plan; the calls counted so far still count.
  void SetFaults(FaultPlan plan);
  // Keeps a CallRecord of every call from now on (off at first).
  void RecordCalls(bool on);
  // Appends each call's line to the file (named in the system's encoding),
  // opened and closed for each line; "" writes none.
  void TraceTo(std::string native_path);
  // LIMESIFTER_STANDIN_FAULTS and LIMESIFTER_STANDIN_TRACE, as documented
  // for the stand-in library: a fault list that is malformed is ignored
  // with one warning on standard error.
  void ConfigureFromEnvironment();

  std::uint64_t CallCount(Operation operation) const;
  // The calls recorded, of the given operations (none given: all).
  std::vector<CallRecord> Calls(std::vector<Operation> operations = {}) const;
  // The documents opened through this and not closed, in handle order.
  std::vector<OpenRecord> OpenDocuments() const;
  // One "open-at-exit doc=N path=..." line per document still open, to the
  // trace.
  void TraceOpenDocuments();

  DwResult DwOpenDocument(const char* path, DwDocument* document,
                          DwOpenMode* mode) override;
  DwResult DwCloseDocument(DwDocument document, void* reserved) override;
  DwResult DwGetDocumentInfo(DwDocument document,
                             DwDocumentInfo* info) override;
  DwResult DwGetPageInfo(DwDocument document, std::int32_t page,
                         DwPageInfo* info) override;
  DwResult DwExtractPage(DwDocument document, std::int32_t page,
                         const char* path, void* reserved) override;
  DwResult DwSaveDocument(DwDocument document, void* reserved) override;
  DwResult DwGetAnnotationInfo(DwDocument document, std::int32_t page,
                               DwAnnotation parent, std::int32_t index,
                               DwAnnotationInfo* info, void* reserved) override;
  DwResult DwGetAnnotationAttribute(DwAnnotation annotation, const char* name,
                                    void* buffer, std::int32_t size,
                                    void* reserved) override;
  DwResult DwRemoveAnnotation(DwDocument document, DwAnnotation annotation,
                              void* reserved) override;
  DwResult DwInsertDocument(DwDocument document, std::int32_t position,
                            const char* path, void* reserved) override;

 private:
  template <typename Arguments, typename Body, typename Outputs>
  DwResult Perform(Operation operation, Arguments arguments, Body body,
                   Outputs outputs) noexcept;
  bool Observing() const { return recording_ || !trace_path_.empty(); }
  // Raises a planned signal, or has it raised once the call's file is written.
  void RaiseDuring(Operation operation, int signal);
  void TraceLine(const std::string& line);
  // The document's page count, asked of the library below; -1 on failure.
  std::int32_t PageCount(DwDocument document);

  DocumentLibrary& inner_;
  Cancellation* cancellation_;
  mutable CallLock mutex_;
  FaultPlan faults_;
  std::uint64_t counts_[kOperationCount] = {};
  bool recording_ = false;
  std::vector<CallRecord> calls_;
  std::string trace_path_;
  bool trace_failed_ = false;
  std::map<DwDocument, std::string> open_;
};

// A quoted string for a trace line: " and \ escaped, control bytes as \xNN.
std::string Quote(const std::string& utf8);

}  // namespace limesifter::standin
