// «ليست‌های يک پوشه»: every list under a folder in one right-to-left table, read and checked on
// threads of the scan while the table fills in; sortable by any column, filtered by workshop
// or month; Enter or a double-click on a row asks the window to open that list. Owns its
// controls, its model and the scan under way. GUI thread only; the scan's threads reach it
// through queued calls.
#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "app/list_folder_model.h"

class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

class TListFolderDialog : public QDialog {
public:
  // Opens the list whose header table (or, without one, worker table) is this file.
  using TOpenList = std::function<void(const QString& file)>;
  // Asks for a folder; nothing when the user cancelled.
  using TFolderDialogProc = std::function<std::optional<QString>(QWidget* parent)>;

  TListFolderDialog(QWidget* parent, TOpenList openList);
  ~TListFolderDialog() override;

  // ---- Controls
  QLineEdit* eFolder;       // the folder to scan; Enter scans it
  QToolButton* btnBrowse;   // chooses the folder and scans it
  QLineEdit* eFilter;       // workshop code or name, or year/month
  QTableView* lvLists;
  QLabel* lStatus;          // how far the scan is, and what it found
  TFolderDialogProc FolderDialog;

  // Scans `folder` afresh, stopping a scan under way; rows come as lists are read.
  void Scan(const QString& folder);
  // Whether a scan is under way.
  bool Scanning() const { return FScanning; }
  const TListFolderModel& Lists() const { return FModel; }
  const TListFolderProxy& Shown() const { return FProxy; }

private:
  void Stop();
  // The scan's summaries waiting for the window's thread, moved into the model in one go.
  void TakeReady();
  void ScanDone(uint64_t run, const QString& failure);
  void ShowStatus();
  void OpenRow(const QModelIndex& index);

  TOpenList FOpenList;
  TListFolderModel FModel;
  TListFolderProxy FProxy;

  std::thread FThread;
  std::atomic<bool> FCancelled{false};
  uint64_t FRun = 0;
  bool FScanning = false;
  std::mutex FReadyLock;
  std::vector<std::pair<std::size_t, TListSummary>> FReady;  // guarded by FReadyLock
};
