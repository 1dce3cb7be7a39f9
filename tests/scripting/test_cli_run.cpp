// quillon-cli run: a script against a workspace filled from the fixture folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testutil.h"

namespace qln::test {
namespace {

// Joins any number of parts with a fold expression over std::string::append. Each part must be
// something append accepts, such as a string or a C string.
template <class... T>
std::string Cat(const T&... parts) {
  std::string s;
  (s.append(parts), ...);
  return s;
}

// Runs quillon-cli; standard output and error in `out` / `err`, the exit code returned.
int RunCli(const std::string& arguments, std::string& out, std::string& err) {
  // Standard error goes to a file in a temporary folder and is read back after the process ends.
  // Standard input is /dev/null, so the program gets no terminal input.
  TTempDir dir;
  const std::string errFile = dir.File("stderr.txt");
  const std::string command = Cat(QUILLON_PROGRAM_DIR, "/quillon-cli ", arguments, " 2>", errFile, " </dev/null");
  out.clear();
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  err = ReadFileBytes(errFile);
  // WEXITSTATUS takes the exit code from the wait status that pclose returns. A failed popen
  // returns -1 instead.
  return WEXITSTATUS(status);
}

TEST(CliRun, ScriptReadsTheRowsOfTheWorkspace) {
  TTempDir dir;
  WriteFileBytes(dir.File("list.pas"),
                 "var i, n: Integer;\nbegin\n  n := 0;\n  i := GetNextItem(0, -1);\n"
                 "  while i >= 0 do begin\n    if CutExtension(GetData(i, 0)) = 'MP3' then Inc(n);\n"
                 "    i := GetNextItem(0, i);\n  end;\n"
                 "  Writeln('rows ' + IntToStr(GetDataCount) + ', mp3 ' + IntToStr(n));\nend.\n");
  std::string out, err;
  // The script walks the rows with GetNextItem from -1 until it gets a negative result. It counts
  // the rows whose column 0, passed through CutExtension, equals 'MP3'.
  int rc = RunCli(Cat("run ", dir.File("list.pas"), " ", DataPath("workspace/music")), out, err);
  EXPECT_EQ(rc, 0) << err;
  // seven audio files, three of them MP3 (the one in a hidden folder is not read)
  EXPECT_EQ(out, "rows 7, mp3 3\n");
}

TEST(CliRun, ErrorsGoToStandardErrorWithExitCodeOne) {
  TTempDir dir;
  WriteFileBytes(dir.File("bad.pas"), "begin\n  x := 1;\nend.\n");
  WriteFileBytes(dir.File("fail.pas"), "var z: Integer;\nbegin\n  Writeln('before');\n  z := 0;\n  Writeln(5 div z);\nend.\n");
  WriteFileBytes(dir.File("inc.pas"), "{$I part.inc}\nbegin\n  Writeln(Part);\nend.\n");
  WriteFileBytes(dir.File("part.inc"), "const Part = 'included';\n");
  std::string out, err;
  // Exit code 1 with the compiler message on standard error. For the run-time failure, output
  // written before the error is kept.
  EXPECT_EQ(RunCli(Cat("run ", dir.File("bad.pas")), out, err), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "[Error] Unnamed(2:3): Unknown identifier 'x'\n");
  EXPECT_EQ(RunCli(Cat("run ", dir.File("fail.pas")), out, err), 1);
  EXPECT_EQ(out, "before\n");
  EXPECT_EQ(err.rfind("Runtime Error: Division by zero at [5:13] bytecode pos:0:", 0), 0u) << err;
  EXPECT_EQ(RunCli(Cat("run ", dir.File("inc.pas")), out, err), 0) << err;
  EXPECT_EQ(out, "included\n");
  // Exit code 2 is given both when no script is named and when the named script file does not
  // exist.
  EXPECT_EQ(RunCli("run", out, err), 2);
  EXPECT_EQ(RunCli(Cat("run ", dir.File("missing.pas")), out, err), 2);
}

TEST(CliRun, DialogsAreAnsweredOnTheTerminal) {
  TTempDir dir;
  WriteFileBytes(dir.File("ask.pas"),
                 "begin\n  Writeln('[' + Readln('Name?') + ']');\n"
                 "  Writeln(IntToStr(MessageDlg('Go on?', 3, True, True, False, False)));\nend.\n");
  std::string out, err;
  // no terminal input: the input box is cancelled, the question answered No
  EXPECT_EQ(RunCli(Cat("run ", dir.File("ask.pas")), out, err), 0) << err;
  // The cancelled input box gives an empty string, printed as "[]", and the question returns 7.
  // Both prompts still appear on standard error.
  EXPECT_EQ(out, "[]\n7\n");
  EXPECT_NE(err.find("Name?"), std::string::npos);
  EXPECT_NE(err.find("Go on?"), std::string::npos);
}

}  // namespace
}  // namespace qln::test
