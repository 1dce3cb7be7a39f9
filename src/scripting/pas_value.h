// Run-time values of the Pascal script engine. A value is 16 bytes: a payload
// and a kind. Strings, arrays, records, sets and objects live on the heap with a
// reference count; records, static arrays, sets and strings are copied on write,
// dynamic arrays and objects are shared like in Delphi.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qln::pas {

enum class VK : uint8_t {
  Int,    // every ordinal (integers, Char, Boolean, enumerations) and TDateTime-free ints
  Real,   // Double
  Bool,   // only used inside Variants (typed code keeps booleans as Int)
  Empty,  // an unassigned Variant
  // heap kinds from here on
  Str,
  Arr,    // static or dynamic array, record
  Set,
  Inst,   // an object of an imported class
  Ref,    // the address of a variable (var parameters, with)
};

struct Obj {
  int32_t rc = 1;
  int32_t pins = 0;  // addresses (var parameters) into this object; keeps it alive
  virtual ~Obj() = default;
};

// Heap bytes in use; scripts that exceed the limit end with "Out of memory".
struct TMemoryMeter {
  int64_t used = 0;
  int64_t limit = int64_t(512) << 20;
};
TMemoryMeter*& CurrentMeter();
void ChargeMemory(int64_t bytes);  // throws on exceeding the limit
inline void RefundMemory(int64_t bytes) {
  if (CurrentMeter()) CurrentMeter()->used -= bytes;
}

struct Value;
inline void Release(Obj* o);

struct Value {
  union {
    int64_t i;
    double d;
    Obj* o;
  };
  VK k;

  Value() : i(0), k(VK::Int) {}
  static Value Int(int64_t v) { Value r; r.i = v; return r; }
  static Value Real(double v) { Value r; r.d = v; r.k = VK::Real; return r; }
  Value(const Value& v) : i(v.i), k(v.k) {
    if (k >= VK::Str && o) ++o->rc;
  }
  Value(Value&& v) noexcept : i(v.i), k(v.k) { v.k = VK::Int; }
  Value& operator=(const Value& v) {
    if (v.k >= VK::Str && v.o) ++v.o->rc;
    if (k >= VK::Str && o) Release(o);
    i = v.i;
    k = v.k;
    return *this;
  }
  Value& operator=(Value&& v) noexcept {
    if (this != &v) {
      if (k >= VK::Str && o) Release(o);
      i = v.i;
      k = v.k;
      v.k = VK::Int;
    }
    return *this;
  }
  ~Value() {
    if (k >= VK::Str && o) Release(o);
  }
  bool IsHeap() const { return k >= VK::Str; }
  void Clear() {
    if (k >= VK::Str && o) Release(o);
    k = VK::Int;
    i = 0;
  }
  // Sets this to a new heap object, taking over its reference.
  void Take(VK kind, Obj* obj) {
    if (k >= VK::Str && o) Release(o);
    k = kind;
    o = obj;
  }
};

struct StrObj : Obj {
  std::string s;
  int64_t charged = 0;
  explicit StrObj(std::string t) : s(std::move(t)) {
    ChargeMemory(int64_t(s.capacity()));
    charged = int64_t(s.capacity());
  }
  // Call after the text grew in place.
  void Recharge() {
    int64_t now = int64_t(s.capacity());
    if (now != charged) {
      int64_t was = charged;
      charged = now;
      if (now > was) ChargeMemory(now - was);
      else RefundMemory(was - now);
    }
  }
  ~StrObj() override { RefundMemory(charged); }
};

struct ArrObj : Obj {
  std::vector<Value> v;
  int64_t charged = 0;
  ArrObj() = default;
  explicit ArrObj(size_t n) { Resize(n); }
  void Resize(size_t n) {
    int64_t want = int64_t(n) * int64_t(sizeof(Value));
    if (want > charged) ChargeMemory(want - charged);
    v.resize(n);
    RefundMemory(charged - want);
    charged = want;
  }
  ~ArrObj() override { RefundMemory(charged); }
};

struct SetObj : Obj {
  uint64_t bits[4] = {0, 0, 0, 0};
};

// The address of a variable: a slot plus the container that must stay alive.
struct RefObj : Obj {
  Value* p = nullptr;
  Obj* keep = nullptr;
  RefObj(Value* slot, Obj* container) : p(slot), keep(container) {
    if (keep) ++keep->pins;
  }
  ~RefObj() override {
    if (keep && --keep->pins == 0 && keep->rc == 0) delete keep;
  }
};

// Objects of the imported classes.
enum class ClassId : int32_t {
  TObject = 0,
  Exception,
  EConvertError,
  EDivByZero,
  ERangeError,
  EOverflow,
  EIntOverflow,
  EInvalidOp,
  EAbort,
  EStackOverflow,
  EOutOfMemory,
  EInOutError,
  EVariantError,
  EStringListError,
  EInvalidCast,
  EZeroDivide,
  EAccessViolation,
  EMathError,
  EIntError,
  EExternal,
  TStrings,
  TStringList,
  Count
};

struct InstObj : Obj {
  ClassId cls;
  explicit InstObj(ClassId c) : cls(c) {}
};

struct ExceptionObj : InstObj {
  std::string message;
  int errPc = -1;  // where it was first raised
  int errProc = 0;
  ExceptionObj(ClassId c, std::string m) : InstObj(c), message(std::move(m)) {}
};

struct StringListObj : InstObj {
  std::vector<std::string> items;
  std::vector<Value> objects;
  bool sorted = false;
  bool caseSensitive = false;
  int duplicates = 0;  // 0 dupIgnore, 1 dupAccept, 2 dupError (as in Delphi's TDuplicates order: dupIgnore, dupAccept, dupError)
  StringListObj() : InstObj(ClassId::TStringList) {}
};

inline void Release(Obj* o) {
  if (--o->rc == 0 && o->pins == 0) delete o;
}

inline const std::string& EmptyString() {
  static const std::string e;
  return e;
}
inline const std::string& StrOf(const Value& v) {
  return (v.k == VK::Str && v.o) ? static_cast<StrObj*>(v.o)->s : EmptyString();
}
inline Value MakeStr(std::string s) {
  Value r;
  if (s.empty()) {
    r.k = VK::Str;
    r.o = nullptr;
    return r;
  }
  r.k = VK::Str;
  r.o = new StrObj(std::move(s));
  return r;
}

}  // namespace qln::pas
