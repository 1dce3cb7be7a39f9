// The compiler of the script engine: Pascal text to byte code in one pass.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scripting/pas_engine.h"

namespace qln::pas {

struct TCompileRequest {
  std::string source;
  // Host and library routines: declaration text and binding.
  std::vector<std::pair<std::string, THostFn>> routines;
  // Variables: name, type name.
  std::vector<std::pair<std::string, std::string>> variables;
  std::vector<std::string> defines;
  std::function<bool(const std::string&, std::string&)> includeReader;
  bool withLibrary = true;  // false: only the built-in types (to check a declaration)
};

// Compiles; returns the program or nullptr when an error was found (see messages).
std::unique_ptr<TProgram> CompilePascal(const TCompileRequest& request,
                                        std::vector<TCompilerMessage>& messages);

// Internal helpers the compiler calls for generic built-ins (Write, SetLength, ...).
const THostFn* FindInternalHelper(const std::string& name);
// The declarations of the standard library, in registration order.
const std::vector<std::pair<std::string, THostFn>>& StandardLibrary();

}  // namespace qln::pas
