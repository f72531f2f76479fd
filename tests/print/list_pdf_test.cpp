// The list's PDF as other programs read it: poppler's pdftotext finds the workshop, a worker's
// surname in reading order, the totals and the page numbers; pdfinfo counts the pages the
// layout gives (deleted workers not printed); pdffonts sees the Persian font embedded. A
// cancelled PDF leaves no file and an older file of its name as it was. dbftool list pdf
// writes the same pages headless.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <fstream>
#include <memory>
#include <regex>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "list/list_paper.h"
#include "print/list_pdf.h"
#include "tests/tools/dbftool_test_util.h"

namespace {

using namespace dbftool_test;

// The application object the fonts need, for the whole run.
class TGuiEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    FApplication = std::make_unique<QGuiApplication>(FArgc, FArgv);
  }
  void TearDown() override { FApplication.reset(); }

private:
  int FArgc = 1;
  char FName[6] = "tests";
  char* FArgv[2] = {FName, nullptr};
  std::unique_ptr<QGuiApplication> FApplication;
};
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);

constexpr TJalaliDate kPrintedOn{1404, 7, 20};

// A copy of a bundled sample pair; answers its header table's path.
fs::path CopySample(const TTempFolder& folder, const std::string& sample) {
  const fs::path from = fs::path(LB_SOURCE_DIR) / "samples" / sample;
  for (const auto& entry : fs::directory_iterator(from)) fs::copy_file(entry.path(), folder / entry.path().filename().string());
  return LocateListPair(folder.Path().string()).HeaderFile;
}

