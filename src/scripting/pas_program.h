// The compiled form of a script: byte code, procedures, constants and the
// host functions it calls. Shared by the compiler and the virtual machine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scripting/pas_value.h"

namespace qln::pas {

class TVM;

// Arguments of a call into C++. Var parameters arrive as the variable itself.
struct THostCall {
  Value** args = nullptr;
  int count = 0;
  Value result;
  TVM* vm = nullptr;

  Value& Arg(int n) { return *args[n]; }
  const std::string& Str(int n) { return StrOf(*args[n]); }
  int64_t Int(int n) { return args[n]->i; }
  double Real(int n) { return args[n]->k == VK::Real ? args[n]->d : double(args[n]->i); }
  bool Bool(int n) { return args[n]->i != 0; }
  void SetStr(Value& target, std::string s) { target = MakeStr(std::move(s)); }
  void ReturnStr(std::string s) { result = MakeStr(std::move(s)); }
  void ReturnInt(int64_t v) { result = Value::Int(v); }
  void ReturnBool(bool v) { result = Value::Int(v ? 1 : 0); }
  void ReturnReal(double v) { result = Value::Real(v); }
};

// A host function raises a script exception by throwing this.
struct TScriptException {
  ClassId cls;
  std::string message;
};

using THostFn = std::function<void(THostCall&)>;

enum Op : int32_t {
  // constants and stack
  opPushI, opPushK, opPop, opDup, opSwap,
  // variables
  opLdL, opStL, opLdG, opStG, opLdLR, opStLR, opLdU, opStU, opAddrU,
  opAddrL, opAddrG, opLdLRef,  // push the Ref held by a var parameter
  opLdRef, opStRef,
  opFldRef, opIdxRef, opGetF, opGetIdx,
  opALdL, opAStL, opALdG, opAStG,
  opIncL, opIncG, opIncRef,
  opInit,  // push a fresh default value of template k
  // 32-bit integer
  opAddI, opSubI, opMulI, opDivI, opModI, opNegI, opShlI, opShrI,
  // 64-bit integer
  opAddL, opSubL, opMulL, opDivL, opModL, opNegL, opShlL, opShrL,
  opAnd, opOr, opXor, opNotI, opNotB,
  opEqI, opNeI, opLtI, opLeI, opGtI, opGeI,
  // reals
  opAddR, opSubR, opMulR, opDivR, opNegR, opI2R, opI2R2,
  opEqR, opNeR, opLtR, opLeR, opGtR, opGeR,
  // strings
  opConcat, opCh2S, opEqS, opNeS, opLtS, opLeS, opGtS, opGeS, opSGetCh, opSSetCh,
  opAppendL, opAppendG,
  // sets
  opSetNew, opSetAdd, opSetAddRange, opSetIn, opSetUnion, opSetDiff, opSetInter,
  opSetEq, opSetNe, opSetLe, opSetGe,
  // conversions and checks
  opConv, opRangeChk, opToVar, opFromVar, opVarOp,
  // control
  opJmp, opJf, opJt, opJfK, opJtK, opLoop, opForI, opForD,
  opCall, opCallH, opRet, opHalt,
  // exceptions
  opTryEx, opTryFin, opPopTry, opEndFin, opJsrFin, opRaise, opReraise, opExcObj, opExcEnd, opExcIs,
  opCaseJmp,  // unused placeholder
  // fused instructions
  opAddLI, opAddGI, opLdLL, opLdGG, opJcmpLI, opJcmpGI,
  opNop,
  opCount
};

// Integer conversions of opConv.
enum ConvKind : int32_t {
  cvS8, cvU8, cvS16, cvU16, cvS32, cvU32, cvS64, cvBool, cvChar,
  cvTruncR, cvRoundR
};

// Variant operations of opVarOp.
enum VarOpKind : int32_t {
  voAdd, voSub, voMul, voDiv, voIDiv, voMod, voEq, voNe, voLt, voLe, voGt, voGe, voNeg, voNot,
  voAnd, voOr, voXor
};

// Static type codes used when boxing into and out of Variants.
enum VarType : int32_t { vtInt, vtInt64, vtReal, vtBool, vtChar, vtStr, vtVariant, vtOther };

struct TProcInfo {
  std::string name;
  int entry = -1;
  int nargs = 0;      // slots taken by parameters
  int nlocals = 0;    // all slots: parameters, Result, locals, temporaries
  int resultSlot = -1;
  bool isFunc = false;
  std::vector<Value> localInit;  // default values of the slots after the parameters
};

struct THostInfo {
  std::string name;
  THostFn fn;
  int nargs = 0;
  bool isFunc = false;
  std::vector<bool> isRef;
};

struct TProgram {
  std::vector<int32_t> code;
  std::vector<int32_t> row, col;  // source position of each code word
  std::vector<TProcInfo> procs;   // procs[0] is the main block
  std::vector<Value> consts;
  std::vector<Value> templates;   // default values of structured types (opInit)
  std::vector<Value> globalInit;
  std::vector<THostInfo> hosts;
  std::vector<std::string> globalNames;  // for host-bound variables
};

}  // namespace qln::pas
