// The lists of a folder scan as a table for the window: the model holds one row per list in the
// walk's order as the summaries arrive; the proxy orders the rows by any column (names and
// folders in Persian alphabetical order, amounts by value) and keeps those a filter text names.
// GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QCollator>
#include <QSortFilterProxyModel>
#include <vector>

#include "list/list_scan.h"

enum TListFolderColumn {
  lcFolder,
  lcCode,
  lcName,
  lcPeriod,
  lcListNo,
  lcWorkers,
  lcWages,
  lcDue,
  lcErrors,
  lcWarnings,
  lcProblem,
  lcColumnCount
};

class TListFolderModel : public QAbstractTableModel {
public:
  // The role that answers a cell's value for ordering: a number for the number columns (none
  // for an empty cell), the shown text for the others.
  static constexpr int SortRole = Qt::UserRole;

  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // Adds the list found `walkIndex`-th by the scan at its place in the walk's order.
  void Add(std::size_t walkIndex, TListSummary summary);
  void Clear();
  const TListSummary& Summary(int row) const { return FRows[static_cast<std::size_t>(row)].Summary; }

private:
  struct TRow {
    std::size_t WalkIndex;
    TListSummary Summary;
  };
  std::vector<TRow> FRows;
};

// A filter text as the rows are compared with it: Arabic kaf and yeh as keheh and Farsi yeh,
// Persian and Arabic-Indic digits as ASCII digits, no blanks at either end.
QString ComparableText(const QString& text);

class TListFolderProxy : public QSortFilterProxyModel {
public:
  explicit TListFolderProxy(QObject* parent = nullptr);
  // Keeps the rows whose workshop code, workshop name or year/month holds `text`; all rows
  // when it is empty.
  void SetFilterText(const QString& text);

protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
  QCollator FPersian;
  QString FFilter;  // comparable
};
