// The functions the program registers for scripts, against a real workspace,
// the compile/run cycle and the tag-detection protocol.
#include <gtest/gtest.h>

#include "common/action.h"
#include "common/language.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/uihost.h"
#include "common/version.h"
#include "scripting/scripthost.h"
#include "testutil.h"
#include "workspace/workspace.h"

namespace qln::test {
namespace {

// Records the dialogs a script opens and answers them.
class TFakeHost : public TUIHost {
 public:
  // The canned answers are public so each test can set them before calling Run. Every dialog call
  // appends one line to shown, so a test can check which dialogs a script opened and in what
  // order.
  int answer = mrYes;
  std::string input = "typed";
  bool inputOk = true;
  std::string saveName = "/tmp/chosen.txt";
  std::vector<std::string> shown;
  TMsgKind lastKind = mkInformation;
  TMsgButtons lastButtons = mbOK;
  // Keeps the kind and buttons of the last call. DialogFunctions uses them to check how
  // MessageDlg's numeric type and its four flags map to the host's enums.
  int MessageBox(const std::string& text, const std::string&, TMsgKind kind, TMsgButtons buttons) override {
    shown.push_back(text);
    lastKind = kind;
    lastButtons = buttons;
    return answer;
  }
  // Records the value as it arrived and only then overwrites it. The Readln test sees "Your
  // name?||", so the script's prompt arrives as the caption, with an empty prompt and an empty
  // starting value. Setting inputOk to false makes the dialog look cancelled.
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    shown.push_back(caption + "|" + prompt + "|" + value);
    value = input;
    return inputOk;
  }
  std::string SaveFileDialog(const std::string& filter) override {
    shown.push_back("save:" + filter);
    return saveName;
  }
};

// Each test starts with six rows in a fresh workspace, the fake installed as the global UI host,
// that workspace active, and Writeln captured into out.
class ScriptHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The UI host and active workspace are process-wide, so SetUp installs them before any script
    // can reach them.
    SetUIHost(&ui);
    ClearLog();
    // Field 0 holds the file name, field 1 the artist and field 13 the folder. For example,
    // GetData(0, 13) + GetData(0, 0) later yields "/music/song0.mp3".
    for (int i = 0; i < 6; ++i) {
      TRowValues v;
      v.field[0] = "song" + std::to_string(i) + ".mp3";
      v.field[1] = "Artist " + std::to_string(i);
      v.field[13] = "/music/";
      // Rows end up in insertion order: GetData(1, 1) reads "Artist 1". The GetNextItem walks
      // depend on that order.
      ws.InsertRow(-1, v);
    }
    SetActiveWorkspace(&ws);
    // Tests that need the pane's own handling replace or clear this callback.
    host.OnWriteln = [this](const std::string& l) { out += l + "\n"; };
  }
  // The globals outlive the fixture, so they are cleared before ws and ui are destroyed.
  // SetActionRunning(false) undoes the busy state that ProgramFunctions sets.
  void TearDown() override {
    SetActiveWorkspace(nullptr);
    SetUIHost(nullptr);
    SetActionRunning(false);
  }
  // Compiles and runs; the output of Writeln, or the error text.
  std::string Run(const std::string& body, const std::string& decls = {}) {
    // Cleared so that each Run returns only the lines written during that run.
    out.clear();
    // The declarations go before the generated main block. Messages are shown, so compile errors
    // land in host.Messages().
    if (!host.CompileScript(decls + "\nbegin\n" + body + "\nend.", true)) {
      std::string m;
      for (auto& x : host.Messages()) m += x + "\n";
      return "COMPILE: " + m;
    }
    // Output written before a failure is kept in front of the error text. Tests therefore search
    // with find rather than comparing the whole string.
    if (!host.RunScript(true)) return out + "ERROR: " + host.LastRunError();
    return out;
  }

  TFakeHost ui;
  TWorkspace ws;
  TScriptHost host;
  std::string out;
};

TEST_F(ScriptHost, EveryDeclarationIsAccepted) {
  // Scans the whole log for a failed registration, then compiles a real call to confirm the
  // declared signature parses. IntToHex(255, 4) gives "00FF".
  for (const auto& e : LogEntries()) EXPECT_EQ(e.message.find("cannot register"), std::string::npos) << e.message;
  // and the declarations parse as written
  EXPECT_EQ(Run("Writeln(IntToHex(255, 4));"), "00FF\n");
}

