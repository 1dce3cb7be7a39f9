#include "shell/gui/application.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <QDir>
#include <QIcon>

#include "common/log.h"

namespace qln {

namespace {
// The class name without its namespaces: "EXMLConfigError", "runtime_error".
std::string PlainClassName(const std::type_info* type) {
  if (!type) return "Exception";
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : type->name();
  // Cut template arguments, then the namespaces.
  if (size_t lt = name.find('<'); lt != std::string::npos) name.resize(lt);
  if (size_t colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name.empty() ? "Exception" : name;
}
}  // namespace

std::string CurrentExceptionText() {
  std::exception_ptr current = std::current_exception();
  if (!current) return "Exception: unknown error";
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return PlainClassName(&typeid(e)) + ": " + e.what();
  } catch (...) {
    return PlainClassName(abi::__cxa_current_exception_type()) + ": unknown error";
  }
}

void LogCurrentException() {
  std::string text = CurrentExceptionText();
  try {
    AddLog(text, LogError);
  } catch (...) {
    // The log itself failed (its file cannot be written): nothing more to do.
  }
}

TQuillonApplication::TQuillonApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("Quillon");
  setApplicationDisplayName("Quillon");
  // Without a desktop session Qt knows no icon theme; the freedesktop default serves.
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor")
    if (QDir("/usr/share/icons/Adwaita").exists()) QIcon::setThemeName("Adwaita");
}

bool TQuillonApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    LogCurrentException();
    return false;
  }
}

}  // namespace qln
