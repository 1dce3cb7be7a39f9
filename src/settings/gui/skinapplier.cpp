/*
 * Puts a skin on Qt widgets. ApplySkin first loads the skin state through ApplySkinFolder. It then
 * repaints widgets marked with a role, recolours accent-coloured controls whose stored colour
 * equals the old accent, and skins each workspace through ApplySkinToWorkspace. A workspace gets
 * an action bar bitmap and palette, group pictures, a progress colour, and per-view style sheets
 * from ListStyleSheet. A bitmap is used only when its exact path is in the result's present list;
 * a list bitmap that is missing falls back to the path remembered on the view.
 */
#include "settings/gui/skinapplier.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QWidget>

#include "common/paths.h"

namespace qln {

namespace {

// Exact string comparison, so a path built as folder plus file name must match the spelling stored
// in the present list.
bool Present(const TSkinApplyResult& r, const std::string& path) {
  for (const std::string& p : r.present)
    if (p == path) return true;
  return false;
}

// The result is ignored; file paths are formed by appending the file name directly to this string.
std::string Folder(const TSkinApplyResult& /*r*/) {
  return SkinState().CurrentSkin;
}

// A file for a style sheet's url(): quoted, and refused when it cannot be quoted.
QString CssUrl(const std::string& path) {
  QString p = QString::fromStdString(path);
  // Callers treat the empty QString as "no url" and leave that part out of the sheet.
  if (p.contains('"') || p.contains('\\') || p.contains('\n')) return {};
  return "url(\"" + p + "\")";
}

// Gives "#rrggbb", which a style sheet accepts as a colour.
QString CssColor(TSkinColor c) { return SkinQColor(c).name(QColor::HexRgb); }

// QCheckBox is also a QAbstractButton, so it must be tested before the button branch to get the
// Highlight role rather than Button.
void PaintAccent(QWidget* w, const QColor& c) {
  QPalette pal = w->palette();
  if (qobject_cast<QLabel*>(w)) {
    pal.setColor(QPalette::WindowText, c);
  } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
             qobject_cast<QCheckBox*>(w)) {
    pal.setColor(QPalette::Highlight, c);  // border, arrow and check colour
  } else if (qobject_cast<QAbstractButton*>(w)) {
    pal.setColor(QPalette::Button, c);
  } else {
    pal.setColor(QPalette::Window, c);  // shapes and bars: fill
    // Without auto-fill, a plain widget does not paint its Window role, and the fill colour would
    // not show.
    w->setAutoFillBackground(true);
  }
  w->setPalette(pal);
  w->update();
}

QList<QWidget*> WithChildren(const QList<QWidget*>& windows) {
  QList<QWidget*> all;
  for (QWidget* w : windows) {
    // A top-level window with qlnNoSkin set is skipped together with every child; a child that
    // carries the flag inside a skinned window is still included.
    if (!w || w->property("qlnNoSkin").toBool()) continue;
    all << w << w->findChildren<QWidget*>();
  }
  return all;
}

}  // namespace

QColor SkinQColor(TSkinColor color) {
  // The high bit marks a system colour taken from the application palette; any unlisted system
  // value falls back to WindowText.
  if (color & 0x80000000u) {
    const QPalette pal = QApplication::palette();
    switch (color) {
      case kSysWindow: return pal.color(QPalette::Base);
      case kSysButtonFace: return pal.color(QPalette::Button);
      case kSysButtonText: return pal.color(QPalette::ButtonText);
      case kSysCaptionText: return pal.color(QPalette::HighlightedText);
      default: return pal.color(QPalette::WindowText);
    }
  }
  // The low byte is red, then green, then blue: 0x00FF8040 gives red 0x40, green 0x80, blue 0xFF.
  return QColor(static_cast<int>(color & 255), static_cast<int>((color >> 8) & 255),
                static_cast<int>((color >> 16) & 255));
}

TSkinColor SkinColorOf(const QColor& c) { return MakeSkinColor(c.red(), c.green(), c.blue()); }

void SetAccentColor(QWidget* w, TSkinColor color) {
  // Stored as uint before painting, so AccentColorOf and RecolourAccent can find the control on
  // later skin changes.
  w->setProperty(kAccentProperty, static_cast<uint>(color));
  PaintAccent(w, SkinQColor(color));
}

