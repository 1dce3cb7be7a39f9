/*
 * Holds the host's registrations and turns them into a compile request, then runs the resulting
 * program in a TVM over the engine's global slots. The state goes NotLoaded to Loaded on a
 * successful Compile, and Loaded to Running and back within Run; Compile and Run both refuse while
 * Running. Run rebuilds the globals from the program's initial values each time, carries over the
 * registered (named) slots, and clears the rest afterwards. A failing run maps the VM's failing
 * bytecode index to a source row and column and to an offset inside its procedure.
 */
#include "scripting/pas_engine.h"

#include "scripting/pas_compiler.h"
#include "scripting/pas_lexer.h"
#include "scripting/pas_vm.h"

namespace qln::pas {

std::string TCompilerMessage::ToString() const {
  const char* t = type == TMsgType::Error ? "Error" : type == TMsgType::Warning ? "Warning" : "Hint";
  return std::string("[") + t + "] " + file + "(" + std::to_string(row) + ":" +
         std::to_string(col) + "): " + text;
}

std::string TRunError::ToString() const {
  return "Runtime Error: " + text + " at [" + std::to_string(row) + ":" + std::to_string(col) +
         "] bytecode pos:" + std::to_string(proc) + ":" + std::to_string(pos);
}

TEngine::TEngine() = default;
TEngine::~TEngine() = default;

// A declaration counts as valid when a trivial program compiles with it as the only routine,
// without the standard library, bound to a no-op. On failure only the first message's text is
// reported.
bool ParseDeclaration(const std::string& declaration, std::string* error) {
  TCompileRequest req;
  req.source = "begin end.";
  req.withLibrary = false;
  req.routines.push_back({declaration, [](THostCall&) {}});
  std::vector<TCompilerMessage> msgs;
  auto p = CompilePascal(req, msgs);
  if (!p && error && !msgs.empty()) *error = msgs[0].text;
  return p != nullptr;
}

bool TEngine::RegisterFunction(const std::string& declaration, THostFn fn) {
  if (!ParseDeclaration(declaration)) return false;
  functions_.push_back({declaration, std::move(fn)});
  return true;
}

bool TEngine::RegisterVariable(const std::string& name, const std::string& typeName) {
  if (name.empty()) return false;
  variables_.push_back({name, typeName});
  return true;
}

void TEngine::ClearRegistrations() {
  functions_.clear();
  variables_.clear();
}

void TEngine::SetIncludeReader(std::function<bool(const std::string&, std::string&)> reader) {
  includeReader_ = std::move(reader);
}

void TEngine::Define(const std::string& name) { defines_.push_back(name); }

void TEngine::SetIdleCallback(std::function<void()> fn, int intervalMs) {
  idle_ = std::move(fn);
  // Zero or negative intervals become 1 ms.
  idleMs_ = intervalMs > 0 ? intervalMs : 1;
}

bool TEngine::Compile(const std::string& source) {
  if (state_ == TEngineState::Running) return false;
  TCompileRequest req;
  req.source = source;
  for (auto& f : functions_) req.routines.push_back({f.decl, f.fn});
  req.variables = variables_;
  req.defines = defines_;
  req.includeReader = includeReader_;
  program_ = CompilePascal(req, messages_);
  // Globals are emptied so Variable finds nothing until the next Run rebuilds them from
  // globalInit.
  globals_.clear();
  state_ = program_ ? TEngineState::Loaded : TEngineState::NotLoaded;
  return program_ != nullptr;
}

// The name is lowercased before comparing, so lookups ignore case. The loop is bounded by globals_
// too, so this returns nullptr after a Compile until Run has filled the slots.
Value* TEngine::Variable(const std::string& name) {
  if (!program_) return nullptr;
  std::string low = name;
  for (char& c : low) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (size_t i = 0; i < program_->globalNames.size() && i < globals_.size(); ++i)
    if (program_->globalNames[i] == low) return &globals_[i];
  return nullptr;
}

bool TEngine::Run() {
  if (!program_ || state_ == TEngineState::Running) return false;
  stop_.store(false);
  error_ = TRunError();
  // registered variables keep values the host set before the run
  std::vector<Value> keep;
  // Right after Compile this is empty, so the first run starts from globalInit. On later runs,
  // named slots keep the previous run's values.
  keep.swap(globals_);
  globals_ = program_->globalInit;
  for (size_t i = 0; i < keep.size() && i < globals_.size(); ++i)
    if (i < program_->globalNames.size() && !program_->globalNames[i].empty()) globals_[i] = keep[i];
  keep.clear();
  state_ = TEngineState::Running;
  bool ok;
  {
    TVM vm(*this, *program_, globals_);
    ok = vm.Run();
    if (!ok) {
      error_.text = vm.errorText;
      int pc = vm.errorPc;
      if (pc >= 0 && size_t(pc) < program_->row.size()) {
        error_.row = program_->row[size_t(pc)];
        error_.col = program_->col[size_t(pc)];
      }
      error_.proc = vm.errorProc;
      int entry = (size_t(vm.errorProc) < program_->procs.size())
                      ? program_->procs[size_t(vm.errorProc)].entry
                      : 0;
      // The position is relative to the failing procedure's entry. With entry 120 and pc 135, pos
      // is 15; a pc below the entry is reported as is.
      error_.pos = pc >= entry ? pc - entry : pc;
    }
  }
  // globals other than registered variables are released after the run
  for (size_t i = 0; i < globals_.size(); ++i)
    if (i >= program_->globalNames.size() || program_->globalNames[i].empty()) globals_[i].Clear();
  state_ = TEngineState::Loaded;
  return ok;
}

}  // namespace qln::pas
