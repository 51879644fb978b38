#include "tests/sweep/sweep_checks.h"

#include <algorithm>
#include <set>

#include "core/command_identity.h"
#include "extraction/report_document_error.h"
#ifdef _WIN32
#include "tests/support/win32_whole_file.h"
#else
#include "tests/support/posix_whole_file.h"
#endif

namespace limesifter::testing {
namespace {

namespace fs = std::filesystem;
using standin::Sketch;
using standin::SketchPage;

// The one list of calls whose result the command does not look at, so that
// their failure brings no message:
//   - the document information: the page count is what the record holds
//     afterwards, 0 when the call did not fill it in;
//   - a sticky note's colour: one that cannot be read is not lime, so that
//     note marks nothing, and a page it alone marks is not copied (the
//     output then lacks that page but keeps the order of the others);
//   - closing a document.
ResultUse UseOf(Operation operation) {
  switch (operation) {
    case Operation::kGetDocumentInfo:
    case Operation::kCloseDocument:
      return {false, false};
    case Operation::kGetAnnotationAttribute:
      return {false, true};
    default:
      return {true, false};
  }
}

// Whether `got` is `expected` with none, some or (when `skipping`) any of
// its pages left out, in order; only a prefix otherwise. Pages compare
// without their markers when the markers may or may not have been removed.
bool PagesFit(const Sketch& got, const Sketch& expected, bool skipping,
              bool ignore_markers) {
  auto same = [&](const SketchPage& a, const SketchPage& b) {
    return ignore_markers ? WithoutMarkers(a) == WithoutMarkers(b) : a == b;
  };
  std::size_t e = 0;
  for (const SketchPage& page : got) {
    if (skipping) {
      while (e < expected.size() && !same(page, expected[e])) ++e;
    }
    if (e >= expected.size() || !same(page, expected[e])) return false;
    ++e;
  }
  return true;
}

std::string Contents(const Sketch& pages) {
  std::string text = "[";
  for (const SketchPage& page : pages) {
    if (text.size() > 1) text += ", ";
    text += page.content ? page.content->json() : "?";
  }
  return text + "]";
}

void CheckMessages(const SweepScenario& scenario, const RunOutcome& outcome,
                   std::vector<std::string>& wrong) {
  const std::vector<std::string>& messages = outcome.messages;
  const auto count = [&](const std::string& text) {
    return std::count(messages.begin(), messages.end(), text);
  };
  if (messages.empty() || messages.back() != "Done.") {
    wrong.push_back("\"Done.\" is not the last message");
  }
  if (count("Done.") != 1) wrong.push_back("\"Done.\" not shown exactly once");
  const std::string no_profile =
      std::string("Error: failed to get mydata for ") + CommandTitle;
  if (scenario.style) {
    if (count(no_profile) != 0) wrong.push_back("an existing profile reported missing");
  } else if (messages.empty() || messages.front() != no_profile ||
             count(no_profile) != 1) {
    wrong.push_back("the missing profile is not reported once, first");
  }
  // Each failure the command looks at is shown once; none of the others.
  long reported = 0;
  for (const CallSeen& call : outcome.calls) {
    if (call.injected && UseOf(call.operation).reported) ++reported;
  }
  const long shown = count(DocumentErrorText(kInjectedCode));
  if (shown != reported) {
    wrong.push_back(std::to_string(reported) + " failure(s) to report, " +
                    std::to_string(shown) + " message(s) for them");
  }
}

void CheckDocumentsClosed(const RunOutcome& outcome,
                          std::vector<std::string>& wrong) {
  std::set<DwDocument> close_failed;
  for (const CallSeen& call : outcome.calls) {
    if (call.injected && call.operation == Operation::kCloseDocument) {
      close_failed.insert(call.document);
    }
  }
  for (DwDocument document : outcome.open_at_end) {
    if (close_failed.count(document) == 0) {
      wrong.push_back("document " + std::to_string(document) +
                      " left open, its close was never refused");
    }
  }
}

void CheckFiles(const SweepScenario& scenario,
                const std::optional<PlannedFault>& fault,
                const RunFolders& folders, std::vector<std::string>& wrong) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folders.tmp, error)) {
    wrong.push_back("left in TMP: " + entry.path().filename().u8string());
  }
  std::set<std::string> allowed;
  for (const SweepFile& file : scenario.files) {
    allowed.insert(file.name);
    allowed.insert(OutputName(file.name));
  }
  for (const auto& entry : fs::directory_iterator(folders.docs, error)) {
    const std::string name = entry.path().filename().u8string();
    if (allowed.count(name) == 0) wrong.push_back("left beside the sources: " + name);
  }
  const std::uint32_t style = scenario.style.value_or(0);
  const bool removing = (style & STYLE_OMIT_MARKERS) != 0;
  for (const SweepFile& file : scenario.files) {
    if (ReadWholeFile((folders.docs / file.name).native()) != file.text) {
      wrong.push_back(file.name + " changed");
    }
    const Sketch expected = ExpectedPages(file.text, style);
    const fs::path output = folders.docs / fs::u8path(OutputName(file.name));
    std::optional<std::string> text = ReadWholeFile(output.native());
    if (!text) {
      if (!fault && !expected.empty()) {
        wrong.push_back("no output for " + file.name);
      }
      continue;
    }
    std::string why;
    const std::optional<Sketch> pages = standin::ReadSketch(*text, &why);
    if (!pages) {
      wrong.push_back("the output of " + file.name + " is no document: " + why);
      continue;
    }
    const bool fits =
        fault ? PagesFit(*pages, expected,
                         UseOf(fault->operation).may_skip_page, removing)
              : *pages == expected;
    if (!fits) {
      wrong.push_back("the output of " + file.name + " holds " +
                      Contents(*pages) + ", expected " +
                      (fault ? "a prefix of " : "") + Contents(expected));
    }
  }
}

}  // namespace

ResultUse HowResultIsUsed(Operation operation) { return UseOf(operation); }

std::vector<std::string> CheckRun(const SweepScenario& scenario,
                                  const std::optional<PlannedFault>& fault,
                                  const RunOutcome& outcome,
                                  const RunFolders& folders) {
  std::vector<std::string> wrong;
  if (!outcome.abnormal.empty()) {
    wrong.push_back("the command did not return normally: " + outcome.abnormal);
  }
  for (const std::string& leftover : outcome.leftovers) {
    wrong.push_back("left over: " + leftover);
  }
  if (fault && std::none_of(outcome.calls.begin(), outcome.calls.end(),
                            [](const CallSeen& c) { return c.injected; })) {
    wrong.push_back("the planned call was never made");
  }
  CheckMessages(scenario, outcome, wrong);
  CheckDocumentsClosed(outcome, wrong);
  CheckFiles(scenario, fault, folders, wrong);
  return wrong;
}

}  // namespace limesifter::testing
