/*
 * Presents a TWorkspace to Qt views as a flat table model, acting as the workspace's observer. The
 * row and column counts are cached in rows_ and columns_ and change only between the matching
 * begin and end notifications, while cell data are read live from the workspace. While updates are
 * suspended, each change notification is swallowed and only marks the model dirty. Resuming
 * replaces them all with one model reset. Drags carry only the source workspace's identity, and
 * drops call RowsDropped or FilesDropped when the owner has set them.
 */
#include "workspace/gui/workspacemodel.h"

#include <QFileIconProvider>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

namespace qln {

TWorkspaceModel::TWorkspaceModel(TWorkspace& ws, QObject* parent)
    : QAbstractTableModel(parent), ws_(ws) {
  rows_ = ws_.RowCount();
  // Keeps at least one column even when the workspace shows none.
  columns_ = std::max(1, ws_.VisibleColumnCount());
  ws_.AddObserver(this);
}

TWorkspaceModel::~TWorkspaceModel() { ws_.RemoveObserver(this); }

int TWorkspaceModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int TWorkspaceModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QIcon TWorkspaceModel::TypeIcon(const QString& type) {
  // One icon per file type for the whole run, shared by all models.
  static QHash<QString, QIcon> cache;
  auto it = cache.find(type);
  if (it != cache.end()) return *it;
  static QMimeDatabase mimes;
  QMimeType mime = mimes.mimeTypeForFile("x." + type.toLower(), QMimeDatabase::MatchExtension);
  // Tries the theme's specific icon, then its generic one, then a generic audio icon and finally
  // the platform's plain file icon.
  QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
  if (icon.isNull()) icon = QIcon::fromTheme("audio-x-generic");
  if (icon.isNull()) icon = QFileIconProvider().icon(QFileIconProvider::File);
  cache.insert(type, icon);
  return icon;
}

QVariant TWorkspaceModel::data(const QModelIndex& index, int role) const {
  const int row = index.row(), col = index.column();
  // While drawing is suspended the list may already be shorter than the view knows.
  if (!index.isValid() || row >= ws_.RowCount() || col >= ws_.VisibleColumnCount())
    return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return QString::fromStdString(ws_.CellText(row, col));
    case Qt::CheckStateRole:
      // The check box and the type icon sit in column 0 only.
      if (col == 0) return ws_.Checked(row) ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::DecorationRole:
      if (col == 0) return TypeIcon(QString::fromStdString(ws_.GetField(row, fiFiletype)));
      return {};
    case Qt::TextAlignmentRole: {
      const int f = ws_.VisibleColumnField(col);
      // Right-aligns the length, size and bitrate fields wherever those columns stand.
      if (f == fiLength || f == fiFilesize || f == fiBitrate)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    }
    default:
      return {};
  }
}

bool TWorkspaceModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only the check box in column 0 is writable.
  if (role != Qt::CheckStateRole || index.column() != 0 || index.row() >= ws_.RowCount())
    return false;
  ws_.SetChecked(index.row(), value.toInt() == Qt::Checked);
  ws_.UpdateStatus(2, "ignore", "ignore");
  return true;
}

QVariant TWorkspaceModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section >= ws_.VisibleColumnCount()) return {};
  return QString::fromStdString(ws_.VisibleColumnCaption(section));
}

Qt::ItemFlags TWorkspaceModel::flags(const QModelIndex& index) const {
  // Cells are never edited in place.
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
  // The empty area below the rows accepts drops only, so a drop there can still land.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f | Qt::ItemIsDropEnabled;
}

QStringList TWorkspaceModel::mimeTypes() const { return {kRowsMimeType, "text/uri-list"}; }

QMimeData* TWorkspaceModel::mimeData(const QModelIndexList&) const {
  // The dragged rows are the highlighted ones; the data names this list only.
  auto* mime = new QMimeData;
  // The payload is only the workspace's address as a decimal number; the dragged rows are taken
  // from the highlight, not from this data.
  mime->setData(kRowsMimeType, QByteArray::number(reinterpret_cast<quintptr>(&ws_)));
  return mime;
}

bool TWorkspaceModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                      const QModelIndex&) const {
  if (data->hasFormat(kRowsMimeType))
    return data->data(kRowsMimeType) == QByteArray::number(reinterpret_cast<quintptr>(&ws_));
  return data->hasUrls();
}

