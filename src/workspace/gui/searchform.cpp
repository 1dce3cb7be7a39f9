/*
 * Builds the non-modal search window and runs its searches on a workspace chosen at call time.
 * Each search first copies the text, the case option and the and/or choice into the kept
 * TSearchState. That state then finds a row, and RowFound is emitted only for a hit. A file-level
 * pointer holds the program's one window.
 */
#include "workspace/gui/searchform.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "workspace/workspace.h"

namespace qln {

namespace {
TForm7* gSearchWindow = nullptr;

template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}
}  // namespace

TForm7* SearchWindow() { return gSearchWindow; }
void SetSearchWindow(TForm7* form) { gSearchWindow = form; }

TForm7::TForm7(QWidget* parent) : QDialog(parent) {
  setObjectName("Form7");
  setWindowTitle(QApplication::applicationName());
  setWindowIcon(QApplication::windowIcon());
  setModal(false);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 8);

  // The header: a light band with the window's title and what it is for.
  auto* header = Named(new QFrame(this), "Panel1");
  header->setAutoFillBackground(true);
  header->setBackgroundRole(QPalette::Base);
  header->setFrameShape(QFrame::StyledPanel);
  auto* hl = new QVBoxLayout(header);
  auto* title = Named(new QLabel("Search", header), "Label1");
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  hl->addWidget(title);
  hl->addWidget(Named(new QLabel("Here you can search for information", header), "Label2"));
  v->addWidget(header);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(10, 4, 10, 0);
  body->addWidget(Named(new QLabel("Search string", this), "Label3"));
  edit1_ = Named(new QLineEdit(this), "Edit1");
  body->addWidget(edit1_);
  checkBox2_ = Named(new QCheckBox("Case-sensitive", this), "CheckBox2");
  body->addWidget(checkBox2_);
  auto* group = Named(new QGroupBox("Combination", this), "GroupBox1");
  auto* gl = new QHBoxLayout(group);
  radioButton1_ = Named(new QRadioButton("and", group), "RadioButton1");
  radioButton2_ = Named(new QRadioButton("or", group), "RadioButton2");
  radioButton1_->setChecked(true);
  gl->addWidget(radioButton1_);
  gl->addWidget(radioButton2_);
  gl->addStretch();
  body->addWidget(group);
  v->addLayout(body);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(10, 4, 10, 0);
  buttons->addStretch();
  button3_ = Named(new QPushButton("Search again", this), "Button3");
  button1_ = Named(new QPushButton("Search", this), "Button1");
  button2_ = Named(new QPushButton("Close", this), "Button2");
  button1_->setDefault(true);
  buttons->addWidget(button3_);
  buttons->addWidget(button1_);
  buttons->addWidget(button2_);
  v->addLayout(buttons);

  connect(button1_, &QPushButton::clicked, this, [this] { Search(); });
  connect(button3_, &QPushButton::clicked, this, [this] { SearchAgain(); });
  // close() hides the dialog rather than destroying it, so its text and state are there at the
  // next opening.
  connect(button2_, &QPushButton::clicked, this, &QDialog::close);
  setMinimumWidth(380);
}

TWorkspace* TForm7::Target() const {
  // A set WorkspaceProvider replaces the active workspace. Either may yield null, and then both
  // searches return -1 without touching the state.
  return WorkspaceProvider ? WorkspaceProvider() : ActiveWorkspace();
}

void TForm7::TakeOptions() {
  // Read afresh on every search, so edits made since the last search take effect, even for "Search
  // again".
  state_.text = edit1_->text().toStdString();
  state_.options.caseSensitive = checkBox2_->isChecked();
  // Only the "or" button is read; "and" is the checked default, so any other state means an
  // and-combination.
  state_.options.orCombination = radioButton2_->isChecked();
}

int TForm7::Finish(TWorkspace* ws, int row) {
  // A miss (-1) is returned but not announced.
  if (row >= 0) emit RowFound(ws, row);
  return row;
}

int TForm7::Search() {
  TWorkspace* ws = Target();
  if (!ws) return -1;
  TakeOptions();
  return Finish(ws, state_.Search(*ws));
}

int TForm7::SearchAgain() {
  TWorkspace* ws = Target();
  if (!ws) return -1;
  TakeOptions();
  // The question's "Yes" starts a new search from the top: the row it finds is
  // reported like any other hit.
  return Finish(ws, state_.SearchAgain(*ws));
}

void TForm7::SearchAgainCommand() {
  // With nothing to search for, the window is shown, brought forward and focused on the text field
  // instead.
  if (edit1_->text().isEmpty()) {
    show();
    raise();
    activateWindow();
    edit1_->setFocus();
    return;
  }
  SearchAgain();
}

}  // namespace qln