// Compiling resets the message list. After a compile and run there are two lines, yet the second
// compile leaves exactly one.
TEST_F(ScriptHost, NewScriptCompilesWithTheSuccessMessage) {
  EXPECT_TRUE(host.CompileScript("Program test;\r\n\r\nbegin\r\nend.", true));
  ASSERT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(host.Messages()[0], "Succesfully compiled");
  EXPECT_TRUE(host.RunScript(true));
  EXPECT_EQ(host.Messages().back(), "Succesfully Execute");
  // the success line is there even when messages are not shown
  EXPECT_TRUE(host.CompileScript("begin end.", false));
  EXPECT_EQ(host.Messages(), std::vector<std::string>{"Succesfully compiled"});
}

TEST_F(ScriptHost, CompileErrorsGoToPaneAndLog) {
  EXPECT_FALSE(host.CompileScript("begin\n  x := 1;\nend.", true));
  ASSERT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(host.Messages()[0], "[Error] Unnamed(2:3): Unknown identifier 'x'");
  ASSERT_FALSE(LogEntries().empty());
  // The log copy carries the "ScriptEngine: " prefix and error level whether or not the pane shows
  // the message.
  EXPECT_EQ(LogEntries().front().message, "ScriptEngine: [Error] Unnamed(2:3): Unknown identifier 'x'");
  EXPECT_EQ(LogEntries().front().level, LogError);
  // not shown: only the log gets it
  ClearLog();
  EXPECT_FALSE(host.CompileScript("begin\n  y := 1;\nend.", false));
  EXPECT_TRUE(host.Messages().empty());
  EXPECT_EQ(LogEntries().size(), 1u);
}

TEST_F(ScriptHost, DivisionByZeroFromTheWindow) {
  // The divisor is held in a variable so the division fails only at run time.
  ASSERT_TRUE(host.CompileScript("var a: Integer;\nbegin\n  a := 0;\n  a := 1 div a;\nend.", true));
  // Counted after compiling, so the assertion below proves the failed run adds exactly one
  // message.
  size_t before = host.Messages().size();
  ClearLog();
  EXPECT_FALSE(host.RunScript(true));
  ASSERT_EQ(host.Messages().size(), before + 1);
  EXPECT_EQ(host.Messages().back().rfind("Runtime Error: Division by zero at [4:10] bytecode pos:0:", 0), 0u)
      << host.Messages().back();
  ASSERT_EQ(LogEntries().size(), 1u);
  EXPECT_EQ(LogEntries().front().message.rfind("ScriptEngine: Runtime Error: ", 0), 0u);
}

// Running() is true while the script executes, observed from inside Writeln. The change callback
// fires exactly twice, true then false. Run returns "" here because the replaced OnWriteln no
// longer appends to out.
TEST_F(ScriptHost, RunningStateIsReported) {
  std::vector<bool> states;
  host.OnRunningChanged = [&](bool r) { states.push_back(r); };
  bool seenRunning = false;
  host.OnWriteln = [&](const std::string&) { seenRunning = host.Running(); };
  EXPECT_EQ(Run("Writeln('x');"), "");
  EXPECT_TRUE(seenRunning);
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
  EXPECT_FALSE(host.Running());
}

TEST_F(ScriptHost, GetNextItemWalksTheItemSets) {
  // Set 1 holds highlighted rows. None are highlighted yet, so the first call returns -1.
  EXPECT_EQ(Run("Writeln(IntToStr(GetNextItem(1, -1)));"), "-1\n");
  ws.SetHighlighted(2, true);
  ws.SetHighlighted(5, true);
  // The walk passes the previous index back in until -1 comes out. With rows 2 and 5 highlighted,
  // it prints 2, 5, then -1.
  std::string walk = "i := GetNextItem(1, -1);\nwhile i <> -1 do begin Writeln(IntToStr(i)); i := GetNextItem(1, i); end;\nWriteln(IntToStr(i));";
  EXPECT_EQ(Run(walk, "var i: Integer;"), "2\n5\n-1\n");
  ws.SetChecked(0, false);
  ws.SetChecked(3, false);
  // Set 2 holds checked rows, and every row starts checked. After unchecking rows 0 and 3, the
  // walk from -1 gives 1 and then 2.
  EXPECT_EQ(Run("i := GetNextItem(2, -1); Writeln(IntToStr(i)); i := GetNextItem(2, i); Writeln(IntToStr(i));", "var i: Integer;"),
            "1\n2\n");
  // Set 0 takes every row: after 4 comes 5, and after the last row, 5, comes -1. Set number 7
  // yields -1.
  EXPECT_EQ(Run("Writeln(IntToStr(GetNextItem(0, 4))); Writeln(IntToStr(GetNextItem(0, 5))); Writeln(IntToStr(GetNextItem(7, -1)));"),
            "5\n-1\n-1\n");
}

