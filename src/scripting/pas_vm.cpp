/*
 * Runs the compiled byte code of the Pascal script engine with a computed-goto interpreter. Run
 * installs a per-thread memory meter and VM pointer, pushes the main frame and calls Dispatch in a
 * loop. Dispatch keeps pc, sp and bp in locals and writes them back to pc_ and sp_ before it
 * returns Done, Fatal or Exception. On Exception, Run calls Unwind, which resumes at the innermost
 * try handler or ends the run with an error report. A raised exception waits in pending_ and then
 * moves either onto exc_ for an except block or into a fin_ mark for a finally block. Writes to
 * shared strings, records and static arrays go through UniqueStr and UniqueArr, which copy the
 * object first.
 */
#include "scripting/pas_vm.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "scripting/pas_engine.h"

namespace qln::pas {

namespace {

// Thrown by ChargeMemory when the limit would be passed; Dispatch turns it into an EOutOfMemory
// script exception.
struct TOutOfMemory {};

// Thread-local, so each thread running a VM has its own meter; CurrentMeter hands out a reference
// so Run can install and later restore it.
thread_local TMemoryMeter* tMeter = nullptr;
thread_local TVM* tVM = nullptr;

// Keeps the low 32 bits and reads them as signed, so Integer arithmetic wraps like 32-bit code:
// 2147483647 + 1 = 2147483648 becomes -2147483648.
inline int32_t Wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// Resize comes first so the new vector is charged against the memory limit before any copying.
// Element copies only bump reference counts, so nested heap values stay shared until something
// writes through them.
ArrObj* CloneArr(const ArrObj* a) {
  auto* n = new ArrObj();
  n->Resize(a->v.size());
  for (size_t i = 0; i < a->v.size(); ++i) n->v[i] = a->v[i];
  return n;
}

// Makes the array in `slot` unshared (records and static arrays are values).
inline ArrObj* UniqueArr(Value& slot) {
  // Precondition: the slot holds an Arr with a non-null object. A count above 1 means another
  // Value shares it. Take drops this slot's reference to the old array and adopts the clone's
  // initial count of 1.
  auto* a = static_cast<ArrObj*>(slot.o);
  if (a->rc > 1) {
    ArrObj* n = CloneArr(a);
    slot.Take(VK::Arr, n);
    return n;
  }
  return a;
}

// Same copy-on-write rule for strings; the StrObj constructor charges the copied capacity against
// the meter.
inline StrObj* UniqueStr(Value& slot) {
  auto* s = static_cast<StrObj*>(slot.o);
  if (s->rc > 1) {
    auto* n = new StrObj(s->s);
    slot.Take(VK::Str, n);
    return n;
  }
  return s;
}

// Compares bytes through std::string::compare, so case matters. A Str with no object reads as the
// empty string. The result is normalized to -1, 0 or 1.
int CompareStr(const Value& a, const Value& b) {
  const std::string& x = StrOf(a);
  const std::string& y = StrOf(b);
  int c = x.compare(y);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

// Both return references to the thread-local pointers, so callers can read them and also replace
// them.
TMemoryMeter*& CurrentMeter() { return tMeter; }
TVM*& CurrentVM() { return tVM; }

// Without a meter nothing is counted. Refunds, which are negative charges, never throw. A failing
// charge is taken back before throwing, so used stays exact: with limit 100 and used 90, a charge
// of 20 makes 110, used returns to 90, and TOutOfMemory is thrown.
void ChargeMemory(int64_t bytes) {
  TMemoryMeter* m = tMeter;
  if (!m) return;
  m->used += bytes;
  if (bytes > 0 && m->used > m->limit) {
    m->used -= bytes;
    throw TOutOfMemory{};
  }
}

// Walks up the parent chain until Count, which is above TObject. Every id without its own case,
// EIntError and EMathError included, has Exception as parent. For example, EZeroDivide goes to
// EMathError, then Exception, then TObject, so it matches all three. TStringList never matches
// Exception.
bool IsClassId(ClassId c, ClassId base) {
  auto parent = [](ClassId x) -> ClassId {
    switch (x) {
      case ClassId::TObject: return ClassId::Count;
      case ClassId::Exception: return ClassId::TObject;
      case ClassId::EDivByZero: case ClassId::ERangeError: case ClassId::EIntOverflow:
        return ClassId::EIntError;
      case ClassId::EOverflow: case ClassId::EInvalidOp: case ClassId::EZeroDivide:
        return ClassId::EMathError;
      case ClassId::TStrings: return ClassId::TObject;
      case ClassId::TStringList: return ClassId::TStrings;
      default: return ClassId::Exception;
    }
  };
  for (ClassId x = c; x != ClassId::Count; x = parent(x))
    if (x == base) return true;
  return false;
}

const char* ClassNameOf(ClassId c) {
  // Indexed by the ClassId value, so the order must follow the enum exactly. Ids outside the range
  // fall back to "TObject".
  static const char* names[] = {"TObject", "Exception", "EConvertError", "EDivByZero",
                                "ERangeError", "EOverflow", "EIntOverflow", "EInvalidOp",
                                "EAbort", "EStackOverflow", "EOutOfMemory", "EInOutError",
                                "EVariantError", "EStringListError", "EInvalidCast",
                                "EZeroDivide", "EAccessViolation", "EMathError", "EIntError",
                                "EExternal", "TStrings", "TStringList"};
  int i = int(c);
  return (i >= 0 && i < int(ClassId::Count)) ? names[i] : "TObject";
}

// Formats a Double with 15 significant digits. %G already drops trailing zeros and uses exponent
// form only for exponents below -4 or at 15 and above. The exponent is then rewritten without a
// plus sign or leading zeros: 2.5E-07 gives "2.5E-7".
std::string FormatFloatG(double v) {
  if (std::isnan(v)) return "Nan";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", v);
  std::string s = buf;
  size_t e = s.find('E');
  if (e != std::string::npos) {
    // "1.5E-05" -> "1.5E-5", "1E+20" -> "1E20"
    std::string mant = s.substr(0, e);
    std::string ex = s.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    // The sign is taken off here, so from now on exp is the size of the exponent.
    if (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ex.erase(0, 1);
    while (ex.size() > 1 && ex[0] == '0') ex.erase(0, 1);
    int exp = std::atoi(ex.c_str());
    // Given when %G switches to exponent form, the only negative exponent that passes this test is
    // 5.
    if (neg && exp <= 5) {
      // small numbers are written in fixed notation up to 1E-5
      std::snprintf(buf, sizeof buf, "%.*f", 15 + exp - 1, v);
      std::string f = buf;
      // Trailing zeros are trimmed only when a decimal point is present, so digits of an integer
      // part are never removed.
      if (f.find('.') != std::string::npos) {
        while (!f.empty() && f.back() == '0') f.pop_back();
        if (!f.empty() && f.back() == '.') f.pop_back();
      }
      return f;
    }
    // A positive exponent is written with no sign: 1E+20 becomes "1E20".
    return mant + "E" + (neg ? "-" : "") + ex;
  }
  return s;
}

// Only scalar kinds and strings have a text form. Arrays, sets, instances and refs give an empty
// string, the same as Empty. Bool reads the integer payload.
std::string VariantToString(const Value& v) {
  switch (v.k) {
    case VK::Int: return std::to_string(v.i);
    case VK::Real: return FormatFloatG(v.d);
    case VK::Bool: return v.i ? "True" : "False";
    case VK::Str: return StrOf(v);
    case VK::Empty: return "";
    default: return "";
  }
}

TVM::TVM(TEngine& engine, const TProgram& program, std::vector<Value>& globals)
    : engine_(engine), prog_(program), globals_(globals) {
  // A non-positive maxDepth_ falls back to 4000 frames for sizing.
  size_t depth = size_t(engine.maxDepth_ > 0 ? engine.maxDepth_ : 4000);
  // The stack gets 48 slots per allowed frame plus 16384 spare ones. The default gives
  // 4000*48+16384 = 208384 slots.
  stack_.resize(depth * 48 + 16384);
  // opCall refuses a frame whose locals would reach this point, which leaves 8192 slots of
  // headroom for expression temporaries.
  stackLimit_ = stack_.data() + stack_.size() - 8192;
  frames_.reserve(depth + 2);
  // One flag per procedure, in procs order. It is true when no initial local value lives on the
  // heap, and opCall then copies the raw fields without touching reference counts.
  for (const auto& p : program.procs) {
    bool trivial = true;
    for (const auto& v : p.localInit)
      if (v.IsHeap()) trivial = false;
    trivialInit_.push_back(trivial);
  }
  // Looks for a one-argument host routine registered under any of the three spellings; the length
  // test filters cheaply first. If several match, the last one wins, and Writeln output goes
  // through it.
  for (size_t i = 0; i < program.hosts.size(); ++i)
    if (program.hosts[i].name.size() == 7 && (program.hosts[i].name == "Writeln" ||
                                              program.hosts[i].name == "WriteLn" ||
                                              program.hosts[i].name == "writeln") &&
        program.hosts[i].nargs == 1)
      hostWriteln_ = int(i);
}

// Run clears the stack and sets sp_ to null when it finishes, so this loop only does work when a
// run never got to that cleanup.
TVM::~TVM() {
  // release what an aborted run left on the stack
  for (Value* p = stack_.data(); p <= sp_ && sp_; ++p) p->Clear();
}

// The partial line held in line_ is put in front and then emptied. Output goes to the host Writeln
// if one was found, otherwise to the engine's output callback. With neither, the line is dropped.
void TVM::Writeln(const std::string& s) {
  std::string line = line_ + s;
  line_.clear();
  if (hostWriteln_ >= 0) {
    Value arg = MakeStr(line);
    Value* args[1] = {&arg};
    THostCall call;
    call.args = args;
    call.count = 1;
    call.vm = this;
    prog_.hosts[size_t(hostWriteln_)].fn(call);
  } else if (engine_.output_) {
    engine_.output_(line);
  }
}

// The raise position is recorded only the first time (errPc still -1), so a re-raise keeps the
// place where the exception began. The position is an offset into prog_.code, and the procedure is
// the one in the innermost frame.
void TVM::SetPending(Value exc, const int32_t* at) {
  auto* e = static_cast<ExceptionObj*>(exc.o);
  if (e && e->errPc < 0) {
    e->errPc = int(at - prog_.code.data());
    e->errProc = frames_.empty() ? 0 : frames_.back().proc;
  }
  pending_ = std::move(exc);
}

// The new ExceptionObj starts with a count of 1, and v takes over that reference.
void TVM::RaiseError(ClassId cls, const std::string& msg, const int32_t* at) {
  Value v;
  v.Take(VK::Inst, new ExceptionObj(cls, msg));
  SetPending(std::move(v), at);
}

// Returns false when no try handler is active; Run then reports the exception as uncaught.
// Otherwise it pops the innermost handler and restores the stack depth, frame count, exc_ and fin_
// to their sizes when the try began. Stack values above the saved sp are released first.
bool TVM::Unwind() {
  if (handlers_.empty()) return false;
  Handler h = handlers_.back();
  handlers_.pop_back();
  for (Value* p = h.sp + 1; p <= sp_; ++p) p->Clear();
  sp_ = h.sp;
  frames_.resize(size_t(h.frame) + 1);
  exc_.resize(h.exc);
  fin_.resize(h.fin);
  // For try-finally the exception is parked in a kind 1 mark, and opEndFin raises it again once
  // the finally body ends. For try-except it goes onto exc_, where opExcObj, opExcIs and opReraise
  // find it.
  if (h.finally) {
    FinMark m;
    m.kind = 1;
    m.exc = std::move(pending_);
    fin_.push_back(std::move(m));
  } else {
    exc_.push_back(std::move(pending_));
  }
  pending_.Clear();
  pc_ = h.target;
  return true;
}

// Reached once per 4096 budget ticks, and only from loop back-edges, for steps and calls. The step
// count therefore grows in chunks of 4096, and the limit is checked at that granularity.
bool TVM::SlowCheck() {
  budget_ = 4096;
  if (engine_.stop_.load(std::memory_order_relaxed)) {
    fatal_ = true;
    fatalText_ = "Script stopped";
    return false;
  }
  if (engine_.stepLimit_ > 0) {
    steps_ += 4096;
    if (steps_ > engine_.stepLimit_) {
      fatal_ = true;
      fatalText_ = "Step limit exceeded";
      return false;
    }
  }
  // The idle callback runs at most once per idleMs_. It may set stop_, so the flag is checked
  // again right after it.
  if (engine_.idle_) {
    auto now = std::chrono::steady_clock::now();
    if (now - lastIdle_ >= std::chrono::milliseconds(engine_.idleMs_)) {
      lastIdle_ = now;
      engine_.idle_();
      if (engine_.stop_.load()) {
        fatal_ = true;
        fatalText_ = "Script stopped";
        return false;
      }
    }
  }
  return true;
}

// Installs a meter with the engine's limit for this run and keeps the previous one to restore at
// the end. Frame 0 runs procedure 0 with no return address. The loop keeps going for as long as
// Dispatch reports an exception that Unwind can hand to a handler.
bool TVM::Run() {
  CurrentVM() = this;
  TMemoryMeter meter;
  meter.limit = engine_.memoryLimit_;
  TMemoryMeter* savedMeter = CurrentMeter();
  CurrentMeter() = &meter;
  budget_ = 4096;
  lastIdle_ = std::chrono::steady_clock::now();
  // Because of the sentinel, sp can equal bp - 1 for a frame with no slots and still point inside
  // the stack.
  sp_ = stack_.data();  // slot 0 is a sentinel below the first value
  // The fields are procedure, return address, base pointer and static link, in the same order
  // opCall pushes them.
  frames_.push_back({0, nullptr, stack_.data() + 1, 0});
  pc_ = prog_.code.data() + prog_.procs[0].entry;
  bool ok = true;
  for (;;) {
    Status st = Dispatch();
    if (st == Status::Done) break;
    if (st == Status::Fatal) {
      errorText = fatalText_;
      errorPc = int(pc_ - prog_.code.data());
      errorProc = frames_.empty() ? 0 : frames_.back().proc;
      ok = false;
      break;
    }
    // Holds its own reference to the exception, so its message and position are still at hand for
    // the report when no handler takes it.
    Value exc = pending_;
    if (!Unwind()) {
      auto* e = static_cast<ExceptionObj*>(exc.o);
      errorText = e ? e->message : "Exception";
      errorPc = e ? e->errPc : int(pc_ - prog_.code.data());
      errorProc = e ? e->errProc : 0;
      ok = false;
      break;
    }
  }
  // Flushes a partial line left without a newline. The swap empties line_ first, so Writeln does
  // not put the text in front twice. Errors are swallowed so that the cleanup below always runs.
  if (!line_.empty()) {
    std::string rest;
    rest.swap(line_);
    try {
      Writeln(rest);
    } catch (...) {
    }
  }
  // release everything while the meter is still in place
  for (Value* p = stack_.data(); p <= sp_; ++p) p->Clear();
  // A null sp_ tells the destructor that nothing is left to release.
  sp_ = nullptr;
  handlers_.clear();
  fin_.clear();
  exc_.clear();
  pending_.Clear();
  // Restored only after the stack values and pending exception have been released, so their
  // refunds go to this run's meter.
  CurrentMeter() = savedMeter;
  CurrentVM() = nullptr;
  return ok;
}

// Moves pc by n words and jumps straight to the handler of the next opcode through the labels
// table, a GNU labels-as-values extension.
#define NEXT(n) \
  pc += (n);    \
  goto* labels[*pc]
// Writes the cached pc and sp back so that Unwind clears the right slots and the error gets the
// faulting position.
#define ERR(cls, msg)          \
  do {                         \
    RaiseError(cls, msg, pc);  \
    pc_ = pc;                  \
    sp_ = sp;                  \
    return Status::Exception;  \
  } while (0)
// Counts down a local copy of the budget. When it runs out, the registers are saved, because a
// Fatal return reports pc_. Then SlowCheck refills budget_ to 4096.
#define CHECK_BUDGET()                      \
  if (--budget <= 0) {                      \
    sp_ = sp;                               \
    pc_ = pc;                               \
    if (!SlowCheck()) return Status::Fatal; \
    budget = budget_;                       \
  }

// The label table is filled on the first call. Every entry starts as L_bad, so an opcode without a
// handler raises "Invalid byte code".
TVM::Status TVM::Dispatch() {
  static void* labels[opCount];
  static bool init = false;
  if (!init) {
    for (auto& l : labels) l = &&L_bad;
#define LBL(x) labels[x] = &&L_##x
    LBL(opPushI); LBL(opPushK); LBL(opPop); LBL(opDup); LBL(opSwap);
    LBL(opLdL); LBL(opStL); LBL(opLdG); LBL(opStG); LBL(opLdLR); LBL(opStLR);
    LBL(opLdU); LBL(opStU); LBL(opAddrU);
    LBL(opAddrL); LBL(opAddrG); LBL(opLdRef); LBL(opStRef);
    LBL(opFldRef); LBL(opIdxRef); LBL(opGetF); LBL(opGetIdx);
    LBL(opALdL); LBL(opAStL); LBL(opALdG); LBL(opAStG);
    LBL(opIncL); LBL(opIncG);
    LBL(opAddI); LBL(opSubI); LBL(opMulI); LBL(opDivI); LBL(opModI); LBL(opNegI); LBL(opShlI); LBL(opShrI);
    LBL(opAddL); LBL(opSubL); LBL(opMulL); LBL(opDivL); LBL(opModL); LBL(opNegL); LBL(opShlL); LBL(opShrL);
    LBL(opAnd); LBL(opOr); LBL(opXor); LBL(opNotI); LBL(opNotB);
    LBL(opEqI); LBL(opNeI); LBL(opLtI); LBL(opLeI); LBL(opGtI); LBL(opGeI);
    LBL(opAddR); LBL(opSubR); LBL(opMulR); LBL(opDivR); LBL(opNegR); LBL(opI2R); LBL(opI2R2);
    LBL(opEqR); LBL(opNeR); LBL(opLtR); LBL(opLeR); LBL(opGtR); LBL(opGeR);
    LBL(opConcat); LBL(opCh2S); LBL(opEqS); LBL(opNeS); LBL(opLtS); LBL(opLeS); LBL(opGtS); LBL(opGeS);
    LBL(opSGetCh); LBL(opSSetCh); LBL(opAppendL); LBL(opAppendG);
    LBL(opSetNew); LBL(opSetAdd); LBL(opSetAddRange); LBL(opSetIn); LBL(opSetUnion); LBL(opSetDiff);
    LBL(opSetInter); LBL(opSetEq); LBL(opSetNe); LBL(opSetLe); LBL(opSetGe);
    LBL(opConv); LBL(opToVar); LBL(opFromVar); LBL(opVarOp);
    LBL(opJmp); LBL(opJf); LBL(opJt); LBL(opJfK); LBL(opJtK); LBL(opLoop); LBL(opForI); LBL(opForD);
    LBL(opCall); LBL(opCallH); LBL(opRet); LBL(opHalt);
    LBL(opTryEx); LBL(opTryFin); LBL(opPopTry); LBL(opEndFin); LBL(opJsrFin); LBL(opRaise);
    LBL(opReraise); LBL(opExcObj); LBL(opExcEnd); LBL(opExcIs); LBL(opNop);
    LBL(opAddLI); LBL(opAddGI); LBL(opLdLL); LBL(opLdGG); LBL(opJcmpLI); LBL(opJcmpGI);
#undef LBL
    init = true;
  }
  // Register copies for speed. Every path that leaves Dispatch must store pc and sp back into pc_
  // and sp_.
  const int32_t* pc = pc_;
  Value* sp = sp_;
  Value* bp = frames_.back().bp;
  Value* g = globals_.data();
  const Value* k = prog_.consts.data();
  int64_t budget = budget_;
  // Every handler runs inside this try, so C++ exceptions from allocation, metering, host calls
  // and variant operations become script exceptions at the bottom.
  try {
    goto* labels[*pc];

  L_bad:
    ERR(ClassId::Exception, "Invalid byte code");
  L_opNop:
    NEXT(1);
  // Invariant: slots above sp never hold a heap reference, because every pop clears or moves out
  // of its slot. That is why pushes may write raw fields or construct in place without releasing
  // anything.
  L_opPushI:
    ++sp;
    sp->k = VK::Int;
    sp->i = pc[1];
    NEXT(2);
  L_opPushK:
    ++sp;
    // Copying a constant only bumps the reference count of a string constant; it never copies the
    // text.
    new (sp) Value(k[pc[1]]);
    NEXT(2);
  L_opPop:
    sp->Clear();
    --sp;
    NEXT(1);
  L_opDup:
    new (sp + 1) Value(*sp);
    ++sp;
    NEXT(1);
  // After a move the source slot is Int, so constructing over the moved-from slots leaks nothing.
  L_opSwap: {
    Value t = std::move(sp[0]);
    new (sp) Value(std::move(sp[-1]));
    new (sp - 1) Value(std::move(t));
  }
    NEXT(1);
  L_opLdL:
    ++sp;
    new (sp) Value(bp[pc[1]]);
    NEXT(2);
  L_opStL:
    // Moving out leaves the top slot as Int, so lowering sp keeps the invariant above sp.
    bp[pc[1]] = std::move(*sp);
    --sp;
    NEXT(2);
  L_opLdG:
    ++sp;
    new (sp) Value(g[pc[1]]);
    NEXT(2);
  L_opStG:
    g[pc[1]] = std::move(*sp);
    --sp;
    NEXT(2);
  // The local holds a Ref, as for a var parameter; the value is read through its address.
  L_opLdLR: {
    auto* r = static_cast<RefObj*>(bp[pc[1]].o);
    ++sp;
    new (sp) Value(*r->p);
  }
    NEXT(2);
  L_opStLR: {
    auto* r = static_cast<RefObj*>(bp[pc[1]].o);
    *r->p = std::move(*sp);
    --sp;
  }
    NEXT(2);
  // Follows pc[1] static links from the current frame to reach an enclosing procedure's frame,
  // then reads its slot pc[2]. With pc[1] = 0 this is the current frame.
  L_opLdU: {
    int f = int(frames_.size()) - 1;
    for (int h = 0; h < pc[1]; ++h) f = frames_[size_t(f)].link;
    ++sp;
    new (sp) Value(frames_[size_t(f)].bp[pc[2]]);
  }
    NEXT(3);
  L_opStU: {
    int f = int(frames_.size()) - 1;
    for (int h = 0; h < pc[1]; ++h) f = frames_[size_t(f)].link;
    frames_[size_t(f)].bp[pc[2]] = std::move(*sp);
    --sp;
  }
    NEXT(3);
  L_opAddrU: {
    int f = int(frames_.size()) - 1;
    for (int h = 0; h < pc[1]; ++h) f = frames_[size_t(f)].link;
    ++sp;
    // Setting the kind to Int first stops Take from releasing a stale pointer left in the slot.
    // Locals and globals get no keep container, so nothing is pinned.
    sp->k = VK::Int;
    sp->Take(VK::Ref, new RefObj(&frames_[size_t(f)].bp[pc[2]], nullptr));
  }
    NEXT(3);
  L_opAddrL:
    ++sp;
    sp->k = VK::Int;
    sp->Take(VK::Ref, new RefObj(&bp[pc[1]], nullptr));
    NEXT(2);
  L_opAddrG:
    ++sp;
    sp->k = VK::Int;
    sp->Take(VK::Ref, new RefObj(&g[pc[1]], nullptr));
    NEXT(2);
  // The value is copied out first, because assigning to *sp releases the RefObj and possibly the
  // container that p points into.
  L_opLdRef: {
    Value v = *static_cast<RefObj*>(sp->o)->p;
    *sp = std::move(v);
  }
    NEXT(1);
  // The stack holds the ref, then the value. The value is stored through the ref, and both slots
  // are popped.
  L_opStRef: {
    auto* r = static_cast<RefObj*>(sp[-1].o);
    *r->p = std::move(sp[0]);
    sp[-1].Clear();
    sp -= 2;
  }
    NEXT(1);
  // Turns a ref to a record into a ref to field pc[1]. Unsharing the record first means a later
  // write does not show in other copies. The new RefObj pins the ArrObj, so the field address
  // stays valid even if the record variable is reassigned.
  L_opFldRef: {
    auto* r = static_cast<RefObj*>(sp->o);
    Value& rec = *r->p;
    if (rec.k != VK::Arr || !rec.o) ERR(ClassId::EAccessViolation, "Invalid record access");
    ArrObj* a = UniqueArr(rec);
    if (size_t(pc[1]) >= a->v.size()) ERR(ClassId::ERangeError, "Out of range");
    Value nv;
    nv.Take(VK::Ref, new RefObj(&a->v[size_t(pc[1])], a));
    *sp = std::move(nv);
  }
    NEXT(2);
  // The stack holds a ref to an array, then an index. pc[1] is the low bound, and a non-zero pc[2]
  // asks for copy-on-write, as for records and static arrays. The unsigned compare also catches
  // indexes below the low bound: with low bound 1, index 0 gives -1, which is huge when unsigned.
  L_opIdxRef: {
    auto* r = static_cast<RefObj*>(sp[-1].o);
    Value& arr = *r->p;
    int64_t idx = sp->i - pc[1];
    if (arr.k != VK::Arr || !arr.o) ERR(ClassId::ERangeError, "Out of range");
    ArrObj* a = pc[2] ? UniqueArr(arr) : static_cast<ArrObj*>(arr.o);
    if (uint64_t(idx) >= a->v.size()) ERR(ClassId::ERangeError, "Out of range");
    Value nv;
    nv.Take(VK::Ref, new RefObj(&a->v[size_t(idx)], a));
    --sp;
    *sp = std::move(nv);
  }
    NEXT(3);
  // Replaces the record on top with a copy of field pc[1]. The copy comes first because the
  // assignment releases the record.
  L_opGetF: {
    if (sp->k != VK::Arr || !sp->o) ERR(ClassId::EAccessViolation, "Invalid record access");
    auto* a = static_cast<ArrObj*>(sp->o);
    Value v = a->v[size_t(pc[1])];
    *sp = std::move(v);
  }
    NEXT(2);
  // The stack holds the array, then the index. The index slot is an Int, so lowering sp needs no
  // release.
  L_opGetIdx: {
    int64_t idx = sp->i - pc[1];
    Value& arr = sp[-1];
    if (arr.k != VK::Arr || !arr.o) ERR(ClassId::ERangeError, "Out of range");
    auto* a = static_cast<ArrObj*>(arr.o);
    if (uint64_t(idx) >= a->v.size()) ERR(ClassId::ERangeError, "Out of range");
    Value v = a->v[size_t(idx)];
    --sp;
    *sp = std::move(v);
  }
    NEXT(2);
  // The index on top is replaced in place by the element; it is an Int, so placement construction
  // leaks nothing. An array slot without an object, such as an empty dynamic array, raises a range
  // error.
  L_opALdL: {
    Value& arr = bp[pc[1]];
    int64_t idx = sp->i - pc[2];
    if (!arr.o) ERR(ClassId::ERangeError, "Out of range");
    auto* a = static_cast<ArrObj*>(arr.o);
    if (uint64_t(idx) >= a->v.size()) ERR(ClassId::ERangeError, "Out of range");
    new (sp) Value(a->v[size_t(idx)]);
  }
    NEXT(3);
  L_opALdG: {
    Value& arr = g[pc[1]];
    int64_t idx = sp->i - pc[2];
    if (!arr.o) ERR(ClassId::ERangeError, "Out of range");
    auto* a = static_cast<ArrObj*>(arr.o);
    if (uint64_t(idx) >= a->v.size()) ERR(ClassId::ERangeError, "Out of range");
    new (sp) Value(a->v[size_t(idx)]);
  }
    NEXT(3);
  // The stack holds the index, then the value. pc[3] is the copy-on-write flag, as in opIdxRef,
  // and both slots are consumed.
  L_opAStL: {
    Value& arr = bp[pc[1]];
    int64_t idx = sp[-1].i - pc[2];
    if (!arr.o) ERR(ClassId::ERangeError, "Out of range");
    ArrObj* a = pc[3] ? UniqueArr(arr) : static_cast<ArrObj*>(arr.o);
    if (uint64_t(idx) >= a->v.size()) ERR(ClassId::ERangeError, "Out of range");
    a->v[size_t(idx)] = std::move(*sp);
    sp -= 2;
  }
    NEXT(4);
  L_opAStG: {
    Value& arr = g[pc[1]];
    int64_t idx = sp[-1].i - pc[2];
    if (!arr.o) ERR(ClassId::ERangeError, "Out of range");
    ArrObj* a = pc[3] ? UniqueArr(arr) : static_cast<ArrObj*>(arr.o);
    if (uint64_t(idx) >= a->v.size()) ERR(ClassId::ERangeError, "Out of range");
    a->v[size_t(idx)] = std::move(*sp);
    sp -= 2;
  }
    NEXT(4);
  // Pushes local plus constant wrapped to 32 bits and leaves the local unchanged.
  L_opAddLI:
    ++sp;
    sp->k = VK::Int;
    sp->i = Wrap32(bp[pc[1]].i + pc[2]);
    NEXT(3);
  L_opAddGI:
    ++sp;
    sp->k = VK::Int;
    sp->i = Wrap32(g[pc[1]].i + pc[2]);
    NEXT(3);
  L_opLdLL:
    new (sp + 1) Value(bp[pc[1]]);
    new (sp + 2) Value(bp[pc[2]]);
    sp += 2;
    NEXT(3);
  L_opLdGG:
    new (sp + 1) Value(g[pc[1]]);
    new (sp + 2) Value(g[pc[2]]);
    sp += 2;
    NEXT(3);
  // Both opcodes share one body, and the opcode picks locals or globals. The jump offset counts
  // from this instruction, and the comparison uses the full 64-bit value without wrapping.
  L_opJcmpLI:
  L_opJcmpGI: {
    // offset, slot, constant, comparison (0 eq, 1 ne, 2 lt, 3 le, 4 gt, 5 ge): jump when true
    int64_t v = (*pc == opJcmpLI ? bp : g)[pc[2]].i, c = pc[3];
    bool t;
    switch (pc[4]) {
      case 0: t = v == c; break;
      case 1: t = v != c; break;
      case 2: t = v < c; break;
      case 3: t = v <= c; break;
      case 4: t = v > c; break;
      default: t = v >= c; break;
    }
    if (t) {
      NEXT(pc[1]);
    }
  }
    NEXT(5);
  // Adds pc[2] in place with 32-bit wrap; a negative pc[2] counts down.
  L_opIncL:
    bp[pc[1]].i = Wrap32(bp[pc[1]].i + pc[2]);
    NEXT(3);
  L_opIncG:
    g[pc[1]].i = Wrap32(g[pc[1]].i + pc[2]);
    NEXT(3);
  // The sum is taken on unsigned 64-bit values, which avoids signed overflow, and the result is
  // then cut to 32 bits.
  L_opAddI:
    sp[-1].i = Wrap32(int64_t(uint64_t(sp[-1].i) + uint64_t(sp[0].i)));
    --sp;
    NEXT(1);
  L_opSubI:
    sp[-1].i = Wrap32(int64_t(uint64_t(sp[-1].i) - uint64_t(sp[0].i)));
    --sp;
    NEXT(1);
  L_opMulI:
    sp[-1].i = Wrap32(int64_t(uint64_t(sp[-1].i) * uint64_t(sp[0].i)));
    --sp;
    NEXT(1);
  // Divides in 64 bits, so -2147483648 div -1 gives 2147483648, which wraps back to -2147483648
  // without a trap. The quotient truncates toward zero.
  L_opDivI:
    if (sp[0].i == 0) ERR(ClassId::EDivByZero, "Division by zero");
    sp[-1].i = Wrap32(sp[-1].i / sp[0].i);
    --sp;
    NEXT(1);
  // The remainder takes the sign of the dividend, as in C++: -7 mod 2 is -1.
  L_opModI:
    if (sp[0].i == 0) ERR(ClassId::EDivByZero, "Division by zero");
    sp[-1].i = Wrap32(sp[-1].i % sp[0].i);
    --sp;
    NEXT(1);
  L_opNegI:
    sp->i = Wrap32(int64_t(0 - uint64_t(sp->i)));
    NEXT(1);
  L_opShlI:
    // Shift counts outside 0..31, negative ones included, give 0. 1 shl 31 gives -2147483648, and
    // 1 shl 32 gives 0.
    sp[-1].i = (sp[0].i & ~int64_t(31)) ? 0 : Wrap32(int64_t(uint64_t(uint32_t(sp[-1].i)) << sp[0].i));
    --sp;
    NEXT(1);
  L_opShrI:
    // Shifts the unsigned 32-bit pattern, so the shift is logical: -1 shr 28 gives 15.
    sp[-1].i = (sp[0].i & ~int64_t(31)) ? 0 : Wrap32(int64_t(uint32_t(sp[-1].i) >> sp[0].i));
    --sp;
    NEXT(1);
  // 64-bit Int64 operations wrap through unsigned arithmetic with no 32-bit truncation.
  L_opAddL:
    sp[-1].i = int64_t(uint64_t(sp[-1].i) + uint64_t(sp[0].i));
    --sp;
    NEXT(1);
  L_opSubL:
    sp[-1].i = int64_t(uint64_t(sp[-1].i) - uint64_t(sp[0].i));
    --sp;
    NEXT(1);
  L_opMulL:
    sp[-1].i = int64_t(uint64_t(sp[-1].i) * uint64_t(sp[0].i));
    --sp;
    NEXT(1);
  L_opDivL:
    if (sp[0].i == 0) ERR(ClassId::EDivByZero, "Division by zero");
    // A divisor of -1 becomes a wrapped negation, because INT64_MIN / -1 overflows the hardware
    // division. Modulo by -1 is always 0 for the same reason.
    sp[-1].i = sp[0].i == -1 ? int64_t(0 - uint64_t(sp[-1].i)) : sp[-1].i / sp[0].i;
    --sp;
    NEXT(1);
  L_opModL:
    if (sp[0].i == 0) ERR(ClassId::EDivByZero, "Division by zero");
    sp[-1].i = sp[0].i == -1 ? 0 : sp[-1].i % sp[0].i;
    --sp;
    NEXT(1);
  L_opNegL:
    sp->i = int64_t(0 - uint64_t(sp->i));
    NEXT(1);
  L_opShlL:
    // Counts outside 0..63 give 0, and the right shift is logical.
    sp[-1].i = (sp[0].i & ~int64_t(63)) ? 0 : int64_t(uint64_t(sp[-1].i) << sp[0].i);
    --sp;
    NEXT(1);
  L_opShrL:
    sp[-1].i = (sp[0].i & ~int64_t(63)) ? 0 : int64_t(uint64_t(sp[-1].i) >> sp[0].i);
    --sp;
    NEXT(1);
  // Booleans are Int 0 or 1, so these bitwise forms serve both Boolean and integer operands.
  L_opAnd:
    sp[-1].i &= sp[0].i;
    --sp;
    NEXT(1);
  L_opOr:
    sp[-1].i |= sp[0].i;
    --sp;
    NEXT(1);
  L_opXor:
    sp[-1].i ^= sp[0].i;
    --sp;
    NEXT(1);
  L_opNotI:
    sp->i = ~sp->i;
    NEXT(1);
  L_opNotB:
    // Logical not: 0 gives 1 and any other value gives 0, while NotI flips every bit.
    sp->i = !sp->i;
    NEXT(1);
#define CMPI(name, op)                 \
  L_##name:                            \
    sp[-1].i = sp[-1].i op sp[0].i;    \
    --sp;                              \
    NEXT(1);
    // Each comparison leaves 0 or 1 in the left operand's slot; the operands are Ints, so nothing
    // needs releasing.
    CMPI(opEqI, ==)
    CMPI(opNeI, !=)
    CMPI(opLtI, <)
    CMPI(opLeI, <=)
    CMPI(opGtI, >)
    CMPI(opGeI, >=)
#undef CMPI
  L_opAddR:
    // Both operands are already Real, so only the payload changes.
    sp[-1].d += sp[0].d;
    --sp;
    NEXT(1);
  L_opSubR:
    sp[-1].d -= sp[0].d;
    --sp;
    NEXT(1);
  L_opMulR:
    sp[-1].d *= sp[0].d;
    --sp;
    NEXT(1);
  L_opDivR:
    // A divisor of +0 or -0 raises EZeroDivide; a NaN divisor does not.
    if (sp[0].d == 0) ERR(ClassId::EZeroDivide, "Division by zero");
    sp[-1].d /= sp[0].d;
    --sp;
    NEXT(1);
  L_opNegR:
    sp->d = -sp->d;
    NEXT(1);
  L_opI2R:
    sp->d = double(sp->i);
    sp->k = VK::Real;
    NEXT(1);
  // Converts the operand below the top when the integer is the left side of a mixed expression.
  L_opI2R2:
    sp[-1].d = double(sp[-1].i);
    sp[-1].k = VK::Real;
    NEXT(1);
#define CMPR(name, op)                         \
  L_##name:                                    \
    sp[-1].i = sp[-1].d op sp[0].d;            \
    sp[-1].k = VK::Int;                        \
    --sp;                                      \
    NEXT(1);
    // The result kind goes back to Int because the operands were Real. Any comparison with NaN is
    // false except NeR.
    CMPR(opEqR, ==)
    CMPR(opNeR, !=)
    CMPR(opLtR, <)
    CMPR(opLeR, <=)
    CMPR(opGtR, >)
    CMPR(opGeR, >=)
#undef CMPR
  L_opConcat: {
    // When the left string is the only owner, the right side is appended in place and Recharge
    // bills the growth. Otherwise a new string is built. An empty right side leaves the left
    // unchanged. The right operand is always released.
    Value& a = sp[-1];
    const std::string& b = StrOf(sp[0]);
    if (!b.empty()) {
      if (a.o && static_cast<StrObj*>(a.o)->rc == 1) {
        auto* so = static_cast<StrObj*>(a.o);
        so->s += b;
        so->Recharge();
      } else {
        std::string r;
        r.reserve(StrOf(a).size() + b.size());
        r += StrOf(a);
        r += b;
        a = MakeStr(std::move(r));
      }
    }
    sp->Clear();
    --sp;
  }
    NEXT(1);
  L_opCh2S: {
    // The kind is set to Int so the assignment below does not release anything. Only the low 8
    // bits become the character.
    char c = char(sp->i);
    sp->k = VK::Int;
    *sp = MakeStr(std::string(1, c));
  }
    NEXT(1);
// Both strings are released after the comparison, and 0 or 1 goes into the left slot.
#define CMPS(name, op)                              \
  L_##name: {                                       \
    int c = CompareStr(sp[-1], sp[0]);              \
    sp->Clear();                                    \
    --sp;                                           \
    sp->Clear();                                    \
    sp->i = c op 0;                                 \
    NEXT(1);                                        \
  }
    CMPS(opEqS, ==)
    CMPS(opNeS, !=)
    CMPS(opLtS, <)
    CMPS(opLeS, <=)
    CMPS(opGtS, >)
    CMPS(opGeS, >=)
#undef CMPS
  L_opSGetCh: {
    // The stack holds the string, then a 1-based index. An index of 0 or past the length raises.
    // The byte is returned as 0..255.
    const std::string& s = StrOf(sp[-1]);
    int64_t i = sp->i;
    if (i < 1 || uint64_t(i) > s.size()) ERR(ClassId::ERangeError, "Out of range");
    int64_t c = static_cast<unsigned char>(s[size_t(i - 1)]);
    --sp;
    sp->Clear();
    sp->i = c;
  }
    NEXT(1);
  L_opSSetCh: {
    // [ref, index, char]
    auto* r = static_cast<RefObj*>(sp[-2].o);
    Value& sv = *r->p;
    int64_t i = sp[-1].i;
    if (sv.k != VK::Str || !sv.o || i < 1 || uint64_t(i) > static_cast<StrObj*>(sv.o)->s.size())
      ERR(ClassId::ERangeError, "Out of range");
    StrObj* so = UniqueStr(sv);
    so->s[size_t(i - 1)] = char(sp->i);
    sp -= 2;
    sp->Clear();
    --sp;
  }
    NEXT(1);
  L_opAppendL:
  L_opAppendG: {
    // Appends the top string to local or global pc[1] in place when it is a string with one owner.
    // A shared string or a non-string slot gets a new string.
    Value& sv = (*pc == opAppendL) ? bp[pc[1]] : g[pc[1]];
    const std::string& b = StrOf(*sp);
    if (!b.empty()) {
      if (sv.k == VK::Str && sv.o && sv.o->rc == 1) {
        auto* so = static_cast<StrObj*>(sv.o);
        so->s += b;
        so->Recharge();
      } else {
        std::string r = StrOf(sv);
        r += b;
        sv = MakeStr(std::move(r));
      }
    }
    sp->Clear();
    --sp;
  }
    NEXT(2);
  L_opSetNew:
    ++sp;
    // The kind is set to Int first so Take releases nothing stale.
    sp->k = VK::Int;
    sp->Take(VK::Set, new SetObj());
    NEXT(1);
  L_opSetAdd: {
    int64_t x = sp->i;
    auto* s = static_cast<SetObj*>(sp[-1].o);
    // A set holds 256 bits in four words, and values outside 0..255 are ignored. The word is x >>
    // 6 and the bit is x & 63: 70 sets bit 6 of word 1.
    if (x >= 0 && x <= 255) s->bits[x >> 6] |= uint64_t(1) << (x & 63);
    --sp;
  }
    NEXT(1);
  // The bounds are clamped to 0..255, and a > b adds nothing: [250..300] adds 250 to 255.
  L_opSetAddRange: {
    int64_t a = sp[-1].i, b = sp->i;
    auto* s = static_cast<SetObj*>(sp[-2].o);
    if (a < 0) a = 0;
    if (b > 255) b = 255;
    for (int64_t x = a; x <= b; ++x) s->bits[x >> 6] |= uint64_t(1) << (x & 63);
    sp -= 2;
  }
    NEXT(1);
  // The stack holds the element, then the set. A set slot without an object counts as empty.
  L_opSetIn: {
    int64_t x = sp[-1].i;
    auto* s = static_cast<SetObj*>(sp->o);
    bool r = s && x >= 0 && x <= 255 && (s->bits[x >> 6] >> (x & 63) & 1);
    sp->Clear();
    --sp;
    sp->i = r;
  }
    NEXT(1);
#define SETOP(name, expr)                                          \
  L_##name: {                                                      \
    auto* a = static_cast<SetObj*>(sp[-1].o);                      \
    auto* b = static_cast<SetObj*>(sp->o);                         \
    auto* r = new SetObj();                                        \
    for (int w = 0; w < 4; ++w) {                                  \
      uint64_t x = a ? a->bits[w] : 0, y = b ? b->bits[w] : 0;     \
      r->bits[w] = expr;                                           \
    }                                                              \
    sp->Clear();                                                   \
    --sp;                                                          \
    sp->Take(VK::Set, r);                                          \
    NEXT(1);                                                       \
  }
    // Each operation builds a fresh SetObj instead of changing an operand, which may be shared. A
    // missing operand reads as all zero bits.
    SETOP(opSetUnion, x | y)
    SETOP(opSetDiff, x & ~y)
    SETOP(opSetInter, x & y)
#undef SETOP
#define SETCMP(name, expr)                                         \
  L_##name: {                                                      \
    auto* a = static_cast<SetObj*>(sp[-1].o);                      \
    auto* b = static_cast<SetObj*>(sp->o);                         \
    bool r = true;                                                 \
    for (int w = 0; w < 4; ++w) {                                  \
      uint64_t x = a ? a->bits[w] : 0, y = b ? b->bits[w] : 0;     \
      if (!(expr)) r = false;                                      \
    }                                                              \
    sp->Clear();                                                   \
    --sp;                                                          \
    sp->Clear();                                                   \
    sp->i = r;                                                     \
    NEXT(1);                                                       \
  }
    SETCMP(opSetEq, x == y)
    SETCMP(opSetLe, (x & ~y) == 0)
    SETCMP(opSetGe, (y & ~x) == 0)
#undef SETCMP
  L_opSetNe: {
    // True when any of the four words differ. SetLe above means that a has no bit outside b, and
    // SetGe the reverse.
    auto* a = static_cast<SetObj*>(sp[-1].o);
    auto* b = static_cast<SetObj*>(sp->o);
    bool r = false;
    for (int w = 0; w < 4; ++w)
      if ((a ? a->bits[w] : 0) != (b ? b->bits[w] : 0)) r = true;
    sp->Clear();
    --sp;
    sp->Clear();
    sp->i = r;
  }
    NEXT(1);
  L_opConv: {
    // Cuts the ordinal to the target type's range by reinterpreting its bits: cvS8 turns 200 into
    // -56, and cvU8 turns 300 into 44. Other codes keep the value.
    int64_t v = sp->i;
    switch (pc[1]) {
      case cvS8: v = int8_t(uint8_t(v)); break;
      case cvU8: v = uint8_t(v); break;
      case cvS16: v = int16_t(uint16_t(v)); break;
      case cvU16: v = uint16_t(v); break;
      case cvS32: v = Wrap32(v); break;
      case cvU32: v = uint32_t(v); break;
      case cvBool: v = v != 0; break;
      case cvChar: v = uint8_t(v); break;
      default: break;
    }
    sp->i = v;
  }
    NEXT(2);
  // Tags a typed value as a Variant. Booleans become Bool, and chars become one-character strings.
  // Other kinds are already in Variant form.
  L_opToVar: {
    switch (pc[1]) {
      case vtBool: sp->k = VK::Bool; break;
      case vtChar: {
        char c = char(sp->i);
        *sp = MakeStr(std::string(1, c));
        break;
      }
      default: break;
    }
  }
    NEXT(2);
  L_opFromVar: {
    std::string err;
    // Converts the Variant in place to the type coded by pc[1]; on failure the text from
    // VarConvert becomes an EVariantError.
    if (!VarConvert(*sp, pc[1], err)) ERR(ClassId::EVariantError, err);
  }
    NEXT(2);
  L_opVarOp: {
    std::string err;
    int cls = 0;
    if (!VarOperate(sp, pc[1], err, cls)) ERR(ClassId(cls), err);
    // Binary operations leave their result below the right operand, which is dropped here; voNeg
    // and voNot work on the top slot alone.
    if (pc[1] != voNeg && pc[1] != voNot) --sp;
  }
    NEXT(2);
  // Jump offsets count from the jump's own position. Jf and Jt pop the condition, which is an Int
  // and needs no clearing. JfK and JtK leave it on the stack.
  L_opJmp:
    NEXT(pc[1]);
  L_opJf:
    --sp;
    if (!sp[1].i) {
      NEXT(pc[1]);
    }
    NEXT(2);
  L_opJt:
    --sp;
    if (sp[1].i) {
      NEXT(pc[1]);
    }
    NEXT(2);
  L_opJfK:
    if (!sp->i) {
      NEXT(pc[1]);
    }
    NEXT(2);
  L_opJtK:
    if (sp->i) {
      NEXT(pc[1]);
    }
    NEXT(2);
  // The budget check on this back-edge is what lets a stop request, the step limit and idle
  // callbacks reach an endless loop.
  L_opLoop:
    CHECK_BUDGET();
    NEXT(pc[1]);
  // The counter only grows while it is below the limit, so it ends equal to the limit and never
  // overflows past it. A negative limit slot n names global -1-n, so -3 means global 2.
  L_opForI: {
    // global flag, counter slot, limit slot (negative: global), relative target
    Value& c = pc[1] ? g[pc[2]] : bp[pc[2]];
    int64_t lim = pc[3] < 0 ? g[-1 - pc[3]].i : bp[pc[3]].i;
    if (c.i < lim) {
      ++c.i;
      CHECK_BUDGET();
      NEXT(pc[4]);
    }
  }
    NEXT(5);
  L_opForD: {
    Value& c = pc[1] ? g[pc[2]] : bp[pc[2]];
    int64_t lim = pc[3] < 0 ? g[-1 - pc[3]].i : bp[pc[3]].i;
    if (c.i > lim) {
      --c.i;
      CHECK_BUDGET();
      NEXT(pc[4]);
    }
  }
    NEXT(5);
  // pc[1] is the procedure and pc[2] the number of static-link hops, and the return address is pc
  // + 3. The arguments already on the stack become the frame's first slots. With two arguments and
  // sp at slot 10, nbp is 9 and the initial locals start at slot 11.
  L_opCall: {
    CHECK_BUDGET();
    const TProcInfo& pi = prog_.procs[size_t(pc[1])];
    if (frames_.size() >= size_t(engine_.maxDepth_) || sp + pi.nlocals >= stackLimit_)
      ERR(ClassId::EStackOverflow, "Stack overflow");
    Value* nbp = sp - pi.nargs + 1;
    size_t nl = pi.localInit.size();
    const Value* init = pi.localInit.data();
    Value* dst = nbp + pi.nargs;
    // The raw field copy works here because these initial values carry no references and the slots
    // above sp hold none either.
    if (trivialInit_[size_t(pc[1])]) {
      for (size_t i = 0; i < nl; ++i) {
        dst[i].i = init[i].i;
        dst[i].k = init[i].k;
      }
    } else {
      for (size_t i = 0; i < nl; ++i) new (dst + i) Value(init[i]);
    }
    sp = nbp + pi.nlocals - 1;
    int link = int(frames_.size()) - 1;
    // The new frame's static link starts from the caller and follows pc[2] links; 0 makes the
    // caller the lexical parent.
    for (int h = 0; h < pc[2]; ++h) link = frames_[size_t(link)].link;
    frames_.push_back({pc[1], pc + 3, nbp, link});
    bp = nbp;
    pc = prog_.code.data() + pi.entry;
    goto* labels[*pc];
  }
  // The result is moved out before every frame slot, arguments included, is cleared. A function
  // leaves its result where its first argument was, and a procedure leaves nothing.
  L_opRet: {
    const Frame& f = frames_.back();
    const TProcInfo& pi = prog_.procs[size_t(f.proc)];
    {
      Value result;
      if (pi.resultSlot >= 0) result = std::move(bp[pi.resultSlot]);
      for (Value* p = bp; p <= sp; ++p) p->Clear();
      sp = bp - 1;
      if (pi.isFunc) {
        ++sp;
        new (sp) Value(std::move(result));
      }
    }
    pc = f.ret;
    frames_.pop_back();
    bp = frames_.back().bp;
    goto* labels[*pc];
  }
  // Up to 16 argument pointers fit in the local array, and more use a vector. Var parameters are
  // passed as the variable their Ref points to, so writes from the host land in it. pc_ and sp_
  // are stored first because the host gets the VM.
  L_opCallH: {
    const THostInfo& h = prog_.hosts[size_t(pc[1])];
    Value* args[16];
    std::vector<Value*> many;
    Value** ap = args;
    if (h.nargs > 16) {
      many.resize(size_t(h.nargs));
      ap = many.data();
    }
    Value* base = sp - h.nargs + 1;
    for (int i = 0; i < h.nargs; ++i) {
      Value* a = base + i;
      if (h.isRef[size_t(i)]) ap[i] = static_cast<RefObj*>(a->o)->p;
      else ap[i] = a;
    }
    THostCall call;
    call.args = ap;
    call.count = h.nargs;
    call.vm = this;
    sp_ = sp;
    pc_ = pc;
    try {
      h.fn(call);
    } catch (const TScriptException& e) {
      ERR(e.cls, e.message);
    }
    // The arguments are released and replaced by the result for functions. fatal_ is checked
    // afterwards because a host routine can end the script.
    for (Value* p = base; p <= sp; ++p) p->Clear();
    sp = base - 1;
    if (h.isFunc) {
      ++sp;
      new (sp) Value(std::move(call.result));
    }
    if (fatal_) {
      sp_ = sp;
      return Status::Fatal;
    }
  }
    NEXT(2);
  L_opHalt:
    sp_ = sp;
    pc_ = pc;
    return Status::Done;
  L_opTryEx:
  L_opTryFin:
    // Saves what Unwind restores: finally flag, handler address, innermost frame index, sp, and
    // the sizes of exc_ and fin_.
    handlers_.push_back({*pc == opTryFin, pc + pc[1], int(frames_.size()) - 1, sp, exc_.size(),
                         fin_.size()});
    NEXT(2);
  L_opPopTry:
    // The try body ended normally. For try-finally (non-zero pc[1]) a kind 0 mark lets opEndFin
    // fall through after the finally body.
    if (!handlers_.empty()) handlers_.pop_back();
    if (pc[1]) fin_.push_back(FinMark{0, Value(), nullptr});
    NEXT(2);
  L_opJsrFin:
    // Runs a finally body as a subroutine: the kind 2 mark makes opEndFin return to pc + 2.
    fin_.push_back(FinMark{2, Value(), pc + 2});
    NEXT(pc[1]);
  L_opEndFin: {
    int kind;
    const int32_t* ret;
    {
      // Each fin_ mark says how to leave the finally body: 0 falls through, 1 raises the saved
      // exception again, 2 returns to the saved address. With no mark, the block was entered some
      // other way.
      if (fin_.empty()) ERR(ClassId::Exception, "Invalid jump into a finally block");
      FinMark m = std::move(fin_.back());
      fin_.pop_back();
      kind = m.kind;
      ret = m.ret;
      if (kind == 1) {
        SetPending(std::move(m.exc), pc);
        pc_ = pc;
        sp_ = sp;
        return Status::Exception;
      }
    }
    if (kind == 2) {
      pc = ret;
      goto* labels[*pc];
    }
  }
    NEXT(1);
  L_opRaise: {
    Value e = std::move(*sp);
    --sp;
    // Only an instance of a class derived from Exception can be raised; anything else raises
    // EAccessViolation or a plain Exception instead.
    if (e.k != VK::Inst || !e.o) ERR(ClassId::EAccessViolation, "Access violation");
    auto* io = static_cast<InstObj*>(e.o);
    if (!IsClassId(io->cls, ClassId::Exception)) ERR(ClassId::Exception, "Invalid exception object");
    SetPending(std::move(e), pc);
    pc_ = pc;
    sp_ = sp;
    return Status::Exception;
  }
  L_opReraise: {
    // Takes the exception being handled off exc_; its recorded errPc keeps the original position.
    if (exc_.empty()) ERR(ClassId::Exception, "No exception to re-raise");
    Value e = std::move(exc_.back());
    exc_.pop_back();
    SetPending(std::move(e), pc);
    pc_ = pc;
    sp_ = sp;
    return Status::Exception;
  }
  L_opExcObj:
    ++sp;
    // With no current exception, an Int 0 value is pushed.
    new (sp) Value(exc_.empty() ? Value() : exc_.back());
    NEXT(1);
  L_opExcEnd:
    if (!exc_.empty()) exc_.pop_back();
    NEXT(1);
  L_opExcIs: {
    auto* e = exc_.empty() ? nullptr : static_cast<InstObj*>(exc_.back().o);
    ++sp;
    sp->k = VK::Int;
    // Pushes 1 when the current exception's class is pc[1] or derives from it, otherwise 0.
    sp->i = e && IsClassId(e->cls, ClassId(pc[1]));
  }
    NEXT(2);
  } catch (TOutOfMemory&) {
    sp_ = sp;
    RaiseError(ClassId::EOutOfMemory, "Out of memory", pc);
    pc_ = pc;
    return Status::Exception;
  } catch (std::bad_alloc&) {
    sp_ = sp;
    RaiseError(ClassId::EOutOfMemory, "Out of memory", pc);
    pc_ = pc;
    return Status::Exception;
  } catch (const TScriptException& e) {
    sp_ = sp;
    RaiseError(e.cls, e.message, pc);
    pc_ = pc;
    return Status::Exception;
  } catch (const std::exception& e) {
    sp_ = sp;
    RaiseError(ClassId::Exception, e.what(), pc);
    pc_ = pc;
    return Status::Exception;
  }
}

}  // namespace qln::pas