bool AccentColorOf(const QWidget* w, TSkinColor& color) {
  const QVariant v = w->property(kAccentProperty);
  // A widget never passed through SetAccentColor has no such property and reports false.
  if (!v.isValid()) return false;
  color = v.toUInt();
  return true;
}

int RecolourAccent(const QList<QWidget*>& windows, TSkinColor oldAccent, TSkinColor newAccent) {
  int n = 0;
  for (QWidget* w : WithChildren(windows)) {
    TSkinColor c;
    // Only an exact match is recoloured. The control then stores the new accent, so the next
    // change, whose old accent is this one, finds it again.
    if (!AccentColorOf(w, c) || c != oldAccent) continue;
    SetAccentColor(w, newAccent);
    ++n;
  }
  return n;
}

QString ListStyleSheet(const std::string& folder, const TSkinApplyResult& r,
                       QAbstractItemView* view) {
  const TSkinState& st = SkinState();
  // A bitmap of the new skin, else (when it is missing) the one the view shows now.
  auto pick = [&](const char* file) {
    const std::string path = folder + file;
    const QByteArray key = QByteArray("qlnSkin_") + file;
    std::string chosen = Present(r, path) ? path : std::string();
    if (chosen.empty() && view) chosen = view->property(key.constData()).toString().toStdString();
    if (view && !chosen.empty()) view->setProperty(key.constData(), QString::fromStdString(chosen));
    return chosen;
  };
  QString css = "QAbstractItemView { selection-background-color: " + CssColor(st.SkinAccentColor) +
                "; selection-color: " + CssColor(st.SkinGroupColor) + ";";
  const std::string wallpaper = pick("preview_wallpaper.bmp");
  if (!wallpaper.empty()) {
    QImage img(QString::fromStdString(wallpaper));
    const QString url = CssUrl(wallpaper);
    // The wallpaper's top-left pixel becomes the background colour under the image; the image is
    // loaded only for this.
    if (!img.isNull()) css += " background-color: " + img.pixelColor(0, 0).name() + ";";
    if (!url.isEmpty()) css += " background-image: " + url + "; background-attachment: fixed;";
  }
  css += " }\n";
  auto glyph = [&](const char* file, const QString& selector) {
    const QString url = CssUrl(pick(file));
    // An empty pick yields url(""), which is why that value is rejected along with a refused path.
    if (!url.isEmpty() && url != "url(\"\")") css += selector + " { image: " + url + "; }\n";
  };
  glyph("check.bmp", "QAbstractItemView::indicator:checked");
  glyph("uncheck.bmp", "QAbstractItemView::indicator:unchecked");
  glyph("up.bmp", "QHeaderView::up-arrow");
  glyph("down.bmp", "QHeaderView::down-arrow");
  return css;
}

