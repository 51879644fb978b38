// One run of the command over a scenario's documents, disturbed by at most
// one planned fault, as a runner reports it; and the sweep that makes a run
// for every call of every operation and checks each one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/document_library.h"
#include "standin/standin_faults.h"
#include "tests/sweep/sweep_scenarios.h"

namespace limesifter::testing {

using standin::Operation;

// The code every injected failure answers. The stand-in library never
// answers it by itself, so its message can only come from a planned fault.
constexpr DwResult kInjectedCode = kDwNotInstalled;

enum class FaultKind {
  kTransient,   // that call alone fails
  kPersistent,  // that call and every later call of the operation fail
};

struct PlannedFault {
  Operation operation;
  std::uint64_t call;  // counted from 1 per operation, over the whole run
  FaultKind kind;

  std::string Describe() const;  // "DwSaveDocument:1 persistent"
};

struct CallSeen {
  Operation operation;
  DwResult result = 0;
  bool injected = false;
  DwDocument document = 0;  // the document a close was asked for
};

struct RunOutcome {
  // Empty when the command returned normally; else what happened instead:
  // a signal, an exception, a time-out, an unexpected exit status.
  std::string abnormal;
  // Anything the runner found left over besides documents (registry keys).
  std::vector<std::string> leftovers;
  std::vector<std::string> messages;  // the message boxes' texts, code page 932
  std::vector<CallSeen> calls;        // every library call, in order
  std::vector<DwDocument> open_at_end;
};

// The folders of one run: the selected documents lie in `docs`; TMP names
// `tmp`; `root` holds both and whatever else the runner keeps.
struct RunFolders {
  std::filesystem::path root;
  std::filesystem::path docs;
  std::filesystem::path tmp;
};

class SweepRunner {
 public:
  virtual ~SweepRunner() = default;
  // What stays the same for every run of the scenario (a profile store),
  // kept in `dir`.
  virtual void PrepareScenario(const SweepScenario& scenario,
                               const std::filesystem::path& dir) = 0;
  // Runs the command over the scenario's files in `folders.docs`.
  virtual RunOutcome Run(const SweepScenario& scenario,
                         const RunFolders& folders,
                         const std::optional<PlannedFault>& fault) = 0;
};

enum class FaultSelection {
  kEveryCall,       // every call of every operation
  kRepresentative,  // each operation's first, second and last call
};

struct SweepReport {
  int runs = 0;                           // the clean run included
  std::map<Operation, std::uint64_t> calls;  // per operation, in a clean run
  std::vector<std::string> violations;    // "<fault>: <what is wrong>"
};

// The clean run first, which must write exactly the expected pages; then,
// for every operation and call of the clean run that the selection takes, a
// transient and a persistent failure of that call, each run checked.
SweepReport RunSweep(SweepRunner& runner, const SweepScenario& scenario,
                     const std::filesystem::path& work,
                     FaultSelection selection);

}  // namespace limesifter::testing
