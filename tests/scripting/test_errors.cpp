// Compiler messages and run-time errors: texts and positions; a script can
// neither crash nor hang the program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "script_util.h"

namespace qln::test {
namespace {

// One run-time error case: a name for failure messages, the script, and the expected error text,
// row and column.
struct TRunErrorCase {
  const char* name;
  const char* source;
  const char* text;
  int row, col;
};

TEST(ScriptErrors, RunTimeErrorsCarryTextAndPosition) {
  // Rows and columns are 1-based and point at the failing operation. In "  a := a div b;" column
  // 10 is the "d" of div. In "  a[i] := 1;" column 4 is the "[".
  const TRunErrorCase cases[] = {
      {"int div by zero", "var a, b: Integer;\nbegin\n  a := 1; b := 0;\n  a := a div b;\nend.",
       "Division by zero", 4, 10},
      {"mod by zero", "var a, b: Integer;\nbegin\n  b := 0;\n  a := 7 mod b;\nend.",
       "Division by zero", 4, 10},
      {"real div by zero", "var x: Double;\nbegin\n  x := 0;\n  x := 1 / x;\nend.",
       "Division by zero", 4, 10},
      {"static index", "var a: array[1..3] of Integer; i: Integer;\nbegin\n  i := 4;\n  a[i] := 1;\nend.",
       "Out of range", 4, 4},
      {"dynamic index", "var a: array of Integer;\nbegin\n  SetLength(a, 2);\n  Writeln(a[2]);\nend.",
       "Out of range", 4, 12},
      {"empty dynamic", "var a: array of Integer;\nbegin\n  a[0] := 5;\nend.", "Out of range", 3, 4},
      {"string index", "var s: string;\nbegin\n  s := 'abc';\n  Writeln(s[0]);\nend.",
       "Out of range", 4, 12},
      {"string write", "var s: string;\nbegin\n  s := 'abc';\n  s[4] := 'x';\nend.",
       "Out of range", 4, 4},
      {"raise", "uses SysUtils;\nbegin\n  raise Exception.Create('custom failure');\nend.",
       "custom failure", 3, 3},
      {"in a procedure",
       "procedure P(n: Integer);\nbegin\n  Writeln(10 div n);\nend;\nbegin\n  P(0);\nend.",
       "Division by zero", 3, 14},
      {"convert", "begin\n  Writeln(StrToInt('x'));\nend.", "\"x\" is an invalid integer", 2, 11},
      {"list index", "var l: TStringList;\nbegin\n  l := TStringList.Create;\n  Writeln(l[3]);\nend.",
       "List index (3) out of bounds", 4, 12},
      {"nil object", "var l: TStringList;\nbegin\n  l.Add('x');\nend.", "Access violation", 3, 5},
      {"RaiseException", "begin\n  RaiseException(0, 'stop here');\nend.", "stop here", 2, 3},
  };
  // Each case must compile and then fail at run time. The case name is streamed into every
  // failure, so the failing script is easy to find.
  for (const auto& c : cases) {
    TScriptRun r = RunPascal(c.source);
    ASSERT_TRUE(r.compiled) << c.name << "\n" << r.messages;
    EXPECT_FALSE(r.ran) << c.name;
    EXPECT_EQ(r.error.text, c.text) << c.name;
    EXPECT_EQ(r.error.row, c.row) << c.name;
    EXPECT_EQ(r.error.col, c.col) << c.name;
  }
}

TEST(ScriptErrors, RunTimeErrorFormat) {
  TScriptRun r = RunPascal("procedure P;\nvar z: Integer;\nbegin\n  z := 0;\n  z := 5 div z;\nend;\nbegin\n  P;\nend.");
  ASSERT_FALSE(r.ran);
  EXPECT_EQ(r.error.proc, 1);  // P is procedure 1, the main block 0
  EXPECT_GT(r.error.pos, 0);
  std::string text = r.error.ToString();
  // ToString joins the text, [row:col], the procedure number and the bytecode position. Here that
  // gives "Division by zero at [5:10] bytecode pos:1:" followed by pos.
  EXPECT_EQ(text, "Runtime Error: Division by zero at [5:10] bytecode pos:1:" + std::to_string(r.error.pos));
}

TEST(ScriptErrors, FinallyRunsBeforeAnUnhandledErrorEndsTheRun) {
  TScriptRun r = RunPascal(
      "var a: Integer;\nbegin\n  try\n    a := 0;\n    a := 1 div a;\n  finally\n    Writeln('cleanup');\n  end;\nend.");
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.output, "cleanup\n");
  EXPECT_EQ(r.error.text, "Division by zero");
  EXPECT_EQ(r.error.row, 5);  // the position of the original error, not of the finally block
}

// A script that must fail to compile, with the first compiler message it should give.
struct TCompileErrorCase {
  const char* source;
  const char* message;
};

TEST(ScriptErrors, CompilerMessagesCarryPositions) {
  const TCompileErrorCase cases[] = {
      {"begin\n  x := 1;\nend.", "[Error] Unnamed(2:3): Unknown identifier 'x'"},
      {"var i: Integer;\nbegin\n  i := 'text';\nend.",
       "[Error] Unnamed(3:8): Incompatible types: got \"String\" expected \"Integer\""},
      {"begin\n  Writeln('a')\n  Writeln('b');\nend.", "[Error] Unnamed(3:3): ';' expected but 'Writeln' found"},
      {"var i: Integer;\nbegin\n  i := 1 +;\nend.", "[Error] Unnamed(3:11): Syntax error: ';' found"},
      {"var s: string;\nbegin\n  s := 'abc;\nend.", "[Error] Unnamed(3:8): String exceeds end of line"},
      {"begin\n  Foo(1);\nend.", "[Error] Unnamed(2:3): Unknown identifier 'Foo'"},
      {"var x: TNoSuchType;\nbegin\nend.", "[Error] Unnamed(1:8): Unknown type 'TNoSuchType'"},
      {"function F(a: Integer): Integer;\nbegin\n  Result := a;\nend;\nbegin\n  F(1, 2);\nend.",
       "[Error] Unnamed(6:4): Wrong number of parameters specified for call to \"F\""},
      {"var i: Integer;\nbegin\n  i := 1;\n  i := i div 'a';\nend.",
       "[Error] Unnamed(4:10): Operator is not overloaded: \"Integer\" div \"Char\""},
      {"begin\n  break;\nend.", "[Error] Unnamed(2:3): BREAK not allowed"},
      {"var a: Integer;\n    a: string;\nbegin\nend.", "[Error] Unnamed(2:5): Duplicate identifier 'a'"},
      {"begin\n  if 1 then Writeln('x');\nend.",
       "[Error] Unnamed(2:6): Incompatible types: got \"Integer\" expected \"Boolean\""},
      {"uses NoSuchUnit;\nbegin\nend.", "[Error] Unnamed(1:6): Unknown unit 'NoSuchUnit'"},
      {"begin\n  {$IFDEF X}\nend.", "[Error] Unnamed(1:1): Missing $ENDIF"},
      {"begin\n", "[Error] Unnamed(1:6): 'END' expected but end of file found"},
      {"{$I missing.inc}\nbegin\nend.", "[Error] Unnamed(1:1): Unable to find file 'missing.inc'"},
  };
  for (const auto& c : cases) {
    TScriptRun r = RunPascal(c.source);
    EXPECT_FALSE(r.compiled) << c.source;
    // Only the first line of the messages is compared, so later hints or errors do not matter. If
    // there is no newline, find gives npos and the whole text is compared.
    EXPECT_EQ(r.messages.substr(0, r.messages.find('\n')), c.message) << c.source;
  }
}

// Unbounded recursion ends the run with "Stack overflow" at row 3, the recursive call, and the
// test process carries on.
TEST(ScriptErrors, DeepRecursionIsAStackOverflowError) {
  TScriptRun r = RunPascal(
      "function Down(n: Integer): Integer;\nbegin\n  Result := Down(n + 1) + 1;\nend;\nbegin\n  Writeln(Down(0));\nend.");
  ASSERT_TRUE(r.compiled);
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.error.text, "Stack overflow");
  EXPECT_EQ(r.error.row, 3);
}