void ApplySkinToWorkspace(const TSkinApplyResult& r, const TSkinTargets& t) {
  const TSkinState& st = SkinState();
  const std::string folder = Folder(r);
  if (t.actionBar) {
    const std::string bg = folder + "background.bmp";
    if (Present(r, bg)) {
      QWidget* paintOn = t.actionBar;
      // A scroll area draws its content on the viewport, so the bitmap goes there.
      if (auto* sa = qobject_cast<QScrollArea*>(t.actionBar)) paintOn = sa->viewport();
      QPalette pal = paintOn->palette();
      pal.setBrush(QPalette::Window, QBrush(QPixmap(QString::fromStdString(bg))));
      paintOn->setPalette(pal);
      paintOn->setAutoFillBackground(true);
      // Groups: their background, header and text colours from the palette.
      QPalette gp = t.actionBar->palette();
      gp.setColor(QPalette::Base, SkinQColor(st.palette.groupBackground));
      gp.setColor(QPalette::Button, SkinQColor(st.palette.groupHeader));
      gp.setColor(QPalette::Text, SkinQColor(st.palette.text));
      gp.setColor(QPalette::WindowText, SkinQColor(st.palette.captionText));
      gp.setColor(QPalette::ButtonText, SkinQColor(st.palette.captionText));
      gp.setColor(QPalette::Link, SkinQColor(st.palette.text));
      gp.setColor(QPalette::LinkVisited, SkinQColor(st.palette.text));
      gp.setColor(QPalette::BrightText, SkinQColor(st.palette.hotText));
      // Group headers are drawn in the highlight roles.
      gp.setColor(QPalette::Highlight, SkinQColor(st.palette.groupHeader));
      gp.setColor(QPalette::HighlightedText, SkinQColor(st.palette.captionText));
      // The action bar's own palette keeps the bitmap brush, so replacing its palette does not
      // drop the background.
      gp.setBrush(QPalette::Window, pal.brush(QPalette::Window));
      t.actionBar->setPalette(gp);
      // Style sheets that name palette roles take the new colours only when set again.
      // Style sheets naming palette roles are resolved when they are set: they get
      // the skin's colours written in (from the sheet as the widget first had it).
      for (QWidget* w : t.actionBar->findChildren<QWidget*>()) {
        // The first sheet seen is saved under qlnDesignCss, and later skins substitute into that
        // original; otherwise a second skin would find no palette() tokens left to replace.
        QString css = w->property("qlnDesignCss").toString();
        if (css.isEmpty()) {
          css = w->styleSheet();
          if (css.isEmpty()) continue;
          w->setProperty("qlnDesignCss", css);
        }
        css.replace("palette(highlighted-text)", gp.color(QPalette::HighlightedText).name());
        css.replace("palette(highlight)", gp.color(QPalette::Highlight).name());
        css.replace("palette(link)", gp.color(QPalette::Link).name());
        w->setStyleSheet(css);
      }
    }
    t.actionBar->update();
  }
  if (t.setGroupPictures) {
    const std::string status = folder + "status.bmp", group0 = folder + "group0.bmp";
    QPixmap s, g;
    if (Present(r, status)) s.load(QString::fromStdString(status));
    if (Present(r, group0)) g.load(QString::fromStdString(group0));
    // The pixmaps are locals, so the pointers are valid only during the callback.
    t.setGroupPictures(s.isNull() ? nullptr : &s, g.isNull() ? nullptr : &g);
  }
  if (t.progress) {
    QPalette pal = t.progress->palette();
    // The progress chunk is drawn in Highlight, here set to the palette's text colour.
    pal.setColor(QPalette::Highlight, SkinQColor(st.palette.text));
    t.progress->setPalette(pal);
  }
  QList<QAbstractItemView*> views = t.otherViews;
  if (t.list) views.prepend(t.list);
  for (QAbstractItemView* v : views) {
    // Each view gets its own sheet, because pick remembers fallback bitmaps per view.
    v->setStyleSheet(ListStyleSheet(folder, r, v));
    QPalette pal = v->palette();
    pal.setColor(QPalette::Highlight, SkinQColor(st.SkinAccentColor));
    pal.setColor(QPalette::HighlightedText, SkinQColor(st.SkinGroupColor));
    v->setPalette(pal);
    v->viewport()->update();
  }
}

TSkinApplyResult ApplySkin(const std::string& folderIn, const QList<QWidget*>& windows,
                           const std::vector<TSkinTargets>& workspaces, bool controlCentreVisible) {
  // During application shutdown nothing is touched and a default result is returned.
  if (QCoreApplication::closingDown()) return {};
  const TSkinColor oldAccent =
      controlCentreVisible ? SkinState().SkinAccentColor : kDesignAccentColor;
  TSkinApplyResult r = ApplySkinFolder(folderIn, oldAccent);
  // When the folder was not applied, the result comes back without changing any widget.
  if (!r.applied) return r;
  const TSkinState& st = SkinState();
  for (QWidget* w : WithChildren(windows)) {
    const QString role = w->property(kSkinRoleProperty).toString();
    if (role == "accent") {
      PaintAccent(w, SkinQColor(st.SkinAccentColor));
    } else if (role == "group") {
      QPalette pal = w->palette();
      pal.setColor(QPalette::Base, SkinQColor(st.SkinGroupColor));
      pal.setColor(QPalette::Window, SkinQColor(st.SkinGroupColor));
      w->setPalette(pal);
      w->update();
    }
  }
  // Uses the old accent as ApplySkinFolder reports it in the result.
  RecolourAccent(windows, r.oldAccent, st.SkinAccentColor);
  for (const TSkinTargets& t : workspaces) ApplySkinToWorkspace(r, t);
  return r;
}

}  // namespace qln
