/*
 * A modal dialog for choosing a folder to add files from, with a second page of search options:
 * file types, subfolders, text in the file name and size limits. The folder tree and the editable
 * path combo keep each other in step. Clicking a tree node writes its path into the combo, and
 * typing an existing directory path selects and scrolls to it in the tree. Execute returns to the
 * first page and clears the chosen folder before running the dialog. OK checks the folder and
 * moves it to the front of the recent list, and Options and History read the widgets back
 * afterwards.
 */
#include "workspace/gui/form8.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <filesystem>

#include "common/language.h"
#include "common/system.h"
#include "common/uihost.h"

namespace qln {

namespace {
// The check boxes of the "Search for" group in the options' type order.
struct TTypeBox {
  const char* name;
  const char* caption;
};
// Options copies the checked states into the option types index for index, so this order matters.
// The grid puts four boxes per row, so index 5 lands at row 1, column 1.
const TTypeBox kTypeBoxes[12] = {
    {"CheckBox3", ".mp3"},  {"CheckBox13", ".mp2"}, {"CheckBox14", ".mp1"},
    {"CheckBox4", ".ogg"},  {"CheckBox5", ".wma"},  {"CheckBox10", ".ape"},
    {"CheckBox11", ".mpc"}, {"CheckBox12", ".vqf"}, {"CheckBox9", ".aac"},
    {"CheckBox8", ".flac"}, {"CheckBox15", ".cda"}, {"CheckBox17", ".asf"},
};

// Creates a label owned by parent and gives it an object name.
QLabel* Label(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}
}  // namespace

TForm8::TForm8(QWidget* parent) : QDialog(parent) {
  setObjectName("Form8");
  setWindowTitle(QApplication::applicationName());
  setWindowIcon(QApplication::windowIcon());
  setModal(true);
  resize(480, 460);
  auto* v = new QVBoxLayout(this);

  auto* header = new QWidget(this);
  header->setObjectName("Panel1");
  auto* hv = new QVBoxLayout(header);
  QLabel* title = Label(header, "Label1", "Add files by folder");
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  hv->addWidget(title);
  hv->addWidget(Label(header, "Label2", "Please choose a folder you like to search for information"));
  v->addWidget(header);

  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl1");
  auto* folderPage = new QWidget;
  folderPage->setObjectName("TabSheet1");
  auto* fv = new QVBoxLayout(folderPage);
  fv->addWidget(Label(folderPage, "Label3", "Please enter the path you like to search in."));
  comboBox1_ = new QComboBox(folderPage);
  comboBox1_->setObjectName("ComboBox1");
  comboBox1_->setEditable(true);
  comboBox1_->setInsertPolicy(QComboBox::NoInsert);
  // The combo keeps at most 10 recent folders. NoInsert keeps typed text out of the list until
  // OkClicked adds it.
  comboBox1_->setMaxCount(10);
  fv->addWidget(comboBox1_);
  shellTreeView1_ = new QTreeView(folderPage);
  shellTreeView1_->setObjectName("ShellTreeView1");
  folders_ = new QFileSystemModel(this);
  // Only directories, without the dot entries, appear in the tree. The loop below hides every
  // column after the name column.
  folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  folders_->setRootPath(QDir::rootPath());
  shellTreeView1_->setModel(folders_);
  for (int c = 1; c < folders_->columnCount(); ++c) shellTreeView1_->hideColumn(c);
  shellTreeView1_->setHeaderHidden(true);
  // The tree starts at the home folder. Execute falls back to the first root entry only when no
  // current index is set.
  shellTreeView1_->setCurrentIndex(folders_->index(QDir::homePath()));
  fv->addWidget(shellTreeView1_, 1);
  connect(shellTreeView1_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    comboBox1_->setEditText(folders_->filePath(index));
  });
  connect(comboBox1_, &QComboBox::editTextChanged, this, &TForm8::PathChanged);
  pages_->addTab(folderPage, "Folder");