TEST(ScriptErrors, RunawayMemoryIsAnOutOfMemoryError) {
  const char* sources[] = {
      "var s: string;\nbegin\n  s := 'x';\n  while True do s := s + s;\nend.",
      "var a: array of string; i: Integer;\nbegin\n  i := 1;\n  while True do begin SetLength(a, i); a[i - 1] := StringOfChar('x', 1000); i := i * 2; end;\nend.",
      "var l: TStringList;\nbegin\n  l := TStringList.Create;\n  while True do l.Add(StringOfChar('y', 100000));\nend.",
  };
  for (const char* src : sources) {
    pas::TEngine engine;
    // A limit of 64 << 20 bytes (64 MiB) makes each growth pattern fail with "Out of memory". The
    // three patterns are doubling a string, doubling an array of 1000-character strings, and
    // adding 100,000-character lines to a list.
    engine.SetMemoryLimit(int64_t(64) << 20);
    ASSERT_TRUE(engine.Compile(src)) << src;
    EXPECT_FALSE(engine.Run()) << src;
    EXPECT_EQ(engine.LastError().text, "Out of memory") << src;
  }
}

TEST(ScriptErrors, OutOfMemoryCanBeCaught) {
  pas::TEngine engine;
  std::string out;
  engine.SetOutput([&](const std::string& l) { out += l; });
  // With a 16 MiB limit the error reaches the script as EOutOfMemory. The except handler catches
  // it and prints "caught", so Run succeeds.
  engine.SetMemoryLimit(int64_t(16) << 20);
  ASSERT_TRUE(engine.Compile(
      "var s: string;\nbegin\n  s := 'x';\n  try\n    while True do s := s + s;\n  except\n    on E: EOutOfMemory do Writeln('caught');\n  end;\nend."));
  EXPECT_TRUE(engine.Run());
  EXPECT_EQ(out, "caught");
}

