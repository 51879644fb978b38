#include "tests/sweep/in_process_runner.h"

#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "core/command_identity.h"
#include "core/ports/platform.h"
#include "standin/standin_instrumented_library.h"
#include "standin/standin_library.h"
#include "plugin/execute_command.h"
#include "profile/my_data.h"
#include "tests/fakes/fake_module_resources.h"
#include "tests/fakes/recording_ui.h"
#include "tests/fakes/scripted_dialogs.h"
#include "tests/sweep/sweep_doubles.h"

#if defined(_WIN32)
#include "platform/win32/win32_file_system.h"
#else
#include "platform/posix/posix_file_system.h"
#endif

namespace limesifter::testing {
namespace {

#if defined(_WIN32)
using SystemFileSystem = win32::Win32FileSystem;
void SetTmp(const std::optional<std::string>& value) {
  // An empty value removes the variable here, so a TMP that was absent becomes absent again.
  _putenv_s("TMP", value ? value->c_str() : "");
}
#else
using SystemFileSystem = posix::PosixFileSystem;
void SetTmp(const std::optional<std::string>& value) {
  if (value) {
    ::setenv("TMP", value->c_str(), 1);
  } else {
    ::unsetenv("TMP");
  }
}
#endif

// TMP names the run's folder while the command runs; afterwards it is as it
// was, since the system's temporary folder follows it too.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& path) {
    // Copied before SetTmp, since changing the environment may invalidate the pointer from getenv.
    // When TMP was not set, saved_ stays nullopt and the destructor removes the variable.
    if (const char* value = std::getenv("TMP")) saved_ = value;
    SetTmp(path);
  }
  ~TemporaryFolder() { SetTmp(saved_); }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

 private:
  std::optional<std::string> saved_;
};

standin::FaultPlan PlanFor(const PlannedFault& fault) {
  standin::FaultPlan plan;
  if (fault.kind == FaultKind::kTransient) {
    plan.FailCall(fault.operation, fault.call, kInjectedCode);
  } else {
    plan.FailFrom(fault.operation, fault.call, kInjectedCode);
  }
  return plan;
}

// "doc=3 ..." of a call's arguments: the document it was asked about.
DwDocument DocumentArgument(const std::string& arguments) {
  // Arguments that do not begin with a document give 0. strtoul stops at the first character that
  // is no digit, so "doc=12 ..." gives 12.
  if (arguments.rfind("doc=", 0) != 0) return 0;
  return static_cast<DwDocument>(std::strtoul(arguments.c_str() + 4, nullptr, 10));
}

}  // namespace

RunOutcome InProcessRunner::Run(const SweepScenario& scenario,
                                const RunFolders& folders,
                                const std::optional<PlannedFault>& fault) {
  TemporaryFolder tmp(folders.tmp.string());
  standin::SystemDocumentFiles files;
  standin::StandinDocumentLibrary library(files);
  standin::InstrumentedDocumentLibrary documents(library);
  documents.RecordCalls(true);
  if (fault) documents.SetFaults(PlanFor(*fault));
  // Without a style the registry answers file-not-found for the profile's key, which is how a
  // missing profile is played.
  OneProfileRegistry registry(ProfileKeyPath(CommandTitle), scenario.style);
  RecordingUi ui;
  SystemFileSystem system_files;
  ScriptedDialogs dialogs;  // told nothing: no dialog can be made
  FakeModuleResources module;
  Platform platform{documents, registry, ui, system_files, dialogs, module};

  std::vector<std::string> paths;
  for (const SweepFile& file : scenario.files) {
    paths.push_back((folders.docs / file.name).string());
  }
  // Filled only once paths is complete: a push_back that reallocates would leave earlier c_str()
  // pointers dangling.
  std::vector<const char*> path_pointers;
  for (const std::string& path : paths) path_pointers.push_back(path.c_str());
  const PluginCommandArgs args{0, CommandTitle, 0,
                               static_cast<std::int32_t>(paths.size()),
                               path_pointers.data()};

  RunOutcome outcome;
  // An exception only sets abnormal; what was recorded up to then is still collected below.
  try {
    ExecuteCommand(platform, args);
  } catch (const std::exception& e) {
    outcome.abnormal = std::string("exception: ") + e.what();
  } catch (...) {
    outcome.abnormal = "exception";
  }
  outcome.messages = ui.texts;
  for (const standin::CallRecord& record : documents.Calls()) {
    outcome.calls.push_back({record.operation, record.result, record.injected,
                             DocumentArgument(record.arguments)});
  }
  for (const standin::OpenRecord& open : documents.OpenDocuments()) {
    outcome.open_at_end.push_back(open.document);
  }
  if (registry.OpenKeys() != 0) {
    outcome.leftovers.push_back(std::to_string(registry.OpenKeys()) +
                                " registry key(s) open");
  }
  return outcome;
}

}  // namespace limesifter::testing
