/*
 * Registers the "version" command, which ignores its arguments, prints QLNVersion() and returns 0.
 */
#include <iostream>

#include "app/cli/commands.h"
#include "common/version.h"

namespace qln::cli {
namespace {

const TCliCommandRegistrar kVersion({
    "version",
    "print the program's version",
    "Usage: quillon-cli version\n\nPrints the program's version, as --version does.",
    [](const std::vector<std::string>&) {
      std::cout << QLNVersion() << "\n";
      return 0;
    },
});

}  // namespace
}  // namespace qln::cli
