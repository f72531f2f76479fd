// A list table whose production index another program rewrote for its own language driver:
// the editor asks in the right-to-left dialog what to do with the index, and does what it was
// told; Cancel leaves every file as it is and the table read-only.
#include <fstream>

#include "dialogs/msgdlg_types.h"
#include "engine/dbf.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_idxpage.h"
#include "tests/app/editor_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kTableLanguage = 0x57;  // DBWINUS0
constexpr uint8_t kOtherLanguage = 0x1B;  // DB437US0, what Xbase64 writes

using IndexLanguageTest = EditorTest;

char ByteAt(const fs::path& file, size_t offset) { return FileBytes(file).at(offset); }

void PutByte(const fs::path& file, size_t offset, uint8_t value) {
  std::string bytes = FileBytes(file);
  bytes.at(offset) = static_cast<char>(value);
  std::ofstream(file, std::ios::binary) << bytes;
}

// The newer sample's worker table as a DBWINUS0 table with a production index on DSW_ID, whose
// MDX header then names DB437US0.
fs::path WorkerWithForeignIndex(const fs::path& worker) {
  PutByte(worker, kDbfHeaderLanguageId, kTableLanguage);
  TDbfFile table;
  table.SetFileName(worker.string());
  table.SetMode(amExclusiveOpen);
  table.OpenTable();
  table.AddIndex("DSW_ID", "DSW_ID", 0, true);
  table.CloseTable();
  const fs::path mdx = fs::path(worker).replace_extension(".mdx");
  PutByte(mdx, kMdxLanguageId, kOtherLanguage);
  return mdx;
}

TEST_F(IndexLanguageTest, TheEditorAsksAndDoesWhatItIsTold) {
  struct TCase {
    int Button;  // the modal result the dialog is closed with
    bool Modifiable;
    bool Linked;           // the table links the index afterwards (and the file is there)
    uint8_t MdxLanguage;   // the MDX header's driver afterwards
  };
  const TCase cases[] = {
      {mrCancel, false, true, kOtherLanguage},
      {mrYes, true, true, kTableLanguage},   // rebuild
      {mrNo, true, true, kOtherLanguage},    // binary
      {mrOk, true, false, 0},                // drop
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Button);
    // A folder of its own for each case: the file box opens a list when its text changes.
    const std::string folder = "case" + std::to_string(c.Button) + "/";
    const fs::path samples = fs::path(LB_SOURCE_DIR) / "samples/newer";
    CopyIn(samples / "DSKKAR0593.DBF", folder + "DSKKAR0593.DBF");
    const fs::path worker = CopyIn(samples / "DSKWOR0593.DBF", folder + "DSKWOR0593.DBF");
    const fs::path mdx = WorkerWithForeignIndex(worker);
    const std::string table0 = FileBytes(worker), mdx0 = FileBytes(mdx);
    const TShownDialog dialog = CatchDialog([&] { ChooseFile(worker); }, c.Button);
    EXPECT_TRUE(dialog.Shown);
    EXPECT_EQ(dialog.Caption, U(u"اخطار"));
    EXPECT_EQ(dialog.Message,
              U(u"فايل شاخص DSKWOR0593.mdx براي درايور زبان DB437US0 (0x1B) ساخته شده است، نه براي درايور زبان "
                u"جدول، DBWINUS0 (0x57).\n"
                u"بازسازي: شاخص به ترتيب جدول از نو ساخته مي شود.\n"
                u"مقايسه بايتي: شاخص همان گونه كه هست مي ماند و كليدها بايت به بايت مقايسه مي شوند.\n"
                u"حذف شاخص: فايل شاخص پاك مي شود.\n"
                u"انصراف: جدول فقط خواندني باز مي شود و شاخص دست نمي خورد."));
    ASSERT_TRUE(Worker()->Active());
    EXPECT_EQ(Worker()->CanModify(), c.Modifiable);
    Worker()->Close();
    EXPECT_EQ(ByteAt(worker, kDbfHeaderMdxFlag), c.Linked ? 1 : 0);
    EXPECT_EQ(fs::exists(mdx), c.Linked);
    if (c.Linked) EXPECT_EQ(static_cast<uint8_t>(ByteAt(mdx, kMdxLanguageId)), c.MdxLanguage);
    if (c.Button == mrCancel) {
      EXPECT_EQ(FileBytes(mdx), mdx0);
      EXPECT_EQ(WithoutDateStamp(FileBytes(worker)), WithoutDateStamp(table0));
    }
  }
}

}  // namespace
