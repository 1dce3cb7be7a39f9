// quillon-cli: the program's core without a window.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/commands.h"
#include "common/version.h"

namespace qln::cli {

// The function-local static is built on first use. Registrars in other files call this during
// static initialization, whose order across files is unspecified.
std::vector<TCliCommand>& CliCommands() {
  static std::vector<TCliCommand> commands;
  return commands;
}

namespace {

void PrintHelp() {
  std::cout << QLNVersion() << "\n\n"
            << "Usage: quillon-cli COMMAND [ARGUMENTS...]\n"
            << "       quillon-cli --version | --help | help COMMAND\n\n"
            << "Commands:\n";
  // Sorting a copy leaves the registration order in CliCommands unchanged.
  auto commands = CliCommands();
  std::sort(commands.begin(), commands.end(),
            [](const TCliCommand& a, const TCliCommand& b) { return a.name < b.name; });
  for (const TCliCommand& c : commands) {
    std::string name = c.name;
    // Names shorter than 12 are padded to 12 columns; longer names stay whole and push their
    // summary right.
    name.resize(std::max<size_t>(name.size(), 12), ' ');
    std::cout << "  " << name << "  " << c.summary << "\n";
  }
}

// A linear search where the first registered match wins if two commands share a name.
const TCliCommand* Find(const std::string& name) {
  for (const TCliCommand& c : CliCommands())
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace
}  // namespace qln::cli

int main(int argc, char** argv) {
  using namespace qln::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  // With no arguments the help is still printed, but the exit code is 2, as for a usage error.
  if (args.empty()) {
    PrintHelp();
    return 2;
  }
  const std::string& first = args[0];
  if (first == "--version" || first == "-V") {
    std::cout << qln::QLNVersion() << "\n";
    return 0;
  }
  if (first == "--help" || first == "-h") {
    PrintHelp();
    return 0;
  }
  if (first == "help") {
    if (args.size() > 1) {
      // "help NAME" prints that command's full usage text; an unknown NAME gives exit code 2.
      if (const TCliCommand* c = Find(args[1])) {
        std::cout << c->usage << "\n";
        return 0;
      }
      std::cerr << "quillon-cli: unknown command '" << args[1] << "'\n";
      return 2;
    }
    PrintHelp();
    return 0;
  }
  const TCliCommand* command = Find(first);
  if (!command) {
    std::cerr << "quillon-cli: unknown command '" << first << "' (see quillon-cli --help)\n";
    return 2;
  }
  // Any std::exception from a command becomes its message on stderr and exit code 1.
  try {
    return command->run(std::vector<std::string>(args.begin() + 1, args.end()));
  } catch (const std::exception& e) {
    std::cerr << "quillon-cli: " << e.what() << "\n";
    return 1;
  }
}
