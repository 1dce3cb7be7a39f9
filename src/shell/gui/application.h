// The application object: an exception that reaches the event loop becomes one
// error line in the log ("ClassName: message") and the program goes on.
#pragma once

#include <QApplication>
#include <exception>
#include <string>

namespace qln {

class TQuillonApplication : public QApplication {
  Q_OBJECT

 public:
  TQuillonApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// "ClassName: message" of the exception being handled (call inside a catch block).
std::string CurrentExceptionText();
// Logs the exception being handled at error level (call inside a catch block).
void LogCurrentException();

}  // namespace qln
