// The script engine against lua5.4 on the same three programs (a sieve,
// recursive Fibonacci, string building), timed in the same run; prints the
// ratios (aim: at most 2.0 each). Also measures how soon Stop ends a loop.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "scripting/pas_engine.h"

namespace {

// One benchmark program written twice, in the engine's Pascal and in Lua; each version prints one
// line, and main compares those lines.
struct TCase {
  const char* name;
  const char* pascal;
  const char* lua;
};

// The sieve repeats three times over 2,000,000 flags, fib computes Fib(30) recursively, and
// strings appends 1,000,000 digits, adding the length every 100,000; the Lua side builds its
// strings with table.concat.
const TCase kCases[] = {
    {"sieve",
     "var flags: array of Boolean; i, j, count, rep: Integer;\n"
     "begin\n"
     "  for rep := 1 to 3 do begin\n"
     "  SetLength(flags, 0);\n"
     "  SetLength(flags, 2000001);\n"
     "  for i := 2 to 2000000 do flags[i] := True;\n"
     "  i := 2;\n"
     "  while i * i <= 2000000 do begin\n"
     "    if flags[i] then begin\n"
     "      j := i * i;\n"
     "      while j <= 2000000 do begin flags[j] := False; j := j + i; end;\n"
     "    end;\n"
     "    i := i + 1;\n"
     "  end;\n"
     "  count := 0;\n"
     "  for i := 2 to 2000000 do if flags[i] then count := count + 1;\n"
     "  end;\n"
     "  Writeln(count);\n"
     "end.",
     "local count\n"
     "for rep = 1, 3 do\n"
     "  local flags = {}\n"
     "  for i = 2, 2000000 do flags[i] = true end\n"
     "  local i = 2\n"
     "  while i * i <= 2000000 do\n"
     "    if flags[i] then\n"
     "      local j = i * i\n"
     "      while j <= 2000000 do flags[j] = false; j = j + i end\n"
     "    end\n"
     "    i = i + 1\n"
     "  end\n"
     "  count = 0\n"
     "  for i = 2, 2000000 do if flags[i] then count = count + 1 end end\n"
     "end\n"
     "print(count)\n"},
    {"fib",
     "function Fib(n: Integer): Integer;\n"
     "begin\n"
     "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);\n"
     "end;\n"
     "begin\n"
     "  Writeln(Fib(30));\n"
     "end.",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "print(fib(30))\n"},
    {"strings",
     "var s: string; i, total: Integer;\n"
     "begin\n"
     "  total := 0;\n"
     "  for i := 1 to 1000000 do begin\n"
     "    s := s + IntToStr(i mod 10);\n"
     "    if i mod 100000 = 0 then begin total := total + Length(s); s := ''; end;\n"
     "  end;\n"
     "  Writeln(total);\n"
     "end.",
     "local total = 0\n"
     "local t = {}\n"
     "for i = 1, 1000000 do\n"
     "  t[#t + 1] = tostring(i % 10)\n"
     "  if i % 100000 == 0 then total = total + #table.concat(t); t = {} end\n"
     "end\n"
     "print(total)\n"},
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Processor time of this process: lua's os.clock measures the same, and a
// machine shared with other work disturbs it less than wall time.
double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  // Joins the whole seconds and nanoseconds of the timespec into one double.
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Best of three runs of the engine (compilation excluded), in processor seconds.
double TimeEngine(const TCase& c, std::string& out) {
  qln::pas::TEngine engine;
  // The callback keeps only the last line written; each program writes one line, so out ends up
  // holding its result.
  engine.SetOutput([&](const std::string& l) { out = l; });
  // A case that does not compile prints the engine's messages and ends the program, since no
  // timing would mean anything.
  if (!engine.Compile(c.pascal)) {
    for (auto& m : engine.Messages()) std::cerr << m.ToString() << "\n";
    std::exit(1);
  }
  double best = 1e9;
  // Compiled once and run three times, so compilation stays outside every timing.
  for (int i = 0; i < 3; ++i) {
    double t0 = CpuSeconds();
    if (!engine.Run()) {
      std::cerr << engine.LastError().ToString() << "\n";
      std::exit(1);
    }
    best = std::min(best, CpuSeconds() - t0);
  }
  return best;
}

// Best of three runs inside lua5.4 (its start-up excluded: timed with os.clock in the script).
double TimeLua(const TCase& c, std::string& out) {
  char path[] = "/tmp/bench_script_XXXXXX.lua";
  // The suffix length 4 keeps ".lua" while the six X's are replaced; the file is created here,
  // then reopened for writing below.
  int fd = mkstemps(path, 4);
  if (fd < 0) return -1;
  close(fd);
  {
    std::ofstream f(path);
    // The timer wraps the program, and the elapsed processor time goes to stderr after the
    // program's own output.
    f << "local t0 = os.clock()\n" << c.lua << "io.stderr:write(string.format('%.6f', os.clock() - t0))\n";
  }
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    // 2>&1 sends stderr into the same pipe: the first line is the program's output, and the rest
    // is the seconds figure.
    std::string cmd = std::string("lua5.4 ") + path + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::string all;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) all += buf;
    // A nonzero exit status, which includes the shell failing to find lua5.4, returns -1, which
    // main reports as lua5.4 not available.
    if (pclose(p) != 0) {
      std::remove(path);
      return -1;
    }
    size_t nl = all.find('\n');
    out = all.substr(0, nl);
    // The text after the first newline is the seconds figure written by the wrapper, for example
    // "0.412345".
    best = std::min(best, std::atof(all.c_str() + nl + 1));
  }
  std::remove(path);
  return best;
}

}  // namespace

int main() {
  std::printf("%-8s %12s %12s %8s   (processor time, best of 3)\n", "program", "engine (s)", "lua5.4 (s)", "ratio");
  bool allGood = true;
  for (const TCase& c : kCases) {
    std::string a, b;
    double te = TimeEngine(c, a);
    double tl = TimeLua(c, b);
    // Catches the -1 from TimeLua; that case gets no ratio and does not affect allGood.
    if (tl <= 0) {
      std::printf("%-8s %12.4f %12s %8s  (lua5.4 not available)\n", c.name, te, "-", "-");
      continue;
    }
    if (a != b) std::printf("  output differs: engine %s, lua %s\n", a.c_str(), b.c_str());
    double ratio = te / tl;
    // For example, engine 0.9 s against lua 0.4 s gives 2.25, which misses the aim.
    if (ratio > 2.0) allGood = false;
    std::printf("%-8s %12.4f %12.4f %8.2f\n", c.name, te, tl, ratio);
  }
  // Stop from another thread: time from Stop to the end of Run.
  {
    qln::pas::TEngine engine;
    // An endless loop: Run can return only through Stop.
    engine.Compile("var i: Integer;\nbegin\n  while True do Inc(i);\nend.");
    std::chrono::steady_clock::time_point stopAt;
    // The thread waits 100 ms so Run is already inside the loop, then records the moment just
    // before Stop.
    std::thread t([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      stopAt = std::chrono::steady_clock::now();
      engine.Stop();
    });
    engine.Run();
    auto end = std::chrono::steady_clock::now();
    // stopAt is read only after join, so the thread's write to it is finished by then.
    t.join();
    std::printf("stop latency: %.3f ms (aim <= 100 ms)\n", Seconds(end - stopAt) * 1000);
  }
  std::printf(allGood ? "all ratios within 2.0\n" : "some ratio above 2.0\n");
  return 0;
}