TEST(ScriptErrors, StopFromAnotherThreadEndsAnEndlessLoop) {
  // Five endless loops: an empty while, a repeat, repeated procedure calls, a goto, and a loop
  // whose body runs inside try/except. Stop must end each of them.
  const char* loops[] = {
      "begin\n  while True do ;\nend.",
      "var i: Integer;\nbegin\n  repeat Inc(i) until False;\nend.",
      "procedure P; begin end;\nbegin\n  while True do P;\nend.",
      "label l;\nbegin\nl:\n  goto l;\nend.",
      "var i, j: Integer;\nbegin\n  while True do\n    try\n      for i := 0 to 10 do j := j + i;\n    except\n    end;\nend.",
  };
  for (const char* src : loops) {
    pas::TEngine engine;
    ASSERT_TRUE(engine.Compile(src)) << src;
    std::atomic<bool> done{false};
    std::chrono::steady_clock::time_point stopAt;
    // The stopper thread waits 50 ms, notes the time, and calls Stop while Run is busy on this
    // thread. `ended - stopAt` is how long Run took to return after the stop.
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      stopAt = std::chrono::steady_clock::now();
      engine.Stop();
    });
    bool ok = engine.Run();
    auto ended = std::chrono::steady_clock::now();
    done = true;
    stopper.join();
    EXPECT_FALSE(ok) << src;
    EXPECT_EQ(engine.LastError().text, "Script stopped") << src;
    // The aim is 100 ms (measured by bench_script); a loaded test machine gets slack.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - stopAt).count(), 2000) << src;
    // After a stop the engine is back in the Loaded state, with its script still compiled.
    EXPECT_EQ(engine.State(), pas::TEngineState::Loaded);
  }
}

TEST(ScriptErrors, StopCannotBeCaughtByTheScript) {
  pas::TEngine engine;
  // The inner endless loop sits inside a try/except that catches everything. Run still fails with
  // "Script stopped", so the stop does not reach the script as a catchable error.
  ASSERT_TRUE(engine.Compile("begin\n  while True do\n    try\n      while True do ;\n    except\n    end;\nend."));
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    engine.Stop();
  });
  EXPECT_FALSE(engine.Run());
  stopper.join();
  EXPECT_EQ(engine.LastError().text, "Script stopped");
}

TEST(ScriptErrors, IdleCallbackRunsDuringALongScriptAndMayStopIt) {
  pas::TEngine engine;
  int calls = 0;
  // The callback is registered with 5 as its second argument and stops the engine on its third
  // call. calls stays at 3, so no callback comes after the stop.
  engine.SetIdleCallback([&] {
    if (++calls == 3) engine.Stop();
  }, 5);
  ASSERT_TRUE(engine.Compile("var i: Integer;\nbegin\n  while True do Inc(i);\nend."));
  EXPECT_FALSE(engine.Run());
  EXPECT_EQ(calls, 3);
}

TEST(ScriptErrors, StepLimitEndsRunawayScripts) {
  pas::TEngine engine;
  // Once the run goes past 100,000 steps it ends with "Step limit exceeded".
  engine.SetStepLimit(100000);
  ASSERT_TRUE(engine.Compile("begin\n  while True do ;\nend."));
  EXPECT_FALSE(engine.Run());
  EXPECT_EQ(engine.LastError().text, "Step limit exceeded");
}

