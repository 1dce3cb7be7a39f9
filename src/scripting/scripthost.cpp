/*
 * Wraps a script engine for the application: registers the host functions scripts can call,
 * compiles script text, runs it, and reports messages and errors to listeners and the log. Each
 * host function is wrapped by Guard, so exceptions thrown by C++ helpers reach the script as
 * script exceptions of a matching class. All F* file functions share one TTextFile, which
 * RunScript closes after every run. A detection run builds a script whose main block calls
 * DetectTag with an escaped path, and each DetectTagResult call during that run is collected in
 * detected_.
 */
#include "scripting/scripthost.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/action.h"
#include "common/checksum.h"
#include "common/helpers.h"
#include "common/language.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/system.h"
#include "common/uihost.h"
#include "common/version.h"
#include "scripting/pas_vm.h"
#include "settings/xmlconfig.h"
#include "workspace/workspace.h"

namespace qln {

using pas::THostCall;
using pas::Value;
using pas::VK;

// One text file shared by every F* host function: FOpenFile only sets name, FRewriteFile or
// FResetFile opens stream and set reading for the mode, and open tells RunScript whether the
// stream is still open.
struct TScriptHost::TTextFile {
  std::string name;
  std::fstream stream;
  bool reading = false;
  bool open = false;
};

namespace {

// Marked noreturn, so helpers such as notOpen need no return path after calling it.
[[noreturn]] void ScriptError(pas::ClassId cls, const std::string& msg) {
  throw pas::TScriptException{cls, msg};
}

// Host functions report failures of the helpers as script exceptions.
template <class F>
pas::THostFn Guard(F f) {
  // The order of the catch clauses matters: a script exception raised on purpose is rethrown with
  // its class intact, and bad_alloc is rethrown before the std::exception clause so it is not
  // turned into a plain Exception. Exceptions not derived from std::exception are not caught here.
  return [f](THostCall& c) {
    try {
      f(c);
    } catch (const pas::TScriptException&) {
      throw;
    } catch (const EConvertError& e) {
      ScriptError(pas::ClassId::EConvertError, e.what());
    } catch (const EXMLConfigError& e) {
      ScriptError(pas::ClassId::EInOutError, e.what());
    } catch (const EVariantTypeCastError& e) {
      ScriptError(pas::ClassId::EVariantError, e.what());
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      ScriptError(pas::ClassId::Exception, e.what());
    }
  };
}

// Keeps only the low 8 bits of the script's char value, e.g. 0x141 becomes 0x41, before it is
// passed to the character-class helpers.
char32_t Latin1(int64_t c) { return char32_t(c & 255); }

}  // namespace

TScriptHost::TScriptHost() : file_(std::make_unique<TTextFile>()) {
  RegisterAll();
  // Runs during long scripts with 50 as its interval argument: it keeps the UI pumping messages
  // and stops the engine once the UI is terminating.
  engine_.SetIdleCallback([this] {
    UIHost().ProcessMessages();
    resumeRequested_ = false;  // scripts are never paused: a resume has nothing to do
    if (UIHost().Terminating()) engine_.Stop();
  }, 50);
}

TScriptHost::~TScriptHost() = default;

void TScriptHost::AddMessage(const std::string& line) {
  messages_.push_back(line);
  if (OnMessage) OnMessage(line);
}

void TScriptHost::ClearMessages() { messages_.clear(); }

// Messages are cleared after compiling, so earlier messages are dropped even when showMessages is
// false. Every engine message is logged as an error either way, while the success line is added to
// messages regardless of showMessages.
bool TScriptHost::CompileScript(const std::string& text, bool showMessages) {
  bool ok = engine_.Compile(text);
  ClearMessages();
  for (const auto& m : engine_.Messages()) {
    std::string line = m.ToString();
    if (showMessages) AddMessage(line);
    AddLog("ScriptEngine: " + line, LogError);
  }
  if (ok) AddMessage("Succesfully compiled");
  return ok;
}

// Each line gets a trailing newline, so {"a","b"} becomes "a\nb\n".
bool TScriptHost::CompileScript(const std::vector<std::string>& lines, bool showMessages) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return CompileScript(text, showMessages);
}

