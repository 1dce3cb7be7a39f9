// The frame window: start-up with and without settings, the start page and its
// commands, window management, the log panel and the exception handler.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <stdexcept>

#include "common/log.h"
#include "guitest.h"
#include "settings/settingsprefix.h"
#include "settings/xmlconfig.h"
#include "shell/gui/workspaceform.h"
#include "workspace/gui/form1.h"

namespace qln::test {
namespace {

namespace fs = std::filesystem;

bool LogHas(const std::string& part, int level) {
  for (const TLogEntry& e : LogEntries())
    if (e.level == level && e.message.find(part) != std::string::npos) return true;
  return false;
}

TEST(FrameStartup, NoSettingsFileStartsWithDefaultsAndClosingWritesIt) {
  TProgramHome home;
  ASSERT_FALSE(fs::exists(home.File("data.xml")));
  {
    TTestFrame t;
    EXPECT_TRUE(t.frame->StartPageShown());
    EXPECT_TRUE(t.frame->StartPage()->source().toLocalFile().endsWith("English/intro.html"));
    EXPECT_FALSE(t.frame->StartPage()->toPlainText().isEmpty());
    EXPECT_TRUE(t.frame->Workspaces().empty());
    EXPECT_EQ(t.frame->windowTitle(), "Quillon");
    // The start page shows no context menu.
    EXPECT_EQ(t.frame->StartPage()->contextMenuPolicy(), Qt::NoContextMenu);
    // The English pack's captions reached the windows.
    EXPECT_EQ(t.frame->findChild<QAction*>("Tile2")->text(), "Tile vertically");
    // The English pack reaches every component it names.
    EXPECT_FALSE(LogHas("does not exist", LogWarning));
    EXPECT_TRUE(LogHas("Loading language pack from data.xml", LogInfo));
    EXPECT_TRUE(LogHas("Quillon 3.", LogInfo));  // the about box's "initialized" line
    // The log panel holds every entry once, newest first.
    ASSERT_EQ(t.frame->LogList()->topLevelItemCount(), static_cast<int>(LogEntries().size()));
    EXPECT_EQ(t.frame->LogList()->topLevelItem(0)->text(2).toStdString(),
              LogEntries().front().message);
    // A workspace opened and closed applies the pack's workspace keys too.
    t.frame->NewMediaWorkspace();
    EXPECT_FALSE(LogHas("does not exist", LogWarning));
  }
  ASSERT_TRUE(fs::exists(home.File("data.xml")));
  TXMLConfig config(home.File("data.xml"));
  const std::string p = SettingsPrefix();
  // Configuration > qln > user, with the frame's and the workspace's keys below.
  EXPECT_EQ(config.ReadValue(p + ".form3.FlatCheckBox22.checked", "x"), "-1");
  EXPECT_EQ(config.ReadValue(p + ".form3.columns.i0.item", "x"), "10001");
  EXPECT_EQ(config.ReadValue(p + ".form3.columns.i10011.checked", "x"), "0");
  EXPECT_EQ(config.ReadValue(p + ".form3.flatcombobox2.itemindex", "x"), "1");
  EXPECT_EQ(config.ReadValue(p + ".form3.language", "x"), "English");
  EXPECT_EQ(config.ReadValue(p + ".skin", "x"), "QLN");
  EXPECT_EQ(config.ReadValue(p + ".form1.details1.checked", "x"), "-1");
  EXPECT_EQ(config.ReadValue(p + ".form1.font.name", "x"), "Tahoma");
  const std::string xml = ReadFileBytes(home.File("data.xml"));
  EXPECT_NE(xml.find("<Configuration>"), std::string::npos);
  EXPECT_NE(xml.find("<qln>"), std::string::npos);
}

TEST(FrameStartup, StartPageCommandsAndWindowMenu) {
  TProgramHome home;
  TTestFrame t;
  TFrameForm& f = *t.frame;
  // Unknown commands and the trailing "/" of a command.
  f.StartPageLinkClicked(QUrl("qln://nothing"));
  EXPECT_TRUE(f.Workspaces().empty());
  f.StartPageLinkClicked(QUrl("qln://NewMediaWorkspace/"));
  ASSERT_EQ(f.Workspaces().size(), 1u);
  EXPECT_FALSE(f.StartPageShown());
  EXPECT_EQ(f.Workspaces()[0]->Caption(), "Media Workspace 1");
  f.StartPageLinkClicked(QUrl("qln://openmwsonstart"));
  EXPECT_EQ(f.Settings().startupAction, 1);

  f.NewMediaWorkspace();
  ASSERT_EQ(f.Workspaces().size(), 2u);
  TWorkspaceForm* first = f.Workspaces()[0];
  TWorkspaceForm* second = f.Workspaces()[1];
  // Windows menu: five fixed entries, then one radio entry per workspace.
  QMenu* windows = f.findChild<QMenu*>("Windows1");
  ASSERT_EQ(windows->actions().size(), 7);
  // The workspace's own menus are merged into the bar.
  QStringList bar;
  for (QAction* a : f.menuBar()->actions()) bar << a->menu()->objectName();
  EXPECT_EQ(bar, QStringList({"File1", "Edit1", "View1", "Tools1", "Windows1", "Help1"}));

  qobject_cast<QWidget*>(first->parent())->close();
  QApplication::processEvents();
  EXPECT_FALSE(f.StartPageShown());
  ASSERT_EQ(windows->actions().size(), 6);
  EXPECT_EQ(windows->actions()[5]->text().toStdString(), second->Caption());
  qobject_cast<QWidget*>(second->parent())->close();
  QApplication::processEvents();
  EXPECT_TRUE(f.StartPageShown());
  EXPECT_EQ(windows->actions().size(), 5);
  EXPECT_EQ(f.menuBar()->actions().size(), 4);
}

TEST(FrameStartup, StartUpActionOpensAWorkspace) {
  TProgramHome home;
  {
    TTestFrame t;
    t.frame->Settings().startupAction = 1;
  }
  TTestFrame t;
  EXPECT_EQ(t.frame->Workspaces().size(), 1u);
  EXPECT_FALSE(t.frame->StartPageShown());
}

class EBoom : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TThrower : public QObject {
 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw EBoom("the command failed");
    return QObject::event(e);
  }
};

TEST(FrameLog, ExceptionBecomesOneErrorLineAndOpensTheLog) {
  TProgramHome home;
  TTestFrame t;
  TFrameForm& f = *t.frame;
  TWorkspaceForm* ws = f.NewMediaWorkspace();
  ASSERT_FALSE(f.LogShown());
  EXPECT_EQ(f.LogGlyph(), "5");
  const size_t before = LogEntries().size();
  TThrower thrower;
  QEvent event(QEvent::User);
  QApplication::sendEvent(&thrower, &event);  // must not terminate
  ASSERT_EQ(LogEntries().size(), before + 1);
  EXPECT_EQ(LogEntries().front().message, "EBoom: the command failed");
  EXPECT_EQ(LogEntries().front().level, LogError);
  EXPECT_EQ(LogEntries().front().window, ws->Caption());
  // The error opened the log panel and checked "Log window" in the workspace.
  EXPECT_TRUE(f.LogShown());
  EXPECT_EQ(f.LogGlyph(), "6");
  EXPECT_TRUE(static_cast<TForm1*>(ws)->Action("Logwindow1")->isChecked());
  QTreeWidget* list = f.LogList();
  ASSERT_GT(list->topLevelItemCount(), 0);
  EXPECT_EQ(list->topLevelItem(0)->text(2), "EBoom: the command failed");
  EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), ws->Caption());
  // The log file holds the line, newest first.
  const std::string file = ReadFileBytes(home.File("qln.log"));
  EXPECT_EQ(file.rfind("E > ", 0), 0u);
  EXPECT_NE(file.find(" > EBoom: the command failed\r\n"), std::string::npos);

  // A warning does not open a hidden log; "Delete Logs" empties the list, not the file.
  f.ToggleLogPanel();
  EXPECT_FALSE(f.LogShown());
  EXPECT_FALSE(static_cast<TForm1*>(ws)->Action("Logwindow1")->isChecked());
  AddLog("just a warning", LogWarning);
  EXPECT_FALSE(f.LogShown());
  f.findChild<QAction*>("DeleteLogs1")->trigger();
  EXPECT_EQ(list->topLevelItemCount(), 0);
  EXPECT_NE(ReadFileBytes(home.File("qln.log")).find("just a warning"), std::string::npos);
}

TEST(FrameStartup, DamagedSettingsFileIsLoggedAndKept) {
  TProgramHome home;
  WriteFileBytes(home.File("data.xml"), "<Configuration><qln>");
  {
    TTestFrame t;
    EXPECT_TRUE(t.frame->StartPageShown());
    EXPECT_TRUE(t.frame->LogShown());  // the error opened the log
  }
  EXPECT_EQ(ReadFileBytes(home.File("data.xml")), "<Configuration><qln>");
}

}  // namespace
}  // namespace qln::test
