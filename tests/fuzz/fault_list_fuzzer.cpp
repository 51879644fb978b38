// ParseFaultList over any text: what it accepts names each call once and
// reads back the same when written out again, with blanks around the parts,
// entry by entry or with one more entry; what it refuses stays refused
// whatever follows, and says why.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "standin/standin_faults.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using limesifter::fuzz::Escaped;
using limesifter::standin::Fault;
using limesifter::standin::Operation;
using limesifter::standin::OperationName;
using limesifter::standin::ParseFaultList;

// Order counts: the same faults in another order are unequal, so the checks below also hold the
// parser to the order of the list.
bool Same(const std::vector<Fault>& a, const std::vector<Fault>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].operation != b[i].operation || a[i].call != b[i].call ||
        a[i].result != b[i].result) {
      return false;
    }
  }
  return true;
}

// One entry, the result in hexadecimal or (when `decimal`) as a signed
// decimal number.
std::string Entry(const Fault& fault, bool decimal) {
  // Room for any `long`: a 64-bit one takes at most 20 characters and the NUL, so snprintf never
  // cuts the number short.
  char result[32];
  if (decimal) {
    std::snprintf(result, sizeof result, "%ld",
                  static_cast<long>(fault.result));
  } else {
    // Going through uint32_t gives a negative result its 32-bit pattern: -1 is written as
    // 0xFFFFFFFF and has to read back as -1.
    std::snprintf(
        result, sizeof result, "0x%08X",
        static_cast<unsigned>(static_cast<std::uint32_t>(fault.result)));
  }
  return std::string(OperationName(fault.operation)) + ":" +
         std::to_string(fault.call) + ":" + result;
}

std::string Joined(const std::vector<std::string>& entries,
                   const std::string& separator) {
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i != 0) text += separator;
    text += entries[i];
  }
  return text;
}

// The text between the commas of `list`.
std::vector<std::string> EntriesOf(const std::string& list) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  // Empty pieces are kept, so the count is always the commas plus one: "x,,y" gives "x", "" and
  // "y".
  for (std::size_t at = list.find(','); at != std::string::npos;
       at = list.find(',', start)) {
    entries.push_back(list.substr(start, at - start));
    start = at + 1;
  }
  entries.push_back(list.substr(start));
  return entries;
}

// Blanks around every separator.
std::string Spaced(const std::string& list) {
  std::string spaced = " \t";
  for (char c : list) {
    if (c == ':' || c == ',') {
      // Only the separators get blanks; the text of a part stays whole, since a blank inside a
      // name or number would change what is tested.
      spaced += " \t";
      spaced += c;
      spaced += "\t ";
    } else {
      spaced += c;
    }
  }
  return spaced + "\t ";
}

// Empty text counts as blank. A NUL byte does not.
bool IsBlank(const std::string& text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' &&
        c != '\r') {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // Built with the length, so NUL bytes in the input reach the parser too.
  const std::string list(reinterpret_cast<const char*>(data), size);
  const std::string shown = "list \"" + Escaped(list) + "\"";
  std::string reason;
  const auto faults = ParseFaultList(list, &reason);

  if (!faults) {
    FUZZ_CHECK(!reason.empty(), shown + " was refused without a reason");
    // Well formed by itself, so if the longer list were accepted, the parser would have let the
    // refused text before it pass.
    const Fault any{Operation::kSaveDocument, 1, -1};
    FUZZ_CHECK(!ParseFaultList(list + "," + Entry(any, false)),
               shown + " was refused, but not with one more entry");
    return 0;
  }

  for (std::size_t i = 0; i < faults->size(); ++i) {
    const Fault& fault = (*faults)[i];
    FUZZ_CHECK(fault.call >= 1, shown + ": call 0 in " + Entry(fault, false));
    FUZZ_CHECK(static_cast<int>(fault.operation) >= 0 &&
                   static_cast<int>(fault.operation) <
                       limesifter::standin::kOperationCount,
               shown);
    // Compares each pair once. An operation may come back with another call number; only the same
    // operation and call together count as a repeat.
    for (std::size_t j = 0; j < i; ++j) {
      FUZZ_CHECK(fault.operation != (*faults)[j].operation ||
                     fault.call != (*faults)[j].call,
                 shown + ": " + Entry(fault, false) + " named twice");
    }
  }
  // Holds both ways: an accepted blank list has no faults, and text such as "," may not pass as an
  // empty list.
  FUZZ_CHECK(faults->empty() == IsBlank(list), shown);

  // Written out again, in either notation, it reads back the same.
  for (bool decimal : {false, true}) {
    std::vector<std::string> entries;
    for (const Fault& fault : *faults) entries.push_back(Entry(fault, decimal));
    const std::string written = Joined(entries, ",");
    const auto again = ParseFaultList(written);
    FUZZ_CHECK(again && Same(*again, *faults),
               shown + " written as \"" + Escaped(written) + "\"");
  }

  const auto spaced = ParseFaultList(Spaced(list));
  FUZZ_CHECK(spaced && Same(*spaced, *faults),
             shown + " with blanks: \"" + Escaped(Spaced(list)) + "\"");

  // EntriesOf gives one piece even for a blank list, so the count below would not match zero
  // faults.
  if (faults->empty()) return 0;
  const std::vector<std::string> entries = EntriesOf(list);
  // Catches a skipped empty entry: one fault and a trailing comma make two pieces.
  FUZZ_CHECK(entries.size() == faults->size(), shown);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto alone = ParseFaultList(entries[i]);
    FUZZ_CHECK(alone && Same(*alone, {(*faults)[i]}),
               shown + ": entry \"" + Escaped(entries[i]) + "\" alone");
  }

  // One more entry, for a call after every call of its operation named.
  Fault fresh{Operation::kSaveDocument, 1, -1};
  bool room = true;
  for (const Fault& fault : *faults) {
    // The order of the calls does not matter: with calls 5 and 2 of this operation, 5 raises
    // `fresh` to 6 and 2 is passed over.
    if (fault.operation != fresh.operation || fault.call < fresh.call) continue;
    // One past UINT64_MAX would wrap to call 0, which no accepted fault may have, so this last
    // check is left out then.
    room = fault.call != UINT64_MAX;
    if (!room) break;
    fresh.call = fault.call + 1;
  }
  if (room) {
    std::vector<Fault> expected = *faults;
    expected.push_back(fresh);
    // Appended to the raw input, not to a rewritten list, so its own blanks and notation stay in
    // front of the new entry.
    const std::string longer = list + "," + Entry(fresh, true);
    const auto more = ParseFaultList(longer);
    FUZZ_CHECK(more && Same(*more, expected),
               "list \"" + Escaped(longer) + "\" with one more entry");
  }
  return 0;
}
