// The table of a folder's lists: cells of a summary, their titles, the Persian order of the
// name columns and the filter by workshop or month.
#include "app/list_folder_model.h"

#include <QLocale>
#include <algorithm>
#include <optional>

namespace {

// Unlike the dialog's helper, this one takes std::string values from the summaries, read as UTF-8.
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// Amounts in rials, grouped by thousands as the organisation's forms print them.
QString Amount(const std::optional<int64_t>& value) {
  // The US English locale groups with commas: 1234567 becomes "1,234,567". A missing amount gives
  // an empty cell.
  static const QLocale kGrouped(QLocale::English, QLocale::UnitedStates);
  return value ? kGrouped.toString(static_cast<qint64>(*value)) : QString();
}

// A list with no year shows an empty cell, a year alone shows "1403", and year 1403 with month 7
// shows "1403/07", the form the filter's placeholder suggests.
QString Period(const TListSummary& list) {
  if (!list.Year) return {};
  if (!list.Month) return QString::number(*list.Year);
  return QStringLiteral("%1/%2").arg(*list.Year).arg(*list.Month, 2, 10, QChar('0'));
}

bool IsNumberColumn(int column) {
  return column == lcWorkers || column == lcWages || column == lcDue || column == lcErrors ||
         column == lcWarnings;
}

// An ordering key of a number column; none for an empty cell.
std::optional<qint64> NumberOf(const TListSummary& list, int column) {
  // Errors and warnings count only for a checked list, so an unread list shows an empty cell
  // rather than 0.
  auto checked = [&list](int count) { return list.Checked() ? std::optional<qint64>(count) : std::nullopt; };
  switch (column) {
    case lcWorkers: return list.Workers;
    case lcWages: return list.InsuredWages;
    case lcDue: return list.TotalDue;
    case lcErrors: return checked(list.Errors);
    case lcWarnings: return checked(list.Warnings);
    default: return std::nullopt;
  }
}

QString Text(const TListSummary& list, int column) {
  switch (column) {
    case lcFolder: return Q(list.Place.Folder);
    case lcCode: return Q(list.WorkshopCode);
    case lcName: return Q(list.WorkshopName);
    case lcPeriod: return Period(list);
    case lcListNo: return Q(list.ListNo);
    case lcWorkers: return list.Workers ? QString::number(*list.Workers) : QString();
    case lcWages: return Amount(list.InsuredWages);
    case lcDue: return Amount(list.TotalDue);
    case lcErrors:
    case lcWarnings: {
      const std::optional<qint64> count = NumberOf(list, column);
      return count ? QString::number(*count) : QString();
    }
    case lcProblem: return Q(list.ProblemFa);
    default: return {};
  }
}

}  // namespace

int TListFolderModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: any valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TListFolderModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : lcColumnCount;
}

QVariant TListFolderModel::data(const QModelIndex& index, int role) const {
  // checkIndex turns away indexes of another model and rows out of range.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const TListSummary& list = Summary(index.row());
  switch (role) {
    case Qt::DisplayRole: return Text(list, index.column());
    // For number columns the sort value is an integer, or an invalid QVariant for an empty cell,
    // which lessThan puts first.
    case SortRole:
      if (IsNumberColumn(index.column())) {
        const std::optional<qint64> number = NumberOf(list, index.column());
        return number ? QVariant(*number) : QVariant();
      }
      return Text(list, index.column());
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignVCenter |
                                 (IsNumberColumn(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::ToolTipRole:
      // The tooltip shows the file a double-click would open, with the header table preferred over
      // the worker table, as in OpenRow.
      return index.column() == lcFolder ? Q(list.Place.HeaderFile.empty() ? list.Place.WorkerFile
                                                                          : list.Place.HeaderFile)
                                        : QVariant();
    default: return {};
  }
}

QVariant TListFolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const kTitles[lcColumnCount] = {
      "پوشه",        "کد کارگاه",        "نام کارگاه",  "سال و ماه", "شماره ليست", "کارگران",
      "جمع دستمزد مشمول", "جمع حق بيمه", "خطا",         "هشدار",     "شرح"};
  // Row headers and other roles fall back to the base class.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= lcColumnCount)
    return QAbstractTableModel::headerData(section, orientation, role);
  return QString::fromUtf8(kTitles[section]);
}

void TListFolderModel::Add(std::size_t walkIndex, TListSummary summary) {
  // upper_bound keeps FRows sorted by walk index, whatever order the summaries arrive in. With
  // indexes 0, 2 and 5, adding 3 finds 5 and inserts at row 2; a repeated index goes after the
  // rows already there.
  const auto at = std::upper_bound(FRows.begin(), FRows.end(), walkIndex,
                                   [](std::size_t index, const TRow& row) { return index < row.WalkIndex; });
  const int row = static_cast<int>(at - FRows.begin());
  // The insert is bracketed so the proxy and the view learn of exactly one new row.
  beginInsertRows({}, row, row);
  FRows.insert(at, {walkIndex, std::move(summary)});
  endInsertRows();
}

void TListFolderModel::Clear() {
  beginResetModel();
  FRows.clear();
  endResetModel();
}

// The same mapping is applied to the filter and to each cell, so a name typed with Arabic kaf
// matches one stored with keheh.
QString ComparableText(const QString& text) {
  QString comparable = text.trimmed();
  for (QChar& c : comparable) {
    const char16_t u = c.unicode();
    if (u == u'\u0643') c = QChar(u'\u06A9');  // kaf -> keheh
    else if (u == u'\u064A' || u == u'\u0649') c = QChar(u'\u06CC');  // yeh, alef maksura -> Farsi yeh
    else if (u >= u'\u06F0' && u <= u'\u06F9') c = QChar(u'0' + (u - u'\u06F0'));
    else if (u >= u'\u0660' && u <= u'\u0669') c = QChar(u'0' + (u - u'\u0660'));
  }
  return comparable;
}

TListFolderProxy::TListFolderProxy(QObject* parent) : QSortFilterProxyModel(parent) {
  FPersian.setLocale(QLocale(QLocale::Persian, QLocale::Iran));
  FPersian.setNumericMode(true);  // "ماه 2" before "ماه 10", folders of months in order
  // Sorting reads SortRole, so numbers are compared as numbers rather than as their grouped text.
  setSortRole(TListFolderModel::SortRole);
}

void TListFolderProxy::SetFilterText(const QString& text) {
  FFilter = ComparableText(text);
  // This re-runs filterAcceptsRow over the source rows with the new text.
  invalidateRowsFilter();
}

bool TListFolderProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const QVariant a = left.data(sortRole()), b = right.data(sortRole());
  if (IsNumberColumn(left.column())) {
    // Empty cells (lists not read) first.
    if (!a.isValid() || !b.isValid()) return !a.isValid() && b.isValid();
    return a.toLongLong() < b.toLongLong();
  }
  // Text columns use the Persian collator, with numbers inside names compared by value.
  return FPersian.compare(a.toString(), b.toString()) < 0;
}

bool TListFolderProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (FFilter.isEmpty()) return true;
  // The filter looks at the displayed text of the code, name and period columns only, not the
  // folder. Case-insensitive matching affects Latin letters only.
  for (int column : {lcCode, lcName, lcPeriod})
    if (ComparableText(sourceModel()->index(sourceRow, column, sourceParent).data().toString())
            .contains(FFilter, Qt::CaseInsensitive))
      return true;
  return false;
}
