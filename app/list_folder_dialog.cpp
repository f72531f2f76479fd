// The folder's lists in a window of their own: controls, the scan on a thread of its own whose
// summaries reach the table through queued calls (a batch at a time, so a fast scan does not
// flood the window's thread), and opening a row's list.
#include "app/list_folder_dialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

namespace {

// Every Persian text of the window is a UTF-8 literal, and it reaches Qt through this helper.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TListFolderDialog::TListFolderDialog(QWidget* parent, TOpenList openList)
    : QDialog(parent), FOpenList(std::move(openList)) {
  setObjectName("ListFolderDialog");
  setWindowTitle(Q("ليست‌های يک پوشه"));
  setLayoutDirection(Qt::RightToLeft);
  resize(960, 520);

  auto* folderLabel = new QLabel(Q("پوشه"), this);
  eFolder = new QLineEdit(this);
  eFolder->setObjectName("eFolder");
  eFolder->setLayoutDirection(Qt::LeftToRight);  // a path
  folderLabel->setBuddy(eFolder);
  btnBrowse = new QToolButton(this);
  btnBrowse->setObjectName("btnBrowse");
  btnBrowse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  auto* filterLabel = new QLabel(Q("کارگاه يا ماه"), this);
  eFilter = new QLineEdit(this);
  eFilter->setObjectName("eFilter");
  eFilter->setPlaceholderText(Q("کد يا نام کارگاه، يا سال و ماه مثل 1403/07"));
  eFilter->setClearButtonEnabled(true);
  filterLabel->setBuddy(eFilter);

  // The view shows proxy rows, not model rows, so OpenRow maps a clicked index back through
  // mapToSource before it reads a summary.
  FProxy.setSourceModel(&FModel);
  lvLists = new QTableView(this);
  lvLists->setObjectName("lvLists");
  lvLists->setModel(&FProxy);
  lvLists->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvLists->setSelectionMode(QAbstractItemView::SingleSelection);
  lvLists->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvLists->setAlternatingRowColors(true);
  lvLists->verticalHeader()->hide();
  lvLists->horizontalHeader()->setStretchLastSection(true);
  // The walk's order (folders by name) until a column is chosen.
  lvLists->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  lvLists->setSortingEnabled(true);

  lStatus = new QLabel(Q("پوشه‌ای را که ليست‌ها در آن است انتخاب کنيد."), this);
  lStatus->setObjectName("lStatus");

  auto* top = new QHBoxLayout;
  top->addWidget(folderLabel);
  top->addWidget(eFolder, 2);
  top->addWidget(btnBrowse);
  top->addSpacing(12);
  top->addWidget(filterLabel);
  top->addWidget(eFilter, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(lvLists, 1);
  layout->addWidget(lStatus);

  // FolderDialog is a public member and can be replaced; the default one turns a cancelled dialog,
  // which returns an empty string, into nullopt, so btnBrowse then scans nothing.
  FolderDialog = [](QWidget* parent) -> std::optional<QString> {
    const QString folder = QFileDialog::getExistingDirectory(parent, Q("پوشه ليست‌ها"));
    if (folder.isEmpty()) return std::nullopt;
    return folder;
  };

  // Enter scans whatever text the field holds; when it is no folder, Scan says so in lStatus.
  connect(eFolder, &QLineEdit::returnPressed, this, [this] { Scan(eFolder->text()); });
  connect(btnBrowse, &QToolButton::clicked, this, [this] {
    if (const std::optional<QString> folder = FolderDialog(this)) Scan(*folder);
  });
  // The filter changes only the proxy, so ShowStatus recounts to add the number of shown rows.
  connect(eFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
    FProxy.SetFilterText(text);
    ShowStatus();
  });
  // Enter and double-click.
  connect(lvLists, &QTableView::activated, this, [this](const QModelIndex& index) { OpenRow(index); });
}

TListFolderDialog::~TListFolderDialog() {
  // The scan thread's callbacks use this object, FReady and FCancelled, so the thread is joined
  // before any member is destroyed.
  Stop();
  lvLists->setModel(nullptr);  // the view outlives the models, which are members
}

void TListFolderDialog::Scan(const QString& folder) {
  // Stop must come first: assigning a new std::thread to a still joinable FThread would terminate
  // the program, and the old scan's waiting summaries must not reach the new table.
  Stop();
  FModel.Clear();
  eFolder->setText(folder);
  std::error_code error;
  // The error_code overload keeps a missing or unreadable path from throwing; both cases end here
  // with the not-found message and an empty table.
  if (!std::filesystem::is_directory(folder.toStdString(), error)) {
    lStatus->setText(Q("پوشه پيدا نشد: %1").arg(folder));
    return;
  }
  // Each scan gets a new number. If scan 1 is stopped for scan 2, FRun becomes 2, and the
  // ScanDone(1) already queued by the old thread returns at once.
  const uint64_t run = ++FRun;
  FCancelled = false;
  FScanning = true;
  // The path is copied into a std::string, so the thread never touches eFolder or a QString the
  // window may change.
  FThread = std::thread([this, run, path = folder.toStdString()] {
    QString failure;
    try {
      // The scan gets the address of FCancelled, which Stop sets before it joins.
      ScanListFolder(path, {0, &FCancelled}, [this](std::size_t index, TListSummary summary) {
        bool first;
        {
          std::lock_guard guard(FReadyLock);
          // Only the summary that finds the queue empty posts a TakeReady. Those that follow join
          // the same batch, so three summaries arriving before the window's thread runs cost one
          // queued call and add three rows.
          first = FReady.empty();
          FReady.emplace_back(index, std::move(summary));
        }
        if (first) QMetaObject::invokeMethod(this, [this] { TakeReady(); }, Qt::QueuedConnection);
      });
    } catch (const std::exception& e) {
      failure = QString::fromStdString(e.what());
    }
    // This is posted on success and on failure alike, as the thread's last act.
    QMetaObject::invokeMethod(this, [this, run, failure] { ScanDone(run, failure); },
                              Qt::QueuedConnection);
  });
  ShowStatus();
}

void TListFolderDialog::Stop() {
  // FCancelled is set before the join so the scan can end early. FReady is cleared under the lock,
  // so a TakeReady already queued for the old scan finds nothing.
  FCancelled = true;
  if (FThread.joinable()) FThread.join();
  FScanning = false;
  std::lock_guard guard(FReadyLock);
  FReady.clear();
}

void TListFolderDialog::TakeReady() {
  std::vector<std::pair<std::size_t, TListSummary>> ready;
  {
    std::lock_guard guard(FReadyLock);
    // Rows are swapped out under the lock and added outside it, so the scan thread is not held up
    // while the model inserts. The empty FReady left behind makes the next summary post a new
    // TakeReady.
    ready.swap(FReady);
  }
  for (auto& [index, summary] : ready) FModel.Add(index, std::move(summary));
  ShowStatus();
}

void TListFolderDialog::ScanDone(uint64_t run, const QString& failure) {
  if (run != FRun) return;  // a scan stopped for a later one
  // The thread posted this call as its last step, so the join returns promptly, and the next Stop
  // finds FThread no longer joinable.
  if (FThread.joinable()) FThread.join();
  FScanning = false;
  // This takes any remaining summaries and rewrites the status now that FScanning is false, which
  // drops the reading wording.
  TakeReady();
  // A failure message replaces the counts.
  if (!failure.isEmpty()) lStatus->setText(failure);
}

void TListFolderDialog::ShowStatus() {
  // The counts run over the whole model, not only the rows the filter shows.
  int withErrors = 0, unread = 0;
  for (int row = 0; row < FModel.rowCount(); ++row) {
    const TListSummary& list = FModel.Summary(row);
    withErrors += list.Checked() && list.Errors > 0;
    unread += !list.Checked();
  }
  // The "no lists" text appears only once the scan has ended; during a scan with nothing found
  // yet, it reads as 0 lists.
  if (!FScanning && FModel.rowCount() == 0) return lStatus->setText(Q("در اين پوشه ليستی نيست."));
  QString text = FScanning ? Q("خواندن ليست‌ها... %1 ليست").arg(FModel.rowCount())
                           : Q("%1 ليست").arg(FModel.rowCount());
  if (withErrors > 0) text += Q("، %1 ليست با خطا").arg(withErrors);
  if (unread > 0) text += Q("، %1 خوانده نشد").arg(unread);
  // For example, 40 lists with a filter that keeps 5 add "5 shown".
  if (FProxy.rowCount() != FModel.rowCount()) text += Q("؛ %1 ليست نمايش داده شده").arg(FProxy.rowCount());
  lStatus->setText(text);
}

void TListFolderDialog::OpenRow(const QModelIndex& index) {
  if (!index.isValid()) return;
  const TListPlace& place = FModel.Summary(FProxy.mapToSource(index).row()).Place;
  // Either table opens the pair; without a partner the window says which one is missing.
  const std::string& file = place.HeaderFile.empty() ? place.WorkerFile : place.HeaderFile;
  // A row with neither file opens nothing.
  if (!file.empty()) FOpenList(QString::fromStdString(file));
}
