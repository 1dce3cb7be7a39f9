// One-pass compiler: declarations are entered into scopes as they are read,
// statements and expressions are turned into byte code directly. Expressions
// are typed while they are compiled, so the code uses typed instructions and
// resolved variable slots.
#include "scripting/pas_compiler.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

#include "scripting/pas_lexer.h"

namespace qln::pas {
namespace {

// Lowercases byte by byte with std::tolower. Symbol tables key on lowercase names, while
// TSym::orig and token orig keep the spelling as written, so names built here from class names or
// host declarations must pass through it to match.
std::string Lower(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// ---- types ---------------------------------------------------------------

enum class TK { Int, Bool, Char, Enum, Real, Str, Set, SArr, DArr, Rec, Class, Variant, Nil, Void,
                ConstArr, Pointer };
// Integer widths. Narrow and TypeCast pick the opConv conversion from them, and Is64 treats both
// S64 and U32 as needing 64-bit arithmetic, because Cardinal values above 2147483647 do not fit
// the 32-bit path.
enum IK { S8, U8, S16, U16, S32, U32, S64 };

struct TType;
// A record field. Its position in TType::fields is the index that opGetF and opFldRef take, and
// the slot it occupies in the record's template array.
struct TField {
  std::string name;  // lower case
  TType* type;
};

// A type descriptor owned by types_, so raw TType pointers stay valid for the compiler's lifetime.
// Subranges are member-wise copies of their base with new bounds, and for enumerations parent
// points at the root enum so SameEnum can compare them.
struct TType {
  TK k = TK::Int;
  IK ik = S32;
  int64_t lo = 0, hi = 0;  // ordinal bounds; static array index bounds
  TType* elem = nullptr;   // arrays, sets
  TType* index = nullptr;  // static arrays: the index type
  std::vector<TField> fields;
  std::vector<std::string> names;  // enumeration names as written
  ClassId cls = ClassId::TObject;
  // For classes, the base class, walked by IsClassOf and by member lookup; for enum subranges, the
  // enumeration they restrict.
  TType* parent = nullptr;
  std::string name;
  // Index of the default value in program templates for records and static arrays, -1 until
  // Template builds it. Copies made for subranges reset it so they do not share the base type's
  // index.
  int tmpl = -1;
  // Constant-pool index of the array of enumeration names that Write/Writeln pass to _FmtEnum,
  // built on first use for the root enum.
  int namesConst = -1;
  // Ordinal kinds are the ones accepted as array indexes, set elements, case labels, for counters
  // and arguments of Ord, Succ and Pred.
  bool ordinal() const { return k == TK::Int || k == TK::Bool || k == TK::Char || k == TK::Enum; }
  bool structured() const { return k == TK::SArr || k == TK::Rec; }
};

// Symbol kinds. Designator and ConstFactor dispatch on these to decide whether a name loads a
// slot, folds a constant, calls a routine, casts or compiles an intrinsic.
enum class SK { Const, Type, Var, Routine, Intrinsic, Label, Unit };
// Parameter modes. Var and Out pass a reference to the argument's storage and set the isRef flag
// of host entries; Value and Const both evaluate the argument and pass its value.
enum class PM { Value, Var, Const, Out };

// hasDefault and def let CallRoutine push def for trailing arguments a call leaves out; ParamList
// has already converted def to Double or String when the parameter type needs it.
struct TParam {
  std::string name;
  TType* type;
  PM mode = PM::Value;
  bool hasDefault = false;
  Value def;
};

// One overload of a routine. Script routines set proc (an index into program procs) and host
// routines set host; CallRoutine emits opCall or opCallH depending on which is set.
struct TRoutine {
  std::string name;
  std::vector<TParam> params;
  TType* ret = nullptr;  // nullptr for procedures
  int proc = -1;         // script routine: index in program.procs
  int host = -1;         // host routine: index in program.hosts
  int level = 0;         // nesting level of its body (1 = top-level routine)
  // defined and forward pair a forward header with its later body in RoutineDecl; a forward
  // routine stays not defined until its body is compiled.
  bool defined = false;
  bool forward = false;
  int row = 0, col = 0;
};

// A name in a scope. Which fields matter depends on kind: cval for constants, slot, level and
// isRef for variables, routines for overload sets, intrinsic for built-in statements; row, col and
// file locate it for messages.
struct TSym {
  SK kind;
  std::string name;
  TType* type = nullptr;
  Value cval;  // constants
  // variables
  int slot = -1;
  int level = 0;  // 0 = global
  // The slot holds a reference rather than the value (var/out parameters and with-temps for
  // records), so LoadLV, RefLV and StoreLV go through it.
  bool isRef = false;
  // Set when a designator or for loop names the variable; HintUnused reports declared variables
  // that never got it.
  bool used = false;
  // Marks the hidden with-temp that every member name of a with-scope maps to; Designator resolves
  // such names against withType instead of treating them as ordinary variables.
  bool isWithObj = false;
  // The overload set; Declare merges same-named routines declared in one scope into a single
  // symbol.
  std::vector<TRoutine*> routines;
  int intrinsic = -1;
  int labelId = -1;
  int row = 0, col = 0, file = 0;
  bool isParam = false;
  std::string orig;  // the name as written
  TType* withType = nullptr;  // with-scopes: the record/class type behind the slot
};

// Ids of the built-in routines that need compiler support (any number of arguments, var arguments,
// type arguments); SetupBuiltins maps names to them and Intrinsic compiles each.
enum Intr {
  iWrite, iWriteln, iInc, iDec, iLength, iHigh, iLow, iSetLength, iOrd, iChr, iSucc, iPred,
  iInclude, iExclude, iAssigned, iExit, iBreak, iContinue, iHalt, iSizeOf, iStr, iVal,
  iFormatArgs, iConcat, iCopy, iFreeAndNil, iRaiseException, iDefault, iRandomize, iNew
};

// One level of name visibility. scopes_[0] holds builtins and host routines, scopes_[1] host
// variables and script globals, and each routine body, with-statement or on-handler pushes
// another; Lookup searches from the top down.
struct TScope {
  std::unordered_map<std::string, TSym*> syms;
  int level = 0;
  TRoutine* routine = nullptr;
  bool withScope = false;
};

// breaks and continues are forward jump sites patched once the loop's code is complete; tryDepth
// is the try nesting at loop entry, so Break and Continue unwind only the tries opened inside the
// loop.
struct TLoop {
  std::vector<int> breaks, continues;
  int tryDepth;
};

// An open try or except handler of the current routine, kept in TProcCtx::tries so Exit, Break and
// Continue can emit the matching cleanup before they jump.
struct TTry {
  bool finally;   // try/finally
  bool handler;   // inside an except handler (an exception is current)
  std::vector<int> jsrs;  // JsrFin sites to patch with the finally start
};

// pos is the code position once the label's statement is reached (-1 before); fixups are the jumps
// of earlier gotos; tryDepth is the try nesting at the label, which a backward goto must match.
struct TLabelInfo {
  int pos = -1;
  std::vector<int> fixups;
  int tryDepth = 0;
};

// Thrown after Fail has recorded an error; it unwinds to Run or CompilePascal, which return
// nullptr. Catch blocks on the way restore scopes_ and ctx_ and rethrow.
struct TCompileAbort {};

// A place or value being compiled. Designator and Selectors build it and LoadLV, RefLV and StoreLV
// turn it into code: Val and StackRef already have a value or a reference on the stack, while Var
// and ArrElem emit nothing until loaded or stored, which lets a store go straight to a slot.
struct LV {
  enum K { None, Val, Var, ArrElem, StackRef, StrChar, Prop } k = None;
  TType* t = nullptr;
  int scope = 0;  // 0 local, 1 global, 2 up-level
  // For ArrElem, hops carries the array's low bound instead of a frame count, and isRef carries
  // the copy-on-write flag of static arrays (see Selectors).
  int slot = 0, hops = 0;
  bool isRef = false;
  // Prop
  TRoutine* getter = nullptr;
  // For Prop: the host getter and optional setter; propArgs counts index arguments already on the
  // stack after Self.
  TRoutine* setter = nullptr;
  int propArgs = 0;
  TSym* sym = nullptr;
  int row = 0, col = 0;  // where an element access or property call can fail
};

// Compiles one request; Run is called once and hands over the built program.
class TCompiler {
 public:
  TCompiler(const TCompileRequest& req, std::vector<TCompilerMessage>& msgs)
      : req_(req), msgs_(msgs) {}

  std::unique_ptr<TProgram> Run();

 private:
  // Request and message list are held by reference; CompilePascal keeps both alive for the
  // compiler's lifetime.
  const TCompileRequest& req_;
  std::vector<TCompilerMessage>& msgs_;
  TLexResult lex_;
  // Index of the current token in lex_.tokens; several routines scan ahead from it and then move
  // it back.
  size_t p_ = 0;
  std::unique_ptr<TProgram> prog_;
  std::vector<std::unique_ptr<TType>> types_;
  std::vector<std::unique_ptr<TSym>> syms_;
  std::vector<std::unique_ptr<TRoutine>> routines_;
  std::vector<TScope> scopes_;
  // Host methods keyed by lowercase "class.member". A key with "set_" before the member name holds
  // the setter that pairs with the getter of the same member to form a writable property.
  std::map<std::string, std::vector<TRoutine*>> members_;  // "tstrings.add"
  // Internal helper name to its host index, so each helper is appended to program hosts once.
  std::unordered_map<std::string, int> helpers_;
  // Error count; Run discards the program when it is non-zero, even if parsing reached the end.
  int errors_ = 0;
  // Recursion depth shared by TypeSpec, ConstLevel, Statement, Expr and Factor; above 200
  // compilation fails instead of exhausting the native stack.
  int nest_ = 0;
  // Source position stamped onto every code word W emits, so runtime errors map back to the
  // script; MarkPos and individual call sites set it.
  int curRow_ = 1, curCol_ = 1;
  // the routine being compiled
  struct TProcCtx {
    TRoutine* routine = nullptr;
    int proc = 0;
    int level = 0;
    int nslots = 0;
    // Jump sites of Exit, patched to the routine's final opRet or the main block's opHalt.
    std::vector<int> exits;
    std::vector<TLoop> loops;
    std::vector<TTry> tries;
    std::map<std::string, TLabelInfo> labels;
    // Set when the function's result is assigned or passed as a variable; if still false at the
    // end RoutineDecl warns.
    bool resultSet = false;
  };
  // Points at the innermost TProcCtx; RoutineDecl saves and restores it around each body.
  TProcCtx* ctx_ = nullptr;

  // builtin types
  TType *tInt_, *tInt64_, *tCard_, *tByte_, *tWord_, *tShort_, *tSmall_, *tBool_, *tChar_,
      *tReal_, *tStr_, *tVariant_, *tNil_, *tVoid_, *tConstArr_, *tObject_, *tException_,
      *tStrings_, *tStringList_, *tPointer_;

  // ---- tokens ----
  const TToken& T(size_t o = 0) const {
    // Clamps the index to the last token, so lookahead past the end never reads outside the
    // vector.
    static const TToken none;
    if (lex_.tokens.empty()) return none;
    size_t i = std::min(p_ + o, lex_.tokens.size() - 1);
    return lex_.tokens[i];
  }
  bool IsKw(const char* kw, size_t o = 0) const {
    return T(o).kind == Tk::Ident && T(o).text == kw;
  }
  bool Is(Tk k, size_t o = 0) const { return T(o).kind == k; }
  // Stays on the last token, so repeated calls at the end of input keep returning the same token.
  void Next() {
    if (p_ + 1 < lex_.tokens.size()) ++p_;
  }
  // Copies the current token's position into curRow_/curCol_ for the code emitted next.
  void MarkPos() {
    curRow_ = T().row;
    curCol_ = T().col;
  }

  // Records an error at the current token and aborts the compilation via TCompileAbort.
  [[noreturn]] void Fail(const std::string& msg) {
    Message(TMsgType::Error, msg, T());
    throw TCompileAbort{};
  }
  [[noreturn]] void FailAt(const TToken& at, const std::string& msg) {
    Message(TMsgType::Error, msg, at);
    throw TCompileAbort{};
  }
  // Token of the intrinsic name being compiled as a statement; Break/Continue errors and
  // RaiseException's runtime position refer to it.
  TToken intrTok_;
  // Only errors count toward errors_; hints and warnings go to the list without stopping the
  // program from being produced.
  void Message(TMsgType type, const std::string& msg, const TToken& at) {
    if (type == TMsgType::Error) ++errors_;
    msgs_.push_back({type, lex_.files[size_t(at.file)], at.row, at.col, msg});
  }
  static std::string TkName(Tk k) {
    switch (k) {
      case Tk::Semi: return "';'";
      case Tk::Colon: return "':'";
      case Tk::Comma: return "','";
      case Tk::Dot: return "'.'";
      case Tk::LParen: return "'('";
      case Tk::RParen: return "')'";
      case Tk::LBrack: return "'['";
      case Tk::RBrack: return "']'";
      case Tk::Assign: return "':='";
      case Tk::Eq: return "'='";
      case Tk::DotDot: return "'..'";
      case Tk::Ident: return "identifier";
      default: return "symbol";
    }
  }
  // Describes the current token for "X expected but Y found" messages, using the spelling as
  // written.
  std::string Found() const {
    const TToken& t = T();
    switch (t.kind) {
      case Tk::Eof: return "end of file";
      case Tk::Ident: return "'" + t.orig + "'";
      case Tk::IntLit: return "integer constant";
      case Tk::RealLit: return "real constant";
      case Tk::StrLit: return "string constant";
      default: return TkName(t.kind);
    }
  }
  void Expect(Tk k) {
    if (!Is(k)) Fail(TkName(k) + " expected but " + Found() + " found");
    Next();
  }
  void ExpectKw(const char* kw) {
    if (!IsKw(kw)) Fail(std::string("'") + Upper(kw) + "' expected but " + Found() + " found");
    Next();
  }
  static std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  // Reads a non-reserved identifier and returns its token text; callers that report names keep
  // T().orig before calling it.
  std::string Ident() {
    if (!Is(Tk::Ident) || IsReserved(T().text)) Fail("Identifier expected but " + Found() + " found");
    std::string s = T().text;
    Next();
    return s;
  }
  // Words that can never be identifiers; directive words such as forward, overload or on stay
  // usable as names.
  static bool IsReserved(const std::string& s) {
    static const char* kw[] = {"and", "array", "begin", "case", "const", "div", "do", "downto",
                               "else", "end", "except", "finally", "for", "function", "goto",
                               "if", "in", "label", "mod", "not", "of", "or", "procedure",
                               "program", "record", "repeat", "set", "shl", "shr", "then", "to",
                               "try", "type", "until", "uses", "var", "while", "with", "xor",
                               "raise", "unit", "interface", "implementation", "out", "nil"};
    for (const char* k : kw)
      if (s == k) return true;
    return false;
  }

  // ---- code ----
  std::vector<int32_t>& Code() { return prog_->code; }
  // Current end of code; jump targets and instruction starts are measured in code words.
  int Here() const { return int(prog_->code.size()); }
  // A position some jump goes to: no instruction fusion across it.
  int Target() {
    // barrier_ holds the newest jump target; Fusable refuses to merge any instruction that starts
    // after it with one before it.
    barrier_ = Here();
    return barrier_;
  }
  int barrier_ = 0;
  int starts_[4] = {-1, -1, -1, -1};  // the last instruction starts, newest first
  // code, row and col grow in lockstep, one row/column pair per code word.
  void W(int32_t w) {
    prog_->code.push_back(w);
    prog_->row.push_back(curRow_);
    prog_->col.push_back(curCol_);
  }
  // Records a new instruction start, shifting the history so starts_[0] is the newest of the last
  // four.
  void Start() {
    for (int i = 3; i > 0; --i) starts_[i] = starts_[i - 1];
    starts_[0] = Here();
  }
  // The newest count-1 instructions must start after barrier_, while the oldest may start exactly
  // at a jump target because the fused instruction will begin at that same position. For example
  // with starts_ = {20, 18, 16} and barrier_ = 16, Fusable(3) holds.
  bool Fusable(int count) const {
    // the `count` newest instructions, with no jump target inside (one at the first is fine)
    for (int i = 0; i < count; ++i)
      if (starts_[i] < 0) return false;
    for (int i = 0; i < count - 1; ++i)
      if (starts_[i] <= barrier_) return false;
    return starts_[count - 1] >= 0;
  }
  // Opcode and k-th operand of the n-th newest instruction.
  int32_t OpAt(int n) const { return prog_->code[size_t(starts_[n])]; }
  int32_t ArgAt(int n, int k) const { return prog_->code[size_t(starts_[n] + k)]; }
  // Drops the n newest instructions by cutting code, row and col at the start of the oldest of
  // them, then shifts the history so older starts become the newest.
  void Truncate(int n) {
    int at = starts_[n - 1];
    prog_->code.resize(size_t(at));
    prog_->row.resize(size_t(at));
    prog_->col.resize(size_t(at));
    for (int i = 0; i < 4; ++i) starts_[i] = i + n < 4 ? starts_[i + n] : -1;
  }
  // The six integer comparisons are consecutive opcodes in the order eq, ne, lt, le, gt, ge; EJ
  // relies on this order when it turns them into a condition code.
  static bool IsCmpI(int32_t op) { return op >= opEqI && op <= opGeI; }
  // Combines common instruction sequences into one (fewer dispatches in loops).
  void Fuse() {
    // Tried after every emit, so fusions cascade: i := i + 1 emits LdL i, PushI 1, AddI, which
    // becomes AddLI i,1, and the following StL i turns that into IncL i,1.
    int32_t op = OpAt(0);
    // Load, constant, add or subtract becomes AddLI/AddGI; for SubI the constant is negated first,
    // so x - 5 becomes AddLI x,-5. Negating -2147483648 leaves the 32-bit range, and that case
    // keeps the three instructions.
    if ((op == opAddI || op == opSubI) && Fusable(3) && OpAt(1) == opPushI &&
        (OpAt(2) == opLdL || OpAt(2) == opLdG)) {
      int64_t c = ArgAt(1, 1);
      if (op == opSubI) c = -c;
      if (c >= INT32_MIN && c <= INT32_MAX) {
        int32_t ld = OpAt(2), slot = ArgAt(2, 1);
        int r = curRow_, cc = curCol_;
        Truncate(3);
        Start();
        W(ld == opLdL ? opAddLI : opAddGI), W(slot), W(int32_t(c));
        curRow_ = r, curCol_ = cc;
      }
      return;
    }
    // Only when the store targets the slot that was loaded, so j := i + 1 stays AddLI i,1 followed
    // by StL j.
    if ((op == opStL || op == opStG) && Fusable(2) &&
        ((op == opStL && OpAt(1) == opAddLI) || (op == opStG && OpAt(1) == opAddGI)) &&
        ArgAt(1, 1) == ArgAt(0, 1)) {
      int32_t slot = ArgAt(0, 1), c = ArgAt(1, 2);
      Truncate(2);
      Start();
      W(op == opStL ? opIncL : opIncG), W(slot), W(c);
      return;
    }
    // Two loads from the same frame kind become one instruction pushing both slots in their
    // original order.
    if ((op == opLdL || op == opLdG) && Fusable(2) && OpAt(1) == op) {
      int32_t a = ArgAt(1, 1), b = ArgAt(0, 1);
      Truncate(2);
      Start();
      W(op == opLdL ? opLdLL : opLdGG), W(a), W(b);
      return;
    }
  }
  // Each emit records its start before Fuse looks back at the history.
  void E(Op op) { Start(), W(op), Fuse(); }
  void E(Op op, int32_t a) { Start(), W(op), W(a), Fuse(); }
  void E(Op op, int32_t a, int32_t b) { Start(), W(op), W(a), W(b), Fuse(); }
  void E(Op op, int32_t a, int32_t b, int32_t c) { Start(), W(op), W(a), W(b), W(c), Fuse(); }
  // jumps are relative to the opcode; the offset is always the first operand
  int EJ(Op op) {
    // A conditional jump after a load, a constant push and an integer comparison becomes one
    // compare-and-jump on the variable's slot and the constant.
    if ((op == opJf || op == opJt) && Fusable(3) && IsCmpI(OpAt(0)) && OpAt(1) == opPushI &&
        (OpAt(2) == opLdL || OpAt(2) == opLdG)) {
      // [load var][push const][compare][jump] -> one compare-and-jump
      int32_t cmp = OpAt(0) - opEqI;  // 0 eq, 1 ne, 2 lt, 3 le, 4 gt, 5 ge
      if (op == opJf) {
        // Jf jumps when the comparison fails, so it uses the opposite condition: eq and ne swap,
        // lt becomes ge, le becomes gt, gt becomes le, ge becomes lt; for "if i < 10", lt (2)
        // becomes ge (5).
        static const int32_t neg[] = {1, 0, 5, 4, 3, 2};
        cmp = neg[cmp];
      }
      int32_t ld = OpAt(2), slot = ArgAt(2, 1), c = ArgAt(1, 1);
      Truncate(3);
      Start();
      // The returned site is the fused opcode, whose first operand is still the offset
      // placeholder, so Patch works the same for both forms.
      int at = Here();
      W(ld == opLdL ? opJcmpLI : opJcmpGI), W(0), W(slot), W(c), W(cmp);
      return at;
    }
    Start();
    int at = Here();
    W(op);
    W(0);
    return at;
  }
  // Stores target - at into the first operand. When the target is the current end, the next
  // instruction will be jumped to, so barrier_ moves there and nothing fuses across it.
  void Patch(int at, int target) {
    if (target == Here()) barrier_ = target;
    prog_->code[size_t(at) + 1] = target - at;
  }
  // For backward jumps to an already known position; the offset is written at once and needs no
  // Patch.
  void EJTo(Op op, int target) {
    Start();
    int at = Here();
    W(op);
    W(target - at);
  }
  // Appends to the constant pool without looking for an equal entry.
  int Const(Value v) {
    prog_->consts.push_back(std::move(v));
    return int(prog_->consts.size()) - 1;
  }
  // Code words are 32-bit, so larger values go through the constant pool: 5000000000 becomes PushK
  // of an Int constant.
  void PushInt(int64_t v) {
    if (v >= INT32_MIN && v <= INT32_MAX) E(opPushI, int32_t(v));
    else E(opPushK, Const(Value::Int(v)));
  }
  // Maps a helper name to a host slot, appending the helper on first use; an unknown name is
  // reported as an internal error.
  int Helper(const std::string& name) {
    auto it = helpers_.find(name);
    if (it != helpers_.end()) return it->second;
    const THostFn* fn = FindInternalHelper(name);
    if (!fn) Fail("Internal error: helper " + name);
    THostInfo h;
    h.name = name;
    h.fn = *fn;
    prog_->hosts.push_back(std::move(h));
    int idx = int(prog_->hosts.size()) - 1;
    helpers_[name] = idx;
    return idx;
  }
  // helper call with nargs values on the stack; refs marks var arguments
  void CallHelper(const std::string& name, int nargs, bool isFunc, std::vector<bool> refs = {}) {
    // The host entry is shared by every use of this helper, and its arity, result flag and
    // reference flags are overwritten each time, so each call site of one helper must pass the
    // same shape.
    int h = Helper(name);
    auto& info = prog_->hosts[size_t(h)];
    info.nargs = nargs;
    info.isFunc = isFunc;
    refs.resize(size_t(nargs), false);
    info.isRef = refs;
    E(opCallH, h);
  }

  // ---- types ----
  TType* NewType(TK k) {
    // Types are owned by types_ and freed only with the compiler, so TType pointers can be shared
    // between descriptors and symbols.
    types_.push_back(std::make_unique<TType>());
    types_.back()->k = k;
    return types_.back().get();
  }
  TType* IntType(IK ik, int64_t lo, int64_t hi, const char* name) {
    TType* t = NewType(TK::Int);
    t->ik = ik;
    t->lo = lo;
    t->hi = hi;
    t->name = name;
    return t;
  }
  // Display name for messages: the declared name if any, otherwise a generic name for the kind.
  std::string TypeName(TType* t) {
    if (!t) return "nil";
    if (!t->name.empty()) return t->name;
    switch (t->k) {
      case TK::Int: return "Integer";
      case TK::Bool: return "Boolean";
      case TK::Char: return "Char";
      case TK::Enum: return "enumeration";
      case TK::Real: return "Double";
      case TK::Str: return "String";
      case TK::Set: return "set";
      case TK::SArr: return "array";
      case TK::DArr: return "array";
      case TK::Rec: return "record";
      case TK::Class: return "class";
      case TK::Variant: return "Variant";
      case TK::Nil: return "nil";
      case TK::Void: return "untyped";
      case TK::ConstArr: return "array of const";
      case TK::Pointer: return "Pointer";
    }
    return "?";
  }
  // Zero value of a type: 0 or 0.0 for scalars, a null object tagged with the right kind for
  // strings, sets, arrays, objects and pointers, Empty for Variant, and a copy of the prebuilt
  // template for records and static arrays so their fields and elements are defaulted too.
  Value DefaultValue(TType* t) {
    Value v;
    switch (t->k) {
      case TK::Real: v = Value::Real(0); break;
      case TK::Str: v.k = VK::Str; v.o = nullptr; break;
      case TK::Set: v.k = VK::Set; v.o = nullptr; break;
      case TK::DArr: case TK::ConstArr: v.k = VK::Arr; v.o = nullptr; break;
      case TK::Class: case TK::Nil: case TK::Pointer: v.k = VK::Inst; v.o = nullptr; break;
      case TK::Variant: v.k = VK::Empty; v.i = 0; break;
      case TK::SArr: case TK::Rec: v = prog_->templates[size_t(Template(t))]; break;
      default: break;
    }
    return v;
  }
  // Builds a type's template once and caches its index. Records default each field recursively;
  // static arrays fill hi - lo + 1 copies of the element default, so array[1..3] of Integer gives
  // three Int 0 values. More than 16M elements fails.
  int Template(TType* t) {
    if (t->tmpl >= 0) return t->tmpl;
    auto* a = new ArrObj();
    Value v;
    v.Take(VK::Arr, a);
    if (t->k == TK::Rec) {
      a->Resize(t->fields.size());
      for (size_t i = 0; i < t->fields.size(); ++i) a->v[i] = DefaultValue(t->fields[i].type);
    } else {
      int64_t n = t->hi - t->lo + 1;
      if (n < 0 || n > 16 * 1024 * 1024) Fail("Array too large");
      a->Resize(size_t(n));
      Value d = DefaultValue(t->elem);
      for (auto& e : a->v) e = d;
    }
    prog_->templates.push_back(std::move(v));
    t->tmpl = int(prog_->templates.size()) - 1;
    return t->tmpl;
  }
  static bool IsIntType(TType* t) { return t && t->k == TK::Int; }
  // Cardinal (U32) counts as 64-bit so values above 2147483647 keep their magnitude in arithmetic.
  static bool Is64(TType* t) { return t && t->k == TK::Int && (t->ik == S64 || t->ik == U32); }
  static bool IsNum(TType* t) { return t && (t->k == TK::Int || t->k == TK::Real); }
  static bool IsStrLike(TType* t) { return t && (t->k == TK::Str || t->k == TK::Char); }
  static bool IsClassOf(TType* t, TType* base) {
    for (; t; t = t->parent)
      if (t == base) return true;
    return false;
  }
  // Runtime type tag for boxing into or unboxing from a Variant; enum values box as plain
  // integers, and types with no scalar form yield vtOther, which callers reject.
  static VarType VT(TType* t) {
    switch (t->k) {
      case TK::Int: return Is64(t) ? vtInt64 : vtInt;
      case TK::Enum: return vtInt;
      case TK::Real: return vtReal;
      case TK::Bool: return vtBool;
      case TK::Char: return vtChar;
      case TK::Str: return vtStr;
      case TK::Variant: return vtVariant;
      default: return vtOther;
    }
  }
  // Same type or assignment compatible
  bool Compatible(TType* to, TType* from) {
    // Examples of the rules below: Double := Integer and String := Char are allowed, Integer :=
    // Double is not, a class accepts nil or any subclass, and a Variant accepts anything except
    // untyped, record and static-array values.
    if (to == from) return true;
    if (!to || !from) return false;
    if (to->k == TK::Variant) return from->k != TK::Void && from->k != TK::Rec && from->k != TK::SArr;
    if (from->k == TK::Variant)
      return to->k == TK::Int || to->k == TK::Real || to->k == TK::Str || to->k == TK::Bool ||
             to->k == TK::Char || to->k == TK::Enum;
    switch (to->k) {
      case TK::Int: return from->k == TK::Int;
      case TK::Real: return from->k == TK::Int || from->k == TK::Real;
      case TK::Str: return from->k == TK::Str || from->k == TK::Char;
      case TK::Char: return from->k == TK::Char;
      case TK::Bool: return from->k == TK::Bool;
      case TK::Enum: return from->k == TK::Enum && SameEnum(to, from);
      case TK::Set:
        return from->k == TK::Set && (!from->elem || !to->elem || from->elem->k == to->elem->k ||
                                      (IsIntType(from->elem) && IsIntType(to->elem)));
      case TK::Class: return from->k == TK::Nil || (from->k == TK::Class && IsClassOf(from, to));
      case TK::Pointer: return from->k == TK::Nil || from->k == TK::Class || from->k == TK::Pointer;
      case TK::DArr:
        return (from->k == TK::DArr && SameType(to->elem, from->elem)) || from->k == TK::Nil;
      case TK::SArr:
        return from->k == TK::SArr && SameType(to->elem, from->elem) && to->lo == from->lo &&
               to->hi == from->hi;
      case TK::Rec: return to == from;
      case TK::ConstArr: return from->k == TK::ConstArr || from->k == TK::Set;
      default: return false;
    }
  }
  // Climbs to the root enumeration on both sides, so an enum and its subranges compare as one
  // type.
  static bool SameEnum(TType* a, TType* b) {
    while (a->parent) a = a->parent;
    while (b->parent) b = b->parent;
    return a == b;
  }
  // Structural equality for parameters and array elements: integer types must share their width,
  // enums their root, arrays their element type (and static arrays their bounds); records and
  // classes must be the same descriptor.
  bool SameType(TType* a, TType* b) {
    if (a == b) return true;
    if (!a || !b || a->k != b->k) return false;
    switch (a->k) {
      case TK::Int: return a->ik == b->ik;
      case TK::Bool: case TK::Char: case TK::Real: case TK::Str: case TK::Variant: return true;
      case TK::Enum: return SameEnum(a, b);
      case TK::DArr: return SameType(a->elem, b->elem);
      case TK::SArr: return a->lo == b->lo && a->hi == b->hi && SameType(a->elem, b->elem);
      case TK::Set: return true;
      case TK::Class: return a == b;
      default: return false;
    }
  }
  // Converts the value on the stack from `from` to `to` (after a compatibility check).
  void Coerce(TType* to, TType* from, const char* what = nullptr) {
    // Checks with Compatible first and then emits the runtime conversion, if any; what replaces
    // the default message prefix.
    if (!Compatible(to, from)) {
      Fail(std::string(what ? what : "Incompatible types") + ": got \"" + TypeName(from) +
           "\" expected \"" + TypeName(to) + "\"");
    }
    // Variants are boxed or unboxed with the static type's tag, and no other conversion is emitted
    // in that case.
    if (to->k == TK::Variant && from->k != TK::Variant) {
      E(opToVar, VT(from));
      return;
    }
    if (from->k == TK::Variant && to->k != TK::Variant) {
      E(opFromVar, VT(to));
      return;
    }
    if (to->k == TK::Real && from->k == TK::Int) E(opI2R);
    else if (to->k == TK::Str && from->k == TK::Char) E(opCh2S);
    else if (to->k == TK::Int && from->k == TK::Int) Narrow(to, from);
  }
  // Emits a conversion only toward a narrower or differently signed width. Widening to Int64 is
  // free and Integer needs one only from 64-bit sources, so Byte := Integer emits opConv cvU8
  // while Integer := Byte emits nothing.
  void Narrow(TType* to, TType* from) {
    if (to->ik == from->ik) return;
    switch (to->ik) {
      case S8: E(opConv, cvS8); break;
      case U8: E(opConv, cvU8); break;
      case S16: E(opConv, cvS16); break;
      case U16: E(opConv, cvU16); break;
      case S32: if (Is64(from)) E(opConv, cvS32); break;
      case U32: if (from->ik == S64 || from->ik == S32 || from->ik == S16 || from->ik == S8) E(opConv, cvU32); break;
      case S64: break;
    }
  }

  // ---- scopes ----
  TSym* NewSym(SK kind, const std::string& name) {
    // Symbol position defaults to the current token; callers that parsed the name earlier
    // overwrite row, col and file.
    syms_.push_back(std::make_unique<TSym>());
    TSym* s = syms_.back().get();
    s->kind = kind;
    s->name = name;
    s->row = T().row;
    s->col = T().col;
    s->file = T().file;
    return s;
  }
  // Enters s into the innermost scope. Two routines of one name merge into one overload set. Any
  // other clash is a duplicate error at s's position, except in the outermost scope once builtins
  // are recorded, where the new symbol replaces a builtin.
  void Declare(TSym* s) {
    auto& m = scopes_.back().syms;
    auto it = m.find(s->name);
    if (it != m.end()) {
      if (it->second->kind == SK::Routine && s->kind == SK::Routine) {
        for (TRoutine* r : s->routines) it->second->routines.push_back(r);
        return;
      }
      if (scopes_.size() > 1 || it->second->kind != SK::Routine || !it->second->routines.empty() ||
          true) {
        if (scopes_.size() == 1 && builtinCount_ > 0 && isBuiltinSym(it->second)) {
          it->second = s;  // a script may redeclare a library name
          return;
        }
        TToken at;
        at.file = s->file;
        at.row = s->row;
        at.col = s->col;
        FailAt(at, "Duplicate identifier '" + s->name + "'");
      }
    }
    m[s->name] = s;
  }
  // Number of builtins recorded at the end of SetupBuiltins; zero while they are being declared,
  // so clashes among them still fail.
  size_t builtinCount_ = 0;
  std::vector<TSym*> builtinSyms_;
  // Linear search; it runs only on a name clash in the outermost scope.
  bool isBuiltinSym(TSym* s) {
    for (TSym* b : builtinSyms_)
      if (b == s) return true;
    return false;
  }
  // Searches scopes from innermost to outermost and returns the first match, so script names hide
  // builtins of the same name; null when the name is unknown.
  TSym* Lookup(const std::string& name) {
    for (size_t i = scopes_.size(); i-- > 0;) {
      auto it = scopes_[i].syms.find(name);
      if (it != scopes_[i].syms.end()) return it->second;
      if (scopes_[i].withScope) {
        // with-scope: members of a record or object
        TSym* w = scopes_[i].syms.begin()->second;
        (void)w;
      }
    }
    return nullptr;
  }
  // Types live in the ordinary symbol table, so a type name clashes with a variable or constant of
  // the same name in one scope.
  void DeclareType(const std::string& name, TType* t) {
    TSym* s = NewSym(SK::Type, name);
    s->type = t;
    Declare(s);
  }

  // ---- entry ----
  void SetupBuiltins();
  void RegisterRoutine(const std::string& decl, const THostFn& fn, bool library);
  void Program();
  void Block(bool main);
  void Declarations();
  void ConstSection();
  void TypeSection();
  void VarSection(bool global);
  void LabelSection();
  void RoutineDecl();
  TRoutine* RoutineHeader(bool isFunc, std::string& name, bool hostDecl);
  void ParamList(std::vector<TParam>& params);
  TType* TypeSpec(const std::string& name = {});
  TType* TypeRef();
  // constants
  TType* ConstExpr(Value& v);
  TType* ConstLevel(Value& v, int level);
  TType* ConstFactor(Value& v);
  void TypedConstValue(TType* t, Value& out);
  // statements
  void Statement();
  void CompoundBody();
  void StatementList();
  void AssignOrCall();
  void IfStmt();
  void WhileStmt();
  void RepeatStmt();
  void ForStmt();
  void CaseStmt();
  void WithStmt();
  void TryStmt();
  void RaiseStmt();
  void GotoStmt();
  void ExitStmt();
  void BreakContinue(bool isBreak);
  void LeaveTries(int toDepth);
  // "Variable 'x' never used" for the variables of a scope nobody read or wrote.
  void HintUnused(const TScope& sc) {
    // Skips result, with-temps, parameters and symbols without a written name; only VarSection
    // sets orig, so typed constants and on-handler variables never produce this hint.
    std::vector<TSym*> unused;
    for (auto& kv : sc.syms)
      if (kv.second->kind == SK::Var && !kv.second->used && kv.second->name != "result" &&
          !kv.second->isWithObj && !kv.second->orig.empty() && !kv.second->isParam)
        unused.push_back(kv.second);
    // Scope maps are unordered, so hints are sorted by position to come out in source order.
    std::sort(unused.begin(), unused.end(), [](TSym* a, TSym* b) {
      return a->row != b->row ? a->row < b->row : a->col < b->col;
    });
    for (TSym* v : unused) {
      TToken at;
      at.file = v->file;
      at.row = v->row;
      at.col = v->col;
      Message(TMsgType::Hint, "Variable '" + v->orig + "' never used", at);
    }
  }
  // s := s + ... may append in place when the rest neither reads s nor calls script routines.
  bool AppendSafe(const std::string& target) {
    // Scans the rest of the statement, tracking bracket depth, and stops at ';' or a block keyword
    // at depth 0. Example: s := s + IntToStr(n) passes when IntToStr is a host routine, but s := s
    // + Copy(s, 1, 2) or a call to a script function does not.
    int depth = 0;
    for (size_t i = p_ + 1; i < lex_.tokens.size(); ++i) {
      const TToken& t = lex_.tokens[i];
      if (t.kind == Tk::LParen || t.kind == Tk::LBrack) ++depth;
      else if (t.kind == Tk::RParen || t.kind == Tk::RBrack) --depth;
      else if (depth <= 0 && (t.kind == Tk::Semi || t.kind == Tk::Eof)) break;
      if (t.kind == Tk::Ident) {
        if (depth <= 0 && (t.text == "end" || t.text == "else" || t.text == "until" ||
                           t.text == "except" || t.text == "finally"))
          break;
        if (t.text == target) return false;
        TSym* s = Lookup(t.text);
        if (s && s->kind == SK::Routine)
          for (TRoutine* r : s->routines)
            if (r->host < 0) return false;
      }
    }
    return true;
  }
  // expressions
  TType* Expr();
  TType* SimpleExpr();
  TType* Term();
  TType* Factor();
  // Compiles an expression, coerces it to want and returns want as the expression's type.
  TType* ExprTo(TType* want, const char* what = nullptr) {
    TType* t = Expr();
    Coerce(want, t, what);
    return want;
  }
  TType* BinaryOp(Tk op, TType* a, TType* b, const TToken& at);
  TType* SetLiteral();
  // A bracket list builds a fresh array: for each element the array reference is duplicated so one
  // copy stays on the stack after _ArrAppend takes the other and the boxed value. Anything other
  // than '[' must itself be an array of const.
  void ConstArrayArg() {
    if (!Is(Tk::LBrack)) {
      TType* t = Expr();
      if (t->k != TK::ConstArr) Fail("Incompatible types: got \"" + TypeName(t) + "\" expected \"array of const\"");
      return;
    }
    Next();
    CallHelper("_NewArr", 0, true);
    while (!Is(Tk::RBrack)) {
      E(opDup);
      TType* t = Expr();
      if (VT(t) == vtOther) Fail("Illegal type in array of const");
      if (t->k != TK::Variant) E(opToVar, VT(t));
      CallHelper("_ArrAppend", 2, false);
      if (!Is(Tk::Comma)) break;
      Next();
    }
    Expect(Tk::RBrack);
  }
  void Designator(LV& lv, bool addrMode);
  void Selectors(LV& lv, bool addrMode);
  void LoadLV(LV& lv);
  void RefLV(LV& lv);
  void StoreLV(LV& lv);
  TType* CallRoutine(TSym* s, TType* selfType, bool haveSelf, bool bracketArgs = false);
  TRoutine* Resolve(const std::vector<TRoutine*>& cands, std::vector<TType*>& argTypes,
                    size_t firstArg);
  TType* Intrinsic(int id, bool statement);
  TType* TypeCast(TType* to);
  TType* MemberAccess(LV& lv, TType* cls, bool addrMode);
  // In the main block (proc 0) temporaries are globals; elsewhere they are new locals after the
  // parameters and earlier locals. Slots are never reused, so each temporary grows the frame.
  int NewLocalSlot(const Value& init) {
    if (ctx_->proc == 0) {
      prog_->globalInit.push_back(init);
      return int(prog_->globalInit.size()) - 1;
    }
    auto& pi = prog_->procs[size_t(ctx_->proc)];
    pi.localInit.push_back(init);
    pi.nlocals++;
    return pi.nlocals - 1;
  }
  // temp slot usable with LdL/StL in the current routine (globals in the main block)
  void LdTemp(int slot) { E(ctx_->proc == 0 ? opLdG : opLdL, slot); }
  // LdTemp/StTemp address a NewLocalSlot result with the frame kind that allocated it.
  void StTemp(int slot) { E(ctx_->proc == 0 ? opStG : opStL, slot); }
  // Scope follows the declaring level: 0 is global, the current level is local, anything else is
  // up-level with hops the number of frames out. A level-1 routine's variable read inside a
  // routine nested at level 3 gives hops 2.
  void VarLV(TSym* s, LV& lv) {
    lv = LV();
    lv.k = LV::Var;
    lv.t = s->type;
    lv.slot = s->slot;
    lv.isRef = s->isRef;
    lv.sym = s;
    if (s->level == 0) lv.scope = 1;
    else if (s->level == ctx_->level) lv.scope = 0;
    else {
      lv.scope = 2;
      lv.hops = ctx_->level - s->level;
    }
  }
};

// ---------------------------------------------------------------------------

void TCompiler::SetupBuiltins() {
  // Scope 0 receives the built-in types, constants and intrinsics; everything declared here is
  // then recorded in builtinSyms_ so Declare can let script names replace it.
  scopes_.push_back(TScope{});
  tInt_ = IntType(S32, INT32_MIN, INT32_MAX, "Integer");
  tInt64_ = IntType(S64, INT64_MIN, INT64_MAX, "Int64");
  tCard_ = IntType(U32, 0, UINT32_MAX, "Cardinal");
  tByte_ = IntType(U8, 0, 255, "Byte");
  tWord_ = IntType(U16, 0, 65535, "Word");
  tShort_ = IntType(S8, -128, 127, "ShortInt");
  tSmall_ = IntType(S16, -32768, 32767, "SmallInt");
  tBool_ = NewType(TK::Bool);
  tBool_->lo = 0, tBool_->hi = 1, tBool_->name = "Boolean";
  tChar_ = NewType(TK::Char);
  tChar_->lo = 0, tChar_->hi = 255, tChar_->name = "Char";
  tReal_ = NewType(TK::Real);
  tReal_->name = "Double";
  tStr_ = NewType(TK::Str);
  tStr_->name = "String";
  tVariant_ = NewType(TK::Variant);
  tVariant_->name = "Variant";
  tNil_ = NewType(TK::Nil);
  tVoid_ = NewType(TK::Void);
  tConstArr_ = NewType(TK::ConstArr);
  tConstArr_->elem = tVariant_;
  tPointer_ = NewType(TK::Pointer);
  tPointer_->name = "Pointer";
  // Declares a built-in class under its lowercase name with its runtime class id; the parent links
  // build the hierarchy used by IsClassOf and by on-clauses of exception handlers.
  auto cls = [&](const char* name, ClassId id, TType* parent) {
    TType* t = NewType(TK::Class);
    t->name = name;
    t->cls = id;
    t->parent = parent;
    DeclareType(Lower(name), t);
    return t;
  };
  tObject_ = cls("TObject", ClassId::TObject, nullptr);
  tException_ = cls("Exception", ClassId::Exception, tObject_);
  TType* eIntErr = cls("EIntError", ClassId::EIntError, tException_);
  TType* eMath = cls("EMathError", ClassId::EMathError, tException_);
  cls("EConvertError", ClassId::EConvertError, tException_);
  cls("EDivByZero", ClassId::EDivByZero, eIntErr);
  cls("ERangeError", ClassId::ERangeError, eIntErr);
  cls("EIntOverflow", ClassId::EIntOverflow, eIntErr);
  cls("EOverflow", ClassId::EOverflow, eMath);
  cls("EInvalidOp", ClassId::EInvalidOp, eMath);
  cls("EZeroDivide", ClassId::EZeroDivide, eMath);
  cls("EAbort", ClassId::EAbort, tException_);
  cls("EStackOverflow", ClassId::EStackOverflow, tException_);
  cls("EOutOfMemory", ClassId::EOutOfMemory, tException_);
  cls("EInOutError", ClassId::EInOutError, tException_);
  cls("EVariantError", ClassId::EVariantError, tException_);
  cls("EStringListError", ClassId::EStringListError, tException_);
  cls("EInvalidCast", ClassId::EInvalidCast, tException_);
  cls("EAccessViolation", ClassId::EAccessViolation, tException_);
  cls("EExternal", ClassId::EExternal, tException_);
  tStrings_ = cls("TStrings", ClassId::TStrings, tObject_);
  tStringList_ = cls("TStringList", ClassId::TStringList, tStrings_);

  // Alternative type names that share one descriptor, so LongInt and Integer are the same type.
  struct {
    const char* n;
    TType* t;
  } aliases[] = {
      {"integer", tInt_}, {"longint", tInt_}, {"int64", tInt64_}, {"cardinal", tCard_},
      {"longword", tCard_}, {"dword", tCard_}, {"byte", tByte_}, {"word", tWord_},
      {"shortint", tShort_}, {"smallint", tSmall_}, {"boolean", tBool_}, {"char", tChar_},
      {"ansichar", tChar_}, {"widechar", tChar_}, {"double", tReal_}, {"real", tReal_},
      {"single", tReal_}, {"extended", tReal_}, {"currency", tReal_}, {"tdatetime", tReal_},
      {"tdate", tReal_}, {"ttime", tReal_}, {"string", tStr_}, {"ansistring", tStr_},
      {"widestring", tStr_}, {"unicodestring", tStr_}, {"shortstring", tStr_},
      {"utf8string", tStr_}, {"rawbytestring", tStr_}, {"variant", tVariant_},
      {"olevariant", tVariant_}, {"tcolor", tInt_}, {"pointer", tPointer_}, {"nativeint", tInt64_},
      {"qword", tInt64_}, {"uint64", tInt64_}, {"integer32", tInt_}, {"bytebool", tBool_},
      {"wordbool", tBool_}, {"longbool", tBool_}, {"tobject", tObject_}, {"thandle", tInt_},
      {"pchar", tStr_},
  };
  // Names cls already declared, such as tobject, are skipped rather than declared twice.
  for (auto& a : aliases)
    if (!scopes_[0].syms.count(a.n)) DeclareType(a.n, a.t);
  // TDuplicates of TStringList
  {
    // TDuplicates and TReplaceFlag(s) exist so scripts can pass host-routine arguments of those
    // types; their members become typed constants numbered 0, 1, 2 in order.
    TType* dup = NewType(TK::Enum);
    dup->name = "TDuplicates";
    dup->names = {"dupIgnore", "dupAccept", "dupError"};
    dup->lo = 0, dup->hi = 2;
    DeclareType("tduplicates", dup);
    for (int i = 0; i < 3; ++i) {
      TSym* s = NewSym(SK::Const, Lower(dup->names[size_t(i)]));
      s->type = dup;
      s->cval = Value::Int(i);
      Declare(s);
    }
  }
  {
    TType* rf = NewType(TK::Enum);
    rf->name = "TReplaceFlag";
    rf->names = {"rfReplaceAll", "rfIgnoreCase"};
    rf->lo = 0, rf->hi = 1;
    DeclareType("treplaceflag", rf);
    for (int i = 0; i < 2; ++i) {
      TSym* s = NewSym(SK::Const, Lower(rf->names[size_t(i)]));
      s->type = rf;
      s->cval = Value::Int(i);
      Declare(s);
    }
    TType* rfs = NewType(TK::Set);
    rfs->elem = rf;
    rfs->name = "TReplaceFlags";
    DeclareType("treplaceflags", rfs);
  }
  // Declares an integer-valued constant of the given type in scope 0.
  auto cint = [&](const char* n, int64_t v, TType* t) {
    TSym* s = NewSym(SK::Const, n);
    s->type = t;
    s->cval = Value::Int(v);
    Declare(s);
  };
  cint("true", 1, tBool_);
  cint("false", 0, tBool_);
  cint("maxint", INT32_MAX, tInt_);
  cint("maxlongint", INT32_MAX, tInt_);
  cint("maxbyte", 255, tInt_);
  cint("maxword", 65535, tInt_);
  cint("high_int64", INT64_MAX, tInt64_);
  {
    TSym* s = NewSym(SK::Const, "nil");
    s->type = tNil_;
    s->cval.k = VK::Inst;
    s->cval.o = nullptr;
    Declare(s);
    TSym* pi = NewSym(SK::Const, "pi");
    pi->type = tReal_;
    pi->cval = Value::Real(3.14159265358979323846);
    Declare(pi);
    TSym* nl = NewSym(SK::Const, "slinebreak");
    nl->type = tStr_;
    nl->cval = MakeStr("\n");
    Declare(nl);
    TSym* lf = NewSym(SK::Const, "lineending");
    lf->type = tStr_;
    lf->cval = MakeStr("\n");
    Declare(lf);
    TSym* ps = NewSym(SK::Const, "pathdelim");
    ps->type = tChar_;
    ps->cval = Value::Int('/');
    Declare(ps);
  }
  // message dialog constants
  cint("mtwarning", 0, tInt_);
  cint("mterror", 1, tInt_);
  cint("mtinformation", 2, tInt_);
  cint("mtconfirmation", 3, tInt_);
  cint("mrok", 1, tInt_);
  cint("mrcancel", 2, tInt_);
  cint("mryes", 6, tInt_);
  cint("mrno", 7, tInt_);
  cint("mrnone", 0, tInt_);
  cint("varempty", 0, tInt_);
  cint("varinteger", 3, tInt_);
  cint("vardouble", 5, tInt_);
  cint("varboolean", 11, tInt_);
  cint("varstring", 256, tInt_);
  cint("varint64", 20, tInt_);

  struct {
    const char* n;
    int id;
  } intr[] = {{"write", iWrite},       {"writeln", iWriteln},     {"inc", iInc},
              {"dec", iDec},           {"length", iLength},       {"high", iHigh},
              {"low", iLow},           {"setlength", iSetLength}, {"ord", iOrd},
              {"chr", iChr},           {"succ", iSucc},           {"pred", iPred},
              {"include", iInclude},   {"exclude", iExclude},     {"assigned", iAssigned},
              {"exit", iExit},         {"break", iBreak},         {"continue", iContinue},
              {"halt", iHalt},         {"sizeof", iSizeOf},       {"str", iStr},
              {"val", iVal},           {"concat", iConcat},       {"copy", iCopy},
              {"freeandnil", iFreeAndNil}, {"raiseexception", iRaiseException},
              {"default", iDefault},   {"randomize", iRandomize}};
  // Intrinsics are symbols of their own kind; Designator and AssignOrCall route them to Intrinsic,
  // and ConstFactor folds a subset in constant expressions.
  for (auto& x : intr) {
    TSym* s = NewSym(SK::Intrinsic, x.n);
    s->intrinsic = x.id;
    Declare(s);
  }
  // Everything in scope 0 so far is a builtin; library routines registered later that create a new
  // symbol are added one at a time.
  for (auto& kv : scopes_[0].syms) builtinSyms_.push_back(kv.second);
  builtinCount_ = builtinSyms_.size();
}

// Parses a declaration string such as "function Foo(a: string): Integer;" and binds it.
void TCompiler::RegisterRoutine(const std::string& decl, const THostFn& fn, bool library) {
  // the tokens of a declaration are the same on every compilation: keep them
  static std::mutex cacheLock;
  // Shared between compilations and threads, hence the mutex; cached token lists are copied out
  // under the lock.
  static std::unordered_map<std::string, TLexResult> cache;
  TLexResult lx;
  {
    std::lock_guard<std::mutex> lock(cacheLock);
    auto it = cache.find(decl);
    if (it != cache.end()) {
      lx = it->second;
    } else {
      std::vector<TCompilerMessage> m;
      if (!Tokenize(decl, {}, nullptr, lx, m)) throw TCompileAbort{};
      // Caps the cache at 4096 declarations; further new declarations are tokenized again on each
      // compilation.
      if (cache.size() < 4096) cache.emplace(decl, lx);
    }
  }
  // The declaration's tokens replace the script's so RoutineHeader and the token helpers parse it;
  // the previous tokens and cursor come back on both the normal and the abort path.
  std::swap(lx, lex_);
  size_t savedP = p_;
  p_ = 0;
  try {
    bool isFunc = IsKw("function");
    if (!isFunc && !IsKw("procedure")) Fail("Declaration expected");
    Next();
    std::string name;
    TRoutine* r = RoutineHeader(isFunc, name, true);
    if (!Is(Tk::Eof)) Fail("Unexpected text after declaration");
    THostInfo h;
    h.name = r->name;
    h.fn = fn;
    h.nargs = int(r->params.size());
    h.isFunc = isFunc;
    for (auto& prm : r->params) h.isRef.push_back(prm.mode == PM::Var || prm.mode == PM::Out);
    prog_->hosts.push_back(std::move(h));
    r->host = int(prog_->hosts.size()) - 1;
    r->defined = true;
    // Dotted names (Class.Method) become members_ entries, intrinsic names keep their built-in
    // compilation, and anything else joins or creates a routine symbol in scope 0.
    size_t dot = name.find('.');
    auto intr = scopes_[0].syms.find(name);
    if (dot != std::string::npos) {
      members_[name].push_back(r);
    } else if (intr != scopes_[0].syms.end() && intr->second->kind == SK::Intrinsic) {
      // Write/Writeln stay built in (any arguments, widths); the line goes to the host routine
    } else {
      TSym* s = nullptr;
      auto it = scopes_[0].syms.find(name);
      if (it != scopes_[0].syms.end() && it->second->kind == SK::Routine) {
        s = it->second;
        // A host routine with the same parameter count as a library routine replaces it; a library
        // registration only adds an overload.
        if (!library) {
          // a host registration replaces a library routine of the same name and arity
          for (auto& old : s->routines)
            if (old->params.size() == r->params.size()) old = nullptr;
          std::erase(s->routines, nullptr);
        }
        s->routines.push_back(r);
      } else {
        s = NewSym(SK::Routine, name);
        s->routines.push_back(r);
        // Inserted directly rather than through Declare, so a type or constant of that name in
        // scope 0 is overwritten instead of failing.
        scopes_[0].syms[name] = s;
        if (library) builtinSyms_.push_back(s);
      }
    }
  } catch (TCompileAbort&) {
    std::swap(lx, lex_);
    p_ = savedP;
    throw;
  }
  std::swap(lx, lex_);
  p_ = savedP;
}

// Order matters: builtins first, then library and host declarations (which name builtin types),
// then the script's global scope with host variables, and only then the script itself.
std::unique_ptr<TProgram> TCompiler::Run() {
  prog_ = std::make_unique<TProgram>();
  prog_->procs.push_back(TProcInfo{});
  prog_->procs[0].name = "main";
  SetupBuiltins();
  for (auto& r : StandardLibrary()) {
    // With withLibrary false the standard library is not registered at all.
    if (!req_.withLibrary) break;
    try {
      RegisterRoutine(r.first, r.second, true);
    } catch (TCompileAbort&) {
      msgs_.push_back({TMsgType::Error, "Unnamed", 0, 0, "Invalid library declaration: " + r.first});
      return nullptr;
    }
  }
  // Messages and error count restart here, so only those of host declarations and the script
  // remain.
  msgs_.clear();
  errors_ = 0;
  for (auto& r : req_.routines) {
    try {
      RegisterRoutine(r.first, r.second, false);
    } catch (TCompileAbort&) {
      msgs_.push_back({TMsgType::Error, "Unnamed", 0, 0, "Invalid declaration: " + r.first});
      return nullptr;
    }
  }
  scopes_.push_back(TScope{});  // the script's global scope (may hide library names)
  for (auto& v : req_.variables) {
    // Each host variable becomes a global slot in the script's scope. Its type name is looked up
    // among the builtins; a name that is not a type becomes a fresh class derived from TObject, an
    // opaque object the script can pass around.
    TSym* s = NewSym(SK::Var, Lower(v.first));
    TSym* t = Lookup(Lower(v.second));
    s->type = (t && t->kind == SK::Type) ? t->type : tVariant_;
    if (!t || t->kind != SK::Type) {
      // an unknown host class: an opaque object reference
      TType* c = NewType(TK::Class);
      c->name = v.second;
      c->parent = tObject_;
      s->type = c;
    }
    prog_->globalInit.push_back(DefaultValue(s->type));
    s->slot = int(prog_->globalInit.size()) - 1;
    s->level = 0;
    scopes_.back().syms[s->name] = s;
    // globalNames parallels globalInit so the host can find its variables by lowercase name.
    prog_->globalNames.resize(prog_->globalInit.size());
    prog_->globalNames.back() = s->name;
  }
  if (!Tokenize(req_.source, req_.defines, req_.includeReader, lex_, msgs_)) return nullptr;
  // The main block compiles as proc 0 at level 0, whose variables and temporaries are globals.
  TProcCtx main;
  main.proc = 0;
  main.level = 0;
  ctx_ = &main;
  try {
    Program();
  } catch (TCompileAbort&) {
    return nullptr;
  }
  if (errors_ > 0) return nullptr;
  // Temporaries allocated as globals during compilation get empty names so the two arrays stay the
  // same length.
  prog_->globalNames.resize(prog_->globalInit.size());
  return std::move(prog_);
}

void TCompiler::Program() {
  // Optional program header; a parameter list in parentheses is skipped unread.
  if (IsKw("program")) {
    Next();
    Ident();
    if (Is(Tk::LParen)) {  // program X(input, output);
      while (!Is(Tk::RParen) && !Is(Tk::Eof)) Next();
      Expect(Tk::RParen);
    }
    Expect(Tk::Semi);
  }
  if (IsKw("uses")) {
    Next();
    // A uses clause is accepted only for these units; an unknown unit is reported but parsing
    // continues, and for dotted names only the last segment is checked.
    static const char* known[] = {"sysutils", "classes", "math", "strutils", "dateutils",
                                  "variants", "windows", "dialogs", "forms", "controls",
                                  "graphics", "stdctrls", "crt", "types", "system", "dos",
                                  "inifiles", "messages", "extctrls", "comobj", "fileutil",
                                  "lazutf8", "character", "ioutils"};
    for (;;) {
      const TToken at = T();
      std::string u = Ident();
      while (Is(Tk::Dot)) {  // System.SysUtils
        Next();
        u = Ident();
      }
      bool ok = false;
      for (const char* k : known)
        if (u == k) ok = true;
      if (!ok) {
        Message(TMsgType::Error, "Unknown unit '" + at.orig + "'", at);
      }
      // A unit's 'in' file name is read and ignored.
      if (IsKw("in")) {
        Next();
        Expect(Tk::StrLit);
      }
      if (!Is(Tk::Comma)) break;
      Next();
    }
    Expect(Tk::Semi);
  }
  Block(true);
  if (!Is(Tk::Dot)) Fail("'.' expected but " + Found() + " found");
}

// Only the main block is compiled here; routine bodies are compiled inside RoutineDecl while
// declarations are read.
void TCompiler::Block(bool main) {
  Declarations();
  if (main) {
    auto& pi = prog_->procs[0];
    // The entry point is a jump target, so the first statement never fuses with code emitted
    // before it.
    pi.entry = Target();
    if (Is(Tk::Dot) || Is(Tk::Eof)) {
      // a file of declarations only (the host may append a main block)
      Fail("'BEGIN' expected but " + Found() + " found");
    }
    MarkPos();
    ExpectKw("begin");
    StatementList();
    MarkPos();
    ExpectKw("end");
    // Exit in the main block jumps to the final opHalt.
    for (int at : ctx_->exits) Patch(at, Here());
    // A label used by a forward goto must have been placed before the block ends.
    for (auto& kv : ctx_->labels)
      if (kv.second.pos < 0 && !kv.second.fixups.empty())
        Fail("Label '" + kv.first + "' declared but not defined");
    E(opHalt);
    HintUnused(scopes_.back());
  }
}

void TCompiler::Declarations() {
  // Sections may come in any order and repeat, until a word that starts none of them.
  for (;;) {
    if (IsKw("const") || IsKw("resourcestring")) ConstSection();
    else if (IsKw("type")) TypeSection();
    else if (IsKw("var")) VarSection(ctx_->proc == 0);
    else if (IsKw("label")) LabelSection();
    else if (IsKw("procedure") || IsKw("function")) RoutineDecl();
    else break;
  }
}

void TCompiler::LabelSection() {
  Next();
  for (;;) {
    std::string name;
    // Numeric labels are keyed by their decimal text so "goto 10" finds "label 10".
    if (Is(Tk::IntLit)) {
      name = std::to_string(T().ival);
      Next();
    } else {
      name = Ident();
    }
    TSym* s = NewSym(SK::Label, name);
    Declare(s);
    // Creates the label record in the current routine, where Statement and GotoStmt find it.
    ctx_->labels[name];
    if (!Is(Tk::Comma)) break;
    Next();
  }
  Expect(Tk::Semi);
}

void TCompiler::ConstSection() {
  Next();
  // Stops at the first reserved word or at procedure/function, so the section ends without a
  // keyword of its own.
  while (Is(Tk::Ident) && !IsReserved(T().text) && !IsKw("procedure") && !IsKw("function")) {
    const TToken at = T();
    std::string name = Ident();
    // Typed constants become initialised, writable variables with a slot; untyped constants are
    // folded values substituted at each use.
    if (Is(Tk::Colon)) {
      // typed constant: an initialised variable
      Next();
      TType* t = TypeSpec();
      Expect(Tk::Eq);
      Value v;
      TypedConstValue(t, v);
      TSym* s = NewSym(SK::Var, name);
      s->type = t;
      s->level = ctx_->level;
      s->slot = NewLocalSlot(v);
      Declare(s);
    } else {
      Expect(Tk::Eq);
      Value v;
      TType* t = ConstExpr(v);
      TSym* s = NewSym(SK::Const, name);
      s->type = t;
      s->cval = v;
      Declare(s);
    }
    Expect(Tk::Semi);
    (void)at;
  }
}

void TCompiler::TypedConstValue(TType* t, Value& out) {
  // Static arrays need exactly hi - lo + 1 comma-separated values in parentheses, such as (1, 2,
  // 3) for array[0..2] of Integer; nested arrays and records recurse.
  if (t->k == TK::SArr) {
    Expect(Tk::LParen);
    auto* a = new ArrObj(size_t(t->hi - t->lo + 1));
    out.Take(VK::Arr, a);
    for (size_t i = 0; i < a->v.size(); ++i) {
      TypedConstValue(t->elem, a->v[i]);
      if (i + 1 < a->v.size()) Expect(Tk::Comma);
    }
    Expect(Tk::RParen);
    return;
  }
  // Records take "field: value" pairs separated by ';' in any order; fields not mentioned keep
  // their defaults.
  if (t->k == TK::Rec) {
    Expect(Tk::LParen);
    out = DefaultValue(t);
    auto* a = new ArrObj(t->fields.size());
    for (size_t i = 0; i < t->fields.size(); ++i) a->v[i] = DefaultValue(t->fields[i].type);
    out.Take(VK::Arr, a);
    while (!Is(Tk::RParen)) {
      std::string f = Ident();
      Expect(Tk::Colon);
      size_t idx = 0;
      for (; idx < t->fields.size(); ++idx)
        if (t->fields[idx].name == f) break;
      if (idx == t->fields.size()) Fail("Unknown record field identifier '" + f + "'");
      TypedConstValue(t->fields[idx].type, a->v[idx]);
      if (!Is(Tk::Semi)) break;
      Next();
    }
    Expect(Tk::RParen);
    return;
  }
  // Dynamic arrays take any number of values, in parentheses or brackets.
  if (t->k == TK::DArr) {
    // dynamic array constant: (a, b, c) or [a, b, c]
    bool paren = Is(Tk::LParen);
    if (!paren) Expect(Tk::LBrack);
    else Next();
    auto* a = new ArrObj();
    out.Take(VK::Arr, a);
    while (!Is(paren ? Tk::RParen : Tk::RBrack)) {
      Value e;
      TypedConstValue(t->elem, e);
      a->Resize(a->v.size() + 1);
      a->v.back() = e;
      if (!Is(Tk::Comma)) break;
      Next();
    }
    Expect(paren ? Tk::RParen : Tk::RBrack);
    return;
  }
  Value v;
  TType* ct = ConstExpr(v);
  if (!Compatible(t, ct)) Fail("Incompatible types: got \"" + TypeName(ct) + "\" expected \"" + TypeName(t) + "\"");
  // The folded value is converted to the target's runtime form: Integer to Double, Char to a
  // one-character string, and for Variant targets Char becomes a string and Boolean gets the
  // boolean tag.
  if (t->k == TK::Real && ct->k == TK::Int) v = Value::Real(double(v.i));
  if (t->k == TK::Str && ct->k == TK::Char) v = MakeStr(std::string(1, char(v.i)));
  if (t->k == TK::Variant) {
    if (ct->k == TK::Char) v = MakeStr(std::string(1, char(v.i)));
    else if (ct->k == TK::Bool) v.k = VK::Bool;
  }
  out = v;
}

void TCompiler::TypeSection() {
  Next();
  // Each "Name = spec;" declares a type; written keeps the spelling for messages.
  while (Is(Tk::Ident) && !IsReserved(T().text)) {
    const std::string written = T().orig;
    std::string name = Ident();
    Expect(Tk::Eq);
    if (IsKw("type")) Next();  // type X = type Integer;
    TType* t = TypeSpec(written);
    // Types built without a name take the declared one; a plain alias such as T = Integer returns
    // the existing descriptor, which keeps its own name.
    if (t->name.empty()) t->name = written;
    DeclareType(name, t);
    Expect(Tk::Semi);
  }
}

// Names an existing type; on failure the cursor steps back so the error points at the name itself.
TType* TCompiler::TypeRef() {
  const TToken at = T();
  std::string n = Ident();
  TSym* s = Lookup(n);
  if (!s || s->kind != SK::Type) {
    p_--;
    Fail("Unknown type '" + at.orig + "'");
  }
  // The length of string[n] is parsed and dropped; such strings behave like String.
  if (n == "string" && Is(Tk::LBrack)) {  // string[20]
    Next();
    Value v;
    ConstExpr(v);
    Expect(Tk::RBrack);
  }
  return s->type;
}

TType* TCompiler::TypeSpec(const std::string& name) {
  // Guard undoes the depth count on every exit, including the throw from Fail.
  if (++nest_ > 200) Fail("Type nested too deeply");
  struct Guard {
    int& n;
    ~Guard() { --n; }
  } g{nest_};
  if (IsKw("packed")) Next();
  // Enumeration values count up from 0 or continue from an explicit "= value": (a, b = 5, c) gives
  // a = 0, b = 5, c = 6 and hi = 6. Each member becomes a constant of the new type.
  if (Is(Tk::LParen)) {
    // enumeration
    Next();
    TType* t = NewType(TK::Enum);
    t->name = name;
    int64_t n = 0;
    for (;;) {
      const TToken at = T();
      std::string id = Ident();
      if (Is(Tk::Eq)) {  // explicit value
        Next();
        Value v;
        ConstExpr(v);
        n = v.i;
      }
      t->names.push_back(at.orig);
      TSym* s = NewSym(SK::Const, id);
      s->type = t;
      s->cval = Value::Int(n);
      Declare(s);
      ++n;
      if (!Is(Tk::Comma)) break;
      Next();
    }
    Expect(Tk::RParen);
    t->lo = 0;
    t->hi = n - 1;
    return t;
  }
  if (IsKw("array")) {
    Next();
    if (Is(Tk::LBrack)) {
      Next();
      std::vector<TType*> idx;
      for (;;) {
        // an index range: a type name or lo..hi
        TType* it = nullptr;
        // A type name not followed by '..' is an index type; otherwise lo..hi is parsed as
        // constants and copied from the low bound's type with new bounds.
        TSym* s = Is(Tk::Ident) ? Lookup(T().text) : nullptr;
        if (s && s->kind == SK::Type && !Is(Tk::DotDot, 1)) {
          Next();
          it = s->type;
          if (!it->ordinal()) Fail("Ordinal type expected");
          if (it->hi - it->lo > 16 * 1024 * 1024) Fail("Array too large");
        } else {
          Value lo, hi;
          TType* lt = ConstExpr(lo);
          Expect(Tk::DotDot);
          ConstExpr(hi);
          if (!lt->ordinal()) Fail("Ordinal type expected");
          it = NewType(lt->k);
          *it = *lt;
          it->lo = lo.i;
          it->hi = hi.i;
          it->tmpl = -1;
          if (it->k == TK::Enum) it->parent = lt;
          if (hi.i < lo.i) Fail("High range limit < low range limit");
        }
        idx.push_back(it);
        if (!Is(Tk::Comma)) break;
        Next();
      }
      Expect(Tk::RBrack);
      ExpectKw("of");
      TType* elem = TypeSpec();
      // Several index ranges nest from the last outward: array[1..2, 0..3] of T is array[1..2] of
      // array[0..3] of T. Each dimension is capped at 64 MiB of Value slots.
      for (size_t i = idx.size(); i-- > 0;) {
        TType* a = NewType(TK::SArr);
        a->index = idx[i];
        a->lo = idx[i]->lo;
        a->hi = idx[i]->hi;
        if ((a->hi - a->lo + 1) * int64_t(sizeof(Value)) > (int64_t(64) << 20))
          Fail("Array too large");
        a->elem = elem;
        elem = a;
      }
      return elem;
    }
    // "array of const" shares the single builtin type; "array of T" creates a new dynamic array
    // type, so two such declarations are distinct descriptors that SameType compares by element.
    ExpectKw("of");
    if (IsKw("const")) {
      Next();
      return tConstArr_;
    }
    TType* a = NewType(TK::DArr);
    a->elem = TypeSpec();
    return a;
  }
  if (IsKw("set")) {
    Next();
    ExpectKw("of");
    TType* el = TypeSpec();
    if (!el->ordinal()) Fail("Ordinal type expected");
    // Sets are stored as 256 bits, so element values outside 0..255 cannot be represented.
    if (el->lo < 0 || el->hi > 255) Fail("Set elements must be in 0..255");
    TType* t = NewType(TK::Set);
    t->elem = el;
    return t;
  }
  // Records store fields in declaration order; "a, b: T" adds one field per name.
  if (IsKw("record")) {
    Next();
    TType* t = NewType(TK::Rec);
    t->name = name;
    while (!IsKw("end")) {
      if (IsKw("case")) Fail("Variant records are not supported");
      std::vector<std::string> names;
      for (;;) {
        names.push_back(Ident());
        if (!Is(Tk::Comma)) break;
        Next();
      }
      Expect(Tk::Colon);
      TType* ft = TypeSpec();
      for (auto& n : names) {
        for (auto& f : t->fields)
          if (f.name == n) Fail("Duplicate identifier '" + n + "'");
        t->fields.push_back({n, ft});
      }
      if (!Is(Tk::Semi)) break;
      Next();
    }
    ExpectKw("end");
    return t;
  }
  if (IsKw("class")) Fail("Script-declared classes are not supported");
  // Any ^T type is the single Pointer type; the target type is only checked to exist.
  if (Is(Tk::Caret)) {
    Next();
    TypeRef();
    return tPointer_;
  }
  // A known type name returns that type; an unknown identifier not followed by '..' is an error;
  // anything else is read as a subrange.
  if (Is(Tk::Ident) && !Is(Tk::DotDot, 1)) {
    TSym* s = Lookup(T().text);
    if (s && s->kind == SK::Type) return TypeRef();
    if (!s) Fail("Unknown type '" + T().orig + "'");
  }
  // subrange lo..hi
  Value lo, hi;
  // A subrange lo..hi copies the type of its bounds with new bounds: 1..10 copies Integer (S32)
  // with lo 1 and hi 10, so arithmetic keeps Integer width; for enums parent keeps the root enum.
  TType* lt = ConstExpr(lo);
  if (!Is(Tk::DotDot)) {
    if (Is(Tk::Ident)) Fail("Unknown type '" + T().orig + "'");
    Fail("Type expected");
  }
  Next();
  ConstExpr(hi);
  if (!lt->ordinal()) Fail("Ordinal type expected");
  if (hi.i < lo.i) Fail("High range limit < low range limit");
  TType* t = NewType(lt->k);
  *t = *lt;
  t->lo = lo.i;
  t->hi = hi.i;
  t->tmpl = -1;
  t->name = name;
  if (lt->k == TK::Enum) t->parent = lt->parent ? lt->parent : lt;
  return t;
}

void TCompiler::VarSection(bool global) {
  (void)global;
  Next();
  // Every name in "a, b: T = v" gets its own slot initialised with the same value.
  while (Is(Tk::Ident) && !IsReserved(T().text)) {
    std::vector<std::pair<std::string, TToken>> names;
    for (;;) {
      const TToken at = T();
      names.push_back({Ident(), at});
      if (!Is(Tk::Comma)) break;
      Next();
    }
    Expect(Tk::Colon);
    TType* t = TypeSpec();
    Value init = DefaultValue(t);
    bool hasInit = false;
    if (Is(Tk::Eq)) {  // var x: Integer = 5;
      Next();
      TypedConstValue(t, init);
      hasInit = true;
    }
    (void)hasInit;
    for (auto& n : names) {
      TSym* s = NewSym(SK::Var, n.first);
      s->type = t;
      s->level = ctx_->level;
      s->slot = NewLocalSlot(init);
      s->row = n.second.row;
      s->col = n.second.col;
      s->file = n.second.file;
      s->orig = n.second.orig;
      Declare(s);
    }
    Expect(Tk::Semi);
  }
}

void TCompiler::ParamList(std::vector<TParam>& params) {
  // No parentheses means no parameters.
  if (!Is(Tk::LParen)) return;
  Next();
  if (Is(Tk::RParen)) {
    Next();
    return;
  }
  for (;;) {
    PM mode = PM::Value;
    if (IsKw("var")) mode = PM::Var, Next();
    else if (IsKw("const")) mode = PM::Const, Next();
    else if (IsKw("out")) mode = PM::Out, Next();
    std::vector<std::string> names;
    for (;;) {
      names.push_back(Ident());
      if (!Is(Tk::Comma)) break;
      Next();
    }
    // A var, const or out parameter without a type is untyped (Void) and accepts any variable or
    // expression; a value parameter must have a type.
    TType* t = tVoid_;
    if (Is(Tk::Colon)) {
      Next();
      // "array of T" in a parameter accepts dynamic arrays of T; "array of const" accepts bracket
      // lists.
      if (IsKw("array")) {
        Next();
        ExpectKw("of");
        if (IsKw("const")) {
          Next();
          t = tConstArr_;
        } else {
          TType* a = NewType(TK::DArr);
          a->elem = TypeRef();
          t = a;
        }
      } else {
        t = TypeRef();
      }
    } else if (mode == PM::Value) {
      Fail("':' expected but " + Found() + " found");
    }
    Value def;
    bool hasDef = false;
    // Defaults are folded constants, converted to Double or String the way TypedConstValue does.
    if (Is(Tk::Eq)) {
      Next();
      TType* dt = ConstExpr(def);
      if (t->k == TK::Real && dt->k == TK::Int) def = Value::Real(double(def.i));
      if (t->k == TK::Str && dt->k == TK::Char) def = MakeStr(std::string(1, char(def.i)));
      hasDef = true;
    }
    for (auto& n : names) params.push_back({n, t, mode, hasDef, def});
    if (!Is(Tk::Semi)) break;
    Next();
  }
  Expect(Tk::RParen);
}

// Class.Method headers get a leading Self parameter of the named class; host declarations may also
// end with ';' followed by stdcall or register.
TRoutine* TCompiler::RoutineHeader(bool isFunc, std::string& name, bool hostDecl) {
  const TToken at = T();
  name = Ident();
  std::string cls;
  if (Is(Tk::Dot)) {
    Next();
    cls = name;
    name = cls + "." + Ident();
  }
  routines_.push_back(std::make_unique<TRoutine>());
  TRoutine* r = routines_.back().get();
  r->name = at.orig;
  r->row = at.row;
  r->col = at.col;
  if (!cls.empty()) {
    // a method of an imported class: Self comes first
    TSym* cs = Lookup(cls);
    if (!cs || cs->kind != SK::Type || cs->type->k != TK::Class) Fail("Unknown class '" + cls + "'");
    r->params.push_back({"self", cs->type, PM::Value, false, {}});
  }
  ParamList(r->params);
  if (isFunc) {
    Expect(Tk::Colon);
    r->ret = TypeRef();
  }
  if (hostDecl) {
    if (Is(Tk::Semi)) Next();
    if (IsKw("stdcall") || IsKw("register")) {
      Next();
      if (Is(Tk::Semi)) Next();
    }
  }
  return r;
}

void TCompiler::RoutineDecl() {
  bool isFunc = IsKw("function");
  Next();
  std::string name;
  const TToken at = T();
  TRoutine* r = RoutineHeader(isFunc, name, false);
  // Scripts declare only plain routines; dotted names are accepted only from host declarations.
  if (name.find('.') != std::string::npos) Fail("Methods cannot be declared in scripts");
  Expect(Tk::Semi);
  bool forward = false;
  // Directives after the header; forward marks a header whose body comes later in the same scope.
  for (;;) {
    if (IsKw("forward")) forward = true, Next(), Expect(Tk::Semi);
    else if (IsKw("overload") || IsKw("stdcall") || IsKw("register") || IsKw("cdecl") ||
             IsKw("inline") || IsKw("pascal"))
      Next(), Expect(Tk::Semi);
    else if (IsKw("external")) Fail("External routines are not supported");
    else break;
  }
  // The body nests one level below the declaring code; main is level 0, so top-level routines are
  // level 1.
  r->level = ctx_->level + 1;
  // an earlier forward declaration of the same signature?
  TRoutine* fwd = nullptr;
  // Looks for an undefined forward header in the same scope with equal parameter types and modes;
  // the body then completes that routine.
  auto it = scopes_.back().syms.find(name);
  if (it != scopes_.back().syms.end() && it->second->kind == SK::Routine) {
    for (TRoutine* o : it->second->routines) {
      if (o->forward && !o->defined && o->params.size() == r->params.size()) {
        bool same = true;
        for (size_t i = 0; i < o->params.size(); ++i)
          if (!SameType(o->params[i].type, r->params[i].type) ||
              o->params[i].mode != r->params[i].mode)
            same = false;
        if (same) fwd = o;
      }
    }
    // Without a matching forward, a new overload must differ from existing script overloads in
    // parameter types; host overloads are not compared.
    if (!fwd) {
      // overloads must differ in their parameter types
      bool clash = it->second->routines.empty();
      for (TRoutine* o : it->second->routines) {
        if (o->params.size() != r->params.size() || o->host >= 0) continue;
        bool same = true;
        for (size_t i = 0; i < o->params.size(); ++i)
          if (!SameType(o->params[i].type, r->params[i].type)) same = false;
        if (same) clash = true;
      }
      if (clash) {
        FailAt(at, "Duplicate identifier '" + name + "'");
      }
    }
  }
  // The forward header's routine and proc are reused, so calls compiled before the body already
  // target the right proc; the newly parsed header is dropped.
  if (fwd) {
    if (forward) Fail("Duplicate forward declaration '" + name + "'");
    r = fwd;
  } else {
    // A new proc gets its own procs entry and symbol; Declare merges it with existing overloads of
    // the name in this scope.
    prog_->procs.push_back(TProcInfo{});
    r->proc = int(prog_->procs.size()) - 1;
    auto& pi = prog_->procs.back();
    pi.name = r->name;
    pi.isFunc = isFunc;
    TSym* s = NewSym(SK::Routine, name);
    s->routines.push_back(r);
    Declare(s);
  }
  if (forward) {
    r->forward = true;
    return;
  }
  r->defined = true;
  // the body
  TProcCtx ctx;
  ctx.routine = r;
  ctx.proc = r->proc;
  ctx.level = r->level;
  TProcCtx* outer = ctx_;
  ctx_ = &ctx;
  scopes_.push_back(TScope{});
  scopes_.back().level = r->level;
  scopes_.back().routine = r;
  // Parameters occupy slots 0..nargs-1 and locals follow them, so nlocals starts at nargs.
  auto& pi0 = prog_->procs[size_t(r->proc)];
  pi0.nargs = int(r->params.size());
  pi0.nlocals = pi0.nargs;
  pi0.localInit.clear();
  for (size_t i = 0; i < r->params.size(); ++i) {
    auto& prm = r->params[i];
    TSym* s = NewSym(SK::Var, prm.name);
    s->type = prm.type;
    s->level = r->level;
    s->slot = int(i);
    s->isRef = prm.mode == PM::Var || prm.mode == PM::Out;
    s->isParam = true;
    Declare(s);
  }
  // Functions get a hidden local "result" initialised to the return type's default; its slot is
  // recorded so Exit(value) and the runtime can find it.
  if (isFunc) {
    TSym* s = NewSym(SK::Var, "result");
    s->type = r->ret;
    s->level = r->level;
    s->slot = NewLocalSlot(DefaultValue(r->ret));
    prog_->procs[size_t(r->proc)].resultSlot = s->slot;
    Declare(s);
  }
  try {
    Declarations();
    auto& pi = prog_->procs[size_t(r->proc)];
    // The entry lies after the nested declarations, whose routines were compiled first, so their
    // code sits before this body.
    pi.entry = Target();
    MarkPos();
    ExpectKw("begin");
    StatementList();
    MarkPos();
    ExpectKw("end");
    // Exit jumps land on the routine's opRet.
    for (int a : ctx.exits) Patch(a, Here());
    for (auto& kv : ctx.labels)
      if (kv.second.pos < 0 && !kv.second.fixups.empty())
        Fail("Label '" + kv.first + "' declared but not defined");
    E(opRet);
    // A warning only; the function still returns its default result.
    if (isFunc && !ctx.resultSet) {
      TToken fn;
      fn.file = at.file;
      fn.row = at.row;
      fn.col = at.col;
      Message(TMsgType::Warning, "Function result does not seem to be set", fn);
    }
    Expect(Tk::Semi);
    HintUnused(scopes_.back());
  } catch (...) {
    scopes_.pop_back();
    ctx_ = outer;
    throw;
  }
  scopes_.pop_back();
  ctx_ = outer;
  (void)at;
}

// ---- constant expressions ----------------------------------------------------

TType* TCompiler::ConstExpr(Value& v) { return ConstLevel(v, 0); }

// Folds a constant expression at compile time with Pascal precedence: level 0 relations, 1 "+ - or
// xor", 2 "* / div mod and shl shr", 3 factors; each level loops, so operators associate to the
// left.
TType* TCompiler::ConstLevel(Value& v, int level) {
  if (++nest_ > 200) Fail("Expression too complex");
  struct Guard {
    int& n;
    ~Guard() { --n; }
  } g{nest_};
  if (level == 3) return ConstFactor(v);
  TType* a = ConstLevel(v, level + 1);
  for (;;) {
    Tk k = T().kind;
    std::string kw = Is(Tk::Ident) ? T().text : "";
    bool match = false;
    if (level == 0) match = k == Tk::Eq || k == Tk::Ne || k == Tk::Lt || k == Tk::Le || k == Tk::Gt || k == Tk::Ge;
    if (level == 1) match = k == Tk::Plus || k == Tk::Minus || kw == "or" || kw == "xor";
    if (level == 2) match = k == Tk::Star || k == Tk::Slash || kw == "div" || kw == "mod" || kw == "and" || kw == "shl" || kw == "shr";
    if (!match) return a;
    Next();
    Value w;
    TType* b = ConstLevel(w, level + 1);
    auto isR = [](TType* t) { return t->k == TK::Real; };
    // Strings and chars concatenate with '+' or compare; 'a' + 'b' folds to the String 'ab'.
    if ((a->k == TK::Str || a->k == TK::Char) && (b->k == TK::Str || b->k == TK::Char)) {
      std::string x = a->k == TK::Char ? std::string(1, char(v.i)) : StrOf(v);
      std::string y = b->k == TK::Char ? std::string(1, char(w.i)) : StrOf(w);
      if (k == Tk::Plus) { v = MakeStr(x + y); a = tStr_; continue; }
      bool r;
      switch (k) {
        case Tk::Eq: r = x == y; break;
        case Tk::Ne: r = x != y; break;
        case Tk::Lt: r = x < y; break;
        case Tk::Le: r = x <= y; break;
        case Tk::Gt: r = x > y; break;
        case Tk::Ge: r = x >= y; break;
        default: Fail("Invalid constant expression");
      }
      v = Value::Int(r);
      a = tBool_;
      continue;
    }
    // Any real operand, or '/', works in Double: 7 / 2 folds to 3.5, while 7 div 2 folds to 3.
    if (isR(a) || isR(b) || k == Tk::Slash) {
      if (!IsNum(a) || !IsNum(b)) Fail("Invalid constant expression");
      double x = isR(a) ? v.d : double(v.i), y = isR(b) ? w.d : double(w.i);
      double r = 0;
      bool cmp = false, bres = false;
      switch (k) {
        case Tk::Plus: r = x + y; break;
        case Tk::Minus: r = x - y; break;
        case Tk::Star: r = x * y; break;
        case Tk::Slash:
          if (y == 0) Fail("Division by zero");
          r = x / y;
          break;
        case Tk::Eq: cmp = true, bres = x == y; break;
        case Tk::Ne: cmp = true, bres = x != y; break;
        case Tk::Lt: cmp = true, bres = x < y; break;
        case Tk::Le: cmp = true, bres = x <= y; break;
        case Tk::Gt: cmp = true, bres = x > y; break;
        case Tk::Ge: cmp = true, bres = x >= y; break;
        default: Fail("Invalid constant expression");
      }
      if (cmp) v = Value::Int(bres), a = tBool_;
      else v = Value::Real(r), a = tReal_;
      continue;
    }
    if (!a->ordinal() || !b->ordinal()) Fail("Invalid constant expression");
    int64_t x = v.i, y = w.i, r = 0;
    // Integer folding uses unsigned arithmetic so overflow wraps instead of being undefined:
    // High_Int64 + 1 yields the lowest Int64.
    auto u = [](int64_t q) { return uint64_t(q); };
    bool boolRes = false;
    if (k == Tk::Plus) r = int64_t(u(x) + u(y));
    else if (k == Tk::Minus) r = int64_t(u(x) - u(y));
    else if (k == Tk::Star) r = int64_t(u(x) * u(y));
    else if (kw == "div" || kw == "mod") {
      if (y == 0) Fail("Division by zero");
      // Dividing by -1 is done as negation, so the lowest Int64 div -1 wraps rather than trapping;
      // mod -1 is 0.
      if (y == -1) r = kw == "div" ? int64_t(0 - u(x)) : 0;
      else r = kw == "div" ? x / y : x % y;
    } else if (kw == "and") r = x & y;
    else if (kw == "or") r = x | y;
    else if (kw == "xor") r = x ^ y;
    else if (kw == "shl") r = (y >= 64 || y < 0) ? 0 : int64_t(u(x) << y);
    else if (kw == "shr") r = (y >= 64 || y < 0) ? 0 : int64_t(u(x) >> y);
    else {
      boolRes = true;
      switch (k) {
        case Tk::Eq: r = x == y; break;
        case Tk::Ne: r = x != y; break;
        case Tk::Lt: r = x < y; break;
        case Tk::Le: r = x <= y; break;
        case Tk::Gt: r = x > y; break;
        case Tk::Ge: r = x >= y; break;
        default: break;
      }
    }
    v = Value::Int(r);
    // The result type follows the operands: relations give Boolean, Boolean with Boolean stays
    // Boolean, integers widen to Int64 when either side is 64-bit or the value leaves 32-bit range
    // (2147483647 + 1 is Int64), and other ordinals keep the left operand's type.
    if (boolRes) a = tBool_;
    else if (a->k == TK::Bool && b->k == TK::Bool) a = tBool_;
    else if (a->k == TK::Int && (r < INT32_MIN || r > INT32_MAX || Is64(a) || Is64(b))) a = tInt64_;
    else if (a->k != TK::Bool) a = a->k == TK::Int ? tInt_ : a;
  }
}

// Constant operands: literals, signs, parenthesised expressions, sets, not, declared constants, a
// few foldable intrinsics and ordinal typecasts.
TType* TCompiler::ConstFactor(Value& v) {
  const TToken& t = T();
  switch (t.kind) {
    case Tk::IntLit:
      v = Value::Int(t.ival);
      Next();
      return (v.i >= INT32_MIN && v.i <= INT32_MAX) ? tInt_ : tInt64_;
    case Tk::RealLit:
      v = Value::Real(t.rval);
      Next();
      return tReal_;
    case Tk::StrLit:
      // A one-character string literal is a Char constant holding its byte value; longer or empty
      // ones are String.
      if (t.text.size() == 1) {
        v = Value::Int(static_cast<unsigned char>(t.text[0]));
        Next();
        return tChar_;
      }
      v = MakeStr(t.text);
      Next();
      return tStr_;
    case Tk::LParen: {
      Next();
      TType* r = ConstExpr(v);
      Expect(Tk::RParen);
      return r;
    }
    case Tk::Minus: {
      Next();
      TType* r = ConstFactor(v);
      if (r->k == TK::Real) v.d = -v.d;
      else if (r->k == TK::Int) v.i = int64_t(0 - uint64_t(v.i));
      else Fail("Invalid constant expression");
      return r;
    }
    case Tk::Plus:
      Next();
      return ConstFactor(v);
    // Constant sets set one bit per element; ranges are expanded and only values 0..255 are
    // stored. The set's element type is that of the last element read.
    case Tk::LBrack: {
      // constant set
      Next();
      auto* so = new SetObj();
      v.Take(VK::Set, so);
      TType* st = NewType(TK::Set);
      while (!Is(Tk::RBrack)) {
        Value a, b;
        TType* et = ConstExpr(a);
        if (!et->ordinal()) Fail("Ordinal type expected");
        b = a;
        if (Is(Tk::DotDot)) {
          Next();
          ConstExpr(b);
        }
        st->elem = et;
        for (int64_t x = a.i; x <= b.i && x <= 255; ++x)
          if (x >= 0) so->bits[x >> 6] |= uint64_t(1) << (x & 63);
        if (!Is(Tk::Comma)) break;
        Next();
      }
      Expect(Tk::RBrack);
      return st;
    }
    case Tk::Ident: {
      if (IsKw("not")) {
        Next();
        TType* r = ConstFactor(v);
        if (r->k == TK::Bool) v.i = !v.i;
        else v.i = ~v.i;
        return r;
      }
      std::string n = T().text;
      TSym* s = Lookup(n);
      if (s && s->kind == SK::Const) {
        Next();
        v = s->cval;
        return s->type;
      }
      // These intrinsics fold at compile time: High, Low and SizeOf also take a type name, Length
      // of a non-string constant is 1, and SizeOf gives 1, 2, 4 or 8 bytes by width.
      if (s && s->kind == SK::Intrinsic &&
          (s->intrinsic == iOrd || s->intrinsic == iChr || s->intrinsic == iLength ||
           s->intrinsic == iHigh || s->intrinsic == iLow || s->intrinsic == iSucc ||
           s->intrinsic == iPred || s->intrinsic == iSizeOf)) {
        Next();
        Expect(Tk::LParen);
        TType* at = nullptr;
        if ((s->intrinsic == iHigh || s->intrinsic == iLow || s->intrinsic == iSizeOf) && Is(Tk::Ident)) {
          TSym* ts = Lookup(T().text);
          if (ts && ts->kind == SK::Type) {
            Next();
            at = ts->type;
          }
        }
        Value a;
        if (!at) at = ConstExpr(a);
        Expect(Tk::RParen);
        switch (s->intrinsic) {
          case iOrd: v = Value::Int(a.i); return tInt_;
          case iChr: v = Value::Int(a.i & 255); return tChar_;
          case iSucc: v = Value::Int(a.i + 1); return at;
          case iPred: v = Value::Int(a.i - 1); return at;
          case iLength: v = Value::Int(at->k == TK::Str ? int64_t(StrOf(a).size()) : 1); return tInt_;
          case iSizeOf: v = Value::Int(at->k == TK::Int ? (at->ik == S64 ? 8 : at->ik <= U8 ? 1 : at->ik <= U16 ? 2 : 4) : at->k == TK::Real ? 8 : at->k == TK::Char || at->k == TK::Bool ? 1 : 8); return tInt_;
          case iHigh:
            v = Value::Int(at->k == TK::SArr ? at->hi : at->hi);
            return at->k == TK::SArr ? at->index : at;
          case iLow:
            v = Value::Int(at->lo);
            return at->k == TK::SArr ? at->index : at;
        }
      }
      // A type name followed by '(' casts an ordinal constant to another ordinal type without
      // changing its value, as in Char(65).
      if (s && s->kind == SK::Type && Is(Tk::LParen, 1)) {
        // typecast in a constant: Byte(3), Char(65), TEnum(1)
        Next();
        Next();
        Value a;
        TType* at = ConstExpr(a);
        Expect(Tk::RParen);
        if (!s->type->ordinal() || !at->ordinal()) Fail("Invalid constant typecast");
        v = a;
        return s->type;
      }
      if (s && s->kind == SK::Routine) Fail("Constant expression expected");
      if (!s) Fail("Unknown identifier '" + t.orig + "'");
      Fail("Constant expression expected");
    }
    default:
      Fail("Constant expression expected");
  }
}

// ---- statements ----------------------------------------------------------------

void TCompiler::StatementList() {
  // Statements are separated by ';' and the list ends at end, until, except, finally or end of
  // file; a missing ';' between two statements is an error.
  for (;;) {
    if (IsKw("end") || IsKw("until") || IsKw("except") || IsKw("finally") || Is(Tk::Eof)) break;
    Statement();
    if (Is(Tk::Semi)) {
      Next();
      continue;
    }
    if (IsKw("end") || IsKw("until") || IsKw("except") || IsKw("finally")) break;
    Fail("';' expected but " + Found() + " found");
  }
}

void TCompiler::Statement() {
  if (++nest_ > 200) Fail("Statement nested too deeply");
  struct Guard {
    int& n;
    ~Guard() { --n; }
  } g{nest_};
  // Each statement's code is attributed to its first token.
  MarkPos();
  // labels
  if ((Is(Tk::Ident) || Is(Tk::IntLit)) && Is(Tk::Colon, 1)) {
    // A declared label followed by ':' marks a position: it becomes a jump target, pending gotos
    // are patched to it, and the try depth is recorded for later backward gotos.
    std::string name = Is(Tk::IntLit) ? std::to_string(T().ival) : T().text;
    auto it = ctx_->labels.find(name);
    if (it != ctx_->labels.end()) {
      Next();
      Next();
      if (it->second.pos >= 0) Fail("Label '" + name + "' defined twice");
      it->second.pos = Target();
      it->second.tryDepth = int(ctx_->tries.size());
      for (int f : it->second.fixups) Patch(f, Here());
      // A label may stand alone before 'end' or ';'.
      if (IsKw("end") || Is(Tk::Semi)) return;
      Statement();
      return;
    }
  }
  if (!Is(Tk::Ident)) {
    if (Is(Tk::Semi)) return;  // empty statement
    Fail("Syntax error: " + Found() + " found");
  }
  const std::string& kw = T().text;
  // The leading keyword selects the statement; any other non-reserved word starts an assignment or
  // a call.
  if (kw == "begin") {
    Next();
    StatementList();
    ExpectKw("end");
  } else if (kw == "if") IfStmt();
  else if (kw == "while") WhileStmt();
  else if (kw == "repeat") RepeatStmt();
  else if (kw == "for") ForStmt();
  else if (kw == "case") CaseStmt();
  else if (kw == "with") WithStmt();
  else if (kw == "try") TryStmt();
  else if (kw == "raise") RaiseStmt();
  else if (kw == "goto") GotoStmt();
  else if (kw == "end" || kw == "else" || kw == "until") return;  // empty statement
  else if (IsReserved(kw)) Fail("Syntax error: " + Found() + " found");
  else AssignOrCall();
}

// Layout: condition; Jf else; then-part; [Jmp end; else: else-part;] end. A Variant condition is
// unboxed to Boolean, any other non-Boolean is an error.
void TCompiler::IfStmt() {
  Next();
  const TToken cond = T();
  TType* t = Expr();
  if (t->k == TK::Variant) E(opFromVar, vtBool), t = tBool_;
  if (t->k != TK::Bool) FailAt(cond, "Incompatible types: got \"" + TypeName(t) + "\" expected \"Boolean\"");
  ExpectKw("then");
  int jf = EJ(opJf);
  Statement();
  if (IsKw("else")) {
    Next();
    int j = EJ(opJmp);
    Patch(jf, Here());
    Statement();
    Patch(j, Here());
  } else {
    Patch(jf, Here());
  }
}

// Layout: top: condition; Jf out; body; Loop top; out. Continue jumps back to the condition and
// Break to out.
void TCompiler::WhileStmt() {
  Next();
  int top = Target();
  const TToken cond = T();
  TType* t = Expr();
  if (t->k == TK::Variant) E(opFromVar, vtBool), t = tBool_;
  if (t->k != TK::Bool) FailAt(cond, "Incompatible types: got \"" + TypeName(t) + "\" expected \"Boolean\"");
  ExpectKw("do");
  int jf = EJ(opJf);
  ctx_->loops.push_back({{}, {}, int(ctx_->tries.size())});
  Statement();
  EJTo(opLoop, top);
  Patch(jf, Here());
  for (int b : ctx_->loops.back().breaks) Patch(b, Here());
  for (int c : ctx_->loops.back().continues) Patch(c, top);
  ctx_->loops.pop_back();
}

// The body runs before the test, and the loop ends when the condition turns true. Continue jumps
// to the condition, which starts at a jump target so it never fuses with the body's last
// instruction.
void TCompiler::RepeatStmt() {
  Next();
  int top = Target();
  ctx_->loops.push_back({{}, {}, int(ctx_->tries.size())});
  StatementList();
  ExpectKw("until");
  int cond = Target();
  const TToken condTok = T();
  TType* t = Expr();
  if (t->k == TK::Variant) E(opFromVar, vtBool), t = tBool_;
  if (t->k != TK::Bool) FailAt(condTok, "Incompatible types: got \"" + TypeName(t) + "\" expected \"Boolean\"");
  int jt = EJ(opJt);
  EJTo(opLoop, top);
  Patch(jt, Here());
  for (int b : ctx_->loops.back().breaks) Patch(b, Here());
  for (int c : ctx_->loops.back().continues) Patch(c, cond);
  ctx_->loops.pop_back();
}

// Counting loop whose counter must be a plain ordinal variable of the current routine or a global;
// up-level and var-parameter counters are rejected.
void TCompiler::ForStmt() {
  Next();
  const TToken at = T();
  std::string name = Ident();
  TSym* s = Lookup(name);
  if (!s) {
    p_--;
    Fail("Unknown identifier '" + at.orig + "'");
  }
  if (s->kind != SK::Var || s->isRef || !s->type->ordinal())
    Fail("Illegal counter variable");
  s->used = true;
  if (s->level != 0 && s->level != ctx_->level) Fail("Illegal counter variable");
  if (IsKw("in", 0)) Fail("for-in loops are not supported");
  Expect(Tk::Assign);
  LV lv;
  VarLV(s, lv);
  TType* t = s->type;
  // Bounds of narrow integer counters are evaluated as Integer; Int64 and Cardinal counters keep
  // their own type.
  ExprTo(t->k == TK::Int && !Is64(t) ? tInt_ : t);
  bool down = false;
  if (IsKw("downto")) down = true;
  else if (!IsKw("to")) Fail("'TO' expected but " + Found() + " found");
  Next();
  ExprTo(t->k == TK::Int && !Is64(t) ? tInt_ : t);
  // limit in a hidden slot, counter set after the limit is evaluated
  int limit = NewLocalSlot(Value());
  // The limit goes to a hidden slot before the start value is stored, so it is computed once from
  // the old state: with i = 5, "for i := 1 to i + 2" runs 1 through 7.
  StTemp(limit);
  StoreLV(lv);
  bool g = lv.scope == 1;
  // skip the loop when it runs zero times
  E(g ? opLdG : opLdL, s->slot);
  LdTemp(limit);
  E(down ? opLtI : opGtI);
  // The loop is skipped when the start already passes the limit (counter > limit for to, counter <
  // limit for downto), so "for i := 5 to 1" runs zero times.
  int skip = EJ(opJt);
  int top = Target();
  ExpectKw("do");
  ctx_->loops.push_back({{}, {}, int(ctx_->tries.size())});
  Statement();
  // Continue lands on the step instruction rather than the loop top.
  int cont = Target();
  // opForI/opForD: global flag, counter slot, limit slot (local or global as the frame), target
  Start();
  W(down ? opForD : opForI);
  W(g ? 1 : 0);
  W(s->slot);
  // In the main block the limit is a global, encoded as -1 - slot so it can be told from a local
  // slot: slot 3 becomes -4.
  W(ctx_->proc == 0 ? -1 - limit : limit);
  // The offset is relative to the opcode, which sits at Here() - 4 after four words, matching the
  // other jumps; the step is written with W directly, so it never fuses.
  W(top - (Here() - 4));
  Patch(skip, Here());
  for (int b : ctx_->loops.back().breaks) Patch(b, Here());
  for (int c : ctx_->loops.back().continues) Patch(c, cont);
  ctx_->loops.pop_back();
}

// The selector is evaluated once into a temporary. Each arm tests its labels in order and a hit
// jumps to the arm's statement; with no hit a Jmp skips to the next arm's tests, and each arm ends
// with a jump past the whole case.
void TCompiler::CaseStmt() {
  Next();
  MarkPos();
  TType* t = Expr();
  if (t->k == TK::Variant) Fail("Case selector must be ordinal or string");
  bool isStr = t->k == TK::Str || t->k == TK::Char;
  if (!isStr && !t->ordinal()) Fail("Ordinal type expected");
  if (t->k == TK::Char) {
    // char selector: compare as ordinal; string labels of length one become chars
  }
  TType* sel = t;
  // String selectors get a String-typed temporary; all others compare as integers.
  int tmp = NewLocalSlot(t->k == TK::Str ? MakeStr("") : Value());
  StTemp(tmp);
  ExpectKw("of");
  std::vector<int> ends;
  while (!IsKw("else") && !IsKw("otherwise") && !IsKw("end")) {
    std::vector<int> hits;
    for (;;) {
      MarkPos();
      Value a, b;
      TType* lt = ConstExpr(a);
      bool range = false;
      if (Is(Tk::DotDot)) {
        Next();
        ConstExpr(b);
        range = true;
      }
      // String selectors compare each label with opEqS; a Char label becomes a one-character
      // string, and ranges are rejected.
      if (sel->k == TK::Str) {
        if (lt->k != TK::Str && lt->k != TK::Char) Fail("Constant and case types do not match");
        std::string x = lt->k == TK::Char ? std::string(1, char(a.i)) : StrOf(a);
        if (range) Fail("Ranges are not allowed with string selectors");
        LdTemp(tmp);
        E(opPushK, Const(MakeStr(x)));
        E(opEqS);
        hits.push_back(EJ(opJt));
      } else {
        if (!lt->ordinal() || (lt->k != sel->k && !(lt->k == TK::Int && sel->k == TK::Int)))
          Fail("Constant and case types do not match");
        // A range label tests lo <= x and then x <= hi: for 1..3 the first test jumps past the
        // second when x < 1, the second jumps to the arm when x <= 3.
        if (range) {
          LdTemp(tmp);
          PushInt(a.i);
          E(opGeI);
          int jf = EJ(opJf);
          LdTemp(tmp);
          PushInt(b.i);
          E(opLeI);
          hits.push_back(EJ(opJt));
          Patch(jf, Here());
        } else {
          LdTemp(tmp);
          PushInt(a.i);
          E(opEqI);
          hits.push_back(EJ(opJt));
        }
      }
      if (!Is(Tk::Comma)) break;
      Next();
    }
    Expect(Tk::Colon);
    int skip = EJ(opJmp);
    for (int h : hits) Patch(h, Here());
    Statement();
    ends.push_back(EJ(opJmp));
    Patch(skip, Here());
    if (Is(Tk::Semi)) Next();
    else break;
  }
  // else (or otherwise) runs a statement list when no label matched.
  if (IsKw("else") || IsKw("otherwise")) {
    Next();
    StatementList();
  }
  ExpectKw("end");
  for (int e : ends) Patch(e, Here());
}

// Each designator is evaluated once into a temporary: a record as a reference, so member writes
// reach the original, and an object as its object value. A with-scope then maps every field or
// host member name to the temporary's symbol.
void TCompiler::WithStmt() {
  Next();
  int pushed = 0;
  for (;;) {
    LV lv;
    Designator(lv, true);
    TType* t = lv.t;
    if (t->k != TK::Rec && t->k != TK::Class) Fail("Record or object expected");
    int slot;
    if (t->k == TK::Rec) {
      RefLV(lv);
      Value init;
      init.k = VK::Ref;
      init.o = nullptr;
      slot = NewLocalSlot(init);
    } else {
      LoadLV(lv);
      slot = NewLocalSlot(DefaultValue(t));
    }
    StTemp(slot);
    TScope sc;
    sc.level = ctx_->level;
    sc.withScope = true;
    TSym* s = NewSym(SK::Var, "");
    s->type = t;
    s->slot = slot;
    // In the main block the temporary is a global, so the symbol claims level 0.
    s->level = ctx_->proc == 0 ? 0 : ctx_->level;
    s->isRef = t->k == TK::Rec;
    s->withType = t;
    s->isWithObj = true;
    // the members are looked up through this symbol
    if (t->k == TK::Rec) {
      for (auto& f : t->fields) sc.syms[f.name] = s;
    } else {
      // For classes every member of the class and its ancestors is mapped, except setter entries
      // (set_), which are reached through their getters.
      for (auto& kv : members_) {
        for (TType* c = t; c; c = c->parent) {
          std::string pre = Lower(c->name) + ".";
          if (kv.first.compare(0, pre.size(), pre) == 0) {
            std::string m = kv.first.substr(pre.size());
            if (m.compare(0, 4, "set_") != 0 && !sc.syms.count(m)) sc.syms[m] = s;
          }
        }
      }
    }
    scopes_.push_back(std::move(sc));
    ++pushed;
    if (!Is(Tk::Comma)) break;
    Next();
  }
  ExpectKw("do");
  // With-scopes are popped whether the body compiles or aborts.
  try {
    Statement();
  } catch (...) {
    for (int i = 0; i < pushed; ++i) scopes_.pop_back();
    throw;
  }
  for (int i = 0; i < pushed; ++i) scopes_.pop_back();
}

void TCompiler::TryStmt() {
  Next();
  // which kind of try is this? (exit and break inside the body must know)
  bool isFinally = false;
  {
    // Looks ahead for the except or finally that belongs to this try, counting begin, try, case
    // and record against end. The kind must be known before the body compiles, because Exit, Break
    // and Continue inside it must call a finally block.
    int depth = 0;
    for (size_t i = p_; i < lex_.tokens.size(); ++i) {
      const TToken& t = lex_.tokens[i];
      if (t.kind != Tk::Ident) continue;
      if (t.text == "begin" || t.text == "try" || t.text == "case" || t.text == "record") ++depth;
      else if (t.text == "end") {
        if (--depth < 0) break;
      } else if (depth == 0 && (t.text == "except" || t.text == "finally")) {
        isFinally = t.text == "finally";
        break;
      }
    }
  }
  // Both kinds start with this instruction; its offset is patched to the finally block or the
  // handler.
  int tryAt = EJ(opTryEx);  // becomes opTryFin for finally
  ctx_->tries.push_back({isFinally, false, {}});
  size_t myTry = ctx_->tries.size() - 1;
  StatementList();
  // Finally layout: TryFin fin; body; PopTry 1; fin: finally part; EndFin. Each JsrFin left by
  // Exit, Break or Continue inside the body is patched to fin as well.
  if (IsKw("finally")) {
    Next();
    Code()[size_t(tryAt)] = opTryFin;
    ctx_->tries[myTry].finally = true;
    E(opPopTry, 1);  // normal entry into the finally block
    // Copied before the pop, because the TTry entry goes away with it.
    std::vector<int> jsrs = ctx_->tries[myTry].jsrs;
    ctx_->tries.pop_back();
    int fin = Target();
    Patch(tryAt, fin);
    for (int j : jsrs) Patch(j, fin);
    StatementList();
    ExpectKw("end");
    E(opEndFin);
    return;
  }
  if (!IsKw("except")) Fail("'EXCEPT' expected but " + Found() + " found");
  Next();
  // Except layout: TryEx handler; body; PopTry 0; Jmp over; handler: tests and handlers; over.
  E(opPopTry, 0);
  ctx_->tries.pop_back();
  int over = EJ(opJmp);
  Patch(tryAt, Here());
  // A handler marker: a bare raise is allowed while it is open, and leaving through Exit or Break
  // ends the current exception first.
  ctx_->tries.push_back({false, true, {}});  // in the handler, an exception is current
  std::vector<int> ends;
  if (IsKw("on")) {
    // Each "on [Name:] Class do" tests the exception's class id; a match optionally stores the
    // exception object in a new variable, runs the statement, ends the exception and jumps to the
    // end, and a miss falls through to the next clause.
    while (IsKw("on")) {
      Next();
      std::string var;
      TType* cls = nullptr;
      const TToken at = T();
      std::string n = Ident();
      if (Is(Tk::Colon)) {
        Next();
        var = n;
        cls = TypeRef();
      } else {
        TSym* s = Lookup(n);
        if (!s || s->kind != SK::Type) {
          p_--;
          Fail("Unknown type '" + at.orig + "'");
        }
        cls = s->type;
      }
      if (cls->k != TK::Class) Fail("Class type expected");
      ExpectKw("do");
      E(opExcIs, int32_t(cls->cls));
      int jf = EJ(opJf);
      scopes_.push_back(TScope{});
      scopes_.back().level = ctx_->level;
      if (!var.empty()) {
        TSym* s = NewSym(SK::Var, var);
        s->type = cls;
        s->level = ctx_->proc == 0 ? 0 : ctx_->level;
        s->slot = NewLocalSlot(DefaultValue(cls));
        Declare(s);
        E(opExcObj);
        StTemp(s->slot);
      }
      try {
        Statement();
      } catch (...) {
        scopes_.pop_back();
        throw;
      }
      scopes_.pop_back();
      E(opExcEnd);
      ends.push_back(EJ(opJmp));
      Patch(jf, Here());
      if (Is(Tk::Semi)) Next();
    }
    if (IsKw("else")) {
      Next();
      StatementList();
      E(opExcEnd);
      ends.push_back(EJ(opJmp));
    }
    // No clause matched, so the exception is raised again; after an else part control never gets
    // here.
    E(opReraise);
  } else {
    // A handler without on-clauses catches every exception.
    StatementList();
    E(opExcEnd);
  }
  ctx_->tries.pop_back();
  ExpectKw("end");
  for (int e : ends) Patch(e, Here());
  Patch(over, Here());
}

// A bare raise re-raises and is accepted anywhere inside a handler, including a try nested in it.
// "raise E at Addr" evaluates Addr and drops it. The raise is attributed to the keyword's
// position.
void TCompiler::RaiseStmt() {
  const TToken kw = T();
  Next();
  if (Is(Tk::Semi) || IsKw("end") || IsKw("else") || IsKw("until")) {
    bool inHandler = false;
    for (auto& t : ctx_->tries)
      if (t.handler) inHandler = true;
    if (!inHandler) Fail("Re-raise is only allowed in an exception handler");
    E(opReraise);
    return;
  }
  MarkPos();
  TType* t = Expr();
  if (t->k != TK::Class) Fail("Exception object expected");
  if (IsKw("at")) {
    Next();
    Expr();
    E(opPop);
  }
  curRow_ = kw.row;
  curCol_ = kw.col;
  E(opRaise);
}

// Backward gotos need the label's try depth to equal the current one; forward gotos are only
// accepted outside any try and are patched when the label is reached.
void TCompiler::GotoStmt() {
  Next();
  std::string name;
  if (Is(Tk::IntLit)) {
    name = std::to_string(T().ival);
    Next();
  } else {
    name = Ident();
  }
  auto it = ctx_->labels.find(name);
  if (it == ctx_->labels.end()) Fail("Unknown label '" + name + "'");
  if (it->second.pos >= 0) {
    if (it->second.tryDepth != int(ctx_->tries.size())) Fail("Jumps into or out of try blocks are not supported");
    EJTo(opLoop, it->second.pos);
  } else {
    if (!ctx_->tries.empty()) Fail("Jumps into or out of try blocks are not supported");
    it->second.fixups.push_back(EJ(opJmp));
  }
}

// Leaves try blocks down to depth `to`: finally blocks run, handlers end.
void TCompiler::LeaveTries(int to) {
  // Innermost first. Handlers end their exception, finally blocks are popped and then called
  // through JsrFin, plain excepts are just popped. Exit inside a try..finally nested in a
  // try..except emits PopTry 0, JsrFin, then PopTry 0.
  for (int i = int(ctx_->tries.size()) - 1; i >= to; --i) {
    TTry& t = ctx_->tries[size_t(i)];
    if (t.handler) {
      E(opExcEnd);
    } else if (t.finally) {
      E(opPopTry, 0);
      t.jsrs.push_back(EJ(opJsrFin));
    } else {
      E(opPopTry, 0);
    }
  }
}

void TCompiler::BreakContinue(bool isBreak) {
  // Break or Continue outside a loop fails at the intrinsic's token.
  if (ctx_->loops.empty()) FailAt(intrTok_, isBreak ? "BREAK not allowed" : "CONTINUE not allowed");
  LeaveTries(ctx_->loops.back().tryDepth);
  int j = EJ(opJmp);
  if (isBreak) ctx_->loops.back().breaks.push_back(j);
  else ctx_->loops.back().continues.push_back(j);
}

void TCompiler::ExitStmt() {
  // Exit(value) stores the value in the function result before unwinding; in the main block or a
  // procedure it is an error.
  if (Is(Tk::LParen)) {
    Next();
    if (!ctx_->routine || !ctx_->routine->ret) Fail("Exit with a value is only allowed in functions");
    ExprTo(ctx_->routine->ret);
    ctx_->resultSet = true;
    E(opStL, prog_->procs[size_t(ctx_->proc)].resultSlot);
    Expect(Tk::RParen);
  }
  // Exit unwinds every try of the routine and jumps to its end, patched in Block or RoutineDecl.
  LeaveTries(0);
  ctx_->exits.push_back(EJ(opJmp));
}

// Is the statement at the cursor an assignment? (a designator followed by ":=")
void TCompiler::AssignOrCall() {
  // Scans at bracket depth 0 for ':=' before ';' or a keyword that ends the statement, so "a[f(x)]
  // := 1" is an assignment while "f(x)" stops at its ';'.
  size_t i = p_;
  int depth = 0;
  bool assign = false;
  for (; i < lex_.tokens.size(); ++i) {
    const TToken& t = lex_.tokens[i];
    if (t.kind == Tk::LParen || t.kind == Tk::LBrack) ++depth;
    else if (t.kind == Tk::RParen || t.kind == Tk::RBrack) {
      if (--depth < 0) break;
    } else if (depth == 0) {
      if (t.kind == Tk::Assign) {
        assign = true;
        break;
      }
      if (t.kind == Tk::Semi || t.kind == Tk::Eof) break;
      if (t.kind == Tk::Ident &&
          (t.text == "end" || t.text == "else" || t.text == "until" || t.text == "except" ||
           t.text == "finally" || t.text == "do" || t.text == "then" || t.text == "of"))
        break;
    }
  }
  if (!assign) {
    // a call (or an intrinsic statement)
    TSym* s = Lookup(T().text);
    // Intrinsics used as statements (Inc, Writeln, Exit and the like) compile directly, and any
    // value they leave is popped.
    if (s && s->kind == SK::Intrinsic) {
      MarkPos();
      intrTok_ = T();
      Next();
      TType* r = Intrinsic(s->intrinsic, true);
      if (r && r->k != TK::Void) E(opPop);
      return;
    }
    LV lv;
    Designator(lv, false);
    // A property used as a statement is read, then its value is dropped with other results.
    if (lv.k == LV::Prop) LoadLV(lv);
    if (lv.k == LV::Val) {
      if (lv.t->k != TK::Void) E(opPop);
      return;
    }
    if (lv.k == LV::None) return;
    Fail("Illegal expression");
  }
  // assignment
  const TToken start = T();
  LV lv;
  Designator(lv, true);
  if (lv.k == LV::Val || lv.k == LV::None) Fail("Variable identifier expected");
  MarkPos();
  Expect(Tk::Assign);
  // s := s + x appends in place
  if (lv.k == LV::Var && !lv.isRef && lv.scope != 2 && lv.t->k == TK::Str && Is(Tk::Ident) &&
      T().text == start.text && Is(Tk::Plus, 1) && lv.sym && Lookup(T().text) == lv.sym &&
      AppendSafe(start.text)) {
    // Reached for "s := s + ..." when s is a plain local or global String and the rest neither
    // mentions s nor calls a script routine: each '+' term is converted to String and appended to
    // the variable in place instead of building a new string.
    size_t save = p_;
    Next();
    bool ok = true;
    while (Is(Tk::Plus)) {
      MarkPos();
      Next();
      TType* t = Term();
      if (t->k == TK::Char) E(opCh2S);
      else if (t->k == TK::Variant) E(opFromVar, vtStr);
      else if (t->k != TK::Str) Fail("Incompatible types: got \"" + TypeName(t) + "\" expected \"String\"");
      E(lv.scope == 1 ? opAppendG : opAppendL, lv.slot);
    }
    // The terms are already emitted, so anything other than a statement end here is reported as a
    // syntax error instead of compiling the statement again.
    if (!(Is(Tk::Semi) || IsKw("end") || IsKw("else") || IsKw("until") || IsKw("except") ||
          IsKw("finally") || Is(Tk::Eof)))
      ok = false;
    if (ok) return;
    (void)save;
    Fail("';' expected but " + Found() + " found");
  }
  MarkPos();
  const TToken rhs = T();
  // General case: evaluate, convert to the target's type, then store; errors of the store itself
  // (index, property) are attributed to the designator's position when it has one.
  TType* t = Expr();
  if (!Compatible(lv.t, t))
    FailAt(rhs, "Incompatible types: got \"" + TypeName(t) + "\" expected \"" + TypeName(lv.t) + "\"");
  Coerce(lv.t, t);
  curRow_ = lv.row ? lv.row : curRow_;
  curCol_ = lv.row ? lv.col : curCol_;
  StoreLV(lv);
}

// ---- designators -------------------------------------------------------------

void TCompiler::Designator(LV& lv, bool addrMode) {
  // Resolves the leading name and hands the rest to Selectors. addrMode asks for something that
  // can be written or passed by reference, which keeps Var and element lvalues unloaded.
  const TToken at = T();
  if (!Is(Tk::Ident) || IsReserved(T().text)) Fail("Identifier expected but " + Found() + " found");
  std::string n = T().text;
  TSym* s = Lookup(n);
  if (!s) Fail("Unknown identifier '" + at.orig + "'");
  if (s->kind == SK::Var && s->isWithObj) {
    // a member of a with-scope
    Next();
    // A with-member: records yield a reference to the field of the referenced record; objects load
    // the object and compile the member on it.
    LV base;
    VarLV(s, base);
    base.t = s->withType;
    if (s->withType->k == TK::Rec) {
      base.isRef = true;
      size_t idx = 0;
      for (; idx < s->withType->fields.size(); ++idx)
        if (s->withType->fields[idx].name == n) break;
      RefLV(base);
      E(opFldRef, int32_t(idx));
      lv = LV();
      lv.k = LV::StackRef;
      lv.t = s->withType->fields[idx].type;
    } else {
      LoadLV(base);
      p_--;
      lv = LV();
      lv.k = LV::Val;
      lv.t = s->withType;
      MemberAccess(lv, s->withType, addrMode);
    }
    Selectors(lv, addrMode);
    return;
  }
  switch (s->kind) {
    case SK::Var:
      Next();
      s->used = true;
      // Writing "result", or passing it by reference, counts as setting the function result.
      if (addrMode && s->name == "result" && ctx_->routine && s->level == ctx_->level) ctx_->resultSet = true;
      VarLV(s, lv);
      break;
    case SK::Const:
      Next();
      lv = LV();
      lv.k = LV::Val;
      lv.t = s->type;
      // Integer constants are emitted inline; other constants go through the constant pool.
      if (s->cval.k == VK::Int) PushInt(s->cval.i);
      else E(opPushK, Const(s->cval));
      break;
    case SK::Routine: {
      Next();
      // inside a function, its name without arguments is the result variable
      if (ctx_->routine && !Is(Tk::LParen)) {
        // Inside function F, a bare F without '(' is its result variable; only the routine being
        // compiled is checked, so the name of an enclosing function still calls it.
        for (TProcCtx* c = ctx_; c; c = nullptr) {
          for (TRoutine* r : s->routines) {
            if (r == c->routine && r->ret) {
              TSym* res = Lookup("result");
              if (res && res->kind == SK::Var) {
                if (addrMode) ctx_->resultSet = true;
                VarLV(res, lv);
                Selectors(lv, addrMode);
                return;
              }
            }
          }
        }
      }
      // Call positions point at the routine name.
      curRow_ = at.row;
      curCol_ = at.col;
      TType* rt = CallRoutine(s, nullptr, false);
      lv = LV();
      lv.k = LV::Val;
      lv.t = rt ? rt : tVoid_;
      break;
    }
    case SK::Intrinsic: {
      Next();
      MarkPos();
      TType* rt = Intrinsic(s->intrinsic, false);
      lv = LV();
      lv.k = LV::Val;
      lv.t = rt ? rt : tVoid_;
      break;
    }
    case SK::Type: {
      Next();
      TType* t = s->type;
      // T(expr) is a typecast.
      if (Is(Tk::LParen)) {
        lv = LV();
        lv.k = LV::Val;
        lv.t = TypeCast(t);
        break;
      }
      if (t->k == TK::Class && Is(Tk::Dot)) {
        // a constructor: TStringList.Create, Exception.Create('...')
        Next();
        const TToken mt = T();
        std::string m = Ident();
        if (m != "create" && m != "createfmt") Fail("Unknown identifier '" + mt.orig + "'");
        MarkPos();
        // Class.Create: TStringList and TObject go through _NewObj with the class id, exception
        // classes through _NewExc with a message (CreateFmt formats it with an array of const
        // first); other classes cannot be created.
        if (t->cls == ClassId::TStringList || t->cls == ClassId::TObject || t->cls == ClassId::TStrings) {
          if (Is(Tk::LParen)) {
            Next();
            Expect(Tk::RParen);
          }
          if (t->cls == ClassId::TStrings) Fail("Cannot create an abstract class");
          PushInt(int32_t(t->cls));
          CallHelper("_NewObj", 1, true);
        } else if (IsClassOf(t, tException_)) {
          PushInt(int32_t(t->cls));
          Expect(Tk::LParen);
          ExprTo(tStr_);
          if (m == "createfmt") {
            Expect(Tk::Comma);
            ConstArrayArg();
            CallHelper("_Format", 2, true);
          }
          Expect(Tk::RParen);
          CallHelper("_NewExc", 2, true);
        } else {
          Fail("Cannot create objects of class " + t->name);
        }
        lv = LV();
        lv.k = LV::Val;
        lv.t = t;
        break;
      }
      Fail("Variable identifier expected");
    }
    default:
      Fail("Unknown identifier '" + at.orig + "'");
  }
  Selectors(lv, addrMode);
}

// Applies indexing and field or member access left to right until no '[', '.' or '^' follows.
void TCompiler::Selectors(LV& lv, bool addrMode) {
  for (;;) {
    if (Is(Tk::LBrack)) {
      TType* t = lv.t;
      if (t->k == TK::Class) {
        // default property Strings[i]
        if (lv.k != LV::Val) LoadLV(lv);
        p_--;  // MemberAccess expects '.' or the bracket right after; fake a member name
        p_++;
        // obj[i] on a class uses its Strings member as default property, looked up from the class
        // upward; the setter is taken from the class where the getter was found.
        auto it = members_.find(Lower(t->name) + ".strings");
        TType* c = t;
        while (it == members_.end() && c->parent) {
          c = c->parent;
          it = members_.find(Lower(c->name) + ".strings");
        }
        if (it == members_.end()) Fail("Class has no default property");
        const TToken br = T();
        Next();
        ExprTo(tInt_);
        Expect(Tk::RBrack);
        lv = LV();
        lv.k = LV::Prop;
        lv.getter = it->second[0];
        auto st = members_.find(Lower(c->name) + ".set_strings");
        lv.setter = st != members_.end() ? st->second[0] : nullptr;
        lv.propArgs = 1;
        lv.t = tStr_;
        lv.row = br.row;
        lv.col = br.col;
        continue;
      }
      // String indexing: a writable target yields StrChar, whose store updates the character
      // through a reference; otherwise the character is read with opSGetCh. A Variant value is
      // unboxed to String first.
      if (t->k == TK::Str || (lv.k == LV::Val && t->k == TK::Variant)) {
        const TToken at = T();
        Next();
        if (addrMode && lv.k != LV::Val) {
          RefLV(lv);
          curRow_ = at.row, curCol_ = at.col;
          ExprTo(tInt_);
          Expect(Tk::RBrack);
          lv = LV();
          lv.k = LV::StrChar;
          lv.t = tChar_;
          lv.row = at.row;
          lv.col = at.col;
        } else {
          LoadLV(lv);
          if (t->k == TK::Variant) E(opFromVar, vtStr);
          ExprTo(tInt_);
          curRow_ = at.row, curCol_ = at.col;
          E(opSGetCh);
          Expect(Tk::RBrack);
          lv = LV();
          lv.k = LV::Val;
          lv.t = tChar_;
        }
        continue;
      }
      if (t->k != TK::SArr && t->k != TK::DArr && t->k != TK::ConstArr) Fail("Illegal qualifier");
      const TToken at = T();
      Next();
      for (;;) {
        TType* at2 = lv.t;
        if (at2->k != TK::SArr && at2->k != TK::DArr && at2->k != TK::ConstArr) Fail("Illegal qualifier");
        int64_t lo = at2->k == TK::SArr ? at2->lo : 0;
        bool cow = at2->k == TK::SArr;
        TType* idxT = at2->k == TK::SArr ? at2->index : tInt_;
        TType* elem = at2->elem;
        // A non-reference local or global array keeps the index on the stack and becomes ArrElem,
        // so a[i] loads with one ALdL/ALdG and "a[i] := v" stores with one AStL/AStG carrying
        // slot, low bound and copy-on-write flag.
        if (lv.k == LV::Var && !lv.isRef && lv.scope != 2) {
          // fast element access on a variable
          TType* it = Expr();
          if (it->k == TK::Variant) E(opFromVar, vtInt), it = tInt_;
          if (!it->ordinal() || (idxT->k != it->k && !(idxT->k == TK::Int && it->k == TK::Int)))
            Fail("Incompatible types: got \"" + TypeName(it) + "\" expected \"" + TypeName(idxT) + "\"");
          LV e = lv;
          e.row = at.row;
          e.col = at.col;
          e.k = LV::ArrElem;
          e.t = elem;
          e.hops = int(lo);
          e.isRef = cow;  // reused as the copy-on-write flag
          lv = e;
        } else if (addrMode && lv.k != LV::Val) {
          RefLV(lv);
          TType* it = Expr();
          if (it->k == TK::Variant) E(opFromVar, vtInt), it = tInt_;
          if (!it->ordinal()) Fail("Ordinal type expected");
          curRow_ = at.row, curCol_ = at.col;
          E(opIdxRef, int32_t(lo), cow ? 1 : 0);
          lv = LV();
          lv.k = LV::StackRef;
          lv.t = elem;
          lv.row = at.row;
          lv.col = at.col;
        } else {
          LoadLV(lv);
          TType* it = Expr();
          if (it->k == TK::Variant) E(opFromVar, vtInt), it = tInt_;
          if (!it->ordinal()) Fail("Ordinal type expected");
          curRow_ = at.row, curCol_ = at.col;
          E(opGetIdx, int32_t(lo));
          lv = LV();
          lv.k = LV::Val;
          lv.t = elem;
        }
        // a[i, j] means a[i][j]: the first element becomes a loaded value or a reference before
        // the next index is compiled.
        if (Is(Tk::Comma)) {
          Next();
          if (lv.k == LV::ArrElem) {
            // materialise for the next dimension
            if (addrMode) {
              RefLV(lv);
              lv = LV{LV::StackRef, lv.t};
              lv.k = LV::StackRef;
            } else {
              LoadLV(lv);
            }
          }
          continue;
        }
        break;
      }
      Expect(Tk::RBrack);
      continue;
    }
    if (Is(Tk::Dot)) {
      TType* t = lv.t;
      // Record fields: a reference to the field when writable, otherwise the field value of the
      // loaded record.
      if (t->k == TK::Rec) {
        Next();
        const TToken ft = T();
        std::string f = Ident();
        size_t idx = 0;
        for (; idx < t->fields.size(); ++idx)
          if (t->fields[idx].name == f) break;
        if (idx == t->fields.size()) {
          p_--;
          Fail("Unknown record field identifier '" + ft.orig + "'");
        }
        if (addrMode && lv.k != LV::Val) {
          RefLV(lv);
          E(opFldRef, int32_t(idx));
          lv = LV();
          lv.k = LV::StackRef;
        } else {
          LoadLV(lv);
          E(opGetF, int32_t(idx));
          lv = LV();
          lv.k = LV::Val;
        }
        lv.t = t->fields[idx].type;
        continue;
      }
      if (t->k == TK::Class) {
        if (lv.k != LV::Val) LoadLV(lv);
        MemberAccess(lv, t, addrMode);
        continue;
      }
      Fail("Illegal qualifier");
    }
    if (Is(Tk::Caret)) Fail("Pointers are not supported");
    break;
  }
}

// obj.Member with the object on the stack; leaves lv as Val (method result) or Prop.
TType* TCompiler::MemberAccess(LV& lv, TType* cls, bool addrMode) {
  (void)addrMode;
  // Reads the member name after the dot; the object is already on the stack.
  Next();  // '.'
  const TToken mt = T();
  std::string m = Ident();
  curRow_ = mt.row;
  curCol_ = mt.col;
  std::vector<TRoutine*>* cands = nullptr;
  std::vector<TRoutine*>* setters = nullptr;
  // Searches the class and its ancestors, nearest first; a setter is only taken from the same
  // class as the getter.
  for (TType* c = cls; c && !cands; c = c->parent) {
    auto it = members_.find(Lower(c->name) + "." + m);
    if (it != members_.end()) {
      cands = &it->second;
      auto st = members_.find(Lower(c->name) + ".set_" + m);
      if (st != members_.end()) setters = &st->second;
    }
  }
  if (!cands) {
    p_--;
    Fail("Unknown identifier '" + mt.orig + "'");
  }
  // The first candidate decides the member's form: a two-parameter getter (Self and index)
  // followed by '[' is an indexed property, a one-parameter function with a setter is a plain
  // property, and anything else is a method call.
  TRoutine* r0 = (*cands)[0];
  // indexed property: Strings[i], Names[i], Values['x'], Objects[i]
  if (Is(Tk::LBrack) && r0->params.size() == 2) {
    Next();
    ExprTo(r0->params[1].type);
    Expect(Tk::RBrack);
    lv = LV();
    lv.k = LV::Prop;
    lv.getter = r0;
    lv.setter = setters ? (*setters)[0] : nullptr;
    lv.propArgs = 1;
    lv.t = r0->ret;
    lv.row = mt.row;
    lv.col = mt.col;
    return lv.t;
  }
  // Left as Prop so the caller can read it with LoadLV or assign it with StoreLV.
  if (setters && r0->params.size() == 1 && r0->ret) {
    // a property with a setter: read or written later
    lv = LV();
    lv.k = LV::Prop;
    lv.getter = r0;
    lv.setter = (*setters)[0];
    lv.propArgs = 0;
    lv.t = r0->ret;
    lv.row = mt.row;
    lv.col = mt.col;
    return lv.t;
  }
  // a method call with the object as Self
  TSym tmp;
  // A temporary symbol carries the overloads so CallRoutine can resolve them with Self already on
  // the stack.
  tmp.kind = SK::Routine;
  tmp.name = m;
  tmp.routines = *cands;
  curRow_ = mt.row;
  curCol_ = mt.col;
  TType* rt = CallRoutine(&tmp, cls, true);
  lv = LV();
  lv.k = LV::Val;
  lv.t = rt ? rt : tVoid_;
  return lv.t;
}

// Emits the load for the lvalue and turns it into Val; a Val is left as it is.
void TCompiler::LoadLV(LV& lv) {
  switch (lv.k) {
    case LV::Val: return;
    case LV::Var:
      // Locals and up-level variables use the reference-following forms when the slot holds a
      // reference.
      if (lv.scope == 0) E(lv.isRef ? opLdLR : opLdL, lv.slot);
      else if (lv.scope == 1) {
        if (lv.isRef) {  // with-temp in the main block
          E(opLdG, lv.slot);
          E(opLdRef);
        } else {
          E(opLdG, lv.slot);
        }
      } else {
        E(opLdU, lv.hops, lv.slot);
        if (lv.isRef) E(opLdRef);
      }
      break;
    case LV::ArrElem:
      if (lv.row) curRow_ = lv.row, curCol_ = lv.col;
      // The index is already on the stack; the instruction carries slot and low bound.
      E(lv.scope == 1 ? opALdG : opALdL, lv.slot, lv.hops);
      break;
    case LV::StackRef: E(opLdRef); break;
    case LV::StrChar: Fail("Internal error: string char load");
    case LV::Prop: {
      if (lv.row) curRow_ = lv.row, curCol_ = lv.col;
      // The getter is a host routine; Self and any index argument are already on the stack.
      int h = lv.getter->host;
      E(opCallH, h);
      break;
    }
    case LV::None: Fail("Expression expected");
  }
  lv.k = LV::Val;
}

// Leaves a reference to the storage on the stack. A var parameter's slot already holds one, so it
// is loaded; other variables are addressed. For ArrElem the array's address is pushed, swapped
// below the index, then indexed.
void TCompiler::RefLV(LV& lv) {
  switch (lv.k) {
    case LV::Var:
      if (lv.isRef) {
        if (lv.scope == 0) E(opLdL, lv.slot);
        else if (lv.scope == 1) E(opLdG, lv.slot);
        else E(opLdU, lv.hops, lv.slot);
      } else {
        if (lv.scope == 0) E(opAddrL, lv.slot);
        else if (lv.scope == 1) E(opAddrG, lv.slot);
        else E(opAddrU, lv.hops, lv.slot);
      }
      break;
    case LV::ArrElem:
      E(lv.scope == 1 ? opAddrG : opAddrL, lv.slot);
      E(opSwap);
      E(opIdxRef, lv.hops, lv.isRef ? 1 : 0);
      break;
    case LV::StackRef: break;
    default: Fail("Variable required");
  }
  lv.k = LV::StackRef;
}

// Stores the value on top of the stack into the lvalue.
void TCompiler::StoreLV(LV& lv) {
  switch (lv.k) {
    case LV::Var:
      if (lv.scope == 0) E(lv.isRef ? opStLR : opStL, lv.slot);
      else if (lv.scope == 1) {
        if (lv.isRef) Fail("Internal error: global ref");
        E(opStG, lv.slot);
      } else {
        // Up-level references: the value is on top, so the reference is loaded above it and
        // swapped into place for opStRef.
        if (lv.isRef) {
          // value on top; fetch the ref below it
          E(opLdU, lv.hops, lv.slot);
          E(opSwap);
          E(opStRef);
        } else {
          E(opStU, lv.hops, lv.slot);
        }
      }
      break;
    // Index and value are on the stack; the operands are slot, low bound and copy-on-write flag.
    case LV::ArrElem: E(lv.scope == 1 ? opAStG : opAStL, lv.slot, lv.hops, lv.isRef ? 1 : 0); break;
    case LV::StackRef: E(opStRef); break;
    case LV::StrChar: E(opSSetCh); break;
    case LV::Prop:
      // The setter receives Self, any index and the value, in that stack order.
      if (!lv.setter) Fail("Property is read-only");
      E(opCallH, lv.setter->host);
      break;
    default: Fail("Variable required");
  }
}

// Arguments and call of a routine (overloads resolved by argument types).
TType* TCompiler::CallRoutine(TSym* s, TType* selfType, bool haveSelf, bool bracketArgs) {
  (void)bracketArgs;
  (void)selfType;
  // compile the arguments into a side buffer per candidate is too costly; instead
  // choose by arity and the types of the arguments as compiled for the first candidate
  std::vector<TRoutine*> cands = s->routines;
  // Overloads are chosen by argument count and, when several fit, by probing the argument types.
  if (cands.empty()) Fail("Unknown identifier '" + s->name + "'");
  size_t first = haveSelf ? 1 : 0;
  const int callRow = curRow_, callCol = curCol_;
  // gather argument token ranges
  std::vector<std::pair<size_t, size_t>> ranges;
  // Finds each argument's token span at bracket depth 0, so arguments can be compiled later in any
  // order and checked to end exactly at their ',' or ')'.
  size_t callTok = p_;
  if (Is(Tk::LParen)) {
    size_t i = p_ + 1;
    int depth = 0;
    size_t st = i;
    if (lex_.tokens[i].kind == Tk::RParen) {
      p_ = i + 1;
    } else {
      for (; i < lex_.tokens.size(); ++i) {
        Tk k = lex_.tokens[i].kind;
        if (k == Tk::Eof) break;
        if (k == Tk::LParen || k == Tk::LBrack) ++depth;
        else if ((k == Tk::RParen || k == Tk::RBrack) && depth > 0) --depth;
        else if (depth == 0 && (k == Tk::Comma || k == Tk::RParen)) {
          ranges.push_back({st, i});
          st = i + 1;
          if (k == Tk::RParen) break;
        }
      }
      if (i >= lex_.tokens.size() || lex_.tokens[i].kind != Tk::RParen) {
        p_ = i < lex_.tokens.size() ? i : lex_.tokens.size() - 1;
        Fail("')' expected but " + Found() + " found");
      }
      p_ = i + 1;
    }
  }
  size_t after = p_;
  size_t nargs = ranges.size();
  // candidates by arity (defaults allowed)
  std::vector<TRoutine*> fit;
  // A candidate fits when the argument count lies between its required and total parameters, Self
  // excluded: f(a: Integer; b: Integer = 0) fits 1 or 2 arguments.
  for (TRoutine* r : cands) {
    size_t np = r->params.size() - first;
    size_t req = 0;
    for (size_t i = first; i < r->params.size(); ++i)
      if (!r->params[i].hasDefault) ++req;
    if (nargs <= np && nargs >= req) fit.push_back(r);
  }
  if (fit.empty()) {
    p_ = callTok;
    Fail("Wrong number of parameters specified for call to \"" + cands[0]->name + "\"");
  }
  TRoutine* r = fit[0];
  // Each argument is compiled once only to learn its type; then code, constants, hosts, helpers,
  // fusion state, errors and messages are rolled back. An argument that fails to compile is typed
  // null and skipped by Resolve.
  if (fit.size() > 1) {
    // probe the argument types without code: compile into a scratch program state
    std::vector<TType*> argTypes;
    size_t codeSize = prog_->code.size(), constSize = prog_->consts.size();
    int savedStarts[4] = {starts_[0], starts_[1], starts_[2], starts_[3]};
    int savedBarrier = barrier_;
    size_t hostSize = prog_->hosts.size();
    auto savedHelpers = helpers_;
    int savedErr = errors_;
    size_t msgSize = msgs_.size();
    for (auto& rg : ranges) {
      p_ = rg.first;
      TType* at = nullptr;
      try {
        at = Expr();
      } catch (TCompileAbort&) {
        at = nullptr;
      }
      argTypes.push_back(at);
    }
    prog_->code.resize(codeSize);
    prog_->row.resize(codeSize);
    prog_->col.resize(codeSize);
    prog_->consts.resize(constSize);
    prog_->hosts.resize(hostSize);
    for (int i = 0; i < 4; ++i) starts_[i] = savedStarts[i];
    barrier_ = savedBarrier;
    helpers_ = savedHelpers;
    errors_ = savedErr;
    msgs_.resize(msgSize);
    TRoutine* best = Resolve(fit, argTypes, first);
    if (best) r = best;
  }
  // emit
  for (size_t i = 0; i < r->params.size(); ++i) {
    // Self is already on the stack; omitted trailing arguments push their defaults.
    const TParam& prm = r->params[i];
    if (i < first) continue;  // Self is already on the stack
    size_t ai = i - first;
    // Arguments past the given count take the parameter's default, which arity matching guarantees
    // exists.
    if (ai >= nargs) {
      // default value
      if (prm.def.k == VK::Int) PushInt(prm.def.i);
      else E(opPushK, Const(prm.def));
      continue;
    }
    p_ = ranges[ai].first;
    // Var and out arguments must be variables of the same type, or for classes a subclass; untyped
    // parameters accept any variable. A reference is passed.
    if (prm.mode == PM::Var || prm.mode == PM::Out) {
      LV lv;
      const TToken at = T();
      if (!Is(Tk::Ident)) Fail("Variable identifier expected");
      Designator(lv, true);
      if (lv.k == LV::Val || lv.k == LV::StrChar || lv.k == LV::Prop) {
        FailAt(at, "Variable identifier expected");
      }
      if (prm.type->k != TK::Void && !SameType(prm.type, lv.t) &&
          !(prm.type->k == TK::Class && lv.t->k == TK::Class && IsClassOf(lv.t, prm.type))) {
        FailAt(at, "Incompatible types: got \"" + TypeName(lv.t) + "\" expected \"" + TypeName(prm.type) + "\"");
      }
      RefLV(lv);
    } else if (prm.type->k == TK::ConstArr) {
      ConstArrayArg();
    } else if (prm.type->k == TK::Void) {
      Expr();
    } else {
      const TToken argTok = T();
      TType* at = Expr();
      if (!Compatible(prm.type, at))
        FailAt(argTok, "Incompatible types: got \"" + TypeName(at) + "\" expected \"" + TypeName(prm.type) + "\"");
      Coerce(prm.type, at);
    }
    // Each argument must end exactly at its span end, so "f(a b)" fails here.
    if (p_ != ranges[ai].second) Fail("',' or ')' expected but " + Found() + " found");
  }
  p_ = after;
  curRow_ = callRow;
  curCol_ = callCol;
  if (r->host >= 0) {
    E(opCallH, r->host);
  } else {
    // static link: hops from the caller's frame to the callee's parent frame
    int hops = ctx_->level - (r->level - 1);
    // Calling a sibling of a level-2 routine: 2 - (2 - 1) = 1 hop; calling a top-level routine
    // from main: 0 - (1 - 1) = 0.
    E(opCall, r->proc, hops);
  }
  return r->ret;
}

// Scores each candidate per argument: exact type 4, integer of the same width class 3, other
// integer 2, Char to String 2, Integer to Double 1, other compatible or untyped 1; an incompatible
// argument disqualifies. Ties keep the earlier candidate, so f(3) with f(Integer) and f(Double)
// picks Integer (4 against 1). nullptr means none fit and CallRoutine keeps the first by arity.
TRoutine* TCompiler::Resolve(const std::vector<TRoutine*>& cands, std::vector<TType*>& argTypes,
                             size_t first) {
  TRoutine* best = nullptr;
  int bestScore = -1;
  for (TRoutine* r : cands) {
    int score = 0;
    bool ok = true;
    for (size_t i = 0; i < argTypes.size(); ++i) {
      TType* want = r->params[i + first].type;
      TType* got = argTypes[i];
      if (!got) continue;
      if (want->k == TK::Void) {
        score += 1;
        continue;
      }
      if (SameType(want, got)) score += 4;
      else if (want->k == TK::Int && got->k == TK::Int) score += (Is64(want) == Is64(got)) ? 3 : 2;
      else if (want->k == TK::Real && got->k == TK::Int) score += 1;
      else if (want->k == TK::Str && got->k == TK::Char) score += 2;
      else if (Compatible(want, got)) score += 1;
      else ok = false;
    }
    if (ok && score > bestScore) {
      best = r;
      bestScore = score;
    }
  }
  return best;
}

// Explicit casts: Variants box or unbox; ordinals convert between widths or to Char or Boolean;
// numbers to Double; Char to String; object, nil and pointer casts to a class, and anything to
// Pointer, only change the static type.
TType* TCompiler::TypeCast(TType* to) {
  Expect(Tk::LParen);
  TType* from = Expr();
  Expect(Tk::RParen);
  if (to->k == TK::Variant) {
    Coerce(to, from);
    return to;
  }
  if (from->k == TK::Variant) {
    if (VT(to) == vtOther) Fail("Invalid type cast");
    E(opFromVar, VT(to));
    return to;
  }
  if (to->ordinal() && from->ordinal()) {
    if (to->k == TK::Int) {
      if (!(from->k == TK::Int && to->ik == from->ik)) {
        switch (to->ik) {
          case S8: E(opConv, cvS8); break;
          case U8: E(opConv, cvU8); break;
          case S16: E(opConv, cvS16); break;
          case U16: E(opConv, cvU16); break;
          case S32: E(opConv, cvS32); break;
          case U32: E(opConv, cvU32); break;
          case S64: break;
        }
      }
    } else if (to->k == TK::Char) {
      E(opConv, cvChar);
    } else if (to->k == TK::Bool) {
      E(opConv, cvBool);
    }
    return to;
  }
  if (to->k == TK::Real && IsNum(from)) {
    if (from->k == TK::Int) E(opI2R);
    return to;
  }
  if (to->k == TK::Str && (from->k == TK::Str || from->k == TK::Char)) {
    if (from->k == TK::Char) E(opCh2S);
    return to;
  }
  if (to->k == TK::Class && (from->k == TK::Class || from->k == TK::Nil || from->k == TK::Pointer)) return to;
  if (to->k == TK::Pointer) return to;
  if (SameType(to, from)) return to;
  Fail("Invalid type cast");
}

// ---- expressions ---------------------------------------------------------------

TType* TCompiler::Expr() {
  // Lowest precedence: relational operators, in, is and as. 'as' only changes the static type and
  // emits no code.
  if (++nest_ > 200) Fail("Expression too complex");
  struct Guard {
    int& n;
    ~Guard() { --n; }
  } g{nest_};
  TType* a = SimpleExpr();
  for (;;) {
    Tk k = T().kind;
    if (k == Tk::Eq || k == Tk::Ne || k == Tk::Lt || k == Tk::Le || k == Tk::Gt || k == Tk::Ge) {
      const TToken at = T();
      Next();
      TType* b = SimpleExpr();
      a = BinaryOp(k, a, b, at);
      continue;
    }
    if (IsKw("in")) {
      const TToken at = T();
      Next();
      // x in S: a Variant element is unboxed to Integer first.
      if (!a->ordinal() && a->k != TK::Variant) Fail("Ordinal type expected");
      if (a->k == TK::Variant) E(opFromVar, vtInt);
      TType* b = SimpleExpr();
      if (b->k != TK::Set) Fail("Set type expected");
      curRow_ = at.row, curCol_ = at.col;
      E(opSetIn);
      a = tBool_;
      continue;
    }
    if (IsKw("is")) {
      Next();
      TType* c = TypeRef();
      if (a->k != TK::Class || c->k != TK::Class) Fail("Class type expected");
      PushInt(int32_t(c->cls));
      CallHelper("_IsClass", 2, true);
      a = tBool_;
      continue;
    }
    if (IsKw("as")) {
      Next();
      TType* c = TypeRef();
      if (a->k != TK::Class || c->k != TK::Class) Fail("Class type expected");
      a = c;
      continue;
    }
    return a;
  }
}

TType* TCompiler::SimpleExpr() {
  TType* a;
  // A leading sign applies to the first term only, so -a + b negates a.
  if (Is(Tk::Minus) || Is(Tk::Plus)) {
    bool neg = Is(Tk::Minus);
    const TToken at = T();
    Next();
    a = Term();
    if (neg) {
      curRow_ = at.row, curCol_ = at.col;
      if (a->k == TK::Int) E(Is64(a) ? opNegL : opNegI), a = Is64(a) ? tInt64_ : tInt_;
      else if (a->k == TK::Real) E(opNegR);
      else if (a->k == TK::Variant) E(opVarOp, voNeg);
      else Fail("Operator is not overloaded: \"-\" \"" + TypeName(a) + "\"");
    } else if (!IsNum(a) && a->k != TK::Variant) {
      Fail("Operator is not overloaded");
    }
  } else {
    a = Term();
  }
  for (;;) {
    Tk k = T().kind;
    if (k == Tk::Plus || k == Tk::Minus) {
      const TToken at = T();
      Next();
      TType* b = Term();
      a = BinaryOp(k, a, b, at);
      continue;
    }
    if (IsKw("or") || IsKw("xor")) {
      bool isOr = IsKw("or");
      const TToken at = T();
      Next();
      // Short-circuit or: if the left value is true, JtK jumps past the right operand leaving that
      // value; otherwise it is popped and the right operand becomes the result.
      if (isOr && a->k == TK::Bool) {
        // short-circuit
        int j = EJ(opJtK);
        E(opPop);
        TType* b = Term();
        if (b->k == TK::Variant) E(opFromVar, vtBool), b = tBool_;
        if (b->k != TK::Bool) Fail("Incompatible types: got \"" + TypeName(b) + "\" expected \"Boolean\"");
        Patch(j, Here());
        continue;
      }
      TType* b = Term();
      // or and xor reuse the Caret and At token kinds as operator codes for BinaryOp.
      a = BinaryOp(isOr ? Tk::Caret : Tk::At, a, b, at);  // Caret = or, At = xor
      continue;
    }
    return a;
  }
}

TType* TCompiler::Term() {
  TType* a = Factor();
  for (;;) {
    Tk k = T().kind;
    if (k == Tk::Star || k == Tk::Slash) {
      const TToken at = T();
      Next();
      TType* b = Factor();
      a = BinaryOp(k, a, b, at);
      continue;
    }
    // and on Booleans short-circuits the same way; on integers it is bitwise.
    if (IsKw("div") || IsKw("mod") || IsKw("shl") || IsKw("shr") || IsKw("and")) {
      std::string kw = T().text;
      const TToken at = T();
      Next();
      if (kw == "and" && a->k == TK::Bool) {
        int j = EJ(opJfK);
        E(opPop);
        TType* b = Factor();
        if (b->k == TK::Variant) E(opFromVar, vtBool), b = tBool_;
        if (b->k != TK::Bool) Fail("Incompatible types: got \"" + TypeName(b) + "\" expected \"Boolean\"");
        Patch(j, Here());
        continue;
      }
      TType* b = Factor();
      Tk code = kw == "div" ? Tk::DotDot : kw == "mod" ? Tk::Colon : kw == "shl" ? Tk::LBrack
                : kw == "shr" ? Tk::RBrack : Tk::Comma;  // Comma = and
      a = BinaryOp(code, a, b, at);
      continue;
    }
    return a;
  }
}

// Binary operators. Token codes: Caret = or, At = xor, DotDot = div, Colon = mod,
// LBrack = shl, RBrack = shr, Comma = and.
TType* TCompiler::BinaryOp(Tk op, TType* a, TType* b, const TToken& at) {
  // Runtime errors of the operation point at the operator.
  curRow_ = at.row;
  curCol_ = at.col;
  auto bad = [&]() -> TType* {
    std::string sym;
    switch (op) {
      case Tk::Plus: sym = "+"; break;
      case Tk::Minus: sym = "-"; break;
      case Tk::Star: sym = "*"; break;
      case Tk::Slash: sym = "/"; break;
      case Tk::DotDot: sym = "div"; break;
      case Tk::Colon: sym = "mod"; break;
      case Tk::Caret: sym = "or"; break;
      case Tk::At: sym = "xor"; break;
      case Tk::Comma: sym = "and"; break;
      case Tk::LBrack: sym = "shl"; break;
      case Tk::RBrack: sym = "shr"; break;
      case Tk::Eq: sym = "="; break;
      case Tk::Ne: sym = "<>"; break;
      case Tk::Lt: sym = "<"; break;
      case Tk::Le: sym = "<="; break;
      case Tk::Gt: sym = ">"; break;
      case Tk::Ge: sym = ">="; break;
      default: sym = "?";
    }
    FailAt(at, "Operator is not overloaded: \"" + TypeName(a) + "\" " + sym + " \"" + TypeName(b) + "\"");
  };
  bool cmp = op == Tk::Eq || op == Tk::Ne || op == Tk::Lt || op == Tk::Le || op == Tk::Gt || op == Tk::Ge;
  // variants: box the other side and use the generic operation
  if (a->k == TK::Variant || b->k == TK::Variant) {
    // If either side is a Variant, the other is boxed (swapping to reach the left operand below
    // the right) and one generic opVarOp does the work; comparisons then yield Boolean, arithmetic
    // Variant.
    if (a->k != TK::Variant) {
      if (VT(a) == vtOther) bad();
      E(opSwap);
      E(opToVar, VT(a));
      E(opSwap);
    }
    if (b->k != TK::Variant) {
      if (VT(b) == vtOther) bad();
      E(opToVar, VT(b));
    }
    VarOpKind vo;
    switch (op) {
      case Tk::Plus: vo = voAdd; break;
      case Tk::Minus: vo = voSub; break;
      case Tk::Star: vo = voMul; break;
      case Tk::Slash: vo = voDiv; break;
      case Tk::DotDot: vo = voIDiv; break;
      case Tk::Colon: vo = voMod; break;
      case Tk::Eq: vo = voEq; break;
      case Tk::Ne: vo = voNe; break;
      case Tk::Lt: vo = voLt; break;
      case Tk::Le: vo = voLe; break;
      case Tk::Gt: vo = voGt; break;
      case Tk::Ge: vo = voGe; break;
      case Tk::Comma: vo = voAnd; break;
      case Tk::Caret: vo = voOr; break;
      case Tk::At: vo = voXor; break;
      default: return bad();
    }
    E(opVarOp, vo);
    return cmp ? tBool_ : tVariant_;
  }
  // strings and chars
  if (IsStrLike(a) && IsStrLike(b) && (a->k == TK::Str || b->k == TK::Str || op == Tk::Plus)) {
    // String operations when at least one side is a String, or for '+' of two Chars: 'a' + 'b' is
    // the String 'ab'. Two Chars compared fall through to the ordinal comparison.
    if (a->k == TK::Char) {
      E(opSwap);
      E(opCh2S);
      E(opSwap);
    }
    if (b->k == TK::Char) E(opCh2S);
    switch (op) {
      case Tk::Plus: E(opConcat); return tStr_;
      case Tk::Eq: E(opEqS); return tBool_;
      case Tk::Ne: E(opNeS); return tBool_;
      case Tk::Lt: E(opLtS); return tBool_;
      case Tk::Le: E(opLeS); return tBool_;
      case Tk::Gt: E(opGtS); return tBool_;
      case Tk::Ge: E(opGeS); return tBool_;
      default: return bad();
    }
  }
  // sets
  if (a->k == TK::Set && b->k == TK::Set) {
    // Set operators; a literal set without element type takes the other operand's type.
    switch (op) {
      case Tk::Plus: E(opSetUnion); return a->elem ? a : b;
      case Tk::Minus: E(opSetDiff); return a->elem ? a : b;
      case Tk::Star: E(opSetInter); return a->elem ? a : b;
      case Tk::Eq: E(opSetEq); return tBool_;
      case Tk::Ne: E(opSetNe); return tBool_;
      case Tk::Le: E(opSetLe); return tBool_;
      case Tk::Ge: E(opSetGe); return tBool_;
      default: return bad();
    }
  }
  // reals
  if ((a->k == TK::Real && IsNum(b)) || (b->k == TK::Real && IsNum(a)) ||
      (op == Tk::Slash && IsNum(a) && IsNum(b))) {
    // Double arithmetic when either side is Double, or for '/' of two integers (7 / 2 = 3.5).
    // opI2R2 converts the operand below the top, which is the left one, and opI2R the right one.
    if (a->k == TK::Int) E(opI2R2);
    if (b->k == TK::Int) E(opI2R);
    switch (op) {
      case Tk::Plus: E(opAddR); return tReal_;
      case Tk::Minus: E(opSubR); return tReal_;
      case Tk::Star: E(opMulR); return tReal_;
      case Tk::Slash: E(opDivR); return tReal_;
      case Tk::Eq: E(opEqR); return tBool_;
      case Tk::Ne: E(opNeR); return tBool_;
      case Tk::Lt: E(opLtR); return tBool_;
      case Tk::Le: E(opLeR); return tBool_;
      case Tk::Gt: E(opGtR); return tBool_;
      case Tk::Ge: E(opGeR); return tBool_;
      default: return bad();
    }
  }
  // integers
  if (a->k == TK::Int && b->k == TK::Int) {
    // 64-bit operations when either side is 64-bit: Integer + Cardinal gives Int64.
    bool w = Is64(a) || Is64(b);
    TType* rt = w ? tInt64_ : tInt_;
    switch (op) {
      case Tk::Plus: E(w ? opAddL : opAddI); return rt;
      case Tk::Minus: E(w ? opSubL : opSubI); return rt;
      case Tk::Star: E(w ? opMulL : opMulI); return rt;
      case Tk::DotDot: E(w ? opDivL : opDivI); return rt;
      case Tk::Colon: E(w ? opModL : opModI); return rt;
      case Tk::LBrack: E(w ? opShlL : opShlI); return rt;
      case Tk::RBrack: E(w ? opShrL : opShrI); return rt;
      case Tk::Comma: E(opAnd); return rt;
      case Tk::Caret: E(opOr); return rt;
      case Tk::At: E(opXor); return rt;
      default: break;
    }
  }
  // booleans (and/or/xor without short-circuit reach here only for xor)
  if (a->k == TK::Bool && b->k == TK::Bool) {
    switch (op) {
      case Tk::Comma: E(opAnd); return tBool_;
      case Tk::Caret: E(opOr); return tBool_;
      case Tk::At: E(opXor); return tBool_;
      default: break;
    }
  }
  // ordinal comparisons
  if (cmp && a->ordinal() && b->ordinal() &&
      (a->k == b->k || (a->k == TK::Int && b->k == TK::Int))) {
    // Comparisons of ordinals of the same kind (any two integer types count as one); enums only
    // within one root enumeration.
    if (a->k == TK::Enum && !SameEnum(a, b)) return bad();
    switch (op) {
      case Tk::Eq: E(opEqI); break;
      case Tk::Ne: E(opNeI); break;
      case Tk::Lt: E(opLtI); break;
      case Tk::Le: E(opLeI); break;
      case Tk::Gt: E(opGtI); break;
      case Tk::Ge: E(opGeI); break;
      default: break;
    }
    return tBool_;
  }
  // objects and nil
  if ((op == Tk::Eq || op == Tk::Ne) &&
      (a->k == TK::Class || a->k == TK::Nil || a->k == TK::Pointer || a->k == TK::DArr) &&
      (b->k == TK::Class || b->k == TK::Nil || b->k == TK::Pointer || b->k == TK::DArr)) {
    // Objects, pointers, nil and dynamic arrays compare by identity through _SameObj; '<>' negates
    // the result.
    CallHelper("_SameObj", 2, true);
    if (op == Tk::Ne) E(opNotB);
    return tBool_;
  }
  return bad();
}

// Builds a set at runtime: opSetNew, then opSetAdd or opSetAddRange per element; the element type
// follows the last element.
TType* TCompiler::SetLiteral() {
  Next();  // [
  E(opSetNew);
  TType* st = NewType(TK::Set);
  while (!Is(Tk::RBrack)) {
    TType* et = Expr();
    if (et->k == TK::Variant) E(opFromVar, vtInt), et = tInt_;
    if (!et->ordinal()) Fail("Ordinal type expected");
    st->elem = et;
    if (Is(Tk::DotDot)) {
      Next();
      TType* e2 = Expr();
      if (!e2->ordinal()) Fail("Ordinal type expected");
      E(opSetAddRange);
    } else {
      E(opSetAdd);
    }
    if (!Is(Tk::Comma)) break;
    Next();
  }
  Expect(Tk::RBrack);
  return st;
}

// Operands: literals, parentheses, sets, signs, not, nil and designators; procedures without a
// result are rejected as values.
TType* TCompiler::Factor() {
  if (++nest_ > 200) Fail("Expression too complex");
  struct Guard {
    int& n;
    ~Guard() { --n; }
  } g{nest_};
  const TToken& t = T();
  switch (t.kind) {
    case Tk::IntLit: {
      int64_t v = t.ival;
      Next();
      PushInt(v);
      return (v >= INT32_MIN && v <= INT32_MAX) ? tInt_ : tInt64_;
    }
    case Tk::RealLit:
      E(opPushK, Const(Value::Real(t.rval)));
      Next();
      return tReal_;
    case Tk::StrLit:
      if (t.text.size() == 1) {
        PushInt(static_cast<unsigned char>(t.text[0]));
        Next();
        return tChar_;
      }
      E(opPushK, Const(MakeStr(t.text)));
      Next();
      return tStr_;
    case Tk::LParen: {
      Next();
      TType* r = Expr();
      Expect(Tk::RParen);
      // (expr).field or (expr)[i]
      if (Is(Tk::Dot) || Is(Tk::LBrack)) {
        // A parenthesised value may be followed by selectors, as in (a)[i] or (rec).f.
        LV lv;
        lv.k = LV::Val;
        lv.t = r;
        Selectors(lv, false);
        if (lv.k != LV::Val) LoadLV(lv);
        return lv.t;
      }
      return r;
    }
    case Tk::LBrack: {
      // a set, or an array of const in an argument of that type
      return SetLiteral();
    }
    case Tk::Minus:
    case Tk::Plus: {
      // a sign after an operator: 7 mod -2
      bool neg = Is(Tk::Minus);
      // A sign may follow an operator, as in 7 mod -2.
      const TToken at = T();
      Next();
      TType* a = Factor();
      curRow_ = at.row, curCol_ = at.col;
      if (!IsNum(a) && a->k != TK::Variant) Fail("Operator is not overloaded");
      if (neg) {
        if (a->k == TK::Int) E(Is64(a) ? opNegL : opNegI), a = Is64(a) ? tInt64_ : tInt_;
        else if (a->k == TK::Real) E(opNegR);
        else E(opVarOp, voNeg);
      }
      return a;
    }
    case Tk::At:
      Fail("Pointers are not supported");
    case Tk::Ident: {
      if (IsKw("not")) {
        // not is logical on Booleans and bitwise on integers; narrow integers give Integer.
        const TToken at = T();
        Next();
        TType* a = Factor();
        curRow_ = at.row, curCol_ = at.col;
        if (a->k == TK::Bool) E(opNotB);
        else if (a->k == TK::Int) E(opNotI);
        else if (a->k == TK::Variant) E(opVarOp, voNot);
        else Fail("Operator is not overloaded: not \"" + TypeName(a) + "\"");
        return a->k == TK::Int && !Is64(a) ? tInt_ : a;
      }
      if (IsKw("nil")) {
        Next();
        E(opPushK, Const(DefaultValue(tNil_)));
        return tNil_;
      }
      if (IsReserved(t.text)) Fail("Syntax error: " + Found() + " found");
      LV lv;
      Designator(lv, false);
      if (lv.k == LV::None) Fail("Expression expected");
      LoadLV(lv);
      if (lv.t->k == TK::Void) Fail("Procedure call used as a value");
      return lv.t;
    }
    default:
      Fail("Syntax error: " + Found() + " found");
  }
}

// ---- intrinsics ------------------------------------------------------------------

TType* TCompiler::Intrinsic(int id, bool statement) {
  // Small helpers shared by the cases below.
  auto open = [&]() { Expect(Tk::LParen); };
  auto close = [&]() { Expect(Tk::RParen); };
  auto ordArg = [&]() {
    TType* t = Expr();
    if (t->k == TK::Variant) E(opFromVar, vtInt), t = tInt_;
    if (!t->ordinal()) Fail("Ordinal type expected");
    return t;
  };
  switch (id) {
    case iWrite:
    case iWriteln: {
      // every argument becomes text; the pieces are joined and written
      int n = 0;
      // Each argument is formatted by _Fmt from value, width, decimals (-1 when absent) and type
      // tag, and the pieces are concatenated: Write(x:5, ' ', y) joins three pieces and calls
      // _Write once. Enumerations print their names.
      if (Is(Tk::LParen)) {
        Next();
        if (!Is(Tk::RParen)) {
          for (;;) {
            TType* t = Expr();
            bool hasW = false, hasD = false;
            if (Is(Tk::Colon)) {
              Next();
              ExprTo(tInt_);
              hasW = true;
              if (Is(Tk::Colon)) {
                Next();
                ExprTo(tInt_);
                hasD = true;
              }
            }
            if (!hasW) PushInt(-1);
            if (!hasD) PushInt(-1);
            switch (t->k) {
              case TK::Int: case TK::Real: case TK::Str: case TK::Char: case TK::Bool:
              case TK::Variant:
                PushInt(VT(t));
                CallHelper("_Fmt", 4, true);
                break;
              case TK::Enum: {
                // Subranges print through their root enum's names; the names array is built once
                // per enum and reused.
                if (t->parent) t = t->parent;
                if (t->namesConst < 0) {
                  auto* a = new ArrObj(t->names.size());
                  for (size_t i = 0; i < t->names.size(); ++i) a->v[i] = MakeStr(t->names[i]);
                  Value v;
                  v.Take(VK::Arr, a);
                  t->namesConst = Const(v);
                }
                E(opPushK, t->namesConst);
                CallHelper("_FmtEnum", 4, true);
                break;
              }
              default:
                Fail("Can't write variables of this type");
            }
            if (n > 0) E(opConcat);
            ++n;
            if (!Is(Tk::Comma)) break;
            Next();
          }
        }
        close();
      }
      // Writeln without arguments writes an empty string.
      if (n == 0) E(opPushK, Const(MakeStr("")));
      CallHelper(id == iWriteln ? "_Writeln" : "_Write", 1, false);
      return tVoid_;
    }
    // Str(x[:w[:d]], s) accepts numbers only; the formatted text is stored into the string
    // variable.
    case iStr: {
      open();
      TType* t = Expr();
      bool hasW = false, hasD = false;
      if (Is(Tk::Colon)) {
        Next();
        ExprTo(tInt_);
        hasW = true;
        if (Is(Tk::Colon)) {
          Next();
          ExprTo(tInt_);
          hasD = true;
        }
      }
      if (!hasW) PushInt(-1);
      if (!hasD) PushInt(-1);
      if (!IsNum(t)) Fail("Incompatible types");
      PushInt(VT(t));
      CallHelper("_Fmt", 4, true);
      Expect(Tk::Comma);
      LV lv;
      Designator(lv, true);
      if (lv.t->k != TK::Str) Fail("String variable expected");
      // value is below the target address for StackRef targets: reorder via a temp
      int tmp = NewLocalSlot(MakeStr(""));
      // A Var target stores directly; otherwise the reference is pushed above the text and swapped
      // under it for opStRef.
      if (lv.k == LV::Var) {
        StoreLV(lv);
      } else {
        RefLV(lv);
        E(opSwap);
        E(opStRef);
      }
      (void)tmp;
      close();
      return tVoid_;
    }
    // Val(s, v, code): v and code are passed by reference, and the type tag tells _Val what to
    // parse.
    case iVal: {
      open();
      ExprTo(tStr_);
      Expect(Tk::Comma);
      LV lv;
      Designator(lv, true);
      TType* vt = lv.t;
      if (!IsNum(vt)) Fail("Numeric variable expected");
      RefLV(lv);
      Expect(Tk::Comma);
      LV code;
      Designator(code, true);
      if (code.t->k != TK::Int) Fail("Integer variable expected");
      RefLV(code);
      PushInt(VT(vt));
      CallHelper("_Val", 4, false, {false, true, true, false});
      close();
      return tVoid_;
    }
    // Inc/Dec: a plain non-reference Integer local or global with constant delta compiles to one
    // IncL/IncG. Other targets read through a reference, add, narrow back to the variable's width
    // (Char through cvChar) and store.
    case iInc:
    case iDec: {
      open();
      LV lv;
      const TToken at = T();
      Designator(lv, true);
      if (!lv.t->ordinal()) Fail("Ordinal type expected");
      bool w = Is64(lv.t);
      int32_t delta = 1;
      bool constDelta = true;
      if (Is(Tk::Comma)) {
        Next();
        // Only a lone integer literal counts as a constant delta: Inc(i, 2) but not Inc(i, 1 + 1).
        if (Is(Tk::IntLit) && Is(Tk::RParen, 1) && T().ival <= INT32_MAX) {
          delta = int32_t(T().ival);
          Next();
        } else {
          constDelta = false;
          ExprTo(w ? tInt64_ : tInt_);
          if (id == iDec) E(w ? opNegL : opNegI);
        }
      }
      if (id == iDec && constDelta) delta = -delta;
      curRow_ = at.row, curCol_ = at.col;
      if (constDelta && lv.k == LV::Var && !lv.isRef && lv.t->k == TK::Int && lv.t->ik == S32 &&
          lv.scope != 2) {
        E(lv.scope == 1 ? opIncG : opIncL, lv.slot, delta);
      } else {
        if (!constDelta) {
          // delta on the stack: keep it in a temp while the address is computed
          int tmp = NewLocalSlot(Value());
          // A computed delta is evaluated before the target's address, so it waits in a temporary
          // and is loaded after the old value.
          StTemp(tmp);
          RefLV(lv);
          E(opDup);
          E(opLdRef);
          LdTemp(tmp);
        } else {
          RefLV(lv);
          E(opDup);
          E(opLdRef);
          PushInt(delta);
        }
        E(w ? opAddL : opAddI);
        if (lv.t->k == TK::Int) Narrow(lv.t, w ? tInt64_ : tInt_);
        else if (lv.t->k == TK::Char) E(opConv, cvChar);
        E(opStRef);
      }
      close();
      return tVoid_;
    }
    // Length: strings and dynamic arrays at runtime, Char is 1, static arrays fold to hi - lo + 1.
    case iLength: {
      open();
      TType* t = Expr();
      close();
      if (t->k == TK::Str) CallHelper("_LenS", 1, true);
      else if (t->k == TK::Char) E(opPop), PushInt(1);
      else if (t->k == TK::DArr || t->k == TK::ConstArr) CallHelper("_LenA", 1, true);
      else if (t->k == TK::SArr) E(opPop), PushInt(t->hi - t->lo + 1);
      else if (t->k == TK::Variant) E(opFromVar, vtStr), CallHelper("_LenS", 1, true);
      else Fail("Incompatible type for Length");
      return tInt_;
    }
    case iHigh:
    case iLow: {
      open();
      TType* t = nullptr;
      // High/Low of a type name folds to its bounds. Of an expression: static arrays and ordinals
      // fold, dynamic arrays give 0 and Length - 1, strings 1 and Length.
      if (Is(Tk::Ident)) {
        TSym* s = Lookup(T().text);
        if (s && s->kind == SK::Type && !Is(Tk::LParen, 1)) {
          Next();
          t = s->type;
          if (t->k == TK::DArr || t->k == TK::Str) Fail("Incompatible type");
          close();
          PushInt(id == iHigh ? t->hi : t->lo);
          return t->k == TK::SArr ? t->index : t;
        }
      }
      t = Expr();
      close();
      if (t->k == TK::SArr) {
        E(opPop);
        PushInt(id == iHigh ? t->hi : t->lo);
        return t->index;
      }
      if (t->k == TK::DArr || t->k == TK::ConstArr) {
        if (id == iLow) E(opPop), PushInt(0);
        else CallHelper("_LenA", 1, true), PushInt(1), E(opSubI);
        return tInt_;
      }
      if (t->k == TK::Str) {
        if (id == iLow) E(opPop), PushInt(1);
        else CallHelper("_LenS", 1, true);
        return tInt_;
      }
      if (t->ordinal()) {
        E(opPop);
        PushInt(id == iHigh ? t->hi : t->lo);
        return t;
      }
      Fail("Incompatible type for High/Low");
    }
    // SetLength passes the variable by reference together with the element default used to fill
    // new entries; a third argument sizes each element of an array of arrays.
    case iSetLength: {
      open();
      LV lv;
      Designator(lv, true);
      TType* t = lv.t;
      RefLV(lv);
      Expect(Tk::Comma);
      ExprTo(tInt_);
      if (t->k == TK::Str) {
        CallHelper("_SetLenS", 2, false, {true, false});
      } else if (t->k == TK::DArr) {
        if (Is(Tk::Comma)) {
          // SetLength(a, n, m): the element default is an array of m
          Next();
          if (t->elem->k != TK::DArr) Fail("Wrong number of parameters specified for call to \"SetLength\"");
          E(opPushK, Const(DefaultValue(t->elem->elem)));
          ExprTo(tInt_);
          CallHelper("_SetLenA2", 4, false, {true, false, false, false});
        } else {
          E(opPushK, Const(DefaultValue(t->elem)));
          CallHelper("_SetLenA", 3, false, {true, false, false});
        }
      } else {
        Fail("Incompatible type for SetLength");
      }
      close();
      return tVoid_;
    }
    case iOrd: {
      open();
      // Ord emits nothing: ordinal values already are integers at runtime.
      TType* t = ordArg();
      close();
      return Is64(t) ? tInt64_ : tInt_;
    }
    case iChr: {
      open();
      ExprTo(tInt64_);
      close();
      E(opConv, cvChar);
      return tChar_;
    }
    case iSucc:
    case iPred: {
      open();
      TType* t = ordArg();
      close();
      // Succ/Pred add 1 or -1; Char results are converted back with cvChar.
      PushInt(id == iSucc ? 1 : -1);
      E(Is64(t) ? opAddL : opAddI);
      if (t->k == TK::Char) E(opConv, cvChar);
      return t->k == TK::Int ? (Is64(t) ? tInt64_ : tInt_) : t;
    }
    case iInclude:
    case iExclude: {
      open();
      LV lv;
      Designator(lv, true);
      if (lv.t->k != TK::Set) Fail("Set type expected");
      // Include/Exclude read the set through its reference, union or subtract a one-element set,
      // and store back.
      RefLV(lv);
      E(opDup);
      E(opLdRef);
      Expect(Tk::Comma);
      E(opSetNew);
      ordArg();
      E(opSetAdd);
      E(id == iInclude ? opSetUnion : opSetDiff);
      E(opStRef);
      close();
      return tVoid_;
    }
    case iAssigned: {
      open();
      // Assigned compares with nil and negates the result.
      TType* t = Expr();
      close();
      if (t->k != TK::Class && t->k != TK::Pointer && t->k != TK::DArr && t->k != TK::Nil)
        Fail("Incompatible type for Assigned");
      E(opPushK, Const(DefaultValue(tNil_)));
      CallHelper("_SameObj", 2, true);
      E(opNotB);
      return tBool_;
    }
    case iExit: ExitStmt(); return tVoid_;
    case iBreak: BreakContinue(true); return tVoid_;
    case iContinue: BreakContinue(false); return tVoid_;
    case iHalt:
      // Halt's exit code is evaluated and discarded.
      if (Is(Tk::LParen)) {
        Next();
        ExprTo(tInt_);
        close();
        E(opPop);
      }
      E(opHalt);
      return tVoid_;
    case iSizeOf: {
      open();
      TType* t = nullptr;
      if (Is(Tk::Ident)) {
        TSym* s = Lookup(T().text);
        if (s && s->kind == SK::Type) {
          Next();
          t = s->type;
        }
      }
      if (!t) {
        t = Expr();
        E(opPop);
      }
      close();
      // SizeOf reports nominal sizes: 1, 2, 4 or 8 by integer width, 1 for Char and Boolean, 4 for
      // enums, 32 for sets, 16 for Variant, 8 otherwise.
      int64_t sz = 8;
      if (t->k == TK::Int) sz = t->ik == S64 ? 8 : t->ik <= U8 ? 1 : t->ik <= U16 ? 2 : 4;
      else if (t->k == TK::Char || t->k == TK::Bool) sz = 1;
      else if (t->k == TK::Enum) sz = 4;
      else if (t->k == TK::Set) sz = 32;
      else if (t->k == TK::Variant) sz = 16;
      PushInt(sz);
      return tInt_;
    }
    case iConcat: {
      open();
      int n = 0;
      for (;;) {
        ExprTo(tStr_);
        if (n++ > 0) E(opConcat);
        if (!Is(Tk::Comma)) break;
        Next();
      }
      close();
      return tStr_;
    }
    // Copy defaults to start 1 and count 2147483647, so Copy(s, 3) returns from the third
    // character to the end; dynamic arrays keep their own type.
    case iCopy: {
      open();
      TType* t = Expr();
      TType* rt = tStr_;
      if (t->k == TK::Char) E(opCh2S), t = tStr_;
      if (t->k == TK::Variant) E(opFromVar, vtStr), t = tStr_;
      if (t->k != TK::Str && t->k != TK::DArr) Fail("Incompatible type for Copy");
      if (t->k == TK::DArr) rt = t;
      int n = 1;
      while (Is(Tk::Comma)) {
        Next();
        ExprTo(tInt_);
        ++n;
      }
      close();
      if (n == 1) PushInt(1), ++n;
      if (n == 2) PushInt(INT32_MAX), ++n;
      if (n != 3) Fail("Wrong number of parameters specified for call to \"Copy\"");
      CallHelper(t->k == TK::Str ? "_CopyS" : "_CopyA", 3, true);
      return rt;
    }
    case iFreeAndNil: {
      // FreeAndNil only stores nil into the variable.
      open();
      LV lv;
      Designator(lv, true);
      if (lv.t->k != TK::Class && lv.t->k != TK::Pointer) Fail("Object variable expected");
      E(opPushK, Const(DefaultValue(tNil_)));
      StoreLV(lv);
      close();
      return tVoid_;
    }
    case iRaiseException: {
      open();
      // RaiseException(erCustomError, 'text') or RaiseException('text')
      TType* t = Expr();
      // RaiseException(code, text) drops the code; the message becomes a new Exception raised at
      // the intrinsic's position.
      if (t->k != TK::Str && t->k != TK::Char) {
        E(opPop);
        Expect(Tk::Comma);
        ExprTo(tStr_);
      } else if (t->k == TK::Char) {
        E(opCh2S);
      }
      close();
      PushInt(int32_t(ClassId::Exception));
      E(opSwap);
      CallHelper("_NewExc", 2, true);
      curRow_ = intrTok_.row;
      curCol_ = intrTok_.col;
      E(opRaise);
      return tVoid_;
    }
    case iDefault: {
      // Default(T) pushes T's zero value as a constant.
      open();
      TType* t = TypeRef();
      close();
      E(opPushK, Const(DefaultValue(t)));
      return t;
    }
    case iRandomize:
      // Randomize accepts an optional empty '()'.
      if (Is(Tk::LParen)) Next(), close();
      CallHelper("_Randomize", 0, false);
      return tVoid_;
  }
  (void)statement;
  Fail("Unknown intrinsic");
}

}  // namespace

// Clears messages, compiles, and turns a standard exception into an internal-error message; any
// failure returns nullptr.
std::unique_ptr<TProgram> CompilePascal(const TCompileRequest& request,
                                        std::vector<TCompilerMessage>& messages) {
  messages.clear();
  TCompiler c(request, messages);
  std::unique_ptr<TProgram> p;
  try {
    p = c.Run();
  } catch (const std::exception& e) {
    messages.push_back({TMsgType::Error, "Unnamed", 0, 0, std::string("Internal error: ") + e.what()});
    return nullptr;
  } catch (TCompileAbort&) {
    return nullptr;
  }
  return p;
}

}  // namespace qln::pas