TEST_F(ScriptHost, DataFunctionsActOnTheActiveWorkspace) {
  EXPECT_EQ(Run("Writeln(IntToStr(GetDataCount)); Writeln(GetData(1, 1)); Writeln(GetData(0, 13) + GetData(0, 0));"),
            "6\nArtist 1\n/music/song0.mp3\n");
  EXPECT_EQ(Run("SetData(3, 2, 'New Title'); Writeln(GetData(3, 2));"), "New Title\n");
  EXPECT_EQ(ws.GetField(3, 2), "New Title");
  // out of range rows and fields are ignored
  EXPECT_EQ(Run("SetData(99, 1, 'x'); SetData(0, 25, 'x'); Writeln('[' + GetData(99, 1) + GetData(0, -1) + ']');"), "[]\n");
  EXPECT_EQ(Run("SetProgress(40);"), "");
  EXPECT_EQ(ws.Progress(), 40);
  SetActiveWorkspace(nullptr);
  // With no active workspace, writes and SetProgress do nothing. Reads give 0, "" and -1, and the
  // earlier workspace keeps "Artist 0".
  EXPECT_EQ(Run("SetData(0, 1, 'gone'); SetProgress(10); Writeln(IntToStr(GetDataCount) + '[' + GetData(0, 1) + ']' + IntToStr(GetNextItem(0, -1)));"),
            "0[]-1\n");
  EXPECT_EQ(ws.GetField(0, 1), "Artist 0");
}

TEST_F(ScriptHost, HostTextFileWritesAndReadsLines) {
  TTempDir dir;
  std::string f = dir.File("out.txt");
  // FOpenFile only names the file; FRewriteFile creates or truncates it. The empty FWriteln still
  // writes a line ending.
  EXPECT_EQ(Run("FOpenFile('" + f + "'); FRewriteFile; FWriteln('first'); FWriteln(''); FWriteln('third'); FCloseFile;"), "");
  // Each line ends in CRLF whatever the platform.
  EXPECT_EQ(ReadFileBytes(f), "first\r\n\r\nthird\r\n");
  // FResetFile opens the file for reading. fReadLn strips the CRLF, so the empty middle line reads
  // back as "<>".
  EXPECT_EQ(Run("FOpenFile('" + f + "'); FResetFile; while not fEOF do Writeln('<' + fReadLn + '>'); FCloseFile;"),
            "<first>\n<>\n<third>\n");
  // a second file after closing the first
  std::string g = dir.File("second.txt");
  EXPECT_EQ(Run("FOpenFile('" + f + "'); FRewriteFile; FWriteln('a'); FCloseFile; FOpenFile('" + g +
                "'); FRewriteFile; FWriteln('b'); FCloseFile;"),
            "");
  EXPECT_EQ(ReadFileBytes(f), "a\r\n");
  EXPECT_EQ(ReadFileBytes(g), "b\r\n");
  // misuse is a run-time error, not a crash
  EXPECT_NE(Run("FWriteln('x');").find("ERROR: Runtime Error: File not open"), std::string::npos);
  EXPECT_NE(Run("FOpenFile('" + dir.File("missing.txt") + "'); FResetFile;").find("ERROR: Runtime Error: File not found"),
            std::string::npos);
  EXPECT_NE(Run("FOpenFile('/no/such/dir/x.txt'); FRewriteFile;").find("ERROR: Runtime Error: Unable to create file"),
            std::string::npos);
  // a file left open by the script is closed after the run
  EXPECT_EQ(Run("FOpenFile('" + f + "'); FRewriteFile; FWriteln('kept');"), "");
  EXPECT_EQ(ReadFileBytes(f), "kept\r\n");
}

