/*
 * Every method opens the same user-scope store through Store. The constructor and Save walk both
 * grids under the same group names, so a width saved under "workerColumns/DSW_YY" is read back for
 * the column bound to DSW_YY wherever that column sits.
 */
#include "app/window_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QWidget>

#include "platform/ui/dbgrid.h"

namespace {

const char kSize[] = "window/size";
const char kLastList[] = "window/lastList";

QSettings Store() { return QSettings(QSettings::UserScope, "listeditor", "listeditor"); }

QString WidthKey(const char* grid, const TColumn& column) {
  return QString("%1/%2").arg(grid, QString::fromStdString(column.FieldName()));
}

struct TGridKey {
  const char* Name;
  TDBGrid* Grid;
};

}  // namespace

TWindowSettings::TWindowSettings(QWidget& window, TDBGrid& header, TDBGrid& worker)
    : FWindow(window), FHeader(header), FWorker(worker) {
  const QSettings settings = Store();
  const QSize size = settings.value(kSize).toSize();
  if (size.isValid()) FWindow.resize(size);
  for (const TGridKey& grid : {TGridKey{"headerColumns", &FHeader}, {"workerColumns", &FWorker}})
    for (int i = 0; i < grid.Grid->Columns().Count(); ++i) {
      TColumn& column = *grid.Grid->Columns()[i];
      // A missing or unreadable width reads as 0 and is skipped, as an invalid size is above.
      const int width = settings.value(WidthKey(grid.Name, column)).toInt();
      if (width > 0) column.SetWidth(width);
    }
}

void TWindowSettings::Save() const {
  QSettings settings = Store();
  settings.setValue(kSize, FWindow.size());
  for (const TGridKey& grid : {TGridKey{"headerColumns", &FHeader}, {"workerColumns", &FWorker}})
    for (int i = 0; i < grid.Grid->Columns().Count(); ++i) {
      const TColumn& column = *grid.Grid->Columns()[i];
      // A width the grid would choose itself is left to it, so it follows the font.
      if (column.Width() != grid.Grid->DefaultColumnWidth(column))
        settings.setValue(WidthKey(grid.Name, column), column.Width());
    }
}

void TWindowSettings::ListOpened(const QString& file) const {
  Store().setValue(kLastList, QFileInfo(file).absoluteFilePath());
}

QString TWindowSettings::ListFolder(const QString& typed) const {
  // The typed path wins over the last list, and blank typing is skipped. A typed folder is taken
  // as it is. A typed file, even one that does not exist, gives its folder when that folder
  // exists: "C:/lists/NEW.DBF" gives "C:/lists".
  for (const QString& path : {typed.trimmed(), Store().value(kLastList).toString()}) {
    if (path.isEmpty()) continue;
    const QFileInfo info(path);
    if (info.isDir()) return info.absoluteFilePath();
    if (info.absoluteDir().exists()) return info.absolutePath();
  }
  return {};
}
