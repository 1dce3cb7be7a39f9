// The Pascal script engine: compile a text with registered host functions and
// variables, run it, stop it from another thread, call back while idle, and
// report compiler messages and run-time errors with their positions.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scripting/pas_program.h"

namespace qln::pas {

enum class TMsgType { Error, Warning, Hint };

struct TCompilerMessage {
  TMsgType type = TMsgType::Error;
  std::string file;  // "Unnamed" for the main text, else the include file
  int row = 0, col = 0;
  std::string text;
  // "[Error] Unnamed(12:5): Unknown identifier 'x'"
  std::string ToString() const;
};

struct TRunError {
  std::string text;  // the error text ("Division by zero", an exception's message, ...)
  int row = 0, col = 0;
  int proc = 0, pos = 0;
  // "Runtime Error: <text> at [row:col] bytecode pos:proc:pos"
  std::string ToString() const;
};

enum class TEngineState { NotLoaded, Loaded, Running };

class TEngine {
 public:
  TEngine();
  ~TEngine();
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  // Registers a host routine from its Pascal declaration ("function F(a: string): Integer;").
  // Returns false (and keeps nothing) when the declaration does not parse.
  bool RegisterFunction(const std::string& declaration, THostFn fn);
  // Registers a global variable the script can use (type name as in Pascal).
  bool RegisterVariable(const std::string& name, const std::string& typeName);
  // Removes every registration (the standard library stays).
  void ClearRegistrations();

  // Include files: returns false when the file cannot be found.
  void SetIncludeReader(std::function<bool(const std::string& name, std::string& text)> reader);
  // Symbols defined before compilation ({$IFDEF NAME}).
  void Define(const std::string& name);

  bool Compile(const std::string& source);
  const std::vector<TCompilerMessage>& Messages() const { return messages_; }

  // Runs the compiled program; false on a run-time error (see LastError).
  bool Run();
  const TRunError& LastError() const { return error_; }

  // Ends a running script at the next backward jump or call. Safe from any thread.
  void Stop() { stop_.store(true); }
  TEngineState State() const { return state_; }
  bool Running() const { return state_ == TEngineState::Running; }

  // Called about every intervalMs while a script runs, on the running thread.
  void SetIdleCallback(std::function<void()> fn, int intervalMs = 50);
  // Receives every line written by Write/Writeln.
  void SetOutput(std::function<void(const std::string&)> fn) { output_ = std::move(fn); }
  // Bounds for untrusted scripts: 0 means no bound on steps (backward jumps and calls).
  void SetStepLimit(int64_t steps) { stepLimit_ = steps; }
  void SetMemoryLimit(int64_t bytes) { memoryLimit_ = bytes; }
  void SetMaxCallDepth(int depth) { maxDepth_ = depth; }

  // Value of a registered variable after or during a run (nullptr if unknown).
  Value* Variable(const std::string& name);

  const TProgram* Program() const { return program_.get(); }

 private:
  friend class TVM;
  struct TRegistration {
    std::string decl;
    THostFn fn;
  };
  std::vector<TRegistration> functions_;
  std::vector<std::pair<std::string, std::string>> variables_;
  std::vector<std::string> defines_;
  std::function<bool(const std::string&, std::string&)> includeReader_;
  std::vector<TCompilerMessage> messages_;
  std::unique_ptr<TProgram> program_;
  std::vector<Value> globals_;
  TRunError error_;
  std::atomic<bool> stop_{false};
  TEngineState state_ = TEngineState::NotLoaded;
  std::function<void()> idle_;
  int idleMs_ = 50;
  std::function<void(const std::string&)> output_;
  int64_t stepLimit_ = 0;
  int64_t memoryLimit_ = int64_t(512) << 20;
  int maxDepth_ = 4000;
};

// Checks a declaration string without registering it; used by tests.
bool ParseDeclaration(const std::string& declaration, std::string* error = nullptr);

}  // namespace qln::pas