TEST_F(ScriptHost, XmlFunctions) {
  TTempDir dir;
  std::string f = dir.File("data.xml");
  // A dotted key such as 'list.count' is stored as attribute count on element list inside the
  // Configuration root. Integer, string and boolean values are all accepted.
  EXPECT_EQ(Run("XMLOpenFile('" + f + "'); XMLWriteData('list.count', 3); XMLWriteData('list.name', 'Rock'); "
                "XMLWriteData('list.on', True); XMLCloseFile;"),
            "");
  std::string xml = ReadFileBytes(f);
  EXPECT_NE(xml.find("<Configuration>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("count=\"3\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("name=\"Rock\""), std::string::npos) << xml;
  // Reads come back typed: count plus 1 prints 4 and the boolean prints True. A missing key
  // returns the default given.
  EXPECT_EQ(Run("XMLOpenFile('" + f + "'); Writeln(VarToStr(XMLReadData('list.count', 0) + 1)); "
                "Writeln(VarToStr(XMLReadData('list.name', ''))); Writeln(VarToStr(XMLReadData('list.on', False))); "
                "Writeln(VarToStr(XMLReadData('list.missing', 'dflt'))); XMLCloseFile;"),
            "4\nRock\nTrue\ndflt\n");
  // without an open document reads give the default
  EXPECT_EQ(Run("Writeln(VarToStr(XMLReadData('a.b', 7)));"), "7\n");
  // a broken document is a run-time error and stays as it is
  WriteFileBytes(dir.File("bad.xml"), "<Configuration><open></Configuration>");
  // A document that fails to parse raises a runtime error. The check on the next line shows the
  // file is not rewritten.
  EXPECT_NE(Run("XMLOpenFile('" + dir.File("bad.xml") + "');").find("ERROR: Runtime Error:"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir.File("bad.xml")), "<Configuration><open></Configuration>");
}

TEST_F(ScriptHost, TextAndNumberFunctions) {
  // ReplaceAllFunc repeats until no match is left: 'xxyy' becomes 'xy' and then ''. UpCase leaves
  // '1' as it is.
  const char* body = R"(
s := 'a-b-c'; ReplaceAllProc(s, '-', '+'); Writeln(s);
Writeln(ReplaceAllFunc('xxyy', 'xy', ''));
Writeln(UpCase('q') + UpCase('1'));
Writeln(HexColor($0000FF) + ' ' + IntToStr(HexToColor('00FF00')) + ' ' + IntToStr(RGBStringToColor('1.2.3')) + ' ' + IntToStr(RGBStringToColor('7')));
Writeln(MilliSecondsToString(61000) + ' ' + MilliSecondsToString(3661000) + ' ' + IntToStr(StringToMilliSeconds('1:01')));
Writeln(BestSize(2048) + ' ' + BestSize(3 * 1048576));
Writeln(IntToHex(255, 4) + ' ' + IntToHex(-1, 2));
Writeln('[' + cutotherleftright('  --abc!! ') + '] ' + IntToStr(posoffirstotherchar('ab-c')) + ' ' + IntToStr(posoffirstotherchar('abc')));
Writeln(BoolToStr(IsOtherChar('-'), True) + BoolToStr(IsBlank(' '), True) + BoolToStr(IsNumeric('7'), True) + BoolToStr(IsAlpha('x'), True) + BoolToStr(IsAlpha('1'), True));
Writeln(IntToStr(ContainsString('abcabcab', 'ab')));
Writeln(GetStringFromLanguageFile(500) + '|' + GetStringFromLanguageFile(-1) + '|' + GetStringFromLanguageFile(3));
)";
  SetLanguageText(3, "text three");
  EXPECT_EQ(Run(body, "var s: string;"),
            "a+b+c\n\nQ1\nFF0000 65280 197121 0\n1:01 1:01:01 61000\n2.00 KB 3.00 MB\n00FF FFFFFFFF\n[abc] 3 0\nTrueTrueTrueTrueFalse\n3\n||text three\n");
  // A non-numeric part is a runtime error, unlike a wrong part count, which returns 0.
  EXPECT_NE(Run("Writeln(IntToStr(RGBStringToColor('1.x.3')));").find("ERROR: Runtime Error:"), std::string::npos);
}

