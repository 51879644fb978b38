// Injected failures for tests: LIMESIFTER_STANDIN_FAULTS names calls that are
// to fail, e.g. "DwInsertDocument:3:0x80004005,DwSaveDocument:1:0x80070005"
// (the 3rd DwInsertDocument call of the process answers 0x80004005 and does
// nothing; so does the 1st DwSaveDocument, with 0x80070005).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "docuworks/document_library.h"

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
};

// Entries "Operation:call:result" joined by commas; blanks around the parts
// are allowed, the result is hexadecimal after 0x or decimal. An empty list
// injects nothing. nullopt (with a reason) when anything in it is malformed:
// an unknown operation, a call that is not a positive number, a result that
// is not a 32-bit number, a missing part, or the same call named twice.
std::optional<std::vector<Fault>> ParseFaultList(const std::string& list,
                                                 std::string* reason = nullptr);

}  // namespace limesifter::standin
