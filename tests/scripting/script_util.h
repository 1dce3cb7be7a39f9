// Helpers of the script engine tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "scripting/pas_engine.h"

namespace qln::test {

struct TScriptRun {
  bool compiled = false;
  bool ran = false;
  std::string output;    // every Writeln line followed by "\n"
  std::string messages;  // compiler messages, one per line
  pas::TRunError error;
};

// Compiles and runs `source` with the standard library only.
inline TScriptRun RunPascal(const std::string& source, const std::string& includeDir = {}) {
  TScriptRun r;
  pas::TEngine engine;
  engine.SetOutput([&](const std::string& line) { r.output += line + "\n"; });
  if (!includeDir.empty()) {
    engine.SetIncludeReader([includeDir](const std::string& name, std::string& text) {
      std::ifstream f(includeDir + "/" + name, std::ios::binary);
      if (!f) return false;
      std::stringstream ss;
      ss << f.rdbuf();
      text = ss.str();
      return true;
    });
  }
  r.compiled = engine.Compile(source);
  for (const auto& m : engine.Messages()) r.messages += m.ToString() + "\n";
  if (!r.compiled) return r;
  r.ran = engine.Run();
  r.error = engine.LastError();
  return r;
}

}  // namespace qln::test
