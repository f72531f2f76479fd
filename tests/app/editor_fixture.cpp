// The list editor test fixture: temporary copies of list pairs, a shown window, caught dialogs
// and error displays, keyboard input and a plain reader of stored table bytes.
#include "tests/app/editor_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/dbf.h"
#include "engine/dbf_dbffile.h"
#include "platform/os/codepage.h"
#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "tests/ui/test_application.h"

namespace fs = std::filesystem;

namespace {

// Reads two bytes as a little-endian number, low byte first: bytes 0x41, 0x01 give 0x41 | 0x01 <<
// 8 = 321. `at` throws when the string is too short.
int Le16(const std::string& bytes, std::size_t at) {
  return static_cast<uint8_t>(bytes.at(at)) | static_cast<uint8_t>(bytes.at(at + 1)) << 8;
}

}  // namespace

TStoredTable TStoredTable::Read(const fs::path& path) {
  return Parse(FileBytes(path));
}

// Takes the header fields at fixed places: the record count in bytes 4 to 7, the header size in
// bytes 8 and 9, and the record size in bytes 10 and 11.
TStoredTable TStoredTable::Parse(std::string bytes) {
  TStoredTable table;
  table.Bytes = std::move(bytes);
  table.HeaderSize = Le16(table.Bytes, 8);
  table.RecordSize = Le16(table.Bytes, 10);
  table.RecordCount = static_cast<int>(static_cast<uint8_t>(table.Bytes.at(4)) |
                                       static_cast<uint8_t>(table.Bytes.at(5)) << 8 |
                                       static_cast<uint8_t>(table.Bytes.at(6)) << 16 |
                                       static_cast<uint8_t>(table.Bytes.at(7)) << 24);
  // Offsets start at 1 because byte 0 of each record is the deletion flag.
  int offset = 1;
  // Field descriptors are 32 bytes each and start at byte 32. The loop stops at the byte 0x0D or
  // at the end of the header, whichever comes first.
  for (std::size_t at = 32; at + 32 <= static_cast<std::size_t>(table.HeaderSize) &&
                            table.Bytes.at(at) != '\x0D';
       at += 32) {
    // `c_str()` cuts the 11-byte name at its first NUL, so a NUL-padded name becomes its plain
    // text.
    const std::string name = table.Bytes.substr(at, 11).c_str();
    const int length = static_cast<uint8_t>(table.Bytes.at(at + 16));
    // Each field starts where the one before it ended. Lengths 8 and 2 give offsets 1 and 9, and a
    // name that repeats keeps its last place.
    table.Fields[name] = {offset, length};
    offset += length;
  }
  return table;
}

std::string TStoredTable::Record(int recNo) const {
  // Record 3 with header size 97 and record size 50 starts at byte 97 + 2 * 50 = 197.
  return Bytes.substr(HeaderSize + static_cast<std::size_t>(recNo - 1) * RecordSize, RecordSize);
}

std::string TStoredTable::Field(int recNo, const std::string& name) const {
  // `at` throws for a field name the header lacks.
  const TPlace& place = Fields.at(name);
  return Record(recNo).substr(place.Offset, place.Length);
}

void EditorTest::SetUp() {
  TApplication& application = TestApplication();
  application.SetTitle(U(u"تامين اجتماعي"));
  application.SetMessageBoxProc([this](const QString& text, const QString&) { errors << text; });
  SetAnsiCodePage(1256);

  std::string pattern = (fs::temp_directory_path() / "listeditor-XXXXXX").string();
  // `mkdtemp` fills in the X's in place. If it fails, the ASSERT returns from SetUp before any
  // folder or window exists.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  FTemp = pattern;
  // The window's settings are this test's own, starting empty.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString((FTemp / "settings").string()));

  window = std::make_unique<TfrmCollectiveSecurityInsuranceFloppyEditor>();
  window->show();
}

void EditorTest::TearDown() {
  // The window is destroyed while the message-box hook still records errors, so errors raised
  // during its closing fail the test too.
  window.reset();
  TestApplication().SetMessageBoxProc(nullptr);
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  std::error_code ignored;
  fs::remove_all(FTemp, ignored);
}

fs::path EditorTest::CopyIn(const fs::path& from, const std::string& name) {
  const fs::path to = FTemp / name;
  fs::create_directories(to.parent_path());
  // Overwriting lets a test copy the same file twice.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  // Adds owner write permission, so read-only samples become copies the editor can save to.
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  return to;
}

