/*
 * Writes sketches to document files and reads them back, and runs programs as child processes
 * whose output comes back as lines. RunProbe only puts the probe's path before the arguments and
 * goes through RunProgram. There the child gets a filtered copy of this process's environment and
 * writes to files in a temporary folder, and its results are copied into a ProbeRun before that
 * folder goes.
 */
#include "tests/standin/standin_test_support.h"

#include <cstring>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/support/posix_process.h"

extern char** environ;

namespace limesifter::standin::testing {

using limesifter::testing::ProcessLaunch;
using limesifter::testing::ProcessResult;
using limesifter::testing::RunProcess;

// WriteDocument answers a path, so it cannot ASSERT: a file it cannot write
// throws, which fails the test as well.
std::string WriteDocument(const ScratchFolder& dir, const std::string& name,
                          const SketchDocument& document) {
  std::string path = dir.File(name);
  if (!WriteWholeFile(path, SketchText(document))) {
    throw std::runtime_error("cannot write " + path);
  }
  return path;
}

std::string WriteDocument(const ScratchFolder& dir, const std::string& name,
                          const Sketch& pages) {
  return WriteDocument(dir, name, SketchDocument{{}, pages});
}

std::optional<SketchDocument> ReadDocument(const std::string& path) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  return ReadSketchDocument(*bytes);
}

ProbeRun RunProgram(const std::vector<std::string>& argv,
                    const Environment& env, int seconds) {
  ProcessLaunch launch;
  launch.argv = argv;
  for (char** e = environ; *e; ++e) {
    // 19 is the length of the prefix, so an inherited LIMESIFTER_STANDIN_TRACE=x is dropped
    // whatever its value. Variables from `env` are added after this filter, so a test can still
    // set one itself.
    if (std::strncmp(*e, "LIMESIFTER_STANDIN_", 19) != 0) {
      launch.env.push_back(*e);
    }
  }
  for (const auto& [name, value] : env) launch.env.push_back(name + "=" + value);
  ScratchFolder output("standin-probe");
  launch.out_path = output.File("out");
  launch.err_path = output.File("err");
  const ProcessResult result =
      RunProcess(launch, std::chrono::seconds(seconds));
  ProbeRun run;
  run.timed_out = result.timed_out;
  run.status = result.exit_code;
  std::istringstream lines(result.out);
  // getline drops the line end and yields no empty last line: "a\nb\n" gives two entries.
  for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
  run.errors = result.err;
  return run;
}

ProbeRun RunProbe(const std::vector<std::string>& arguments,
                  const Environment& env, int seconds) {
  std::vector<std::string> argv = {LIMESIFTER_STANDIN_PROBE};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(argv, env, seconds);
}

}  // namespace limesifter::standin::testing
