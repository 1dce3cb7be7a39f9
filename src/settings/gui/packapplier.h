// Language-pack pieces the windows share beyond captions, hints and texts: the
// item lists and column captions set from language texts, and the list-valued
// properties a pack may set by name.
#pragma once

#include <QList>
#include <string>

class QObject;
class QWidget;

namespace qln {

// Properties holding lists: "Items" (a choice box's entries) and "Columns"
// (a list's column captions), one entry per line of the value; "Title" of a
// window. False when the component has no such property.
bool SetListPropertyByName(QObject* component, const std::string& property,
                           const std::string& value);

// Sets the choice boxes' items and the lists' columns that take language texts
// (the table of LanguageTextLists), in the windows found by name; a "kept" box
// keeps its chosen index. Returns the number of controls set.
int ApplyLanguageTextLists(const QList<QWidget*>& windows);

// Every window of the program that a pack addresses by name (the application's
// top-level windows).
QList<QWidget*> PackWindows();

}  // namespace qln
