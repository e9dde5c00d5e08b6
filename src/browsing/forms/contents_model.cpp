/*
 * Translates between Qt model indexes and the nodes of a TContentsTree. An index carries its
 * node's address, and the way back uses the parent and row kept in the node. The view pulls data:
 * it asks whether a node can have children, has the tree restore them, and then requests titles
 * and icons. The tree pushes changes: as its listener, the model turns its calls into Qt's begin
 * and end calls or signals, and each begin call needs its matching end so that views keep their
 * indexes right.
 */
#include "browsing/forms/contents_model.h"

#include <QMimeData>
#include <QStringList>

#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <array>

#include "foundation/access_mode.h"

namespace qv {

TContentsModel::TContentsModel(TContentsTree& tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree) {
  tree_.SetListener(this);
}

// The tree is held by reference and is used here once more, so it must outlive the model.
TContentsModel::~TContentsModel() { tree_.SetListener(nullptr); }

// Gives nullptr for an invalid index, which in Qt stands for the level above the root. A valid
// index must come from this model, since its pointer is cast unchecked.
TContentsTreeNode* TContentsModel::NodeOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<TContentsTreeNode*>(index.internalPointer()) : nullptr;
}

// The root has no parent and is given row 0 whatever its row field holds. For other nodes row must
// equal the position in the parent's children, so the third child has row 2.
QModelIndex TContentsModel::IndexOf(const TContentsTreeNode* node) const {
  if (!node) return QModelIndex();
  return createIndex(node->parent ? node->row : 0, 0, const_cast<TContentsTreeNode*>(node));
}

QModelIndex TContentsModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return QModelIndex();
  if (!parent.isValid()) return row == 0 && tree_.Root() ? IndexOf(tree_.Root()) : QModelIndex();
  TContentsTreeNode* node = NodeOf(parent);
  if (static_cast<std::size_t>(row) >= node->children.size()) return QModelIndex();
  // The index keeps the address of the entry inside children, so it is usable only while that
  // entry stays in place.
  return createIndex(row, 0, &node->children[static_cast<std::size_t>(row)]);
}

QModelIndex TContentsModel::parent(const QModelIndex& child) const {
  const TContentsTreeNode* node = NodeOf(child);
  return node ? IndexOf(node->parent) : QModelIndex();
}

// Counts the children now in memory, so it can be 0 for a node that hasChildren reports as
// expandable.
int TContentsModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return tree_.Root() ? 1 : 0;
  if (parent.column() != 0) return 0;
  return static_cast<int>(NodeOf(parent)->children.size());
}

int TContentsModel::columnCount(const QModelIndex&) const { return 1; }

// Before a node is restored its stored flag answers, which lets the view draw an expander without
// reading the children; afterwards the actual list decides.
bool TContentsModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return tree_.Root() != nullptr;
  const TContentsTreeNode* node = NodeOf(parent);
  return node->data.restored ? !node->children.empty() : node->hasChildren;
}

bool TContentsModel::canFetchMore(const QModelIndex& parent) const {
  const TContentsTreeNode* node = NodeOf(parent);
  return node && !node->data.restored && node->hasChildren;
}

// No rows are announced here: insertions reach the view through the listener methods at the end.
void TContentsModel::fetchMore(const QModelIndex& parent) {
  if (canFetchMore(parent)) tree_.RestoreNode(NodeOf(parent));
}

// Title and image are read into the node by EnsureText before either is returned. The element
// number needs no such read.
QVariant TContentsModel::data(const QModelIndex& index, int role) const {
  TContentsTreeNode* node = NodeOf(index);
  if (!node) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      tree_.EnsureText(node);
      return QString::fromStdU16String(node->data.title);
    case Qt::DecorationRole:
      tree_.EnsureText(node);
      return ElementIcon(node->data.image);
    case kElementRole:
      return node->data.element;
    default:
      return QVariant();
  }
}