bool TWorkspaceModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                   const QModelIndex& parent) {
  if (action == Qt::IgnoreAction) return true;
  if (data->hasFormat(kRowsMimeType)) {
    // Rows of another list are refused.
    if (data->data(kRowsMimeType) != QByteArray::number(reinterpret_cast<quintptr>(&ws_)))
      return false;
    int target = parent.isValid() ? parent.row() : row;
    // A position at or past the end means the end: with 10 rows, row 10 gives -1, as does a drop
    // on empty space, where Qt passes -1.
    if (target >= ws_.RowCount()) target = -1;
    if (RowsDropped) RowsDropped(target);
    return true;
  }
  if (data->hasUrls()) {
    QStringList paths;
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) paths << url.toLocalFile();
    if (!paths.isEmpty() && FilesDropped) FilesDropped(paths);
    return true;
  }
  return false;
}

// A drag of rows must not make the view delete the source rows afterwards, so
// rows are offered for copying and the drop moves them.
Qt::DropActions TWorkspaceModel::supportedDropActions() const {
  return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}
Qt::DropActions TWorkspaceModel::supportedDragActions() const { return Qt::CopyAction; }

void TWorkspaceModel::RowsAboutToBeInserted(int first, int last) {
  if (suspended_) return;
  beginInsertRows({}, first, last);
}
void TWorkspaceModel::RowsInserted(int first, int last) {
  if (suspended_) {
    dirty_ = true;
    return;
  }
  // The range is inclusive: first 3, last 5 adds 3 rows.
  rows_ += last - first + 1;
  endInsertRows();
}
void TWorkspaceModel::RowsAboutToBeRemoved(int first, int last) {
  if (suspended_) return;
  beginRemoveRows({}, first, last);
}
void TWorkspaceModel::RowsRemoved(int first, int last) {
  if (suspended_) {
    dirty_ = true;
    return;
  }
  rows_ -= last - first + 1;
  endRemoveRows();
}
void TWorkspaceModel::RowsChanged(int first, int last) {
  if (suspended_) {
    dirty_ = true;
    return;
  }
  if (first < rows_ && columns_ > 0) {
    // The range is clamped to the cached count, so a change reported past the view's last row is
    // cut short or ignored.
    emit dataChanged(index(first, 0), index(std::min(last, rows_ - 1), columns_ - 1));
    emit HighlightRangeMayHaveChanged(first, std::min(last, rows_ - 1));
  }
}
void TWorkspaceModel::LayoutAboutToChange() {
  // Sends nothing while suspended, and LayoutChanged then only marks the model dirty, so the view
  // never gets one half of the pair.
  if (!suspended_) emit layoutAboutToBeChanged();
}
void TWorkspaceModel::LayoutChanged() {
  if (suspended_) {
    dirty_ = true;
    return;
  }
  emit layoutChanged();
  emit HighlightMayHaveChanged();
}
void TWorkspaceModel::ModelAboutToReset() {
  if (!suspended_) beginResetModel();
}
void TWorkspaceModel::ModelReset() {
  if (suspended_) {
    dirty_ = true;
    return;
  }
  rows_ = ws_.RowCount();
  columns_ = std::max(1, ws_.VisibleColumnCount());
  endResetModel();
  emit HighlightMayHaveChanged();
}
void TWorkspaceModel::ColumnsChanged() {
  if (suspended_) {
    dirty_ = true;
    return;
  }
  beginResetModel();
  rows_ = ws_.RowCount();
  columns_ = std::max(1, ws_.VisibleColumnCount());
  endResetModel();
  emit ColumnsRebuilt();
  emit HighlightMayHaveChanged();
}
void TWorkspaceModel::StatusChanged() { emit WorkspaceStatusChanged(); }

void TWorkspaceModel::UpdatesSuspended(bool suspended) {
  suspended_ = suspended;
  emit Suspended(suspended);
  // Suspended is emitted on every call; resuming with nothing dirty leaves the view as it is.
  if (suspended || !dirty_) return;
  dirty_ = false;
  const bool columnsChanged = columns_ != std::max(1, ws_.VisibleColumnCount());
  // One reset covers any mix of inserts, removals, layout and column changes missed while
  // suspended, so the column and highlight signals are sent too.
  beginResetModel();
  rows_ = ws_.RowCount();
  columns_ = std::max(1, ws_.VisibleColumnCount());
  endResetModel();
  (void)columnsChanged;
  emit ColumnsRebuilt();
  emit HighlightMayHaveChanged();
}

}  // namespace qln
