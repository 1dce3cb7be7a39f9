// The item model of a workspace list: every cell, check box and icon is derived
// from the workspace's RowData when a view asks for it; nothing is copied.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QStringList>
#include <functional>

#include "workspace/workspace.h"

namespace qln {

// The mime type of rows dragged inside one list.
inline constexpr const char* kRowsMimeType = "application/x-quillon-rows";

class TWorkspaceModel : public QAbstractTableModel, public TWorkspaceObserver {
  Q_OBJECT

 public:
  TWorkspaceModel(TWorkspace& ws, QObject* parent = nullptr);
  ~TWorkspaceModel() override;

  TWorkspace& Workspace() const { return ws_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;

  // The icon of a file type from the desktop's icon theme (cached per type).
  static QIcon TypeIcon(const QString& type);

  // Rows of this list dropped before `target` (-1: at the end).
  std::function<void(int target)> RowsDropped;
  // Files and folders dropped from a file manager, in the order delivered.
  std::function<void(const QStringList& paths)> FilesDropped;

  // TWorkspaceObserver
  void RowsAboutToBeInserted(int first, int last) override;
  void RowsInserted(int first, int last) override;
  void RowsAboutToBeRemoved(int first, int last) override;
  void RowsRemoved(int first, int last) override;
  void RowsChanged(int first, int last) override;
  void LayoutAboutToChange() override;
  void LayoutChanged() override;
  void ModelAboutToReset() override;
  void ModelReset() override;
  void ColumnsChanged() override;
  void StatusChanged() override;
  void UpdatesSuspended(bool suspended) override;

 signals:
  // The highlight of every row may have changed (after a reset or a new order).
  void HighlightMayHaveChanged();
  // The highlight of rows first..last may have changed.
  void HighlightRangeMayHaveChanged(int first, int last);
  void WorkspaceStatusChanged();
  void Suspended(bool on);
  void ColumnsRebuilt();

 private:
  TWorkspace& ws_;
  // While the workspace suspends drawing, the views keep the counts they know
  // and are reset once when drawing resumes.
  bool suspended_ = false;
  bool dirty_ = false;
  int rows_ = 0;
  int columns_ = 1;
};

}  // namespace qln