// The node already holds the new title when views are notified and when the handler runs, so both
// see the same text. An empty title is accepted too.
bool TContentsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TContentsTreeNode* node = NodeOf(index);
  if (!node || role != Qt::EditRole || AccessMode() != amFull) return false;
  const std::u16string title = value.toString().toStdU16String();
  node->data.title = title;
  node->textRead = true;
  emit dataChanged(index, index);
  if (titleEdited_) titleEdited_(node->data.element, title);
  return true;
}

Qt::ItemFlags TContentsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (AccessMode() == amFull) f |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  return f;
}

QStringList TContentsModel::mimeTypes() const { return {QString::fromLatin1(kElementsMimeType)}; }

// The element numbers travel as decimal text separated by spaces: dragging 12 and 40 gives "12
// 40". The caller takes ownership of the returned object.
QMimeData* TContentsModel::mimeData(const QModelIndexList& indexes) const {
  QStringList elements;
  for (const QModelIndex& index : indexes)
    if (const TContentsTreeNode* node = NodeOf(index)) elements << QString::number(node->data.element);
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kElementsMimeType), elements.join(' ').toLatin1());
  data->setData(QString::fromLatin1(kSourceMimeType), windowName_.toUtf8());
  return data;
}

// Each icon is drawn on first request and kept in a static array shared by all models. An index
// outside the range, such as 0, gives an empty icon.
QIcon TContentsModel::ElementIcon(int image) {
  static std::array<QIcon, kElementImageCount> icons;
  if (image < 1 || image >= kElementImageCount) return QIcon();
  QIcon& icon = icons[static_cast<std::size_t>(image)];
  if (icon.isNull()) {
    // Images 1 to 3 are the memorized item, topic and task, 4 to 6 the pending ones, 7 a
    // dismissed element: the shape tells the type, the colour the status.
    enum TShape { shSquare, shCircle, shTriangle, shDiamond };
    // Entry 0 is only a filler that lets the image number index the table directly. Image 5 takes
    // the circle from entry 5 and, being above 3 but not above 6, the blue colour.
    static const TShape shapes[] = {shSquare, shSquare, shCircle, shTriangle, shSquare, shCircle, shTriangle, shDiamond};
    const QColor colour = image <= 3 ? QColor(40, 150, 60) : image <= 6 ? QColor(70, 110, 200) : QColor(200, 160, 40);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(colour);
    switch (shapes[image]) {
      case shCircle: painter.drawEllipse(2, 2, 12, 12); break;
      case shSquare: painter.drawRect(2, 2, 12, 12); break;
      case shTriangle: painter.drawPolygon(QPolygon({QPoint(8, 2), QPoint(14, 14), QPoint(2, 14)})); break;
      case shDiamond: painter.drawPolygon(QPolygon({QPoint(8, 1), QPoint(15, 8), QPoint(8, 15), QPoint(1, 8)})); break;
    }
    // Painting has to be finished before the pixmap is copied into the icon, while the painter
    // would otherwise still be active on it.
    painter.end();
    icon = QIcon(pixmap);
  }
  return icon;
}

void TContentsModel::BeginReset() { beginResetModel(); }
void TContentsModel::EndReset() { endResetModel(); }
// Both positions are inclusive, so one child inserted at 3 is announced as 3, 3. Qt requires this
// call before the children change and the end call after.
void TContentsModel::BeginInsertChildren(TContentsTreeNode& parent, int first, int last) {
  beginInsertRows(IndexOf(&parent), first, last);
}
void TContentsModel::EndInsertChildren() { endInsertRows(); }
// Comes while the rows still exist, because views need them to drop their selection and stored
// indexes.
void TContentsModel::BeginRemoveChildren(TContentsTreeNode& parent, int first, int last) {
  beginRemoveRows(IndexOf(&parent), first, last);
}
void TContentsModel::EndRemoveChildren() { endRemoveRows(); }
void TContentsModel::NodeChanged(TContentsTreeNode& node) {
  const QModelIndex i = IndexOf(&node);
  emit dataChanged(i, i);
}
// Expansion is kept by the view, not the model, so the request is passed on as a signal.
void TContentsModel::CollapseNode(TContentsTreeNode& node) { emit collapseRequested(IndexOf(&node)); }

}  // namespace qv
