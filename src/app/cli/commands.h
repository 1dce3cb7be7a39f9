// The commands of quillon-cli. Each command file registers itself with a
// static TCliCommandRegistrar, so adding a command touches no other file.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qln::cli {

struct TCliCommand {
  std::string name;     // "scan", "run", ...
  std::string summary;  // one line for --help
  std::string usage;    // the full usage text for "quillon-cli help NAME"
  // Runs the command with the arguments after its name; returns the exit code.
  std::function<int(const std::vector<std::string>&)> run;
};

std::vector<TCliCommand>& CliCommands();

struct TCliCommandRegistrar {
  explicit TCliCommandRegistrar(TCliCommand command) {
    CliCommands().push_back(std::move(command));
  }
};

}  // namespace qln::cli