std::string PdfText(const fs::path& pdf) {
  const TRun run = RunProgram("pdftotext", {"-enc", "UTF-8", pdf.string(), "-"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  return run.Out;
}

int PdfPages(const fs::path& pdf) {
  const TRun run = RunProgram("pdfinfo", {pdf.string()});
  EXPECT_EQ(run.Status, 0) << run.Err;
  std::smatch match;
  return std::regex_search(run.Out, match, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(match[1]) : -1;
}

// What the list's own files say, as the pages should show it.
struct TExpected {
  std::string WorkshopName, Surname, CoveredTotal;
  int Pages;
};
TExpected ExpectedOf(const TListPairFiles& files) {
  const TListPair pair = ReadListPair(files);
  TWorkerSums sums(pair.Worker);
  for (int recNo = 1; recNo <= pair.Worker.RecordCount(); ++recNo) sums.Add(pair.Worker, recNo);
  int first = 1;
  while (pair.Worker.Deleted(first)) ++first;
  return {PaperHeadingOf(pair.Header, pair.HeaderRecNo()).WorkshopName, PaperRow(pair.Worker, first, 1)[4],
          GroupedDigits(sums.Of("DSW_MASH")), PaperPageCount(sums.Count())};
}

// Text as a search compares it: poppler gives the letters in the shapes the font drew (the
// Arabic presentation forms, which NFKC takes back to the letters) and marks the runs' direction
// with embedding controls, and its spaces between runs follow the drawing; so letters and digits
// are compared after NFKC, without direction marks and blanks.
std::string Searchable(const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString normal =
      icu::Normalizer2::getNFKCInstance(status)->normalize(icu::UnicodeString::fromUTF8(utf8), status);
  EXPECT_TRUE(U_SUCCESS(status));
  icu::UnicodeString kept;
  for (int32_t i = 0; i < normal.length(); ++i) {
    const char16_t c = normal.charAt(i);
    const bool mark = c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    if (!mark && !u_isUWhiteSpace(c)) kept.append(c);
  }
  std::string out;
  return kept.toUTF8String(out);
}

bool Has(const std::string& text, const std::string& part) {
  return Searchable(text).find(Searchable(part)) != std::string::npos;
}

void ExpectReadableList(const TListPairFiles& files, const fs::path& pdf, int pages) {
  const TExpected expected = ExpectedOf(files);
  EXPECT_EQ(expected.Pages, pages);
  EXPECT_EQ(PdfPages(pdf), pages);
  const std::string text = PdfText(pdf);
  EXPECT_TRUE(Has(text, expected.WorkshopName)) << expected.WorkshopName << "\n" << text.substr(0, 2000);
  EXPECT_TRUE(Has(text, expected.Surname)) << expected.Surname;
  EXPECT_TRUE(Has(text, expected.CoveredTotal)) << expected.CoveredTotal;
  EXPECT_TRUE(Has(text, "خلاصه لیست"));
  EXPECT_TRUE(Has(text, "جمع کل لیست"));
  EXPECT_TRUE(Has(text, PaperPageText(pages, pages))) << PaperPageText(pages, pages);
}

TEST(ListPdfTest, TheSampleListReadsAsTextInReadingOrder) {
  TTempFolder folder;
  const TListPairFiles files = LocateListPair(CopySample(folder, "newer").string());
  const fs::path pdf = folder / "list.pdf";
  ASSERT_TRUE(WriteListPdf(files, pdf.string(), kPrintedOn));
  ExpectReadableList(files, pdf, 3);  // the summary and 36 workers at 25 a page
  EXPECT_TRUE(Has(PdfText(pdf), "1404/07/20"));
}

TEST(ListPdfTest, ThePersianFontIsEmbedded) {
  TTempFolder folder;
  const TListPairFiles files = LocateListPair(CopySample(folder, "older").string());
  const fs::path pdf = folder / "list.pdf";
  ASSERT_TRUE(WriteListPdf(files, pdf.string(), kPrintedOn));
  const TRun fonts = RunProgram("pdffonts", {pdf.string()});
  ASSERT_EQ(fonts.Status, 0) << fonts.Err;
  std::istringstream lines(fonts.Out);
  bool embedded = false;
  for (std::string line; std::getline(lines, line);)
    if (Has(line, "NotoSansArabic")) {
      // Embedded, with a map from its glyphs back to the text (the emb and uni columns).
      EXPECT_TRUE(std::regex_search(line, std::regex("\\byes\\s+(yes|no)\\s+yes\\b"))) << line;
      embedded = true;
    }
  EXPECT_TRUE(embedded) << fonts.Out;
}

TEST(ListPdfTest, DeletedWorkersAreNotPrinted) {
  // 36 workers: 11 deleted leave 25, one page; 10 leave 26, two pages.
  for (const auto& [deleted, pages] : {std::pair{11, 2}, std::pair{10, 3}}) {
    TTempFolder folder;
    const TListPairFiles files = LocateListPair(CopySample(folder, "newer").string());
    const std::string bytes = ReadFile(files.WorkerFile);
    const int headerSize = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8;
    const int recordSize = static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8;
    std::string changed = bytes;
    for (int i = 0; i < deleted; ++i) changed[headerSize + (3 * i + 1) * recordSize] = '*';
    WriteFile(files.WorkerFile, changed);
    const fs::path pdf = folder / "list.pdf";
    ASSERT_TRUE(WriteListPdf(files, pdf.string(), kPrintedOn));
    SCOPED_TRACE(deleted);
    ExpectReadableList(files, pdf, pages);
  }
}

TEST(ListPdfTest, TheReal652WorkerListReadsAsText) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const fs::path dir = FixturePath("lists/sap-export-652");
  TTempFolder folder;
  const TListPairFiles files = LocateListPair(dir.string());
  const fs::path pdf = folder / "list.pdf";
  ASSERT_TRUE(WriteListPdf(files, pdf.string(), kPrintedOn));
  ExpectReadableList(files, pdf, 28);  // 652 workers at 25 a page, and the summary
}

TEST(ListPdfTest, ACancelledPdfLeavesNoFile) {
  for (const bool existing : {false, true}) {
    TTempFolder folder;
    const TListPairFiles files = LocateListPair(CopySample(folder, "newer").string());
    const fs::path pdf = folder / "list.pdf";
    if (existing) WriteFile(pdf, "an older file");
    int calls = 0;
    EXPECT_FALSE(WriteListPdf(files, pdf.string(), kPrintedOn, [&](int done, int pages) {
      EXPECT_EQ(pages, 3);
      EXPECT_EQ(done, calls++);
      return done < 2;
    }));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(fs::exists(pdf), existing);
    if (existing) {
      EXPECT_EQ(ReadFile(pdf), "an older file");
    }
    int files_left = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.Path())) ++files_left;
    EXPECT_EQ(files_left, existing ? 3 : 2) << "a temporary file was left";
  }
}

TEST(ListPdfTest, AFolderThatCannotBeWrittenIsReported) {
  TTempFolder folder;
  const TListPairFiles files = LocateListPair(CopySample(folder, "newer").string());
  EXPECT_THROW((void)WriteListPdf(files, (folder / "missing/list.pdf").string(), kPrintedOn), std::runtime_error);
}

TEST(ListPdfTest, DbftoolWritesThePdfHeadless) {
  TTempFolder folder;
  const fs::path header = CopySample(folder, "newer");
  const fs::path pdf = folder / "out.pdf";
  const TRun run = Dbftool({"list", "pdf", folder.Path().string(), "--out", pdf.string()});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, pdf.string() + "\n");
  ExpectReadableList(LocateListPair(header.string()), pdf, 3);

  const TRun missing = Dbftool({"list", "pdf", (folder / "nothing").string(), "--out", pdf.string()});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_TRUE(Has(missing.Err, "No such file")) << missing.Err;
}

}  // namespace
