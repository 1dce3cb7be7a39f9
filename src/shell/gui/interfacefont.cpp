/*
 * Keeps one program-wide interface font and pushes it onto windows. The font is stored once and
 * can be built from settings values; applying it sets each window's font, then adjusts the labels
 * that carry a font of their own, because those do not follow the window's font.
 */
#include "shell/gui/interfacefont.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <optional>

#include "common/helpers.h"
#include "settings/gui/skinapplier.h"
#include "settings/languagepack.h"

namespace qln {

namespace {
std::optional<QFont>& Stored() {
  static std::optional<QFont> font;
  return font;
}
}  // namespace

QFont InterfaceFont() { return Stored() ? *Stored() : QApplication::font(); }
void SetInterfaceFont(const QFont& font) { Stored() = font; }

// Starts from the application font, so an empty name keeps its family and a size of 0 or less
// keeps its size. All four style flags are set from the style name, which clears any flag the name
// does not list.
QFont FontFromSettings(const std::string& name, int size, const std::string& style) {
  QFont f = QApplication::font();
  if (!name.empty()) f.setFamily(QString::fromStdString(name));
  if (size > 0) f.setPointSize(size);
  const TFontStyles s = NameToFontStyle(style);
  f.setBold(s & fsBold);
  f.setItalic(s & fsItalic);
  f.setUnderline(s & fsUnderline);
  f.setStrikeOut(s & fsStrikeOut);
  return f;
}

void ApplyInterfaceFont(QList<QWidget*> windows) {
  // The list is taken by value so that an empty argument can be replaced by every top-level
  // window.
  if (windows.isEmpty()) windows = QApplication::topLevelWidgets();
  const QFont font = InterfaceFont();
  for (QWidget* w : windows) {
    if (!w || w->objectName() == "SplashForm") continue;
    w->setFont(font);
    const std::string form = w->objectName().toStdString();
    for (QLabel* l : w->findChildren<QLabel*>()) {
      // A label whose font comes from its parent follows the window's font already.
      if (!l->testAttribute(Qt::WA_SetFont)) continue;
      if (l->font().family().compare("Webdings", Qt::CaseInsensitive) == 0) continue;
      if (IsProtectedComponent(form, l->objectName().toStdString())) continue;
      // Italic labels keep their whole font and only take the skin colour. The others take the
      // family and point size but keep bold, underline and their other style bits.
      if (l->font().italic()) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, SkinQColor(SkinState().SkinHotTextColor));
        l->setPalette(pal);
      } else {
        QFont f = l->font();
        f.setFamily(font.family());
        f.setPointSizeF(font.pointSizeF());
        l->setFont(f);
      }
    }
  }
}

}  // namespace qln