TEST_F(ScriptHost, FileAndPathFunctions) {
  TTempDir dir;
  WriteFileBytes(dir.File("crc.txt"), "123456789");
  // apppath, langpath, skinpath and templatespath all derive from this. It is reset at the end of
  // the test.
  SetAppPath(dir.Path());
  std::string body =
      "Writeln(ChangeFileExt('/x/a.mp3', '.ogg') + ' ' + ExtractFilename('/x/y/a.mp3') + ' ' + ExtractFilepath('/x/y/a.mp3') + ' ' + ExtractFileext('/x/a.b.mp3'));\n"
      "Writeln(BoolToStr(FileExists('" + dir.File("crc.txt") + "'), True) + BoolToStr(FileExists('" + dir.Path() + "'), True) + BoolToStr(DirectoryExists('" + dir.Path() + "'), True));\n"
      "Writeln(IntToHex(CalcCRC32('" + dir.File("crc.txt") + "'), 8) + ' ' + IntToStr(CalcCRC32('" + dir.File("none") + "')));\n"
      "Writeln(CutFilename('/m/Song.Name.mp3') + '|' + CutExtension('/m/song.mp3') + '|' + CutFilename('/m/noext') + '|' + CutExtension('noext'));\n"
      "Writeln(RelativePath('/a/b/list.m3u', '/a/c/song.mp3') + '|' + RelativePath('/a/b/l.m3u', '/a/b/s.mp3') + '|' + IncludeTrailingPathDelimiter('/x'));\n"
      "Writeln(BoolToStr(RenameFile('" + dir.File("crc.txt") + "', '" + dir.File("moved.txt") + "'), True));\n"
      "Writeln(BoolToStr(FileExists('" + dir.File("moved.txt") + "'), True));\n"
      "Writeln(apppath + '|' + langpath + '|' + skinpath + '|' + templatespath);\n";
  std::string p = dir.Path();
  // dir.Path() already ends with a delimiter, so the derived folders are simply appended to it.
  EXPECT_EQ(Run(body), "/x/a.ogg a.mp3 /x/y/ .mp3\nTrueFalseTrue\nCBF43926 0\nSong.Name|MP3||\n../c/||/x/\nTrue\nTrue\n" + p +
                           "|" + p + "languages/|" + p + "skins/|" + p + "templates/\n");
  SetAppPath("");
}

TEST_F(ScriptHost, ProgramFunctions) {
  // The value is set on the host from outside and read by the script as ItemCurrentlyProcessed.
  host.SetItemCurrentlyProcessed(4);
  EXPECT_EQ(Run("Writeln(IntToStr(ItemCurrentlyProcessed)); Writeln(QLNVersion); Writeln(QLNCopyright);"),
            "4\n" + QLNVersion() + "\n" + QLNCopyright() + "\n");
  EXPECT_EQ(Run("Writeln(BoolToStr(BusyNow, True));"), "False\n");
  // While an action runs, BusyNow is true and one warning dialog is shown, yet the script still
  // runs and prints.
  SetActionRunning(true);
  ui.shown.clear();
  EXPECT_EQ(Run("Writeln(BoolToStr(BusyNow, True));"), "True\n");
  EXPECT_EQ(ui.shown.size(), 1u);  // the busy warning
}

TEST_F(ScriptHost, DialogFunctions) {
  ui.answer = mrYes;
  // The arguments are text, type, then Yes, No, OK and Cancel flags. Type 3 with Yes and No gives
  // a question with mbYesNo. The host's answer comes back as an integer: 6 for mrYes, 7 for mrNo,
  // 1 for mrOK.
  EXPECT_EQ(Run("Writeln(IntToStr(MessageDlg('Continue?', 3, True, True, False, False)));"), "6\n");
  EXPECT_EQ(ui.lastKind, mkQuestion);
  EXPECT_EQ(ui.lastButtons, mbYesNo);
  ui.answer = mrNo;
  EXPECT_EQ(Run("Writeln(IntToStr(MessageDlg('Continue?', 3, True, True, False, False)));"), "7\n");
  ui.answer = mrOK;
  EXPECT_EQ(Run("Writeln(IntToStr(MessageDlg('Careful', 2, False, False, True, False)));"), "1\n");
  EXPECT_EQ(ui.lastKind, mkWarning);
  EXPECT_EQ(ui.lastButtons, mbOK);
  // Type 4 gives an error dialog, and OK plus Cancel gives mbOKCancel. An unknown type such as 9
  // falls back to information.
  Run("MessageDlg('x', 4, False, False, True, True);");
  EXPECT_EQ(ui.lastKind, mkError);
  EXPECT_EQ(ui.lastButtons, mbOKCancel);
  Run("MessageDlg('x', 9, False, False, True, False);");
  EXPECT_EQ(ui.lastKind, mkInformation);
  ui.shown.clear();
  EXPECT_EQ(Run("ShowMessage('hello');"), "");
  EXPECT_EQ(ui.shown, std::vector<std::string>{"hello"});
  EXPECT_EQ(Run("Writeln(Readln('Your name?'));"), "typed\n");
  EXPECT_EQ(ui.shown.back(), "Your name?||");
  ui.inputOk = false;
  // A cancelled input makes Readln return an empty string.
  EXPECT_EQ(Run("Writeln('[' + Readln('Your name?') + ']');"), "[]\n");
  // The filter string reaches the save dialog unchanged, and the dialog's chosen name is returned.
  EXPECT_EQ(Run("Writeln(SaveFileByDialog('Text|*.txt'));"), "/tmp/chosen.txt\n");
  EXPECT_EQ(ui.shown.back(), "save:Text|*.txt");
}

