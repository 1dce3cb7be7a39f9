// The look over the real frame and workspace windows: packs and skins loaded
// the way the program loads them at start-up and for every new workspace.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QTreeView>
#include <filesystem>

#include "common/paths.h"
#include "looktestutil.h"
#include "settings/gui/skinapplier.h"
#include "settings/keys.h"
#include "settings/languagepack.h"
#include "settings/settingsprefix.h"
#include "settings/skin.h"
#include "settings/xmlconfig.h"
#include "shell/gui/frameform.h"
#include "shell/gui/qtuihost.h"
#include "workspace/gui/exbar.h"
#include "workspace/gui/form1.h"
#include "workspace/gui/propertiesform.h"
#include "workspace/gui/searchform.h"
#include "workspace/workspace.h"

using namespace qln;
using namespace qln::test;
namespace fs = std::filesystem;

namespace {

class FrameLook : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    fs::copy(std::string(QUILLON_PROGRAM_DIR) + "/languages", home.File("languages"),
             fs::copy_options::recursive);
    fs::copy(std::string(QUILLON_PROGRAM_DIR) + "/skins", home.File("skins"),
             fs::copy_options::recursive);
    SetAppPath(home.Path());
    ClearLog();
    SkinState() = TSkinState{};
  }
  void TearDown() override {
    if (frame) {
      frame->close();
      QApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      frame.reset();
    }
    QApplication::processEvents();
    LoadLanguagePack(LanguagePackFile("English"));
    SkinState() = TSkinState{};
    SetAppPath({});
  }
  // The settings a user left: a language chosen by hand and a skin.
  void Settings(const std::string& language, const std::string& skin) {
    TXMLConfig c(SettingsFileName());
    WriteSetting(c, SettingsPrefix(), keys::kOverrideLanguage, true);
    WriteSetting(c, SettingsPrefix(), keys::kLanguage, language);
    WriteSetting(c, SettingsPrefix(), keys::kSkin, skin);
    c.Flush();
  }
  void Start() {
    frame = std::make_unique<TFrameForm>();
    frame->WorkspaceFactory = [](TFrameForm& f) -> TWorkspaceForm* { return new TForm1(f); };
    frame->Host().MessageHook = [this](const std::string& text, const std::string&, TMsgKind,
                                       TMsgButtons) {
      asked.push_back(text);
      return mrNo;
    };
    frame->resize(1100, 700);
    frame->show();
    QApplication::processEvents();
  }
  TForm1* NewWorkspace() {
    auto* ws = static_cast<TForm1*>(frame->NewMediaWorkspace());
    QApplication::processEvents();
    return ws;
  }
  template <class T = QObject>
  T* In(QObject* window, const char* name) {
    return window->findChild<T*>(name);
  }

  TTempDir home;
  std::unique_ptr<TFrameForm> frame;
  std::vector<std::string> asked;
};

TEST_F(FrameLook, PackWithOneChangedCaptionAndOneUnknownComponent) {
  fs::create_directories(home.File("languages/Test"));
  {
    TXMLConfig pack(home.File("languages/Test/data.xml"));
    pack.WriteValue("Data.Form7.Button1.Caption", "Find it");
    pack.WriteValue("Data.Form7.Button99.Caption", "Nobody");
    pack.WriteValue("Data.Form13.Label7.Caption", "changed rights");
    pack.Flush();
  }
  Settings("Test", "QLN");
  Start();
  TForm7* search = SearchWindow();
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(In<QAbstractButton>(search, "Button1")->text(), "Find it");
  // Everything else comes from English.
  EXPECT_EQ(In<QAbstractButton>(search, "Button3")->text(), "Search again");
  EXPECT_EQ(In<QLabel>(PropertiesWindow(), "Label1")->text(), "Filetype:");
  EXPECT_TRUE(LogHas("Form7.Button99: this component of data.xml does not exist (old version?)"));
  int warnings = 0;
  for (const TLogEntry& e : LogEntries()) warnings += e.level == LogWarning;
  EXPECT_EQ(warnings, 1);
  // The about box's fixed labels are never changed.
  QWidget* about = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "Form13") about = w;
  ASSERT_NE(about, nullptr);
  EXPECT_NE(In<QLabel>(about, "Label7")->text(), "changed rights");
}

