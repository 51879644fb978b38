/*
 * Turns the text of a fault list into a plan and looks up what a given call is to do.
 * ParseFaultList takes the list whole or not at all, and the FaultPlan constructor sorts its
 * faults into two separate lists, results and signals. The plan counts nothing itself: whoever
 * asks ResultFor and SignalFor passes the call's number.
 */
#include "standin/standin_faults.h"

#include <cctype>
#include <csignal>
#include <limits>

namespace limesifter::standin {
namespace {

// Indexed by the value of Operation, so the order must match the enum, and a new operation needs
// its name here as well as a larger kOperationCount.
constexpr const char* kNames[kOperationCount] = {
    "DwOpenDocument",      "DwCloseDocument",         "DwGetDocumentInfo",
    "DwGetPageInfo",       "DwExtractPage",           "DwSaveDocument",
    "DwGetAnnotationInfo", "DwGetAnnotationAttribute", "DwRemoveAnnotation",
    "DwInsertDocument",
};

std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  // The cast matters: isspace is undefined for a negative char, which bytes above 0x7F can be.
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
    ++begin;
  }
  while (end > begin &&
         std::isspace(static_cast<unsigned char>(text[end - 1]))) {
    --end;
  }
  return text.substr(begin, end - begin);
}

// Keeps empty parts and returns at least one: "a,,b" gives three, and a trailing comma an empty
// last one, which ParseFaultList then refuses.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(separator, start);
    parts.push_back(Trim(text.substr(start, at - start)));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// Digits only, in the given base, without overflowing `limit`.
std::optional<std::uint64_t> ParseNumber(const std::string& digits, int base,
                                         std::uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // Tests value * base + digit <= limit without computing the sum, which could wrap. With limit
    // 4294967295 and value 429496729 in base 10, digit 5 passes (4294967290 / 10 is 429496729) but
    // 6 does not (the quotient drops to 429496728).
    if (value > (limit - static_cast<std::uint64_t>(digit)) /
                    static_cast<std::uint64_t>(base)) {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(base) +
            static_cast<std::uint64_t>(digit);
  }
  return value;
}

// Hexadecimal and unsigned decimal cover the same 32 bits, so 0x80004005 and 2147500037 give the
// same result. A bare "0x" falls through to the decimal case and fails at the x.
std::optional<DwResult> ParseResult(const std::string& text) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    auto value = ParseNumber(text.substr(2), 16, kMax);
    if (!value) return std::nullopt;
    return static_cast<DwResult>(static_cast<std::uint32_t>(*value));
  }
  if (!text.empty() && text[0] == '-') {
    // The magnitude may reach 0x80000000, one more than a positive int32 holds, so the negation is
    // done in 64 bits.
    auto value = ParseNumber(text.substr(1), 10, 0x80000000u);
    if (!value) return std::nullopt;
    return static_cast<DwResult>(-static_cast<std::int64_t>(*value));
  }
  auto value = ParseNumber(text, 10, kMax);
  if (!value) return std::nullopt;
  return static_cast<DwResult>(static_cast<std::uint32_t>(*value));
}

// The signals a list may name; 0 for any other text. SIGSTOP halts the
// process at that moment, for a test to send it what it likes from outside.
int SignalNamed(const std::string& text) {
  if (text == "SIGINT") return SIGINT;
  if (text == "SIGTERM") return SIGTERM;
#ifdef SIGSTOP
  if (text == "SIGSTOP") return SIGSTOP;
#endif
  return 0;
}

}  // namespace

const char* OperationName(Operation operation) {
  return kNames[static_cast<int>(operation)];
}

std::optional<Operation> OperationNamed(const std::string& name) {
  for (int i = 0; i < kOperationCount; ++i) {
    if (name == kNames[i]) return static_cast<Operation>(i);
  }
  return std::nullopt;
}

