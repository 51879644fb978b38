/*
 * Converts between the host's UTF-8 and the plug-in's code page 932, strictly on the way in and
 * lossily on the way out.
 */
#include "host/host_text.h"
#include "core/text/cp932.h"

namespace limesifter::host {

std::optional<std::string> ToPluginText(const std::string& argument) {
  return posix::Utf8ToCp932(argument);
}

std::string FromPluginText(const std::string& text) {
  return posix::Cp932ToUtf8Lossy(text);
}

}  // namespace limesifter::host
