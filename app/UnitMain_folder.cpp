// The lists of a folder from the window: the button shows the folder window and a list chosen
// there opens here, as naming it in the file box does.
#include "app/UnitMain.h"
#include "app/list_folder_dialog.h"

void TfrmCollectiveSecurityInsuranceFloppyEditor::btnFolderListsClick(QObject*) {
  if (!FolderLists) {
    FolderLists = new TListFolderDialog(this, [this](const QString& file) {
      OpenList(file);
      activateWindow();
      raise();
    });
  }
  FolderLists->show();
  FolderLists->raise();
  FolderLists->activateWindow();
}
