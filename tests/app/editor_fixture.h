// The list editor window under test: copies of sample list pairs in a temporary folder, the
// window driven through its controls and grids as a user would, the dialogs it shows caught,
// and the table files read back byte for byte without the engine.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/UnitMain.h"

class TDataSet;

// The whole content of a file.
std::string FileBytes(const std::filesystem::path& path);

// A table file's bytes without its header's date of last update (bytes 1 to 3), which the first
// write of a session stamps with today's date.
std::string WithoutDateStamp(std::string tableBytes);

// A table file as stored, parsed here without the engine: header and record sizes, each
// field's place in the record, and the bytes of records and fields.
struct TStoredTable {
  struct TPlace {
    int Offset;  // in the record, the deletion flag being byte 0
    int Length;
  };
  std::string Bytes;
  int HeaderSize = 0;
  int RecordSize = 0;
  int RecordCount = 0;
  std::map<std::string, TPlace> Fields;

  static TStoredTable Parse(std::string bytes);
  static TStoredTable Read(const std::filesystem::path& path);
  // REQUIRES: 1 <= recNo <= RecordCount.
  std::string Record(int recNo) const;
  std::string Field(int recNo, const std::string& name) const;
  // Everything after the header: the records and the end-of-file mark.
  std::string Records() const { return Bytes.substr(HeaderSize); }
};

// What a modal dialog showed before the test closed it.
struct TShownDialog {
  bool Shown = false;
  QString Caption;
  QString Message;
};

class EditorTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // ---- Files
  // Copies a file into the temporary folder under `name` (writable); answers the copy's path.
  std::filesystem::path CopyIn(const std::filesystem::path& from, const std::string& name);
  // Writes a copy of table `from` under `name` whose text fields named in `widths` are that
  // many bytes wide, keeping the first bytes of each value, as lists of other writers are.
  std::filesystem::path CopyNarrowed(const std::filesystem::path& from, const std::string& name,
                                     const std::map<std::string, int>& widths);
  // Overwrites a field of a stored record with `text`, padded with blanks: numbers to the
  // right, text to the left, as the lists store them.
  static void SetStoredField(const std::filesystem::path& table, int recNo, const std::string& field,
                             const std::string& text, bool number);
  // Copies both sample pairs: newer/DSKKAR0593.DBF, DSKWOR0593.DBF; older/DSKKAR0592.DBF,
  // DSKWOR0592.DBF under the temporary folder.
  void CopySamples();
  // Copies the samples and opens the newer pair through the file box, as most tests begin.
  void OpenNewerSample();
  std::filesystem::path Temp(const std::string& relative) const { return FTemp / relative; }
  // What python3-dbfread, an independent reader, makes of a table: each field's name, type
  // and width, and the number of records it parsed, one line each.
  static std::string DbfreadSummary(const std::filesystem::path& path);

  // ---- Window
  // Puts a path into the file box as pasting it would, and presses Enter.
  void ChooseFile(const std::filesystem::path& path);
  // Runs `action`; answers the modal dialog it showed (closed with `result`, OK by default).
  static TShownDialog CatchDialog(const std::function<void()>& action, int result = 1);
  TDataSet* Worker() const;
  TDataSet* Header() const;
  // Column of `fieldName` in a grid's columns (and in its view); -1 when none.
  static int ColumnOf(const TDBGrid& grid, const std::string& fieldName);
  static int VisibleColumnCount(const TDBGrid& grid);
  static int RowsShown(const TDBGrid& grid);
  static QString Cell(const TDBGrid& grid, int row, const std::string& fieldName);

  // ---- Keyboard
  // Sends keys to the grid's cell editor while it shows, else to the grid.
  static void Press(TDBGrid& grid, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Types each character as a key press carrying it, as a keyboard of its script does.
  static void Type(QWidget& target, const QString& text);
  static void TypeIntoGrid(TDBGrid& grid, const QString& text);
  // Makes `fieldName` the grid's current column and the dataset's `recNo`-th row current.
  void GoToCell(TDBGrid& grid, int recNo, const std::string& fieldName);

  // ---- Filter controls
  void ChooseFilterField(const QString& title);
  void ChooseOperator(const QString& text);
  void TypeValue(const QString& value);
  QStringList Operators() const;

  std::filesystem::path FTemp;
  std::unique_ptr<TfrmCollectiveSecurityInsuranceFloppyEditor> window;
  // Messages the application's default error display was asked to show.
  QStringList errors;
};

// Unicode literal helper for Persian texts in tests.
inline QString U(const char16_t* text) { return QString::fromUtf16(text); }
