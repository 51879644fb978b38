// A subcommand's arguments, read as command-line tools read theirs: options
// may stand anywhere before "--", a value follows its option ("--files 3" or
// "--files=3"), and "-h" or "--help" asks for the subcommand's help.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace limesifter::host {

struct Option {
  const char* name;   // "--command"
  const char* value;  // the value's name ("NAME"); null for a flag
};

struct Arguments {
  bool help = false;  // -h or --help came first; nothing after it was read
  std::vector<std::string> operands;
  std::map<std::string, std::string> options;  // given ones; a flag has ""

  bool Has(const std::string& option) const { return options.count(option) != 0; }
  // The option's value, "" when it was not given.
  std::string Value(const std::string& option) const;
};

// False, with the reason in `error`, for an unknown option, an option
// without its value, or a value given to a flag. An option given twice keeps
// the last value. A lone "-" is an operand.
bool ParseArguments(const std::vector<std::string>& args,
                    const std::vector<Option>& known, Arguments* parsed,
                    std::string* error);

}  // namespace limesifter::host