TEST_F(FrameLook, GermanPackOnWorkspaceWindowsAndMessages) {
  Settings("German", "Forest");
  Start();
  EXPECT_EQ(LanguageText(107),
            "Es wurden keine weiteren Treffer gefunden. Erneut beim ersten Eintrag beginnen?");
  TForm1* ws = NewWorkspace();
  ASSERT_NE(ws, nullptr);
  EXPECT_EQ(ws->windowTitle().toStdString(), "Medien-Arbeitsbereich 1");
  EXPECT_EQ(ws->Action("Search1")->text(), "Suchen");
  EXPECT_EQ(ws->Action("Properties1")->text(), "Eigenschaften");
  EXPECT_EQ(ws->StatusGroup()->Title(), "Status");
  EXPECT_EQ(ws->TasksGroup()->Title(), "Aufgaben");
  // A second workspace gets the workspace captions too.
  TForm1* second = NewWorkspace();
  EXPECT_EQ(second->windowTitle().toStdString(), "Medien-Arbeitsbereich 2");
  EXPECT_EQ(second->Action("Searchagain1")->text(), "Weitersuchen");
  // Column captions from the language texts.
  ws->Workspace().RebuildColumns();
  EXPECT_EQ(ws->Workspace().VisibleColumnCaption(0), "Dateiname");
  // Tool windows in German, and their messages.
  EXPECT_EQ(In<QAbstractButton>(SearchWindow(), "Button3")->text(), "Weitersuchen");
  EXPECT_EQ(In<QAbstractButton>(PropertiesWindow(), "CheckBox1")->text(), "Schreibgeschützt");
  ws->Activated();
  SearchWindow()->Edit1()->setText("nichts");
  SearchWindow()->Search();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], LanguageText(107));
  // No component of the German pack is missing from the program's windows.
  for (const TLogEntry& e : LogEntries()) EXPECT_NE(e.level, LogWarning) << e.message;

  // The skin: the workspace list in Forest's colours, the log toggle too.
  EXPECT_EQ(SkinState().SkinAccentColor, MakeSkinColor(38, 96, 64));
  EXPECT_EQ(ws->ListView2()->palette().color(QPalette::Highlight), QColor(38, 96, 64));
  EXPECT_TRUE(second->ListView2()->styleSheet().contains("Forest/check.bmp"));
  EXPECT_EQ(In<QWidget>(frame.get(), "Panel3")->palette().color(QPalette::Window),
            QColor(38, 96, 64));
  // The bar's group headers in the palette's header colour.
  EXPECT_TRUE(ws->StatusGroup()->findChild<QWidget*>("GroupHeader")->styleSheet().contains(
      "#e4eee2"));
}

TEST_F(FrameLook, SearchAndPropertiesFromTheWorkspaceMenus) {
  Settings("English", "QLN");
  Start();
  TForm1* ws = NewWorkspace();
  ws->Activated();
  for (const char* f : {"tags/cbr128.mp3", "tags2/flac_tags.flac", "tags2/ogg_stereo.ogg"})
    ReadFileIntoRow(ws->Workspace(), DataPath(f), -1);
  QApplication::processEvents();
  // "Search again" with an empty search text opens the window.
  ws->Action("Searchagain1")->trigger();
  EXPECT_TRUE(SearchWindow()->isVisible());
  SearchWindow()->Edit1()->setText("flac");
  EXPECT_EQ(SearchWindow()->Search(), 1);
  EXPECT_TRUE(ws->Workspace().Highlighted(1));
  ws->SyncSelectionFromWorkspace();
  // "Properties" opens the window on the highlighted row (modal: closed from a timer).
  QTimer::singleShot(0, [] {
    if (TForm5* f = PropertiesWindow()) f->accept();
  });
  ws->Action("Properties1")->trigger();
  EXPECT_EQ(PropertiesWindow()->Properties().name, "flac_tags.flac");
}

// Not a test: the screenshots in docs/ (run under Xvfb with
// --gtest_also_run_disabled_tests --gtest_filter=*Screenshots*).
TEST_F(FrameLook, DISABLED_Screenshots) {
  Settings("German", "Forest");
  const std::string docs = std::string(QUILLON_SOURCE_DIR) + "/docs/";
  auto shot = [&](const char* name) {
    for (int i = 0; i < 30; ++i) {
      QApplication::processEvents();
      QThread::msleep(20);
    }
    QProcess::execute("import", {"-window", "root", QString::fromStdString(docs + name)});
  };
  Start();
  frame->move(0, 0);
  frame->resize(1280, 780);
  TForm1* ws = NewWorkspace();
  ws->Activated();
  for (const auto& e : fs::directory_iterator(DataPath("tags2")))
    if (e.path().extension() != ".py" && e.path().extension() != ".sh")
      ReadFileIntoRow(ws->Workspace(), e.path().string(), -1);
  ReadFileIntoRow(ws->Workspace(), DataPath("tags/cbr128.mp3"), -1);
  ReadFileIntoRow(ws->Workspace(), DataPath("tags/vbr.mp3"), -1);
  ws->Workspace().RebuildColumns();
  for (int r : {1, 4}) ws->Workspace().SetChecked(r, true);
  shot("german_forest.png");
  SearchWindow()->Edit1()->setText("ogg stereo");
  SearchWindow()->move(700, 200);
  SearchWindow()->show();
  SearchWindow()->Search();
  shot("search_window.png");
  SearchWindow()->hide();
  std::vector<TRowFields> rows{FixtureRow("tags/vbr.mp3")};
  PropertiesWindow()->Fill(rows);
  PropertiesWindow()->PageControl1()->setCurrentIndex(1);
  PropertiesWindow()->move(450, 150);
  PropertiesWindow()->show();
  WaitFor([] { return !PropertiesWindow()->ChecksumsPending(); });
  shot("properties_window.png");
  PropertiesWindow()->hide();
}

}  // namespace