TEST(ScriptErrors, EngineIsReusableAfterErrors) {
  pas::TEngine engine;
  std::string out;
  engine.SetOutput([&](const std::string& l) { out += l + ";"; });
  ASSERT_TRUE(engine.Compile("var g: Integer;\nbegin\n  g := g + 1;\n  Writeln(g);\n  g := g div 0;\nend."));
  EXPECT_FALSE(engine.Run());
  EXPECT_FALSE(engine.Run());
  EXPECT_EQ(out, "1;1;");  // globals start fresh on every run
  // A failed compile leaves the engine in the NotLoaded state, and Run then fails.
  EXPECT_FALSE(engine.Compile("begin x end."));
  EXPECT_EQ(engine.State(), pas::TEngineState::NotLoaded);
  EXPECT_FALSE(engine.Run());
}

}  // namespace
}  // namespace qln::test

namespace qln::test {
namespace {

// Hints do not stop compiling. The hint for P's local variable comes before the hint for the
// global g, and each carries its declaration position.
TEST(ScriptMessages, UnusedVariablesGiveHintsAndTheScriptStillCompiles) {
  TScriptRun r = RunPascal(
      "var g, used: Integer;\nprocedure P;\nvar local: string;\nbegin\nend;\nbegin\n  used := 1;\n  P;\nend.");
  EXPECT_TRUE(r.compiled);
  EXPECT_EQ(r.messages,
            "[Hint] Unnamed(3:5): Variable 'local' never used\n"
            "[Hint] Unnamed(1:5): Variable 'g' never used\n");
}

// The try runs i := 1, then the finally sets i to 2. The goto from outside then jumps back to the
// label inside the finally, and that jump fails at run time.
TEST(ScriptErrors, GotoIntoAFinallyBlockIsARunTimeError) {
  TScriptRun r = RunPascal(
      "label inside;\nvar i: Integer;\nbegin\n  try\n    i := 1;\n  finally\ninside:\n    i := i + 1;\n  end;\n"
      "  if i < 5 then goto inside;\nend.");
  ASSERT_TRUE(r.compiled) << r.messages;
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.error.text, "Invalid jump into a finally block");
}

// Only NoResult gets the warning; setting the result by name, through Exit(value) or through a var
// parameter all count. NoResult gives 0 here, so the output is 0 + 1 + 2 + 3 = 6.
TEST(ScriptMessages, FunctionWithoutResultGivesAWarning) {
  TScriptRun r = RunPascal(
      "function NoResult(a: Integer): Integer;\nbegin\nend;\n"
      "function ByName: Integer;\nbegin\n  ByName := 1;\nend;\n"
      "function ByExit: Integer;\nbegin\n  Exit(2);\nend;\n"
      "procedure SetIt(var x: Integer);\nbegin\n  x := 3;\nend;\n"
      "function ByVar: Integer;\nbegin\n  SetIt(Result);\nend;\n"
      "begin\n  Writeln(NoResult(1) + ByName + ByExit + ByVar);\nend.");
  ASSERT_TRUE(r.compiled) << r.messages;
  EXPECT_EQ(r.messages, "[Warning] Unnamed(1:10): Function result does not seem to be set\n");
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.output, "6\n");
}

TEST(ScriptMessages, OverloadsAreChosenByArgumentTypes) {
  TScriptRun r = RunPascal(
      "function Show(i: Integer): string; overload;\nbegin\n  Result := 'int ' + IntToStr(i);\nend;\n"
      "function Show(const s: string): string; overload;\nbegin\n  Result := 'str ' + s;\nend;\n"
      "function Show(d: Double): string; overload;\nbegin\n  Result := 'real';\nend;\n"
      "begin\n  Writeln(Show(1));\n  Writeln(Show('x'));\n  Writeln(Show(1.5));\nend.");
  ASSERT_TRUE(r.compiled) << r.messages;
  EXPECT_EQ(r.output, "int 1\nstr x\nreal\n");
  // Two procedures with the same name and no overload directive are a duplicate. The error is
  // reported at the second name, column 11, in lower case as 'a'.
  TScriptRun dup = RunPascal("procedure A(i: Integer);\nbegin\nend;\nprocedure A(j: Integer);\nbegin\nend;\nbegin\nend.");
  EXPECT_FALSE(dup.compiled);
  EXPECT_EQ(dup.messages, "[Error] Unnamed(4:11): Duplicate identifier 'a'\n");
}

}  // namespace
}  // namespace qln::test
