// The file properties window: the file facts of the highlighted rows and, for
// one file, the details the format readers give. Shown modally; the CRC-32 and
// MD5 of an MPEG file are computed on a worker thread and filled in when done,
// so a large file does not freeze the window.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "workspace/fileproperties.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTreeWidget;

namespace qln {

class TWorkspace;
struct TChecksumJob;

class TForm5 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm5(QWidget* parent = nullptr);
  ~TForm5() override;

  // Fills the window for these rows (the highlighted rows, in list order);
  // false when there is nothing to show.
  bool Fill(const std::vector<TRowFields>& rows);
  // Fill, then show modally.
  void ShowProperties(const std::vector<TRowFields>& rows);
  // The workspace's "Properties" command: its highlighted rows.
  void ShowProperties(const TWorkspace& ws);

  const TFileProperties& Properties() const { return props_; }
  bool ChecksumsPending() const { return pending_; }
  QTabWidget* PageControl1() const { return pageControl1_; }
  QTreeWidget* ListView1() const { return listView1_; }
  QLineEdit* EditField(int n) const;  // 1..5
  QCheckBox* CheckBox1() const { return checkBox1_; }
  QCheckBox* CheckBox2() const { return checkBox2_; }
  // The "Copy to Clipboard" entry as the pop-up menu would show it now.
  bool CopyVisible() const;
  void CopyToClipboard();

 signals:
  void ChecksumsDone();

 private:
  void StartChecksums();
  void ChecksumsArrived(unsigned generation, const TChecksums& sums);
  void CancelChecksums();

  TFileProperties props_;
  bool pending_ = false;
  unsigned generation_ = 0;
  std::shared_ptr<TChecksumJob> job_;

  QTabWidget* pageControl1_ = nullptr;
  QWidget* tabSheet1_ = nullptr;
  QWidget* tabSheet2_ = nullptr;
  QLabel* image1_ = nullptr;
  QLineEdit* edits_[5] = {};
  QLabel* label5_ = nullptr;  // "Attributes:"
  QCheckBox* checkBox1_ = nullptr;
  QCheckBox* checkBox2_ = nullptr;
  QTreeWidget* listView1_ = nullptr;
  QMenu* popupMenu1_ = nullptr;
  QAction* copytoClipboard1_ = nullptr;
};

// The program's one properties window (created at start-up; nullptr before).
TForm5* PropertiesWindow();
void SetPropertiesWindow(TForm5* form);

}  // namespace qln
