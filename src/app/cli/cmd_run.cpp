// quillon-cli run: fills a workspace from the paths as scan does, then compiles
// and runs a Pascal script against it. Writeln goes to standard output, compiler
// and run-time messages to standard error; dialogs are answered on the terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/cli/commands.h"
#include "common/language.h"
#include "common/log.h"
#include "common/uihost.h"
#include "scripting/scripthost.h"
#include "settings/languagepack.h"
#include "workspace/adding.h"
#include "workspace/workspace.h"

namespace qln::cli {
namespace {

// Message boxes and input boxes of scripts as questions on the terminal.
class TTerminalHost : public TUIHost {
 public:
  // Prints the text to standard error and, unless only OK is offered, asks until the first letter
  // of the answer, in either case, is a valid choice. At end of input, Yes/No gives No and every
  // other set gives Cancel.
  int MessageBox(const std::string& text, const std::string&, TMsgKind, TMsgButtons buttons) override {
    std::cerr << text << "\n";
    if (buttons == mbOK) return mrOK;
    // Any button set other than OK, OK/Cancel and Yes/No is asked as Yes/No/Cancel.
    const char* choices = buttons == mbOKCancel ? "[o]k/[c]ancel" : buttons == mbYesNo ? "[y]es/[n]o" : "[y]es/[n]o/[c]ancel";
    for (;;) {
      std::cerr << choices << "? " << std::flush;
      std::string answer;
      if (!std::getline(std::cin, answer)) return buttons == mbYesNo ? mrNo : mrCancel;
      char a = answer.empty() ? 0 : char(std::tolower(static_cast<unsigned char>(answer[0])));
      if (buttons == mbOKCancel) {
        if (a == 'o') return mrOK;
        if (a == 'c') return mrCancel;
      } else {
        if (a == 'y') return mrYes;
        if (a == 'n') return mrNo;
        // The letter c counts only when Cancel is offered; any other answer asks the question
        // again.
        if (a == 'c' && buttons == mbYesNoCancel) return mrCancel;
      }
    }
  }
  // Caption and prompt go to standard error, so standard output carries only the script's Writeln
  // lines. The result is false at end of input.
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    std::cerr << caption;
    if (!prompt.empty()) std::cerr << ' ' << prompt;
    std::cerr << ": " << std::flush;
    return static_cast<bool>(std::getline(std::cin, value));
  }
  std::string SaveFileDialog(const std::string& filter) override {
    std::cerr << "Save as (" << filter << "): " << std::flush;
    std::string name;
    // At end of input the name is empty.
    if (!std::getline(std::cin, name)) return {};
    return name;
  }
  void LogAdded(const TLogEntry& e) override {
    // compiler and run-time messages are printed by the command itself
    if (e.level == LogInfo || e.message.rfind("ScriptEngine: ", 0) == 0) return;
    std::cerr << "quillon-cli: " << e.message << "\n";
  }
};

// Returns 2 when the script is missing or cannot be opened. Returns 1 when a path does not exist
// or the script fails to compile or run, and 0 otherwise. A missing path is reported but does not
// stop the run.
int RunScriptCommand(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << "Usage: quillon-cli run SCRIPT [PATH...]\n";
    return 2;
  }
  std::ifstream f(args[0], std::ios::binary);
  if (!f) {
    std::cerr << "quillon-cli run: cannot open " << args[0] << "\n";
    return 2;
  }
  std::stringstream ss;
  ss << f.rdbuf();

  // Texts rows carry (displayed tag, volume) and the scripts' language texts come from English.
  const TLanguagePack pack = ReadLanguagePack(LanguagePackFile("English"));
  // Only empty texts are filled, so texts that are already set keep their values.
  for (int i = 0; i < kLanguageTextCount; ++i)
    if (LanguageText(i).empty()) SetLanguageText(i, pack.texts[static_cast<size_t>(i)]);

  TTerminalHost host;
  // The host and the workspace are locals, so they are registered globally only for this run and
  // unset again before returning.
  SetUIHost(&host);
  TWorkspace ws;
  SetActiveWorkspace(&ws);
  int rc = 0;
  std::vector<std::string> items;
  for (size_t i = 1; i < args.size(); ++i) {
    struct stat st;
    if (stat(args[i].c_str(), &st) != 0) {
      std::cerr << "quillon-cli run: no such file or folder: " << args[i] << "\n";
      rc = 1;
      continue;
    }
    // A path is made absolute and normalised: "./a/../b.mp3" given in /home/u becomes
    // /home/u/b.mp3.
    items.push_back(std::filesystem::absolute(args[i]).lexically_normal().string());
  }
  if (!items.empty()) DropFiles(ws, items, TAddFolderOptions{});

  TScriptHost script;
  script.OnWriteln = [](const std::string& line) { std::cout << line << "\n"; };
  // {$I file} is read beside the script
  std::filesystem::path dir = std::filesystem::path(args[0]).parent_path();
  // Include names resolve against the script's folder, not the working directory; a file that
  // cannot be opened makes the include fail.
  script.Engine().SetIncludeReader([dir](const std::string& name, std::string& text) {
    std::ifstream in(dir / name, std::ios::binary);
    if (!in) return false;
    std::stringstream buf;
    buf << in.rdbuf();
    text = buf.str();
    return true;
  });
  if (!script.CompileScript(ss.str(), true)) {
    for (const auto& m : script.Messages()) std::cerr << m << "\n";
    rc = 1;
  } else if (!script.RunScript(false)) {
    // Standard output is flushed first, so the error line follows the script's output when both
    // streams share a terminal.
    std::cout.flush();
    std::cerr << script.LastRunError() << "\n";
    rc = 1;
  }
  std::cout.flush();
  SetActiveWorkspace(nullptr);
  SetUIHost(nullptr);
  return rc;
}

const TCliCommandRegistrar kRun({
    "run",
    "compile and run a Pascal script against a workspace filled from the paths",
    "Usage: quillon-cli run SCRIPT [PATH...]\n\n"
    "Fills a workspace from the files, folders and playlists given (as scan does),\n"
    "then compiles and runs the Pascal script against it. The script's Writeln prints\n"
    "to standard output, compiler and run-time messages go to standard error. The exit\n"
    "code is 1 after a compile or run-time error.",
    RunScriptCommand,
});

}  // namespace
}  // namespace qln::cli
