// Applies a language pack's component properties to the program's windows by
// object name: "Data.Form.Component.Property" to the window of that name, and
// "Form1.Component.Property" to every media workspace window.
#pragma once

#include <QList>
#include <string>

class QObject;
class QWidget;

namespace qln {

struct TLanguagePack;

// Finds "Form.Component" among `windows` (window names compared as the program
// compares them; the about box's fixed labels are never found).
QObject* FindComponentByPath(const std::string& path, const QList<QWidget*>& windows);
// Sets a string property ("Caption", "Hint", "Text") of a component; false when
// the component has no such property.
bool SetPropertyByName(QObject* component, const std::string& property, const std::string& text);
// Applies the pack; a key whose component does not exist logs the pack warning.
void ApplyLanguagePack(const TLanguagePack& pack, const QList<QWidget*>& windows,
                       const QList<QWidget*>& workspaces);

}  // namespace qln
