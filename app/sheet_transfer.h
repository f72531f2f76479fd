// Spreadsheets in the window: the open list exported to Excel or CSV (btnExport), and a new list
// made from a sheet (btnImport), its findings shown with their sheet row and column and the new
// list opened. Both run under the long-work progress bar. It owns the two buttons and the three
// file dialogs. GUI thread only.
#pragma once

#include <functional>
#include <vector>

#include "app/file_dialog.h"
#include "app/list_window.h"
#include "list/sheet_import.h"

class QPushButton;
class QWidget;

class TSheetTransfer {
public:
  // The buttons are made children of `parent`; the caller places them.
  TSheetTransfer(TListWindow& window, QWidget* parent);

  QPushButton* btnExport;  // "خروجی اکسل": the open list to a workbook or CSV
  QPushButton* btnImport;  // "ساخت ليست از اکسل": a new list from a sheet
  // The file to export to (starting at the name ExportName suggests), the sheet to import, the
  // folder of the new list.
  TFileDialogAtProc SaveSheetDialog;
  TFileDialogProc OpenSheetDialog;
  TFileDialogProc ListFolderDialog;

  // Shows an import's findings (the window hands them to the findings panel).
  std::function<void(const std::vector<TSheetFinding>& findings)> ShowFindings;

  void btnExportClick();
  void btnImportClick();

private:
  // The export's suggested file, beside the list: workshop code, year and month of its header
  // ("1234567890-04-03.xlsx"), or the list's own name when its header names no workshop.
  QString ExportName(const TListPairFiles& files) const;

  TListWindow& FWindow;
};
