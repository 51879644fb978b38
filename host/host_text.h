// The host's side of the code page: its arguments reach the plug-in as
// code-page-932 strings.
#pragma once

#include <optional>
#include <string>

namespace limesifter::host {

// nullopt when the argument has no code-page-932 form.
std::optional<std::string> ToPluginText(const std::string& argument);
// For printing what the plug-in handed back.
std::string FromPluginText(const std::string& text);

}  // namespace limesifter::host
