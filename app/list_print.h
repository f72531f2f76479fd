// «چاپ ليست»: the open list on paper, a feature of the list window. The button's menu opens a
// print preview (Qt's QPrintPreviewDialog, from which the list is printed) or saves the PDF to
// a chosen file; both paint the pages of print/list_painter.h, dated today, with a progress
// bar that cancels. A cancelled PDF leaves no file. GUI thread only: the painting runs on it,
// keeping the window painted between pages under the modal progress bar.
#pragma once

#include <QObject>
#include <functional>

#include "app/file_dialog.h"

#include "list/list_pair_data.h"

class QLabel;
class QPushButton;
class QWidget;

class TListPrint : public QObject {
public:
  // The open list's files, pending edits written first; raises (in Persian) when none is open.
  using TFilesProc = std::function<TListPairFiles()>;
  // `status` is the window's status line, which says where a PDF went.
  TListPrint(QWidget* window, QLabel* status, TFilesProc files);

  QPushButton* btnPrint;  // «چاپ ليست», with the menu below
  TFileDialogProc SavePdfDialog;

  // The menu's two entries. Errors go to the application's error display.
  void Preview();
  void SavePdf();

private:
  // Whether the font is there; says so in a message box when it is not.
  bool FontReady();

  QWidget* FWindow;
  QLabel* FStatus;
  TFilesProc FFiles;
};
