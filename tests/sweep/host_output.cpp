#include "tests/sweep/host_output.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace limesifter::testing {
namespace {

constexpr char kMessagePrefix[] = "LimeSifter: ";

std::string Hex(DwResult code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// One line of the library's trace:
//   DwCloseDocument doc=2 -> 0x80040001 injected
//   open-at-exit doc=3 path="..."
void ReadTraceLine(const std::string& line, RunOutcome& outcome) {
  const std::string name = line.substr(0, line.find(' '));
  const std::size_t doc = line.find(" doc=");
  const DwDocument document =
      doc == std::string::npos
          ? 0
          : static_cast<DwDocument>(std::strtoul(line.c_str() + doc + 5, nullptr, 10));
  if (name == "open-at-exit") {
    outcome.open_at_end.push_back(document);
    return;
  }
  std::optional<Operation> operation = standin::OperationNamed(name);
  const std::size_t arrow = line.find(" -> 0x");
  if (!operation || arrow == std::string::npos) {
    outcome.leftovers.push_back("unreadable trace line: " + line);
    return;
  }
  CallSeen call;
  call.operation = *operation;
  call.result = static_cast<DwResult>(
      std::strtoul(line.c_str() + arrow + 6, nullptr, 16));
  call.injected = EndsWith(line, " injected");
  call.document = document;
  outcome.calls.push_back(call);
}

}  // namespace

int ExpectedExitStatus(const RunOutcome& outcome) {
  for (const std::string& text : outcome.messages) {
    if (text != "Done." && text.rfind("Error: failed to get mydata for ", 0) != 0) {
      return 1;
    }
  }
  return 0;
}

std::string FaultList(const PlannedFault& fault) {
  const std::uint64_t last = fault.kind == FaultKind::kTransient
                                 ? fault.call
                                 : fault.call + kPersistentCallsNamed - 1;
  std::string list;
  for (std::uint64_t call = fault.call; call <= last; ++call) {
    if (!list.empty()) list += ',';
    list += std::string(standin::OperationName(fault.operation)) + ":" +
            std::to_string(call) + ":" + Hex(kInjectedCode);
  }
  return list;
}

void ReadMessageLines(
    const std::string& err,
    const std::function<std::string(const std::string&)>& to_cp932,
    RunOutcome& outcome) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A document's failure may come after its name and ": ".
    std::size_t at = line.rfind(kMessagePrefix, 0) == 0
                         ? 0
                         : line.find(std::string(": ") + kMessagePrefix);
    if (at == std::string::npos) {
      outcome.leftovers.push_back("unexpected output: " + line);
      continue;
    }
    if (at != 0) at += 2;
    outcome.messages.push_back(
        to_cp932(line.substr(at + sizeof kMessagePrefix - 1)));
  }
}

void ReadTrace(const std::string& trace, RunOutcome& outcome) {
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ReadTraceLine(line, outcome);
  }
}

void CheckFaultListSufficed(const std::optional<PlannedFault>& fault,
                            RunOutcome& outcome) {
  if (!fault || fault->kind != FaultKind::kPersistent) return;
  std::uint64_t calls = 0;
  for (const CallSeen& call : outcome.calls) {
    calls += call.operation == fault->operation ? 1 : 0;
  }
  if (calls >= fault->call + kPersistentCallsNamed) {
    outcome.leftovers.push_back("more calls than the fault list names");
  }
}

}  // namespace limesifter::testing