  auto* optionsPage = new QWidget;
  optionsPage->setObjectName("TabSheet2");
  auto* ov = new QVBoxLayout(optionsPage);
  auto* types = new QGroupBox("Search for", optionsPage);
  types->setObjectName("GroupBox1");
  auto* tg = new QGridLayout(types);
  // All 12 type boxes start checked, so by default every type is searched for.
  for (int i = 0; i < 12; ++i) {
    auto* box = new QCheckBox(kTypeBoxes[i].caption, types);
    box->setObjectName(kTypeBoxes[i].name);
    box->setChecked(true);
    tg->addWidget(box, i / 4, i % 4);
    typeBoxes_.push_back(box);
  }
  ov->addWidget(types);
  checkBox2_ = new QCheckBox("Search in Subfolders", optionsPage);
  checkBox2_->setObjectName("CheckBox2");
  checkBox2_->setChecked(true);
  ov->addWidget(checkBox2_);
  checkBox23_ = new QCheckBox("Search for files with following text in filename", optionsPage);
  checkBox23_->setObjectName("CheckBox23");
  ov->addWidget(checkBox23_);
  edit1_ = new QLineEdit(optionsPage);
  edit1_->setObjectName("Edit1");
  ov->addWidget(edit1_);
  // Builds one size-limit row of check box, spin box and "KB" label. The new widgets are stored
  // through the reference parameters, which sets the members passed in.
  auto sizeRow = [&](QCheckBox*& box, QSpinBox*& spin, const char* boxName, const char* caption,
                     const char* spinName, const char* kbName) {
    auto* row = new QHBoxLayout;
    box = new QCheckBox(caption, optionsPage);
    box->setObjectName(boxName);
    spin = new QSpinBox(optionsPage);
    spin->setObjectName(spinName);
    // Sizes are in KB, from 0 up to 2^30, in steps of 512.
    spin->setRange(0, 1 << 30);
    spin->setSingleStep(512);
    row->addWidget(box);
    row->addWidget(spin);
    row->addWidget(Label(optionsPage, kbName, "KB"));
    row->addStretch();
    ov->addLayout(row);
  };
  sizeRow(checkBox24_, spinEdit1_, "CheckBox24", "Search for files with a minimum size of",
          "SpinEdit1", "Label4");
  sizeRow(checkBox25_, spinEdit2_, "CheckBox25", "Search for files with a maximum size of",
          "SpinEdit2", "Label5");
  ov->addStretch();
  pages_->addTab(optionsPage, "Options");
  v->addWidget(pages_, 1);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("Button1");
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("Button2");
  connect(ok, &QPushButton::clicked, this, &TForm8::OkClicked);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  v->addWidget(buttons);
}

TAddFolderOptions TForm8::Options() const {
  TAddFolderOptions o;
  for (size_t i = 0; i < typeBoxes_.size(); ++i) o.types[i] = typeBoxes_[i]->isChecked();
  o.subfolders = checkBox2_->isChecked();
  o.useMask = checkBox23_->isChecked();
  o.mask = edit1_->text().toStdString();
  o.useMinSize = checkBox24_->isChecked();
  o.minSizeKB = spinEdit1_->value();
  o.useMaxSize = checkBox25_->isChecked();
  o.maxSizeKB = spinEdit2_->value();
  return o;
}

std::vector<std::string> TForm8::History() const {
  std::vector<std::string> out;
  // Items are read in list order, which OkClicked arranges newest first.
  for (int i = 0; i < comboBox1_->count(); ++i) out.push_back(comboBox1_->itemText(i).toStdString());
  return out;
}

void TForm8::SetHistory(const std::vector<std::string>& folders) {
  // The edit text is saved first because clear() would wipe it. At most 10 entries are added and
  // the rest of the list is dropped.
  const QString text = comboBox1_->currentText();
  comboBox1_->clear();
  for (const std::string& f : folders) {
    if (comboBox1_->count() >= 10) break;
    comboBox1_->addItem(QString::fromStdString(f));
  }
  comboBox1_->setEditText(text);
}

bool TForm8::Execute() {
  pages_->setCurrentIndex(0);
  // When the tree has no current item, the first entry under its root becomes current.
  if (QModelIndex first = folders_->index(0, 0, shellTreeView1_->rootIndex()); first.isValid() &&
      !shellTreeView1_->currentIndex().isValid())
    shellTreeView1_->setCurrentIndex(first);
  // chosen_ is cleared first so a cancelled run leaves it empty.
  chosen_.clear();
  return exec() == QDialog::Accepted;
}

void TForm8::OkClicked() {
  // The text goes through ExpandSystemVars before the directory check. The error-code form of
  // is_directory returns false on failure instead of throwing. Empty or non-directory text shows
  // message 106 and keeps the dialog open.
  const std::string text = ExpandSystemVars(comboBox1_->currentText().toStdString());
  std::error_code ec;
  if (text.empty() || !std::filesystem::is_directory(text, ec)) {
    UIHost().MessageBox(LanguageText(106), QApplication::applicationName().toStdString(), mkError,
                        mbOK);
    return;
  }
  // The folder goes to the top of the recent folders, at most 10 are kept.
  const QString folder = QString::fromStdString(text);
  std::vector<std::string> history = History();
  // Any earlier copy of the folder is removed before it goes to the front. For example, [a, b, c]
  // with OK on b gives [b, a, c]. A new folder added to 10 stored ones pushes the tenth off.
  std::erase(history, text);
  history.insert(history.begin(), text);
  if (history.size() > 10) history.resize(10);
  SetHistory(history);
  // SetHistory restored the old edit text, so the expanded folder is set again before accepting.
  comboBox1_->setEditText(folder);
  chosen_ = text;
  accept();
}

void TForm8::PathChanged(const QString& text) {
  // Texts of up to two characters, and paths that are not existing directories, are ignored. A
  // path the model has no index for leaves the tree unchanged.
  if (text.size() <= 2 || !QFileInfo(text).isDir()) return;
  QModelIndex index = folders_->index(text);
  if (!index.isValid()) return;
  shellTreeView1_->setCurrentIndex(index);
  shellTreeView1_->scrollTo(index);
}

}  // namespace qln
