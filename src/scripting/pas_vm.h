// The virtual machine that runs compiled scripts.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "scripting/pas_program.h"

namespace qln::pas {

class TEngine;

class TVM {
 public:
  TVM(TEngine& engine, const TProgram& program, std::vector<Value>& globals);
  ~TVM();
  // Runs the main block; false on an unhandled error (see error text and position).
  bool Run();

  std::string errorText;
  int errorPc = -1, errorProc = 0;

  // Output of Write/Writeln.
  void Write(const std::string& s) { line_ += s; }
  void Writeln(const std::string& s);

 private:
  enum class Status { Done, Exception, Fatal };
  struct Frame {
    int proc;
    const int32_t* ret;
    Value* bp;
    int link;
  };
  struct Handler {
    bool finally;
    const int32_t* target;
    int frame;
    Value* sp;
    size_t exc, fin;
  };
  struct FinMark {
    int kind;  // 0 normal, 1 exception, 2 return address
    Value exc;
    const int32_t* ret = nullptr;
  };

  Status Dispatch();
  bool SlowCheck();
  void RaiseError(ClassId cls, const std::string& msg, const int32_t* at);
  void SetPending(Value exc, const int32_t* at);
  bool Unwind();  // finds a handler for pending_; false when there is none

  TEngine& engine_;
  const TProgram& prog_;
  std::vector<Value>& globals_;
  std::vector<Value> stack_;
  Value* sp_ = nullptr;
  Value* stackLimit_ = nullptr;
  std::vector<Frame> frames_;
  std::vector<Handler> handlers_;
  std::vector<FinMark> fin_;
  std::vector<Value> exc_;
  const int32_t* pc_ = nullptr;
  Value pending_;
  bool fatal_ = false;
  std::string fatalText_;
  int64_t budget_ = 0;
  int64_t steps_ = 0;
  std::chrono::steady_clock::time_point lastIdle_;
  std::string line_;
  int hostWriteln_ = -1;
  std::vector<bool> trivialInit_;  // per procedure: locals start without heap values
};

// Helpers shared with the standard library.
std::string FormatFloatG(double v);                    // FloatToStr
std::string VariantToString(const Value& v);           // VarToStr
bool IsClassId(ClassId c, ClassId base);
const char* ClassNameOf(ClassId c);
TVM*& CurrentVM();
// Variant conversion to a static type (VarType codes); false with a message on failure.
bool VarConvert(Value& v, int vt, std::string& err);
// Variant operation on sp[-1] and sp[0] (unary ones on sp[0]); the result replaces the
// left operand. False with a message and an exception class on failure.
bool VarOperate(Value* sp, int op, std::string& err, int& cls);

}  // namespace qln::pas
