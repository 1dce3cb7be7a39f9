/*
 * Builds and fills the modal properties window. Fill gathers the facts of the given rows through
 * CollectFileProperties and writes them into the "Default" page and, for one file, the "Details"
 * list; it may then start a detached thread for the checksums. That thread and the window share a
 * TChecksumJob. The window clears the job's receiver and sets cancel whenever it refills or is
 * destroyed. A generation number, raised on each fill, lets ChecksumsArrived drop results that
 * belong to an earlier fill.
 */
#include "workspace/gui/propertiesform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <mutex>
#include <thread>

#include "common/helpers.h"
#include "workspace/workspace.h"

namespace qln {

// Shared by the window and its worker: the window cuts the link before it goes
// or refills, so a worker that finishes late never reaches a window that is gone.
struct TChecksumJob {
  // The worker holds this lock while it checks the receiver and queues its result, and
  // CancelChecksums holds it while clearing the receiver, so the two never interleave.
  std::mutex lock;
  TForm5* receiver = nullptr;
  std::atomic<bool> cancel{false};
};

namespace {
TForm5* gPropertiesWindow = nullptr;

template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}

// Finds an icon from the extension alone, through a dummy file name. It tries the theme's specific
// icon, then the generic one, then the style's plain file icon.
QIcon TypeIcon(const QString& type) {
  static QMimeDatabase db;
  const QMimeType mime = db.mimeTypeForFile("file." + type.toLower(), QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(mime.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(mime.genericIconName());
  if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  return icon;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TForm5* PropertiesWindow() { return gPropertiesWindow; }
void SetPropertiesWindow(TForm5* form) { gPropertiesWindow = form; }

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
  setObjectName("Form5");
  setModal(true);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  auto* v = new QVBoxLayout(this);
  pageControl1_ = Named(new QTabWidget(this), "PageControl1");
  v->addWidget(pageControl1_);

  tabSheet1_ = Named(new QWidget, "TabSheet1");
  auto* page = new QVBoxLayout(tabSheet1_);
  auto* top = new QHBoxLayout;
  image1_ = Named(new QLabel(tabSheet1_), "Image1");
  image1_->setFixedSize(40, 40);
  top->addWidget(image1_);
  const char* editNames[5] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5"};
  for (int i = 0; i < 5; ++i) {
    edits_[i] = Named(new QLineEdit(tabSheet1_), editNames[i]);
    edits_[i]->setReadOnly(true);
    // Only the name field keeps a frame; the other fields read as plain text beside their labels.
    edits_[i]->setFrame(i == 0);
  }
  top->addWidget(edits_[0], 1);
  page->addLayout(top);
  auto* form = new QFormLayout;
  form->addRow(Named(new QLabel("Filetype:", tabSheet1_), "Label1"), edits_[1]);
  form->addRow(Named(new QLabel("Location:", tabSheet1_), "Label2"), edits_[2]);
  form->addRow(Named(new QLabel("Size:", tabSheet1_), "Label3"), edits_[3]);
  form->addRow(Named(new QLabel("Created:", tabSheet1_), "Label4"), edits_[4]);
  label5_ = Named(new QLabel("Attributes:", tabSheet1_), "Label5");
  auto* attrs = new QHBoxLayout;
  checkBox1_ = Named(new QCheckBox("Readonly", tabSheet1_), "CheckBox1");
  checkBox2_ = Named(new QCheckBox("Hidden", tabSheet1_), "CheckBox2");
  // Hiding a file here means a leading "." in its name: the window renames nothing.
  checkBox2_->setEnabled(false);
  attrs->addWidget(checkBox1_);
  attrs->addWidget(checkBox2_);
  attrs->addStretch();
  form->addRow(label5_, attrs);
  page->addLayout(form);
  page->addStretch();
  pageControl1_->addTab(tabSheet1_, "Default");

  tabSheet2_ = Named(new QWidget, "TabSheet2");
  auto* dl = new QVBoxLayout(tabSheet2_);
  listView1_ = Named(new QTreeWidget(tabSheet2_), "ListView1");
  listView1_->setColumnCount(2);
  listView1_->setHeaderHidden(true);
  listView1_->setRootIsDecorated(false);
  listView1_->setColumnWidth(0, 135);
  listView1_->setColumnWidth(1, 154);
  listView1_->header()->setStretchLastSection(true);
  listView1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  listView1_->setContextMenuPolicy(Qt::CustomContextMenu);
  dl->addWidget(listView1_);
  pageControl1_->addTab(tabSheet2_, "Details");

  popupMenu1_ = Named(new QMenu(this), "PopupMenu1");
  copytoClipboard1_ = popupMenu1_->addAction("Copy to Clipboard");
  copytoClipboard1_->setObjectName("CopytoClipboard1");
  connect(copytoClipboard1_, &QAction::triggered, this, &TForm5::CopyToClipboard);
  connect(listView1_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    copytoClipboard1_->setVisible(CopyVisible());
    popupMenu1_->popup(listView1_->viewport()->mapToGlobal(p));
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* close = Named(new QPushButton("Close", this), "Button1");
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(close);
  v->addLayout(buttons);

  // Read-only: the owner's write permission, set at once (the file is the
  // location and the name as the window shows them).
  connect(checkBox1_, &QCheckBox::clicked, this, [this](bool on) {
    // With several rows the location and name fields do not name one file, so the box does
    // nothing; Fill also hides it then.
    if (!props_.single) return;
    SetFileReadOnly(edits_[2]->text().toStdString() + "/" + edits_[0]->text().toStdString(), on);
  });
  // Wide enough for an MD5 value in full.
  resize(470, 440);
}

TForm5::~TForm5() { CancelChecksums(); }

// One-based: EditField(1) is the name field edits_[0] and EditField(5) the created date; 0 or 6
// give nullptr.
QLineEdit* TForm5::EditField(int n) const { return n >= 1 && n <= 5 ? edits_[n - 1] : nullptr; }

// Clears the receiver under the lock, so a running worker has nothing to report to. Dropping job_
// leaves the shared job alive until the worker ends.
void TForm5::CancelChecksums() {
  if (!job_) return;
  std::lock_guard<std::mutex> g(job_->lock);
  job_->receiver = nullptr;
  job_->cancel = true;
  job_.reset();
  pending_ = false;
}

bool TForm5::Fill(const std::vector<TRowFields>& rows) {
  // Stops any earlier job first. The generation moves on even when collecting fails, so no older
  // checksum result is applied.
  CancelChecksums();
  ++generation_;
  TFileProperties p;
  if (!CollectFileProperties(rows, p)) return false;
  props_ = std::move(p);

  // Tab 1 is "Details"; it and the attributes apply to one file only.
  pageControl1_->setTabVisible(1, props_.single);
  label5_->setVisible(props_.single);
  checkBox1_->setVisible(props_.single);
  checkBox2_->setVisible(props_.single);
  pageControl1_->setCurrentIndex(0);

  setWindowTitle(Q(props_.caption));
  edits_[0]->setText(Q(props_.name));
  edits_[1]->setText(Q(props_.type));
  edits_[2]->setText(Q(props_.location));
  edits_[3]->setText(Q(props_.size));
  edits_[4]->setText(Q(props_.created));
  const QIcon icon = TypeIcon(Q(props_.iconType));
  image1_->setPixmap(icon.pixmap(32, 32));
  setWindowIcon(icon);
  // Brings the start of each field into view when its text is longer than the field.
  for (auto* e : edits_) e->setCursorPosition(0);

  checkBox1_->setChecked(props_.readOnly);
  checkBox2_->setChecked(props_.hidden);

  listView1_->clear();
  for (const TDetailRow& r : props_.details) {
    auto* item = new QTreeWidgetItem(listView1_, {Q(r.name), Q(r.value)});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  }
  // Starts only for a single file whose details have a CRC row; the result later fills that row
  // and the MD5 row.
  if (props_.single && props_.crcRow >= 0) StartChecksums();
  return true;
}

void TForm5::StartChecksums() {
  job_ = std::make_shared<TChecksumJob>();
  job_->receiver = this;
  pending_ = true;
  // The worker gets its own copies of the path and generation and shares only the job, so it never
  // touches props_.
  std::thread([job = job_, path = props_.path, gen = generation_] {
    TChecksums sums;
    FileChecksums(path, sums, &job->cancel);
    std::lock_guard<std::mutex> g(job->lock);
    // A cancelled or orphaned job drops its result. Queuing with the window as context runs
    // ChecksumsArrived on the window's thread.
    if (!job->receiver || job->cancel) return;
    QMetaObject::invokeMethod(
        job->receiver, [r = job->receiver, gen, sums] { r->ChecksumsArrived(gen, sums); },
        Qt::QueuedConnection);
  }).detach();
}

void TForm5::ChecksumsArrived(unsigned generation, const TChecksums& sums) {
  // A result from an earlier Fill is ignored, and the current job stays pending.
  if (generation != generation_) return;
  pending_ = false;
  job_.reset();
  auto set = [&](int row, const std::string& value) {
    // A row index of -1, or one past the list, is skipped, so a missing MD5 row leaves the CRC
    // update alone.
    if (row < 0 || row >= static_cast<int>(props_.details.size())) return;
    props_.details[static_cast<size_t>(row)].value = value;
    if (QTreeWidgetItem* item = listView1_->topLevelItem(row)) item->setText(1, Q(value));
  };
  set(props_.crcRow, sums.crc32);
  set(props_.md5Row, sums.md5);
  emit ChecksumsDone();
}

void TForm5::ShowProperties(const std::vector<TRowFields>& rows) {
  if (Fill(rows)) exec();
}

void TForm5::ShowProperties(const TWorkspace& ws) {
  std::vector<TRowFields> rows;
  // Each marked row becomes one TRowFields, with fields 0 to kFieldCount-1 read in order.
  for (int r : ws.ItemsOf(TItemSet::Marked)) {
    TRowFields f;
    for (int i = 0; i < kFieldCount; ++i) f[static_cast<size_t>(i)] = ws.GetField(r, i);
    rows.push_back(std::move(f));
  }
  ShowProperties(rows);
}

bool TForm5::CopyVisible() const {
  const QList<QTreeWidgetItem*> sel = listView1_->selectedItems();
  // True only when exactly one row is selected and its value column has text, as a filled checksum
  // has.
  return sel.size() == 1 && !sel.front()->text(1).isEmpty();
}

void TForm5::CopyToClipboard() {
  if (!CopyVisible()) return;
  QApplication::clipboard()->setText(listView1_->selectedItems().front()->text(1));
}

}  // namespace qln