// A call while a script is already running returns false and changes nothing. Otherwise
// OnRunningChanged brackets the run with true and then false, and lastRunError_ is set only when
// the run fails.
bool TScriptHost::RunScript(bool showMessages) {
  if (engine_.Running()) return false;
  lastRunError_.clear();
  if (OnRunningChanged) OnRunningChanged(true);
  bool ok = engine_.Run();
  // the host's text file is closed when the script forgot to
  if (file_->open) {
    file_->stream.close();
    file_->open = false;
  }
  if (OnRunningChanged) OnRunningChanged(false);
  if (ok) {
    if (showMessages) AddMessage("Succesfully Execute");
    return true;
  }
  lastRunError_ = engine_.LastError().ToString();
  if (showMessages) AddMessage(lastRunError_);
  AddLog("ScriptEngine: " + lastRunError_, LogError);
  return false;
}

void TScriptHost::Reset() {
  if (engine_.Running()) engine_.Stop();
}

// Quotes are doubled and CR/LF are written as character codes outside the literal. For example,
// it's becomes 'it''s', and a path a<LF>b becomes 'a'#10'b', so the generated call stays on one
// script line.
std::vector<std::string> TScriptHost::DetectionScript(const std::vector<std::string>& functionLines,
                                                      const std::string& path) {
  std::vector<std::string> lines = functionLines;
  // The path goes into a string literal: its quotes are doubled, so a file name can
  // never become script code.
  std::string quoted;
  for (char c : path) {
    if (c == '\'') quoted += '\'';
    if (c == '\n' || c == '\r') {
      quoted += "'#" + std::to_string(int(static_cast<unsigned char>(c))) + "'";
      continue;
    }
    quoted += c;
  }
  lines.push_back("");
  lines.push_back("begin");
  lines.push_back("DetectTag('" + quoted + "');");
  lines.push_back("end.");
  return lines;
}

// detected_ is emptied first, so after the run it holds only this run's results; compile messages
// are not shown.
bool TScriptHost::RunDetection(const std::vector<std::string>& functionLines, const std::string& path) {
  if (engine_.Running()) return false;
  detected_.clear();
  if (!CompileScript(DetectionScript(functionLines, path), false)) return false;
  return RunScript(false);
}

