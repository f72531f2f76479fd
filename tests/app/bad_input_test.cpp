// Damaged list files chosen in the editor: a worker table that is not a table, or is cut short
// inside its descriptors, is refused in the right-to-left dialog with the engine's message,
// nothing stays open and no byte of either file changes; one cut inside a record, or whose
// header claims more records than the file holds, opens read-only with the records the file
// has, after a warning that names both counts.
#include <fstream>
#include <functional>

#include "app/error_display.h"
#include "engine/dbf.h"
#include "platform/ui/dbgrid.h"
#include "tests/app/editor_fixture.h"
#include "tests/ui/test_application.h"

namespace {

namespace fs = std::filesystem;

uint16_t LE16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                               static_cast<uint8_t>(bytes[at + 1]) << 8);
}

class BadInputTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    InstallErrorDisplay(TestApplication());
  }

  // The sample pair in `folder`, its worker table made over by `damage`; answers the worker's path.
  fs::path DamagedPair(const std::string& folder, const std::function<void(std::string&)>& damage) {
    const fs::path samples = fs::path(LB_SOURCE_DIR) / "samples/newer";
    CopyIn(samples / "DSKKAR0593.DBF", folder + "/DSKKAR0593.DBF");
    const fs::path worker = CopyIn(samples / "DSKWOR0593.DBF", folder + "/DSKWOR0593.DBF");
    std::string bytes = FileBytes(worker);
    damage(bytes);
    std::ofstream(worker, std::ios::binary | std::ios::trunc) << bytes;
    return worker;
  }

  void ExpectNothingOpen() {
    for (TDbf* dataSet : {window->DSKKAR1.get(), window->DSKWOR1.get(), window->DSKKAR0.get(),
                          window->DSKWOR0.get(), window->tmpDBF.get()})
      EXPECT_FALSE(dataSet->Active()) << dataSet->Name();
    EXPECT_EQ(RowsShown(*window->sdbgW), 0);
  }
};

TEST_F(BadInputTest, UnreadableWorkerTableIsRefusedAndNoFileChanges) {
  struct TCase {
    const char* Folder;
    std::function<void(std::string&)> Damage;
  } cases[] = {
      {"text", [](std::string& t) { t = "not a table, only text"; }},
      {"empty", [](std::string& t) { t.clear(); }},
      {"cut", [](std::string& t) { t.resize(200); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Folder);
    const fs::path worker = DamagedPair(c.Folder, c.Damage);
    const fs::path header = worker.parent_path() / "DSKKAR0593.DBF";
    const std::string workerBytes = FileBytes(worker), headerBytes = FileBytes(header);
    const TShownDialog shown = CatchDialog([&] { ChooseFile(worker); });
    ASSERT_TRUE(shown.Shown);
    // The engine's message on its own line, set left to right.
    EXPECT_TRUE(shown.Message.endsWith(QString("\n") + QChar(0x202A) + "Invalid DBF file." + QChar(0x202C)))
        << shown.Message.toStdString();
    ExpectNothingOpen();
    EXPECT_EQ(FileBytes(worker), workerBytes);
    EXPECT_EQ(FileBytes(header), headerBytes);
  }
}

TEST_F(BadInputTest, WorkerTableShorterThanItsHeaderSaysShowsTheRecordsItHolds) {
  struct TCase {
    const char* Folder;
    std::function<void(std::string&)> Damage;
    int Records;
  } cases[] = {
      {"cut", [](std::string& t) { t.resize(LE16(t, 8) + 9 * LE16(t, 10) + 20); }, 9},
      {"claims", [](std::string& t) { t[6] = 0x0F; }, 36},  // a count of about a million
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Folder);
    const fs::path worker = DamagedPair(c.Folder, c.Damage);
    const TShownDialog warned = CatchDialog([&] { ChooseFile(worker); });
    EXPECT_TRUE(warned.Message.startsWith(U(u"فايل «DSKWOR0593.DBF» ") + QString::number(c.Records) +
                                          U(u" رديف دارد، اما سرآيند آن ")))
        << warned.Message.toStdString();
    ASSERT_TRUE(window->DSKWOR1->Active());
    EXPECT_TRUE(window->ListReadOnly());
    EXPECT_EQ(Worker()->RecordCount(), c.Records);
  }
}

}  // namespace
