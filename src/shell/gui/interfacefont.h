// The interface font: one font for every window of the program.
#pragma once

#include <QFont>
#include <QList>
#include <string>

class QWidget;

namespace qln {

// The font chosen in the settings (the application's font until one is set).
QFont InterfaceFont();
void SetInterfaceFont(const QFont& font);
// The font from its settings values: name, size in points, style name.
QFont FontFromSettings(const std::string& name, int size, const std::string& style);

// Gives the windows (all top-level windows when empty) the interface font. The
// splash is left out; a label with a font of its own keeps it when it is in the
// symbol font or one of the about box's fixed labels; an italic label takes the
// skin's hot text colour; other labels take the font's name and size and keep
// their style and colour.
void ApplyInterfaceFont(QList<QWidget*> windows = {});

}  // namespace qln
