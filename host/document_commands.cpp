// sample and show: the stand-in library's own tools, for the demo.
#include <cstdio>
#include <sstream>

#include "standin/standin_tools.h"
#include "host/host_commands.h"

namespace limesifter::host {
namespace {

// The tools report to one stream and say why they failed in its last line:
// that line goes to standard error, the rest to standard output.
int Finish(bool succeeded, const std::string& report) {
  std::string reason;
  std::string out = report;
  if (!succeeded) {
    std::size_t end = out.size();
    if (end > 0 && out[end - 1] == '\n') --end;
    const std::size_t start = out.rfind('\n', end == 0 ? 0 : end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    reason = out.substr(from, end - from);
    out.erase(from);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (succeeded) return kExitOk;
  std::fprintf(stderr, "limesifter: %s\n", reason.c_str());
  return kExitFailed;
}

}  // namespace

int WriteSamples(const Invocation& call) {
  if (call.args.operands.size() != 1) {
    return UsageError("sample needs exactly one DIR");
  }
  if (call.args.operands[0].empty()) return UsageError("empty DIR name");
  std::ostringstream report;
  const bool written =
      standin::WriteSampleDocuments(call.args.operands[0], report);
  return Finish(written, report.str());
}

int ShowDocument(const Invocation& call) {
  if (call.args.operands.size() != 1) {
    return UsageError("show needs exactly one FILE");
  }
  if (call.args.operands[0].empty()) return UsageError("empty FILE name");
  std::ostringstream out;
  const bool shown = standin::DescribeDocument(call.args.operands[0], out);
  return Finish(shown, out.str());
}

}  // namespace limesifter::host