fs::path EditorTest::CopyNarrowed(const fs::path& from, const std::string& name,
                                  const std::map<std::string, int>& widths) {
  TDbfFile source;
  source.SetFileName(from.string());
  source.SetMode(amReadOnly);
  source.OpenTable();
  // Copies every field definition in order and replaces only the sizes named in `widths`.
  TDbfFieldDefs defs(source.TableLevel());
  for (int i = 0; i < source.FieldDefs().Count(); ++i) {
    const TDbfFieldDef& field = source.FieldDefs().Items(i);
    TDbfFieldDef& def = defs.Add();
    def.SetFieldName(field.FieldName());
    def.SetNativeFieldType(field.NativeFieldType());
    const auto narrowed = widths.find(field.FieldName());
    def.SetSize(narrowed == widths.end() ? field.Size() : narrowed->second);
    def.SetPrecision(field.Precision());
  }
  const fs::path to = FTemp / name;
  fs::create_directories(to.parent_path());
  TDbfFile copy;
  copy.SetFileName(to.string());
  copy.SetMode(amExclusiveCreate);
  copy.SetTableLevel(source.TableLevel());
  copy.SetLanguageId(source.LanguageId());
  copy.OpenTable();
  // Writes a header with no records; the loop below appends them one by one.
  copy.WriteNewHeader(defs, 0);
  std::vector<uint8_t> in(static_cast<size_t>(source.RecordSize()));
  std::vector<uint8_t> out(static_cast<size_t>(copy.RecordSize()));
  // Reads records from 1 until RecordExists fails.
  for (int32_t recNo = 1; source.RecordExists(recNo); ++recNo) {
    source.ReadRecordAt(recNo, in.data());
    // Each record starts blank. The deletion flag is copied, then each field's first min(old, new)
    // bytes: a 35-byte name narrowed to 20 keeps its first 20 bytes.
    copy.BlankRecord(out.data());
    out[0] = in[0];
    for (int i = 0; i < defs.Count(); ++i) {
      const TDbfFieldDef& was = source.FieldDefs().Items(i);
      const TDbfFieldDef& now = copy.FieldDefs().Items(i);
      std::copy_n(in.begin() + was.Offset(), std::min(was.Size(), now.Size()),
                  out.begin() + now.Offset());
    }
    copy.AppendRecord(out.data());
  }
  copy.CloseTable();
  source.CloseTable();
  return to;
}

void EditorTest::SetStoredField(const fs::path& table, int recNo, const std::string& field,
                                const std::string& text, bool number) {
  const TStoredTable stored = TStoredTable::Read(table);
  const TStoredTable::TPlace& place = stored.Fields.at(field);
  // Text longer than the field fails the test and returns before anything is written.
  ASSERT_LE(static_cast<int>(text.size()), place.Length) << field;
  const std::string padding(place.Length - text.size(), ' ');
  // Numbers are padded on the left and text on the right: "7" in width 3 becomes "  7", and "ab"
  // in width 4 becomes "ab  ".
  const std::string bytes = number ? padding + text : text + padding;
  std::fstream out(table, std::ios::in | std::ios::out | std::ios::binary);
  // Writes in place at header size + (recNo - 1) * record size + the field's offset, taken from
  // the file's own header.
  out.seekp(stored.HeaderSize + static_cast<std::streamoff>(recNo - 1) * stored.RecordSize +
            place.Offset);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void EditorTest::CopySamples() {
  const fs::path samples = fs::path(LB_SOURCE_DIR) / "samples";
  for (const char* name : {"newer/DSKKAR0593.DBF", "newer/DSKWOR0593.DBF", "older/DSKKAR0592.DBF",
                           "older/DSKWOR0592.DBF"})
    CopyIn(samples / name, name);
}

void EditorTest::OpenNewerSample() {
  CopySamples();
  ChooseFile(Temp("newer/DSKWOR0593.DBF"));
  ASSERT_TRUE(window->DSKWOR1->Active());
}

std::string WithoutDateStamp(std::string tableBytes) {
  // Zeroes bytes 1 to 3. A string shorter than 4 bytes comes back unchanged.
  if (tableBytes.size() >= 4) tableBytes.replace(1, 3, 3, '\0');
  return tableBytes;
}

std::string FileBytes(const fs::path& path) {
  // Binary mode keeps every byte as stored.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string EditorTest::DbfreadSummary(const fs::path& path) {
  const std::string script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='latin1', char_decode_errors='strict')\n"
      "for f in t.fields: print(f.name, f.type, f.length, f.decimal_count)\n"
      "print(len(list(t)), 'records')\n";
  const fs::path out = path.string() + ".dbfread";
  // The script goes inside double quotes and the paths inside single quotes. Standard error goes
  // to the same file so a failure's message is returned.
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path.string() +
                              "' > '" + out.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  std::string summary = FileBytes(out);
  fs::remove(out);
  // A nonzero exit status marks the summary, so a comparison against an expected summary fails
  // visibly.
  if (status != 0) summary = "dbfread failed: " + summary;
  return summary;
}

