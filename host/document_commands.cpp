// sample and show: the stand-in library's own tools, for the demo.
#include <iostream>

#include "docuworks/standin/standin_tools.h"
#include "host/host_commands.h"

namespace limesifter::host {

int WriteSamples(const Invocation& call) {
  if (call.args.size() != 1) return UsageError("sample needs exactly one DIR");
  return standin::WriteSampleDocuments(call.args[0], std::cout) ? kExitOk
                                                                : kExitFailed;
}

int ShowDocument(const Invocation& call) {
  if (call.args.size() != 1) return UsageError("show needs exactly one FILE");
  return standin::DescribeDocument(call.args[0], std::cout) ? kExitOk
                                                            : kExitFailed;
}

}  // namespace limesifter::host
