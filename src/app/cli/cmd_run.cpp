#include <fstream>
#include <iostream>
#include <sstream>

#include "app/cli/commands.h"
#include "scripting/pas_engine.h"

namespace qln::cli {
namespace {

int RunScriptCommand(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "Usage: quillon-cli run SCRIPT [PATH...]\n";
    return 2;
  }
  std::ifstream f(args[0], std::ios::binary);
  if (!f) {
    std::cerr << "Cannot open " << args[0] << "\n";
    return 2;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  pas::TEngine engine;
  // {$I file} is read beside the script
  std::string dir = args[0].find('/') == std::string::npos ? "." : args[0].substr(0, args[0].rfind('/'));
  engine.SetIncludeReader([dir](const std::string& name, std::string& text) {
    std::ifstream in(name.size() && name[0] == '/' ? name : dir + "/" + name, std::ios::binary);
    if (!in) return false;
    std::stringstream buf;
    buf << in.rdbuf();
    text = buf.str();
    return true;
  });
  engine.SetOutput([](const std::string& line) { std::cout << line << "\n"; });
  if (!engine.Compile(ss.str())) {
    for (auto& m : engine.Messages()) std::cerr << m.ToString() << "\n";
    return 1;
  }
  if (!engine.Run()) {
    std::cout.flush();
    std::cerr << engine.LastError().ToString() << "\n";
    return 1;
  }
  return 0;
}

const TCliCommandRegistrar kRun({
    "run",
    "compile and run a Pascal script against the files given",
    "Usage: quillon-cli run SCRIPT [PATH...]",
    RunScriptCommand,
});

}  // namespace
}  // namespace qln::cli
