/*
 * Lists and starts the desktop applications that handle a file extension, through GIO.
 * OpenWithApps guesses a content type from a made-up file name and collects the visible handlers,
 * default first. LaunchOpenWith finds an application again by its id among all installed ones and
 * hands it one file.
 */
#include "workspace/gui/openwith.h"

#include <gio/gio.h>

namespace qln {

namespace {
std::string Text(const char* s) { return s ? s : ""; }
}  // namespace

std::vector<TOpenWithApp> OpenWithApps(const std::string& ext) {
  std::vector<TOpenWithApp> out;
  std::string lower;
  // Lowercases ASCII letters only, so "MP3" becomes "mp3" and the guess is made for "x.mp3"; other
  // bytes pass unchanged.
  for (char c : ext) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(("x." + lower).c_str(), nullptr, 0, &uncertain);
  if (!type) return out;
  GAppInfo* def = g_app_info_get_default_for_type(type, FALSE);
  GList* all = g_app_info_get_all_for_type(type);
  // Skips null entries, hidden ones and ids already listed, so the default, which the full list
  // also holds, appears once, at the front.
  auto add = [&out](GAppInfo* app) {
    if (!app || !g_app_info_should_show(app)) return;
    TOpenWithApp a;
    a.id = Text(g_app_info_get_id(app));
    for (const TOpenWithApp& o : out)
      if (o.id == a.id) return;
    a.name = Text(g_app_info_get_display_name(app));
    a.command = Text(g_app_info_get_commandline(app));
    if (GIcon* icon = g_app_info_get_icon(app)) {
      gchar* s = g_icon_to_string(icon);
      a.icon = Text(s);
      g_free(s);
    }
    out.push_back(a);
  };
  add(def);
  for (GList* l = all; l; l = l->next) add(G_APP_INFO(l->data));
  g_list_free_full(all, g_object_unref);
  if (def) g_object_unref(def);
  g_free(type);
  return out;
}

bool LaunchOpenWith(const std::string& id, const std::string& path) {
  GList* all = g_app_info_get_all();
  GAppInfo* app = nullptr;
  for (GList* l = all; l; l = l->next)
    if (Text(g_app_info_get_id(G_APP_INFO(l->data))) == id) {
      // Takes its own reference before the list is freed, since freeing the list drops the list's
      // references.
      app = G_APP_INFO(g_object_ref(l->data));
      break;
    }
  g_list_free_full(all, g_object_unref);
  if (!app) return false;
  GFile* file = g_file_new_for_path(path.c_str());
  GList files{};
  files.data = file;
  GError* error = nullptr;
  gboolean ok = g_app_info_launch(app, &files, nullptr, &error);
  if (error) g_error_free(error);
  g_object_unref(file);
  g_object_unref(app);
  return ok;
}

}  // namespace qln
