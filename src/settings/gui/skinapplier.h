// Puts a skin on the windows: the action bars' background and palette, the
// workspace lists' wallpaper, check-box glyphs, sort arrows and selection
// colours, and the recolouring of accent-coloured controls.
//
// Accent-coloured controls carry the dynamic property kAccentProperty (the
// colour they are drawn with, as a TSkinColor; designed as kDesignAccentColor).
// A skin change recolours exactly those whose colour equals the old accent
// colour; every other colour is left alone. Controls that always follow the
// skin name their role in kSkinRoleProperty ("accent", "group").
#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <functional>
#include <string>
#include <vector>

#include "settings/skin.h"

class QAbstractItemView;
class QProgressBar;
class QWidget;

namespace qln {

inline constexpr const char* kAccentProperty = "qlnAccentColor";
inline constexpr const char* kSkinRoleProperty = "qlnSkinRole";

// A skin colour as Qt draws it; system colours (high bit set) map to the palette.
QColor SkinQColor(TSkinColor color);
TSkinColor SkinColorOf(const QColor& color);

// Marks a control as accent-coloured and paints it with `color`.
void SetAccentColor(QWidget* w, TSkinColor color);
// The accent colour a control carries; false when it is not accent-coloured.
bool AccentColorOf(const QWidget* w, TSkinColor& color);
// The recolouring rule over the windows and their children; returns the number
// of controls recoloured.
int RecolourAccent(const QList<QWidget*>& windows, TSkinColor oldAccent, TSkinColor newAccent);

// What a workspace window offers to a skin.
struct TSkinTargets {
  QWidget* actionBar = nullptr;        // background picture and palette
  QAbstractItemView* list = nullptr;   // wallpaper, glyphs, selection colours
  QList<QAbstractItemView*> otherViews;  // the same list in its other view styles
  QProgressBar* progress = nullptr;    // the status group's progress bar: text colour
  // The status group's picture and the first group's icon (each null when its
  // bitmap is missing and the old one stays).
  std::function<void(const QPixmap* status, const QPixmap* groupIcon)> setGroupPictures;
};

// The whole skin: `workspaces` are the workspaces to skin (the given one, or
// every open one), `windows` every open window (the recolouring). The old
// accent colour is the current one while the control centre is visible, else
// the design colour. Nothing happens when the folder has no "skin.qln".
TSkinApplyResult ApplySkin(const std::string& folder, const QList<QWidget*>& windows,
                           const std::vector<TSkinTargets>& workspaces,
                           bool controlCentreVisible);

// One workspace after the skin state has been set (ApplySkin calls it).
void ApplySkinToWorkspace(const TSkinApplyResult& result, const TSkinTargets& targets);

// The style sheet a workspace list gets from a skin folder's bitmaps; a bitmap
// the folder lacks keeps the one `view` shows now (remembered on the view).
QString ListStyleSheet(const std::string& folder, const TSkinApplyResult& result,
                       QAbstractItemView* view);

}  // namespace qln
