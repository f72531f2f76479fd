// The list on paper as data: amounts grouped by thousands, pages by the row count, the month's
// name, a worker row as printed, the summary's stated and computed figures, and a table read a
// batch at a time giving the records a whole read gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "list/list_paper.h"

namespace fs = std::filesystem;

namespace {

// A copy of the bundled newer sample (36 workers) whose bytes a test changes.
class PaperListCopy {
public:
  // mkdtemp fills in the XXXXXX in place, giving each test its own folder; tests patch only these
  // copies, never the bundled samples.
  PaperListCopy() {
    std::string pattern = (fs::temp_directory_path() / "listpaper-XXXXXX").string();
    Folder = mkdtemp(pattern.data());
    const fs::path samples = fs::path(LB_SOURCE_DIR) / "samples/newer";
    fs::copy_file(samples / "DSKKAR0593.DBF", Folder / "DSKKAR0593.DBF");
    fs::copy_file(samples / "DSKWOR0593.DBF", Folder / "DSKWOR0593.DBF");
    Files = {(Folder / "DSKKAR0593.DBF").string(), (Folder / "DSKWOR0593.DBF").string()};
  }
  ~PaperListCopy() { fs::remove_all(Folder); }

  // Writes `bytes` over the table's record `recNo` at `offset` (0: the deletion flag).
  void Patch(const std::string& table, int recNo, int offset, const std::string& bytes) const {
    // Bytes 8-9 and 10-11 of a dBase table give the header size and record size, little-endian.
    // With a 500-byte header and 200-byte records, record 3 starts at 500 + 2 × 200 = 900. The
    // streamoff cast keeps that product out of int arithmetic.
    std::fstream file(table, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char head[12];
    file.read(reinterpret_cast<char*>(head), sizeof head);
    const int headerSize = head[8] | head[9] << 8, recordSize = head[10] | head[11] << 8;
    file.seekp(headerSize + static_cast<std::streamoff>(recNo - 1) * recordSize + offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Stores a number right-aligned in a header field.
  void SetHeaderNumber(const std::string& field, int64_t value) const {
    // The header is read anew for the field's offset and width, and the number is padded on the
    // left with spaces to that width, so its text must fit the column.
    const TListTableData header = TListTableData::Read(Files.HeaderFile);
    const TListTableData::TColumn& column = header.Columns()[header.ColumnOf(field)];
    std::string text = std::to_string(value);
    text.insert(0, column.Width - text.size(), ' ');
    Patch(Files.HeaderFile, 1, column.Offset, text);
  }

  fs::path Folder;
  TListPairFiles Files;
};

// Returns PaperColumns().size() when no printed column shows `field`, so callers should pass
// printed fields only.
std::size_t PaperColumnOf(const std::string& field) {
  for (std::size_t i = 0; i < PaperColumns().size(); ++i)
    if (PaperColumns()[i].Field && field == PaperColumns()[i].Field) return i;
  return PaperColumns().size();
}

TEST(ListPaperTest, AmountsAreGroupedByThousands) {
  const struct {
    int64_t Number;
    const char* Text;
  } cases[] = {{0, "0"},           {999, "999"},           {1000, "1,000"},          {-1000, "-1,000"},
               {123456, "123,456"}, {1234567, "1,234,567"}, {-999999, "-999,999"},
               {727367760, "727,367,760"}};
  for (const auto& c : cases) EXPECT_EQ(GroupedDigits(c.Number), c.Text) << c.Number;
}

// The cases show one summary page plus a page per 25 workers rounded up, with at least one worker
// page. 652 workers need 26 full pages and one page of 2, so 28 in all; no workers still gives 2.
TEST(ListPaperTest, PagesAreTheSummaryAndTwentyFiveWorkersEach) {
  const struct {
    int64_t Workers;
    int Pages;
  } cases[] = {{0, 2}, {1, 2}, {25, 2}, {26, 3}, {50, 3}, {652, 28}, {100000, 4001}};
  for (const auto& c : cases) EXPECT_EQ(PaperPageCount(c.Workers), c.Pages) << c.Workers;
  EXPECT_EQ(PaperPageText(3, 12), "صفحه 3 از 12");
}

// Out-of-range months give an empty string rather than failing.
TEST(ListPaperTest, MonthsGoByTheirPersianNames) {
  EXPECT_STREQ(JalaliMonthName(1), "فروردین");
  EXPECT_STREQ(JalaliMonthName(7), "مهر");
  EXPECT_STREQ(JalaliMonthName(12), "اسفند");
  EXPECT_STREQ(JalaliMonthName(0), "");
  EXPECT_STREQ(JalaliMonthName(13), "");
}

// PaperRow's third argument is the number printed in column 0, separate from the record read.
// Summed columns print grouped, while the days, insurance number and national code print as
// stored.
TEST(ListPaperTest, AWorkerRowReadsAsTheClerkChecksIt) {
  PaperListCopy list;
  const TListTableData workers = TListTableData::Read(list.Files.WorkerFile);
  const std::vector<std::string> row = PaperRow(workers, 1, 1);
  ASSERT_EQ(row.size(), PaperColumns().size());
  EXPECT_EQ(row[0], "1");
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char* field = PaperColumns()[i].Field;
    if (!field) continue;
    const std::string stored(workers.Text(1, workers.ColumnOf(field)));
    SCOPED_TRACE(field);
    const std::string name = field;
    // DSW_DD is summed yet printed as stored, hence its own case.
    if (PaperColumns()[i].Summed && name != "DSW_DD") {
      EXPECT_EQ(row[i], GroupedDigits(std::stoll(stored)));
    } else if (name == "DSW_ID1" || name == "PER_NATCOD" || name == "DSW_DD") {
      EXPECT_EQ(row[i], stored);
    }
  }
  // Persian text decoded, in the Persian keheh and yeh; no Arabic kaf (U+0643) or yeh (U+064A).
  for (const char* field : {"DSW_FNAME", "DSW_LNAME", "DSW_OCP"}) {
    for (int recNo = 1; recNo <= workers.RecordCount(); ++recNo) {
      const std::string text = PaperRow(workers, recNo, recNo)[PaperColumnOf(field)];
      EXPECT_FALSE(text.empty()) << field << ' ' << recNo;
      EXPECT_EQ(text.find("\u0643"), std::string::npos) << text;
      EXPECT_EQ(text.find("\u064A"), std::string::npos) << text;
    }
  }
}

// ColumnOf gives a negative index for the missing PER_NATCOD, and PaperRow leaves that cell empty
// instead of failing.
TEST(ListPaperTest, AColumnTheOlderSchemaLacksPrintsEmpty) {
  const TListTableData workers =
      TListTableData::Read((fs::path(LB_SOURCE_DIR) / "samples/older/DSKWOR0592.DBF").string());
  ASSERT_LT(workers.ColumnOf("PER_NATCOD"), 0);
  EXPECT_EQ(PaperRow(workers, 1, 7)[PaperColumnOf("PER_NATCOD")], "");
  EXPECT_EQ(PaperRow(workers, 1, 7)[0], "7");
}

// The worker sums are built once and stay valid after the header is patched, since only header
// bytes change.
TEST(ListPaperTest, SummaryStatesTheHeaderAndTheRowsOnlyWhereTheyDiffer) {
  PaperListCopy list;
  TListPair pair = ReadListPair(list.Files);
  TWorkerSums sums(pair.Worker);
  for (int recNo = 1; recNo <= pair.Worker.RecordCount(); ++recNo) sums.Add(pair.Worker, recNo);
  // The sample's header agrees with its rows (R1 to R4); the employer's share and the
  // unemployment insurance are its own figures.
  std::vector<TSummaryLine> lines = SummaryLines(pair.Header, 1, sums);
  ASSERT_EQ(lines.size(), 11u);
  // Where the header agrees with the rows, only the stated figure prints, grouped.
  for (int i = 0; i < 8; ++i) {
    EXPECT_FALSE(lines[i].Differs()) << lines[i].Label;
    EXPECT_EQ(lines[i].FromRowsText(), "") << lines[i].Label;
    EXPECT_EQ(lines[i].StatedText(), GroupedDigits(*lines[i].Stated)) << lines[i].Label;
  }
  EXPECT_EQ(lines[0].FromRows, 36);
  EXPECT_EQ(lines[5].FromRows, sums.Of("DSW_MASH"));

  list.SetHeaderNumber("DSK_TMASH", *lines[5].Stated + 1000);
  list.SetHeaderNumber("DSK_TKOSO", 20);
  list.SetHeaderNumber("DSK_BIC", 3);
  list.SetHeaderNumber("DSK_TBIME", 7);
  pair = ReadListPair(list.Files);
  lines = SummaryLines(pair.Header, 1, sums);
  EXPECT_TRUE(lines[5].Differs());
  EXPECT_EQ(lines[5].FromRowsText(), GroupedDigits(sums.Of("DSW_MASH")));
  EXPECT_EQ(lines[8].FromRows, sums.EmployerShares());
  EXPECT_EQ(lines[9].FromRows, UnemploymentOf(sums.Of("DSW_MASH")));
  // The total due: the header's three shares as stated, beside the rows' three.
  EXPECT_EQ(lines[10].Stated, 30);
  EXPECT_EQ(lines[10].FromRows, sums.Of("DSW_BIME") + sums.EmployerShares() + UnemploymentOf(sums.Of("DSW_MASH")));
}

// A year of 4 reads as 1404; record 0 does not exist, so its heading leaves the year and month
// blank.
TEST(ListPaperTest, TheHeadingNamesTheWorkshopAndTheMonth) {
  PaperListCopy list;
  list.SetHeaderNumber("DSK_YY", 4);
  list.SetHeaderNumber("DSK_MM", 7);
  const TListTableData header = TListTableData::Read(list.Files.HeaderFile);
  const TPaperHeading heading = PaperHeadingOf(header, 1);
  EXPECT_EQ(heading.WorkshopCode, std::string(header.Text(1, header.ColumnOf("DSK_ID"))));
  EXPECT_FALSE(heading.WorkshopName.empty());
  EXPECT_FALSE(heading.Employer.empty());
  EXPECT_EQ(heading.Year, 1404);
  EXPECT_EQ(heading.Lines().back(), "سال: 1404    ماه: مهر");
  EXPECT_EQ(PaperHeadingOf(header, 0).Lines().back(), "سال:     ماه: ");
}

// A '*' over record 5's first byte marks it deleted. Batches of 7 give 7, 7, 7, 7, 7 and 1
// records, then an empty batch that ends the loop. The deleted record still comes back, flagged as
// in the whole read.
TEST(ListPaperTest, BatchesReadTheRecordsAWholeReadGives) {
  PaperListCopy list;
  list.Patch(list.Files.WorkerFile, 5, 0, "*");
  const TListTableData whole = TListTableData::Read(list.Files.WorkerFile);
  TListTableReader reader(list.Files.WorkerFile);
  int recNo = 0;
  for (int first = 1;;) {
    const TListTableData batch = reader.Read(first, 7);  // 36 = 5 x 7 + 1
    if (batch.RecordCount() == 0) break;
    ASSERT_LE(batch.RecordCount(), 7);
    for (int i = 1; i <= batch.RecordCount(); ++i) {
      ++recNo;
      EXPECT_EQ(batch.Deleted(i), whole.Deleted(recNo)) << recNo;
      for (std::size_t c = 0; c < whole.Columns().size(); ++c)
        EXPECT_EQ(batch.Raw(i, static_cast<int>(c)), whole.Raw(recNo, static_cast<int>(c))) << recNo;
    }
    first += batch.RecordCount();
  }
  EXPECT_EQ(recNo, 36);
  EXPECT_TRUE(whole.Deleted(5));
}

}  // namespace
