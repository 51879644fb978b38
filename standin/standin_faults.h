// Injected failures for tests. LIMESIFTER_STANDIN_FAULTS names calls that are
// to fail, e.g. "DwInsertDocument:3:0x80004005,DwSaveDocument:1:0x80070005"
// (the 3rd DwInsertDocument call of the process answers 0x80004005 and does
// nothing; so does the 1st DwSaveDocument, with 0x80070005); tests in the
// same process say the same with a FaultPlan, which can also fail every call
// from one on. "DwSaveDocument:1:SIGTERM" makes that call raise the signal
// instead, as an interruption from outside would come in the middle of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/document_library.h"

namespace limesifter::standin {

// The API's operations, in the order of xdwapi.h.
enum class Operation {
  kOpenDocument,
  kCloseDocument,
  kGetDocumentInfo,
  kGetPageInfo,
  kExtractPage,
  kSaveDocument,
  kGetAnnotationInfo,
  kGetAnnotationAttribute,
  kRemoveAnnotation,
  kInsertDocument,
};
constexpr int kOperationCount = 10;

const char* OperationName(Operation operation);
std::optional<Operation> OperationNamed(const std::string& name);

struct Fault {
  Operation operation;
  std::uint64_t call;  // counts from 1 within the process
  DwResult result;
  int signal = 0;      // not 0: the call raises it and `result` is unused
};

// Entries "Operation:call:result" joined by commas; blanks around the parts
// are allowed, the result is hexadecimal after 0x or decimal, or SIGINT,
// SIGTERM or (natively) SIGSTOP for a signal. An empty list injects nothing. nullopt (with a reason) when anything in it is malformed:
// an unknown operation, a call that is not a positive number, a result that
// is not a 32-bit number, a missing part, or the same call named twice.
std::optional<std::vector<Fault>> ParseFaultList(const std::string& list,
                                                 std::string* reason = nullptr);

// Which calls are to fail, each operation's calls counted from 1.
class FaultPlan {
 public:
  FaultPlan() = default;
  // Each fault fails its call alone.
  explicit FaultPlan(const std::vector<Fault>& faults);

  // The `call`-th call of `operation` answers `result` (replacing what was
  // planned for that call).
  FaultPlan& FailCall(Operation operation, std::uint64_t call, DwResult result);
  // So does every call of `operation` from the `call`-th on (replacing an
  // earlier FailFrom of that operation). A call named alone answers what
  // FailCall said for it.
  FaultPlan& FailFrom(Operation operation, std::uint64_t call, DwResult result);

  // The `call`-th call of `operation` is made, and raises `signal` in the
  // process while it runs: a save or an extraction once its new file has
  // all its bytes, any other call as it begins.
  FaultPlan& RaiseDuring(Operation operation, std::uint64_t call, int signal);

  bool empty() const { return rules_.empty() && signals_.empty(); }
  // What the `call`-th call of `operation` is to answer; nullopt: it is made.
  std::optional<DwResult> ResultFor(Operation operation,
                                    std::uint64_t call) const;
  // The signal that call raises; 0: none.
  int SignalFor(Operation operation, std::uint64_t call) const;

 private:
  struct Rule {
    Operation operation;
    std::uint64_t call;
    DwResult result;
    bool onwards;
  };
  struct SignalRule {
    Operation operation;
    std::uint64_t call;
    int signal;
  };
  std::vector<Rule> rules_;
  std::vector<SignalRule> signals_;
};

}  // namespace limesifter::standin
