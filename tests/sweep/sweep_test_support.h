// The sweep of one reference scenario as a test: every violation it finds
// fails the test, and what was swept is printed.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "core/command_identity.h"
#ifdef _WIN32
#include "tests/support/win32_scratch_folder.h"
#else
#include "tests/support/posix_scratch.h"
#endif
#include "tests/sweep/sweep_run.h"

namespace limesifter::testing {

inline SweepScenario ScenarioNamed(const std::string& name) {
  for (const SweepScenario& scenario : ReferenceScenarios()) {
    if (scenario.name == name) return scenario;
  }
  ADD_FAILURE() << "no scenario " << name;
  return {};
}

inline void ExpectSweepHolds(SweepRunner& runner, const std::string& name,
                             FaultSelection selection) {
  const SweepScenario scenario = ScenarioNamed(name);
  ASSERT_FALSE(scenario.files.empty());
  for (const SweepFile& file : scenario.files) {
    ASSERT_FALSE(file.text.empty()) << file.name << " has no text";
  }
  ScratchFolder work("limesifter-sweep");
  ASSERT_FALSE(work.path().empty());
  const SweepReport report = RunSweep(runner, scenario, work.path(), selection);

  std::uint64_t calls = 0;
  std::string per_operation;
  for (const auto& [operation, count] : report.calls) {
    calls += count;
    per_operation += std::string(" ") + standin::OperationName(operation) +
                     "=" + std::to_string(count);
  }
  std::cout << name << ": " << report.runs << " runs over " << calls
            << " calls of " << report.calls.size() << " operations:"
            << per_operation << "\n";
  // Every operation the scenario is there for was reached: all ten when the
  // markers are removed, all but the removal otherwise.
  const bool removing =
      scenario.style && (*scenario.style & STYLE_OMIT_MARKERS) != 0;
  EXPECT_EQ(report.calls.size(), removing ? 10u : 9u);

  constexpr std::size_t kShown = 40;
  std::string shown;
  for (std::size_t i = 0; i < report.violations.size() && i < kShown; ++i) {
    shown += "  " + report.violations[i] + "\n";
  }
  EXPECT_TRUE(report.violations.empty())
      << report.violations.size() << " violation(s), the first ones:\n"
      << shown;
}

}  // namespace limesifter::testing