void EditorTest::ChooseFile(const fs::path& path) {
  window->eFile->setText(QString::fromStdString(path.string()));
  QTest::keyClick(window->eFile, Qt::Key_Return);
}

TShownDialog EditorTest::CatchDialog(const std::function<void()>& action, int result) {
  TShownDialog shown;
  QTimer watch;
  watch.setSingleShot(true);
  // A zero-interval single-shot timer fires at the first event-loop pass, normally inside the
  // modal dialog's own loop. If no modal dialog is active then, nothing is recorded.
  QObject::connect(&watch, &QTimer::timeout, [&shown, result] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    shown.Shown = true;
    shown.Caption = dialog->windowTitle();
    if (auto* message = dialog->findChild<QLabel*>("Message")) shown.Message = message->text();
    // `done` ends the dialog's exec with `result`, which the code under test sees as the user's
    // answer.
    dialog->done(result);
  });
  watch.start(0);
  action();
  // Stopping the timer keeps it from firing later, during another test step.
  watch.stop();
  return shown;
}

TDataSet* EditorTest::Worker() const { return window->dsDSKWOR.DataSet(); }
TDataSet* EditorTest::Header() const { return window->dsDSKKAR.DataSet(); }

int EditorTest::ColumnOf(const TDBGrid& grid, const std::string& fieldName) {
  // Returns the first column with the name.
  for (int i = 0; i < grid.Columns().Count(); ++i)
    if (grid.Columns()[i]->FieldName() == fieldName) return i;
  return -1;
}

int EditorTest::VisibleColumnCount(const TDBGrid& grid) {
  int count = 0;
  for (int i = 0; i < grid.View()->model()->columnCount(); ++i)
    if (!grid.View()->isColumnHidden(i)) ++count;
  return count;
}

int EditorTest::RowsShown(const TDBGrid& grid) { return grid.View()->model()->rowCount(); }

QString EditorTest::Cell(const TDBGrid& grid, int row, const std::string& fieldName) {
  // For an unknown field, ColumnOf gives -1, the index is invalid and the cell reads as an empty
  // string.
  return grid.View()->model()->index(row, ColumnOf(grid, fieldName)).data().toString();
}

void EditorTest::Press(TDBGrid& grid, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = grid.EditorMode() ? static_cast<QWidget*>(grid.InplaceEditor())
                                      : static_cast<QWidget*>(grid.View());
  QTest::keyClick(target, key, modifiers);
}

void EditorTest::Type(QWidget& target, const QString& text) {
  for (QChar c : text) {
    // The key code is the upper-case character, which for Latin letters equals Qt's key value. The
    // event's text carries the character as typed. Only presses are sent.
    QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    QApplication::sendEvent(&target, &press);
  }
}

void EditorTest::TypeIntoGrid(TDBGrid& grid, const QString& text) {
  for (QChar c : text) {
    // The target is chosen again for each character, because an earlier keystroke may have opened
    // the cell editor.
    QWidget* target = grid.EditorMode() ? static_cast<QWidget*>(grid.InplaceEditor())
                                        : static_cast<QWidget*>(grid.View());
    Type(*target, QString(c));
  }
}

void EditorTest::GoToCell(TDBGrid& grid, int recNo, const std::string& fieldName) {
  TDataSet* dataSet = grid.DataSource()->DataSet();
  dataSet->First();
  // Moves by position in the dataset, so under a filter recNo counts the rows shown. 1 stays on
  // the first row.
  dataSet->MoveBy(recNo - 1);
  grid.SetSelectedIndex(ColumnOf(grid, fieldName));
}

void EditorTest::ChooseFilterField(const QString& title) {
  const int index = window->cbField->findText(title);
  // `findText` matches the whole title and gives -1 when no item matches; the ASSERT then returns
  // before any choice is made.
  ASSERT_GE(index, 0) << title.toStdString();
  window->cbField->setCurrentIndex(index);
}

void EditorTest::ChooseOperator(const QString& text) {
  const int index = window->cbOpr->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  window->cbOpr->setCurrentIndex(index);
  // Choosing an item in code changes the current index but does not emit `activated`, so the
  // signal is sent here.
  emit window->cbOpr->activated(index);  // what the combo box reports for a user's choice
}

void EditorTest::TypeValue(const QString& value) {
  // Clears first so the typed characters replace the old value rather than add to it.
  window->cbValue->clear();
  Type(*window->cbValue, value);
}

QStringList EditorTest::Operators() const {
  QStringList items;
  for (int i = 0; i < window->cbOpr->count(); ++i) items << window->cbOpr->itemText(i);
  return items;
}