void TScriptHost::RegisterAll() {
  // A failed registration is only logged, so the remaining functions are still registered.
  auto reg = [this](const char* decl, pas::THostFn fn) {
    bool ok = engine_.RegisterFunction(decl, Guard(std::move(fn)));
    if (!ok) AddLog(std::string("ScriptEngine: cannot register ") + decl, LogError);
  };

  // ---- text and numbers ----
  reg("procedure ReplaceAllProc(var s: string; old, new: string);", [](THostCall& c) {
    // A var parameter: the string is copied, changed and written back through the argument slot.
    std::string s = c.Str(0);
    ReplaceAllProc(s, c.Str(1), c.Str(2));
    c.SetStr(c.Arg(0), s);
  });
  reg("function UpCase(Ch: Char): Char;", [](THostCall& c) {
    // Only ASCII a-z are shifted by 32, e.g. 'q' (113) becomes 81 ('Q'). Other byte values come
    // back unchanged after masking.
    int64_t ch = c.Int(0) & 255;
    c.ReturnInt(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  });
  reg("function HexColor(color: TColor): string;",
      [](THostCall& c) { c.ReturnStr(HexColor(TColor(uint32_t(c.Int(0))))); });
  reg("function MilliSecondsToString(MilliSeconds: LongInt): string;",
      [](THostCall& c) { c.ReturnStr(MilliSecondsToString(int32_t(c.Int(0)))); });
  reg("function StringToMilliSeconds(S: String): Longint;",
      [](THostCall& c) { c.ReturnInt(int32_t(uint32_t(StringToMilliSeconds(c.Str(0))))); });
  reg("function BestSize(Size: LongInt): String;", [](THostCall& c) { c.ReturnStr(BestSize(c.Int(0))); });
  reg("function StringToKBytes(S: string): Double;",
      [](THostCall& c) { c.ReturnReal(StringToKBytes(c.Str(0))); });
  reg("function HexToColor(s: string): Tcolor;",
      [](THostCall& c) { c.ReturnInt(int32_t(HexToColor(c.Str(0)))); });
  // The value is formatted as 32-bit unsigned, so -1 gives "FFFFFFFF". Digits only pads with zeros
  // and never truncates, and it is capped at 64. For example, (255, 4) gives "00FF", and zero or
  // negative Digits add no padding.
  reg("function IntToHex(Value: Integer; Digits: Integer): string;", [](THostCall& c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(uint32_t(c.Int(0))));
    std::string s = buf;
    int64_t d = std::min<int64_t>(c.Int(1), 64);
    if (int64_t(s.size()) < d) s = std::string(size_t(d) - s.size(), '0') + s;
    c.ReturnStr(s);
  });
  reg("function ReplaceAllFunc(s: string; old, new: string): string;",
      [](THostCall& c) { c.ReturnStr(ReplaceAllFunc(c.Str(0), c.Str(1), c.Str(2))); });
  reg("function RGBStringToColor(Str: string): TColor;",
      [](THostCall& c) { c.ReturnInt(int32_t(RGBStringToColor(c.Str(0)))); });
  reg("function cutotherleftright(s: string): string;",
      [](THostCall& c) { c.ReturnStr(cutotherleftright(c.Str(0))); });
  reg("function posoffirstotherchar(s: string): integer;",
      [](THostCall& c) { c.ReturnInt(posoffirstotherchar(c.Str(0))); });
  reg("function IsOtherChar(c: char): boolean;", [](THostCall& c) { c.ReturnBool(IsOtherChar(Latin1(c.Int(0)))); });
  reg("function IsBlank(c: char): boolean;", [](THostCall& c) { c.ReturnBool(IsBlank(Latin1(c.Int(0)))); });
  reg("function IsNumeric(c: char): boolean;", [](THostCall& c) { c.ReturnBool(IsNumeric(Latin1(c.Int(0)))); });
  reg("function IsAlpha(c: char): boolean;", [](THostCall& c) { c.ReturnBool(IsAlpha(Latin1(c.Int(0)))); });
  reg("function ContainsString(Searchin, Searchfor: String): integer;",
      [](THostCall& c) { c.ReturnInt(ContainsString(c.Str(0), c.Str(1))); });

  // ---- files and paths ----
  TTextFile* tf = file_.get();
  // Raises EInOutError; it is shared by the functions that need an open stream.
  auto notOpen = []() { ScriptError(pas::ClassId::EInOutError, "File not open"); };
  // Needs the file open for writing. Every line ends with CR LF, and a failed stream after the
  // write is reported as an error.
  reg("procedure FWriteln(Text: String);", [tf, notOpen](THostCall& c) {
    if (!tf->open || tf->reading) notOpen();
    tf->stream << c.Str(0) << "\r\n";
    if (!tf->stream) ScriptError(pas::ClassId::EInOutError, "Disk write error");
  });
  reg("procedure FCloseFile;", [tf, notOpen](THostCall&) {
    if (!tf->open) notOpen();
    tf->stream.close();
    tf->open = false;
  });
  // clear() drops fail flags left by earlier use before reopening; the file is truncated. If
  // opening fails, the error is thrown before open is set, so open stays false.
  reg("procedure FRewriteFile;", [tf](THostCall&) {
    if (tf->open) tf->stream.close();
    tf->stream.clear();
    tf->stream.open(tf->name, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!tf->stream) ScriptError(pas::ClassId::EInOutError, "Unable to create file \"" + tf->name + "\"");
    tf->open = true;
    tf->reading = false;
  });
  // Same sequence as FRewriteFile, but opened for reading; a missing file raises EInOutError and
  // leaves open false.
  reg("procedure FResetFile;", [tf](THostCall&) {
    if (tf->open) tf->stream.close();
    tf->stream.clear();
    tf->stream.open(tf->name, std::ios::in | std::ios::binary);
    if (!tf->stream) ScriptError(pas::ClassId::EInOutError, "File not found \"" + tf->name + "\"");
    tf->open = true;
    tf->reading = true;
  });
  // Only records the name; no file is touched until FRewriteFile or FResetFile. It is refused
  // while a file is open.
  reg("procedure FOpenFile(Filename: String);", [tf](THostCall& c) {
    if (tf->open) ScriptError(pas::ClassId::EInOutError, "File already open");
    tf->name = c.Str(0);
  });
  reg("function fEOF: Boolean;", [tf, notOpen](THostCall& c) {
    if (!tf->open || !tf->reading) notOpen();
    // Uses peek, so it reports the end as soon as no byte is left. After the last line of a file
    // that ends with a newline has been read, it already returns true.
    c.ReturnBool(tf->stream.peek() == std::char_traits<char>::eof());
  });
  reg("function fReadLn: String;", [tf, notOpen](THostCall& c) {
    if (!tf->open || !tf->reading) notOpen();
    std::string line;
    std::getline(tf->stream, line);
    // The stream is binary, so CR LF lines keep their '\r', which is removed here; LF-only lines
    // read the same way. Lines longer than 2^28 bytes raise EOutOfMemory.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > (size_t(1) << 28)) ScriptError(pas::ClassId::EOutOfMemory, "Out of memory");
    c.ReturnStr(line);
  });
  // Only a dot after the last separator counts as an extension, so "a/b.mp3" with ".txt" gives
  // "a/b.txt" and "dir.v/file" gives "dir.v/file.txt". Ext is appended exactly as given, dot
  // included.
  reg("function ChangeFileExt(FileName, Ext: string): string;", [](THostCall& c) {
    const std::string& s = c.Str(0);
    size_t p = s.find_last_of("./\\");
    c.ReturnStr((p == std::string::npos || s[p] != '.' ? s : s.substr(0, p)) + c.Str(1));
  });
  // The error_code overload makes missing or unreadable paths return false instead of throwing.
  reg("function FileExists(FileName: String): Boolean;", [](THostCall& c) {
    std::error_code ec;
    c.ReturnBool(std::filesystem::is_regular_file(c.Str(0), ec));
  });
  // Splits after the last '/' or '\', so "a/b/c.mp3" gives "c.mp3"; ExtractFilepath below gives
  // "a/b/" with the separator kept.
  reg("function ExtractFilename(FileName: String): String;", [](THostCall& c) {
    const std::string& s = c.Str(0);
    size_t p = s.find_last_of("/\\");
    c.ReturnStr(p == std::string::npos ? s : s.substr(p + 1));
  });
  reg("function ExtractFilepath(FileName: String): String;", [](THostCall& c) {
    const std::string& s = c.Str(0);
    size_t p = s.find_last_of("/\\");
    c.ReturnStr(p == std::string::npos ? "" : s.substr(0, p + 1));
  });
  // Returns the extension with its dot, e.g. ".mp3", or "" when the last separator comes after the
  // last dot.
  reg("function ExtractFileext(FileName: String): String;", [](THostCall& c) {
    const std::string& s = c.Str(0);
    size_t p = s.find_last_of("./\\");
    c.ReturnStr(p == std::string::npos || s[p] != '.' ? "" : s.substr(p));
  });
  reg("function DirectoryExists(Directory: String): Boolean;", [](THostCall& c) {
    std::error_code ec;
    c.ReturnBool(std::filesystem::is_directory(c.Str(0), ec));
  });
  // Returns false instead of replacing an existing target. Rename errors go into ec and also give
  // false, never an exception.
  reg("function RenameFile(const OldName, NewName: string): Boolean;", [](THostCall& c) {
    std::error_code ec;
    if (std::filesystem::exists(c.Str(1), ec)) {  // never replaces another file
      c.ReturnBool(false);
      return;
    }
    std::filesystem::rename(c.Str(0), c.Str(1), ec);
    c.ReturnBool(!ec);
  });
  reg("function apppath: string;", [](THostCall& c) { c.ReturnStr(apppath()); });
  reg("function langpath: string", [](THostCall& c) { c.ReturnStr(langpath()); });
  reg("function skinpath: string", [](THostCall& c) { c.ReturnStr(skinpath()); });
  reg("function templatespath: string;", [](THostCall& c) { c.ReturnStr(templatespath()); });
  reg("function CutFilename(filename: string): String;", [](THostCall& c) { c.ReturnStr(CutFilename(c.Str(0))); });
  reg("function CutExtension(filename: string): String;", [](THostCall& c) { c.ReturnStr(CutExtension(c.Str(0))); });
  reg("function CalcCRC32(FileName: string): LongWord",
      [](THostCall& c) { c.ReturnInt(int64_t(CalcCRC32(c.Str(0)))); });
  reg("function FileTypeFromExt(s: String): String;", [](THostCall& c) { c.ReturnStr(FileTypeFromExt(c.Str(0))); });
  reg("function IncludeTrailingPathDelimiter(S: String): String;",
      [](THostCall& c) { c.ReturnStr(IncludeTrailingPathDelimiter(c.Str(0))); });
  reg("function RelativePath(Absolutefile, Relativefile: String): String;",
      [](THostCall& c) { c.ReturnStr(RelativePath(c.Str(0), c.Str(1))); });
  // If the new document's constructor throws, xml_ is already empty, and Guard reports the
  // EXMLConfigError as EInOutError.
  reg("procedure XMLOpenFile(Filename: String);", [this](THostCall& c) {
    xml_.reset();  // a document still open is saved first
    xml_ = std::make_unique<TXMLConfig>(c.Str(0));
  });
  reg("procedure XMLCloseFile;", [this](THostCall&) { xml_.reset(); });
  // The variant's kind picks the typed write, with a Bool stored in i. Any other kind goes to
  // WriteUnsupported.
  reg("procedure XMLWriteData(const Key: string; Value: Variant);", [this](THostCall& c) {
    if (!xml_) ScriptError(pas::ClassId::EInOutError, "No XML file open");
    const Value& v = c.Arg(1);
    switch (v.k) {
      case VK::Int: xml_->WriteValue(c.Str(0), int64_t(v.i)); break;
      case VK::Bool: xml_->WriteValue(c.Str(0), v.i != 0); break;
      case VK::Real: xml_->WriteValue(c.Str(0), v.d); break;
      case VK::Str: xml_->WriteValue(c.Str(0), pas::StrOf(v)); break;
      default: xml_->WriteUnsupported(c.Str(0), 0); break;
    }
  });
  // The default's kind picks how the key is read, and without an open document the default itself
  // is returned. Kinds other than Int and Bool, Real included, are read as strings, so a real
  // default comes back as its string form.
  reg("function XMLReadData(const Key: string; Default: Variant): Variant;", [this](THostCall& c) {
    const Value& def = c.Arg(1);
    if (!xml_) {
      c.result = def;
      return;
    }
    switch (def.k) {
      case VK::Int: c.ReturnInt(xml_->ReadInteger(c.Str(0), def.i)); break;
      case VK::Bool:
        // ReadBool's result is wrapped as an Int, then retagged as Bool so the script receives a
        // boolean.
        c.result = Value::Int(xml_->ReadBool(c.Str(0), def.i != 0));
        c.result.k = VK::Bool;
        break;
      default: c.ReturnStr(xml_->ReadValue(c.Str(0), pas::VariantToString(def))); break;
    }
  });

  // ---- workspace and program ----
  reg("procedure Writeln(s: string);", [this](THostCall& c) {
    if (OnWriteln) OnWriteln(c.Str(0));
    else AddMessage(c.Str(0));
  });
  reg("procedure SetData(row, col: integer; data: string);",
      [](THostCall& c) { SetCellText(int(c.Int(0)), int(c.Int(1)), c.Str(2)); });
  reg("function GetData(row, col: integer): string;",
      [](THostCall& c) { c.ReturnStr(GetCellText(int(c.Int(0)), int(c.Int(1)))); });
  reg("function GetDataCount: integer;", [](THostCall& c) { c.ReturnInt(GetDataCount()); });
  // Kind must be 0..3 and a workspace must be active, otherwise -1. The search starts at Last+1,
  // clamped to 0, so Last = -1 scans from row 0 and Last = 4 from row 5. It returns the first
  // matching row, or -1.
  reg("function GetNextItem(Kind, Last: Integer): Integer;", [](THostCall& c) {
    TWorkspace* ws = ActiveWorkspace();
    int64_t kind = c.Int(0);
    if (!ws || kind < 0 || kind > 3) {
      c.ReturnInt(-1);
      return;
    }
    int64_t from = std::max<int64_t>(c.Int(1) + 1, 0);
    for (int64_t r = from; r < ws->RowCount(); ++r)
      if (ws->InSet(int(r), TItemSet(kind))) {
        c.ReturnInt(r);
        return;
      }
    c.ReturnInt(-1);
  });
  // Does nothing when no workspace is active.
  reg("procedure SetProgress(Value: Integer);", [](THostCall& c) {
    if (TWorkspace* ws = ActiveWorkspace()) ShowProgress(*ws, int(c.Int(0)));
  });
  reg("function BusyNow: boolean", [](THostCall& c) { c.ReturnBool(BusyNow()); });
  reg("function ItemCurrentlyProcessed: Integer;", [this](THostCall& c) { c.ReturnInt(itemCurrentlyProcessed_); });
  // Each call appends one record, so a script may report several tags, and the callback sees each
  // one as it arrives.
  reg("procedure DetectTagResult(Artist, Title, Album, Track, Comment, Year: String);", [this](THostCall& c) {
    TDetectedTag t{c.Str(0), c.Str(1), c.Str(2), c.Str(3), c.Str(4), c.Str(5)};
    detected_.push_back(t);
    if (OnDetectTagResult) OnDetectTagResult(t);
  });
  reg("function GetStringFromLanguageFile(index: integer): String;",
      [](THostCall& c) { c.ReturnStr(c.Int(0) < 0 || c.Int(0) > 201 ? "" : LanguageText(int(c.Int(0)))); });
  reg("function QLNVersion: String;", [](THostCall& c) { c.ReturnStr(QLNVersion()); });
  reg("function QLNCopyright: String;", [](THostCall& c) { c.ReturnStr(QLNCopyright()); });

  // ---- dialogs ----
  reg("procedure ShowMessage(s: String);",
      [](THostCall& c) { UIHost().MessageBox(c.Str(0), "Quillon", mkInformation, mbOK); });
  // dtype 2, 3 and 4 select warning, question and error; any other value selects information. Yes
  // or no gives Yes/No, plus Cancel when cancel is set; cancel alone gives OK/Cancel, otherwise
  // OK. The ok flag has no effect.
  reg("function MessageDlg(Text: String; dtype: integer; yes, no, ok, cancel: boolean): integer;",
      [](THostCall& c) {
        TMsgKind kind = c.Int(1) == 2 ? mkWarning : c.Int(1) == 3 ? mkQuestion : c.Int(1) == 4 ? mkError : mkInformation;
        bool yes = c.Bool(2), no = c.Bool(3), ok = c.Bool(4), cancel = c.Bool(5);
        TMsgButtons buttons = mbOK;
        if (yes || no) buttons = cancel ? mbYesNoCancel : mbYesNo;
        else if (cancel) buttons = mbOKCancel;
        (void)ok;
        c.ReturnInt(UIHost().MessageBox(c.Str(0), "Quillon", kind, buttons));
      });
  reg("function SaveFileByDialog(Filter: String): String;",
      [](THostCall& c) { c.ReturnStr(UIHost().SaveFileDialog(c.Str(0))); });
  // A cancelled query returns an empty string.
  reg("function Readln(question: string): string;", [](THostCall& c) {
    std::string value;
    if (!UIHost().InputQuery(c.Str(0), "", value)) value.clear();
    c.ReturnStr(value);
  });

  // the script-visible variables (declared; they hold no object here)
  engine_.RegisterVariable("Application", "TApplication");
  engine_.RegisterVariable("Self", "TForm");
  engine_.RegisterVariable("Memo1", "TMemo");
  engine_.RegisterVariable("Memo2", "TMemo");
}

}  // namespace qln