std::optional<std::vector<Fault>> ParseFaultList(const std::string& list,
                                                 std::string* reason) {
  auto fail = [&](const std::string& why) -> std::optional<std::vector<Fault>> {
    if (reason) *reason = why;
    return std::nullopt;
  };
  std::vector<Fault> faults;
  // Must come before Split, which would turn a blank list into one empty entry and so into an
  // error.
  if (Trim(list).empty()) return faults;
  for (const std::string& entry : Split(list, ',')) {
    std::vector<std::string> parts = Split(entry, ':');
    if (parts.size() != 3) {
      return fail("\"" + entry + "\" is not operation:call:result");
    }
    std::optional<Operation> operation = OperationNamed(parts[0]);
    if (!operation) return fail("no operation is named \"" + parts[0] + "\"");
    auto call = ParseNumber(parts[1], 10,
                            std::numeric_limits<std::uint64_t>::max());
    if (!call || *call == 0) {
      return fail("\"" + parts[1] + "\" is not a call number (1, 2, ...)");
    }
    // Signal names are tried first; the 0 stored as their result is only a filler, as the
    // constructor reads signal before result.
    const int signal = SignalNamed(parts[2]);
    std::optional<DwResult> result =
        signal != 0 ? std::optional<DwResult>(0) : ParseResult(parts[2]);
    if (!result) {
      return fail("\"" + parts[2] +
                  "\" is neither a 32-bit result nor SIGINT, SIGTERM or SIGSTOP");
    }
    // Compares operation and call only, so a result and a signal for the same call also clash.
    for (const Fault& earlier : faults) {
      if (earlier.operation == *operation && earlier.call == *call) {
        return fail("\"" + entry + "\" names a call already named");
      }
    }
    faults.push_back(Fault{*operation, *call, *result, signal});
  }
  return faults;
}

FaultPlan::FaultPlan(const std::vector<Fault>& faults) {
  for (const Fault& fault : faults) {
    if (fault.signal != 0) {
      RaiseDuring(fault.operation, fault.call, fault.signal);
    } else {
      FailCall(fault.operation, fault.call, fault.result);
    }
  }
}

FaultPlan& FaultPlan::RaiseDuring(Operation operation, std::uint64_t call,
                                  int signal) {
  for (SignalRule& rule : signals_) {
    if (rule.operation == operation && rule.call == call) {
      rule.signal = signal;
      return *this;
    }
  }
  signals_.push_back(SignalRule{operation, call, signal});
  return *this;
}

int FaultPlan::SignalFor(Operation operation, std::uint64_t call) const {
  for (const SignalRule& rule : signals_) {
    if (rule.operation == operation && rule.call == call) return rule.signal;
  }
  return 0;
}

FaultPlan& FaultPlan::FailCall(Operation operation, std::uint64_t call,
                               DwResult result) {
  for (Rule& rule : rules_) {
    // Onwards rules are passed over, so that FailCall for call 3 leaves a FailFrom starting at 3
    // in place.
    if (!rule.onwards && rule.operation == operation && rule.call == call) {
      rule.result = result;
      return *this;
    }
  }
  rules_.push_back(Rule{operation, call, result, false});
  return *this;
}

FaultPlan& FaultPlan::FailFrom(Operation operation, std::uint64_t call,
                               DwResult result) {
  for (Rule& rule : rules_) {
    if (rule.onwards && rule.operation == operation) {
      // Replaces the starting call too, so an operation has at most one onwards rule.
      rule = Rule{operation, call, result, true};
      return *this;
    }
  }
  rules_.push_back(Rule{operation, call, result, true});
  return *this;
}

std::optional<DwResult> FaultPlan::ResultFor(Operation operation,
                                             std::uint64_t call) const {
  // Only remembered while the loop runs on, because a rule for this very call may stand later in
  // the list and wins. After FailFrom(op, 2, A) and FailCall(op, 3, B), call 1 gets nullopt, 2
  // gets A, 3 gets B and 4 gets A.
  std::optional<DwResult> onwards;
  for (const Rule& rule : rules_) {
    if (rule.operation != operation) continue;
    if (!rule.onwards && rule.call == call) return rule.result;
    if (rule.onwards && call >= rule.call) onwards = rule.result;
  }
  return onwards;
}

}  // namespace limesifter::standin
