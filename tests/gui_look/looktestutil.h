// Shared pieces of the look tests: one application object, a UI host that
// answers questions from a script, and rows read from the fixtures.
#pragma once

#include <QApplication>
#include <QThread>
#include <deque>
#include <string>
#include <vector>

#include "common/language.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/uihost.h"
#include "testutil.h"
#include "workspace/fileproperties.h"
#include "workspace/filereader.h"

namespace qln::test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "test_gui_look";
  static char* argv[] = {name, nullptr};
  // Kept for the whole run: windows of several tests share it.
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    QApplication::setApplicationName("Quillon");
    return a;
  }();
  return *app;
}

// Records every question and answers from `answers` (No when empty).
class TScriptedHost : public TUIHost {
 public:
  std::vector<std::string> asked;
  std::deque<int> answers;
  int MessageBox(const std::string& text, const std::string&, TMsgKind, TMsgButtons) override {
    asked.push_back(text);
    if (answers.empty()) return mrNo;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
};

inline TRowFields FixtureRow(const std::string& relative) {
  TRowValues v;
  ReadRowValues(DataPath(relative), v);
  return v.field;
}

inline TRowFields RowOfFile(const std::string& path) {
  TRowValues v;
  ReadRowValues(path, v);
  return v.field;
}

inline bool LogHas(const std::string& part) {
  for (const TLogEntry& e : LogEntries())
    if (e.message.find(part) != std::string::npos) return true;
  return false;
}

// Runs the event loop until `done` holds or about 20 s have passed.
template <class F>
bool WaitFor(F done) {
  for (int i = 0; i < 2000 && !done(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!done()) QThread::msleep(10);
  }
  return done();
}

}  // namespace qln::test