TEST_F(ScriptHost, WritelnGoesToThePaneByDefault) {
  // Without a callback, Writeln lines go into Messages between the compile and execute lines.
  // Multiple arguments are joined with no separator, so 'two', 3 becomes "two3".
  host.OnWriteln = nullptr;
  ASSERT_TRUE(host.CompileScript("begin\n  Writeln('one');\n  Writeln('two', 3);\nend.", true));
  ASSERT_TRUE(host.RunScript(true));
  EXPECT_EQ(host.Messages(), (std::vector<std::string>{"Succesfully compiled", "one", "two3", "Succesfully Execute"}));
}

TEST_F(ScriptHost, TagDetectionProtocol) {
  // The script must define DetectTag(path). Each DetectTagResult call hands over one TDetectedTag,
  // filled in argument order starting with artist, title and album.
  std::vector<std::string> fn = {
      "procedure DetectTag(path: string);",
      "var name: string; p: Integer;",
      "begin",
      "  name := CutFilename(path);",
      "  p := Pos(' - ', name);",
      "  if p > 0 then DetectTagResult(Copy(name, 1, p - 1), Copy(name, p + 3, 999), '', '', '', '');",
      "  DetectTagResult('', '', 'Album', '', '', '');",
      "end;"};
  std::vector<TDetectedTag> got;
  host.OnDetectTagResult = [&](const TDetectedTag& t) { got.push_back(t); };
  ClearLog();
  // One run produces two results: the artist and title split at " - ", then a separate album-only
  // result.
  EXPECT_TRUE(host.RunDetection(fn, "/music/Artist A - Song B.mp3"));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].artist, "Artist A");
  EXPECT_EQ(got[0].title, "Song B");
  EXPECT_EQ(got[1].album, "Album");
  // Results are also kept on the host.
  EXPECT_EQ(host.DetectedTags().size(), 2u);
  // the appended main block
  auto lines = TScriptHost::DetectionScript({"x"}, "/m/a.mp3");
  // RunDetection appends this main block after the given lines, calling DetectTag with the path as
  // a string literal.
  EXPECT_EQ(lines, (std::vector<std::string>{"x", "", "begin", "DetectTag('/m/a.mp3');", "end."}));
  // a quote in the path stays part of the text (it cannot end the literal)
  got.clear();
  EXPECT_TRUE(host.RunDetection(fn, "/music/Guns N' Roses - It's So Easy.mp3"));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].artist, "Guns N' Roses");
  EXPECT_EQ(got[0].title, "It's So Easy");
  got.clear();
  // If this path escaped the literal, the run would print "injected". out stays free of it because
  // the quotes are kept inside the string.
  EXPECT_TRUE(host.RunDetection(fn, "/x/a'); Writeln('injected'); DetectTagResult('','','','','','"));
  EXPECT_EQ(out.find("injected"), std::string::npos);
  // a function without DetectTag fails to compile: logged, nothing applied
  got.clear();
  ClearLog();
  // Without DetectTag the generated call does not compile. RunDetection returns false, no result
  // is delivered and the error is logged.
  EXPECT_FALSE(host.RunDetection({"procedure Other; begin end;"}, "/m/a.mp3"));
  EXPECT_TRUE(got.empty());
  ASSERT_FALSE(LogEntries().empty());
  EXPECT_EQ(LogEntries().front().message.rfind("ScriptEngine: [Error] Unnamed(", 0), 0u);
}

TEST_F(ScriptHost, ScriptVariablesAreDeclared) {
  // Application and Memo1 are declared for scripts but are nil in this host.
  EXPECT_EQ(Run("if Application = nil then Writeln('no app'); if Memo1 = nil then Writeln('no memo');"), "no app\nno memo\n");
}

}  // namespace
}  // namespace qln::test
