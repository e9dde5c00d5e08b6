// The registry window's member list: one page of the current subset at a time, read
// from the registry as the rows are drawn, with a check mark per member.
#include "foundation/cp1252.h"
#include "foundation/html_text.h"
#include "foundation/strings.h"
#include "registries/forms/registry_form.h"
#include "registries/registry.h"

namespace qv {

namespace {

// Whether a member's name is an HTML document's code rather than a text.
bool NamedByHtmlCode(const std::string& utf8) {
  const std::string head = LowerCase(utf8.substr(0, 256));
  return head.find("<html") != std::string::npos || head.find("<body") != std::string::npos ||
         head.find("<!doctype") != std::string::npos;
}

}  // namespace

// A member's name as one line for the list and the name box, every letter kept; a name
// that is an HTML document's code shows the text the code makes.
QString RegistryMemberLine(TRegistry& registry, std::int32_t member) {
  std::int32_t m = member;
  std::u16string text = registry.GetMemberText(m);
  const std::string utf8 = WideToUtf8(text);
  if (NamedByHtmlCode(utf8)) text = Utf8ToWide(HtmlToTextUtf8(utf8));
  return QString::fromStdU16String(OneLineWideText(text));
}

// ---- The member list model ---------------------------------------------------------------------

TRegistryModel::TRegistryModel(TRegistry& registry, std::vector<std::uint8_t>& checked, QObject* parent)
    : QAbstractTableModel(parent), registry_(registry), checked_(checked) {
  Reload();
}

void TRegistryModel::Reload() {
  beginResetModel();
  subset_ = registry_.CurrentSubsetNo() <= 5 ? registry_.CurrentSubsetNo() : 0;
  rows_ = registry_.SubsetSize(subset_);
  if (checked_.size() < static_cast<std::size_t>(registry_.GetMemberCount()) + 1)
    checked_.resize(static_cast<std::size_t>(registry_.GetMemberCount()) + 1, 0);
  endResetModel();
}

int TRegistryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int TRegistryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

std::int32_t TRegistryModel::MemberAt(int row) const {
  if (row < 0 || row >= rows_) return 0;
  return registry_.GetSubsetMember(subset_, row + 1);
}

QVariant TRegistryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const std::int32_t member = MemberAt(index.row());
  if (member == 0) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return RegistryMemberLine(registry_, member);
  if (role == Qt::CheckStateRole) {
    const auto at = static_cast<std::size_t>(member);
    return at < checked_.size() && checked_[at] ? Qt::Checked : Qt::Unchecked;
  }
  return {};
}

bool TRegistryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole) return false;
  const std::int32_t member = MemberAt(index.row());
  if (member <= 0) return false;
  if (checked_.size() <= static_cast<std::size_t>(member)) checked_.resize(static_cast<std::size_t>(member) + 1, 0);
  checked_[static_cast<std::size_t>(member)] = value.toInt() == Qt::Checked ? 1 : 0;
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

Qt::ItemFlags TRegistryModel::flags(const QModelIndex& index) const {
  return QAbstractTableModel::flags(index) | Qt::ItemIsUserCheckable;
}

}  // namespace qv
