// The script host: one engine with every function the program registers for
// scripts, the compile/run cycle with its messages and log lines, the host's
// text file and XML object, and the tag-detection protocol.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scripting/pas_engine.h"

namespace qln {

class TXMLConfig;

// The fields a detection function hands over through DetectTagResult.
struct TDetectedTag {
  std::string artist, title, album, track, comment, year;
};

class TScriptHost {
 public:
  TScriptHost();
  ~TScriptHost();
  TScriptHost(const TScriptHost&) = delete;
  TScriptHost& operator=(const TScriptHost&) = delete;

  // Loads the lines into the engine and compiles; fills the messages pane (see
  // Messages) and logs every compiler message as "ScriptEngine: " + message.
  bool CompileScript(const std::vector<std::string>& lines, bool showMessages);
  bool CompileScript(const std::string& text, bool showMessages);
  // Runs the compiled script; a run-time error becomes a pane line (when shown) and a log line.
  bool RunScript(bool showMessages);
  // Stops a running script (the window's Reset); safe from any thread.
  void Reset();
  bool Running() const { return engine_.Running(); }
  pas::TEngineState State() const { return engine_.State(); }

  // The messages pane: compiler messages, "Succesfully compiled", Writeln lines...
  const std::vector<std::string>& Messages() const { return messages_; }
  void ClearMessages();
  // Called for every pane line as it is added (the window shows it).
  std::function<void(const std::string&)> OnMessage;
  // Where the scripts' Writeln goes; by default a pane line.
  std::function<void(const std::string&)> OnWriteln;
  // The running state changed (the window's caption shows " - Running").
  std::function<void(bool running)> OnRunningChanged;
  // DetectTagResult of a script; the tag editor applies it. Results are also collected.
  std::function<void(const TDetectedTag&)> OnDetectTagResult;
  const std::vector<TDetectedTag>& DetectedTags() const { return detected_; }

  // The row a batch detection run works on (ItemCurrentlyProcessed).
  void SetItemCurrentlyProcessed(int row) { itemCurrentlyProcessed_ = row; }
  int ItemCurrentlyProcessed() const { return itemCurrentlyProcessed_; }

  // Tag detection: the function file's lines, then an empty line, "begin",
  // "DetectTag('<path>');" and "end."; compiled without shown messages and run.
  // Returns false when the engine is busy, the script does not compile or fails.
  bool RunDetection(const std::vector<std::string>& functionLines, const std::string& path);
  // The script text RunDetection compiles (quotes in the path are doubled).
  static std::vector<std::string> DetectionScript(const std::vector<std::string>& functionLines,
                                                  const std::string& path);

  // The text of the last run-time error ("Runtime Error: ..."), empty after a good run.
  const std::string& LastRunError() const { return lastRunError_; }

  pas::TEngine& Engine() { return engine_; }

 private:
  void AddMessage(const std::string& line);
  void RegisterAll();

  pas::TEngine engine_;
  std::vector<std::string> messages_;
  std::vector<TDetectedTag> detected_;
  int itemCurrentlyProcessed_ = -1;
  bool resumeRequested_ = false;
  std::string lastRunError_;
  // the host's text file
  struct TTextFile;
  std::unique_ptr<TTextFile> file_;
  // the host's XML object
  std::unique_ptr<TXMLConfig> xml_;
};

}  // namespace qln
