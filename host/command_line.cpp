/*
 * Sorts arguments from left to right into operands and options, checking each option against the
 * caller's table. The result is reset first and filled as the scan goes, so after a failure it
 * holds what was read until then. A given flag is stored with an empty value, so only Has tells it
 * from one that is absent.
 */
#include "host/command_line.h"

namespace limesifter::host {
namespace {

const Option* Find(const std::vector<Option>& known, const std::string& name) {
  for (const Option& option : known) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

}  // namespace

std::string Arguments::Value(const std::string& option) const {
  auto found = options.find(option);
  return found != options.end() ? found->second : std::string();
}

bool ParseArguments(const std::vector<std::string>& args,
                    const std::vector<Option>& known, Arguments* parsed,
                    std::string* error) {
  *parsed = Arguments{};
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument is an operand too, and after "--" so is "-x".
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      parsed->operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      parsed->help = true;
      return true;
    }
    const std::size_t equals = arg.find('=');
    // Only a "--" option can carry its value inline: "--files=3" splits into "--files" and "3",
    // while "-f=3" is looked up whole.
    const bool inline_value = arg.rfind("--", 0) == 0 && equals != std::string::npos;
    const std::string name = inline_value ? arg.substr(0, equals) : arg;
    const Option* option = Find(known, name);
    if (option == nullptr) {
      *error = "unknown option '" + name + "'";
      return false;
    }
    if (option->value == nullptr) {
      if (inline_value) {
        *error = name + " takes no value";
        return false;
      }
      parsed->options[name] = "";
    } else if (inline_value) {
      parsed->options[name] = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is the value even if it starts with a dash: "--files -h" stores "-h" and
      // asks for no help.
      parsed->options[name] = args[++i];
    } else {
      *error = name + " needs " + option->value;
      return false;
    }
  }
  return true;
}

}  // namespace limesifter::host
