// The knowledge tree as a Qt item model over TContentsTree: a node's children are read
// only when the view expands it (canFetchMore / fetchMore), and a row's title and icon
// only when the view asks for them.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <vector>

#include "browsing/contents_tree.h"

namespace qv {

class TContentsModel final : public QAbstractItemModel, public TContentsTreeListener {
  Q_OBJECT

 public:
  static constexpr int kElementRole = Qt::UserRole + 1;

  explicit TContentsModel(TContentsTree& tree, QObject* parent = nullptr);
  ~TContentsModel() override;

  TContentsTree& Tree() { return tree_; }
  // The index of a loaded node; invalid for nullptr.
  QModelIndex IndexOf(const TContentsTreeNode* node) const;
  static TContentsTreeNode* NodeOf(const QModelIndex& index);
  // Called when an edited title is accepted: the element and its new title.
  void SetTitleEditedHandler(std::function<void(std::int32_t, const std::u16string&)> handler) {
    titleEdited_ = std::move(handler);
  }

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A drag carries the dragged nodes' elements; it is dropped by the contents window.
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::LinkAction | Qt::MoveAction; }
  Qt::DropActions supportedDropActions() const override { return Qt::LinkAction | Qt::MoveAction; }
  static constexpr const char* kElementsMimeType = "application/x-quelvaron-elements";
  // The window a drag comes from, by its object name.
  static constexpr const char* kSourceMimeType = "application/x-quelvaron-contents-window";
  void SetWindowName(const QString& name) { windowName_ = name; }

  // The tree's icon of an image index.
  static QIcon ElementIcon(int image);

 signals:
  // The tree asks for the node to be shown collapsed.
  void collapseRequested(const QModelIndex& index);

 private:
  void BeginReset() override;
  void EndReset() override;
  void BeginInsertChildren(TContentsTreeNode& parent, int first, int last) override;
  void EndInsertChildren() override;
  void BeginRemoveChildren(TContentsTreeNode& parent, int first, int last) override;
  void EndRemoveChildren() override;
  void NodeChanged(TContentsTreeNode& node) override;
  void CollapseNode(TContentsTreeNode& node) override;

  TContentsTree& tree_;
  QString windowName_;
  std::function<void(std::int32_t, const std::u16string&)> titleEdited_;
};

}  // namespace qv
