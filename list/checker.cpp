// The rules, in the order the findings come out: the pair's shape (a table cut short, R1; a
// header without its row, missing columns, R23), the header's own (R12, R19), its totals
// against the rows (R1 to R4, R9, R10), then each worker in record order (R5 to R8, R11, R13
// to R18, R20 to R22); the header's text is checked with its own rules (R13). A list of a
// year the wage table lacks gets one note on its year, after the header's own findings.
#include "list/checker.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "list/jalali.h"
#include "list/national_code.h"
#include "list/totals.h"

namespace {

std::string Str(int64_t n) { return std::to_string(n); }
std::string Str(const std::optional<int64_t>& n) { return n ? std::to_string(*n) : std::string(); }

// The rule of a list's shape: a header row, and the columns every list has (the schema's fields
// of both versions).
constexpr const char* kShapeRule = "R23";

// Empty text is not all digits, so callers that need digits also reject a blank value. Only ASCII
// '0' to '9' count: "2100234512" passes, while "21002 4512" or text in any other digits fails.
bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Holds references to the pair's two tables and to the wage table, so these must outlive the
// checker. Findings pile up in call order, and that is the order the user sees them in.
class TChecker {
public:
  TChecker(const TListPair& pair, const TWageTable& wages)
      : P(pair), H(pair.Header), W(pair.Worker), WageTable(wages) {}

  // `going` gets (record number, record count) on every 256th worker record; a false answer stops
  // the worker loop and keeps what was found so far. An empty std::function is never asked. With
  // 600 workers it is asked at 256 and 512.
  std::vector<TFinding> Run(const std::function<bool(int, int)>& going) {
    // Asked this often, a cancel is heard well within a tenth of a second.
    constexpr int kAskEvery = 256;
    CheckShape();
    // A zero HeaderRow means the header table has no row. The header checks are then skipped, and
    // MonthDays and Wages keep their unset values, so CheckDays and CheckWages return at once for
    // every worker.
    HeaderRow = P.HeaderRecNo();
    if (HeaderRow > 0) {
      CheckHeaderOwn();
      CheckTotals();
    }
    const int total = W.RecordCount();
    // Records are numbered from 1; deleted ones are counted in `total` but not checked.
    for (int recNo = 1; recNo <= total; ++recNo) {
      if (going && recNo % kAskEvery == 0 && !going(recNo, total)) break;
      if (!W.Deleted(recNo)) CheckWorker(recNo);
    }
    // Findings is moved out rather than copied, so the result is taken from the object.
    return std::move(Findings);
  }

  // Gives only the shape findings: no header row, header or worker rule is read, and neither is
  // the wage table.
  std::vector<TFinding> RunShape() {
    CheckShape();
    return std::move(Findings);
  }

private:
  // ---- Values as people read them
  static bool IsPersian(TListTable table, const std::string& field) {
    // A field the schema does not know counts as not Persian.
    const TListField* f = FindListField(table, field);
    return f && f->Persian;
  }
  // Persian fields pass through IranSystemToDisplay before Win1256ToPersianUtf8; every other field
  // goes straight from Windows-1256 to UTF-8.
  std::string Display(const TListTableData& t, TListTable table, int recNo, int column) const {
    const std::string_view text = t.Text(recNo, column);
    if (IsPersian(table, t.Columns()[column].Name))
      return Win1256ToPersianUtf8(IranSystemToDisplay(std::string(text)));
    return Win1256ToUtf8(text);
  }
  // The grid's title, spelt as Persian keyboards type it.
  static std::string Title(TListTable table, const std::string& field) {
    const TListField* f = FindListField(table, field);
    // A field missing from the schema is titled by its own name.
    return f ? Win1256ToPersianUtf8(Utf8ToWin1256(f->Title)) : field;
  }

  void Add(TSeverity severity, const char* rule, TListTable table, int recNo, const std::string& field,
           std::string value, std::string expected, std::string fa, std::string en) {
    Findings.push_back({severity, rule, table, recNo, field, std::move(value), std::move(expected),
                        std::move(fa), std::move(en)});
  }

  // ---- Shape: rows a file lacks, a header without its row, columns every list has. The other
  // rules read past what is missing, so these come first and name it.
  void CheckShape() {
    // Header table first, then worker table. Record number 0 in these findings stands for the
    // table as a whole.
    for (const TListTable table : {TListTable::Header, TListTable::Worker}) {
      const TListTableData& t = table == TListTable::Header ? H : W;
      const std::string tableFa = table == TListTable::Header ? "جدول سربرگ" : "جدول کارگران";
      const std::string tableEn = table == TListTable::Header ? "The header table" : "The worker table";
      // The value is the rows read and the expected text is CutShortCount(): with 97 rows and a
      // count of 120, the value is "97" and the expected text is "120".
      if (t.CutShortCount() > 0) {
        const std::string v = Str(t.RecordCount()), e = Str(t.CutShortCount());
        Add(TSeverity::Error, "R1", table, 0, "", v, e,
            tableFa + " " + v + " ردیف از " + e + " ردیفی را که سرآیندش می‌شمارد دارد: فایل ناقص است.",
            tableEn + " holds " + v + " of the " + e + " records its header counts: the file is cut short.");
      }
      std::string missingFa, missingEn;
      for (const TListField& field : ListFields(table)) {
        // Fields marked NewerOnly are not required, so a list of the older version passes. All
        // absent fields of a table go into one finding, joined as "A, B".
        if (field.NewerOnly || t.ColumnOf(field.Name) >= 0) continue;
        missingFa += (missingFa.empty() ? "" : "، ") + std::string(field.Name);
        missingEn += (missingEn.empty() ? "" : ", ") + std::string(field.Name);
      }
      if (!missingEn.empty())
        Add(TSeverity::Error, kShapeRule, table, 0, "", missingEn, "",
            tableFa + " ستون‌هایی را که هر لیست دارد ندارد: " + missingFa + ".",
            tableEn + " lacks fields every list has: " + missingEn + ".");
    }
    // Reported after both tables' own shape findings; Run then skips the header and totals checks.
    if (P.HeaderRecNo() == 0)
      Add(TSeverity::Error, kShapeRule, TListTable::Header, 0, "", "", "1",
          "جدول سربرگ هیچ ردیفی ندارد: کارگاه، ماه و جمع‌های لیست در آن نیست.",
          "The header table has no row: the list's workshop, month and totals are missing.");
  }

  // ---- Header
  void CheckHeaderOwn() {
    const int kind = H.ColumnOf("DSK_KIND");
    // An absent kind also compares unequal to 0, so it is reported too, with whatever Display
    // shows.
    if (kind >= 0 && H.Number(HeaderRow, kind) != 0) {
      const std::string v = Display(H, TListTable::Header, HeaderRow, kind);
      Add(TSeverity::Error, "R12", TListTable::Header, HeaderRow, "DSK_KIND", v, "0",
          "نوع لیست باید 0 باشد، نه «" + v + "».", "DSK_KIND must be 0, not \"" + v + "\".");
    }
    const int id = H.ColumnOf("DSK_ID");
    if (id >= 0) {
      const std::string_view text = H.Text(HeaderRow, id);
      // Exactly ten ASCII digits: nine digits, a blank or a letter is reported.
      if (text.size() != 10 || !AllDigits(text)) {
        const std::string v = Win1256ToUtf8(text);
        Add(TSeverity::Error, "R19", TListTable::Header, HeaderRow, "DSK_ID", v, "",
            "کد کارگاه «" + v + "» باید ۱۰ رقم باشد.", "DSK_ID \"" + v + "\" must be 10 digits.");
      }
    }
    const std::optional<int64_t> yy = H.Number(HeaderRow, H.ColumnOf("DSK_YY"));
    const std::optional<int64_t> mm = H.Number(HeaderRow, H.ColumnOf("DSK_MM"));
    // The year must be a two-digit 0..99; ListYear of it is the year given to JalaliMonthDays and
    // FindWages.
    if (!yy || *yy < 0 || *yy > 99) {
      const std::string v = Str(yy);
      Add(TSeverity::Error, "R19", TListTable::Header, HeaderRow, "DSK_YY", v, "",
          "سال لیست «" + v + "» سال درستی نیست.", "DSK_YY \"" + v + "\" is not a year.");
    }
    if (!mm || *mm < 1 || *mm > 12) {
      const std::string v = Str(mm);
      Add(TSeverity::Error, "R19", TListTable::Header, HeaderRow, "DSK_MM", v, "",
          "ماه لیست «" + v + "» ماه درستی نیست.", "DSK_MM \"" + v + "\" is not a month (1-12).");
    } else if (yy && *yy >= 0 && *yy <= 99) {
      MonthDays = JalaliMonthDays(ListYear(static_cast<int>(*yy)), static_cast<int>(*mm));
    }
    // Runs before FindWages, so the year's R21 note comes after the header's R13 findings.
    CheckCharacters(H, TListTable::Header, HeaderRow);
    if (yy && *yy >= 0 && *yy <= 99) FindWages(ListYear(static_cast<int>(*yy)));
  }

  // When the year is missing, Wages stays null and a single note on the header stands for every
  // R21 and R22 check that CheckWages then skips.
  void FindWages(int year) {
    Wages = WageTable.Of(year);
    if (Wages) return;
    const std::string v = Str(year);
    Add(TSeverity::Note, "R21", TListTable::Header, HeaderRow, "DSK_YY", v, "",
        "حداقل دستمزد و سقف دستمزد مشمول سال " + v +
            " در جدول دستمزدها نیست؛ قاعده‌های دستمزد سال بررسی نشد.",
        "The wage table has no minimum wage and ceiling for " + v +
            "; the year's wage rules (R21, R22) were not applied.");
  }

  // Counts the live workers and sums the employer share of each one's DSW_MASH, with an absent
  // value taken as 0. Deleted records count toward neither.
  void CheckTotals() {
    int64_t workers = 0;
    int64_t employerShares = 0;
    const int covered = W.ColumnOf("DSW_MASH");
    for (int recNo = 1; recNo <= W.RecordCount(); ++recNo) {
      if (W.Deleted(recNo)) continue;
      ++workers;
      employerShares += EmployerShareOf(W.Number(recNo, covered).value_or(0));
    }
    // ComputeTotals gives one entry per header total and Differs picks the wrong ones. An entry
    // with no WorkerField is the worker count, which is why its message names DSK_NUM.
    for (const TListTotal& total : ComputeTotals(P)) {
      if (!total.Differs()) continue;
      const std::string v = Str(total.Current), e = Str(total.Computed);
      if (total.WorkerField.empty()) {
        Add(TSeverity::Error, total.Rule, TListTable::Header, HeaderRow, total.HeaderField, v, e,
            "تعداد کارگران در سربرگ «" + v + "» است ولی لیست " + e + " کارگر دارد.",
            "DSK_NUM is \"" + v + "\" but the list has " + e + " workers.");
      } else {
        Add(TSeverity::Error, total.Rule, TListTable::Header, HeaderRow, total.HeaderField, v, e,
            Title(TListTable::Header, total.HeaderField) + " در سربرگ «" + v +
                "» است ولی جمع ردیف‌ها " + e + " است.",
            total.HeaderField + " is \"" + v + "\" but the sum of " + total.WorkerField +
                " over the workers is " + e + ".");
      }
    }
    // Half a unit per worker, rounded up: 5 workers give a slack of 3, so with computed shares of
    // 1000 the header may hold 997 to 1003.
    const int64_t slack = (workers + 1) / 2;
    const std::optional<int64_t> employer = H.Number(HeaderRow, H.ColumnOf("DSK_TKOSO"));
    // Both columns must exist; an absent DSK_TKOSO value is reported.
    if (H.ColumnOf("DSK_TKOSO") >= 0 && covered >= 0 &&
        (!employer || *employer < employerShares - slack || *employer > employerShares + slack)) {
      const std::string v = Str(employer), e = Str(employerShares);
      Add(TSeverity::Warning, "R9", TListTable::Header, HeaderRow, "DSK_TKOSO", v, e,
          "جمع سهم کارفرما «" + v + "» است ولی ۲۰٪ جمع مشمول ردیف‌ها " + e + " می‌شود.",
          "DSK_TKOSO is \"" + v + "\" but 20% of the workers' DSW_MASH gives " + e + ".");
    }
    const std::optional<int64_t> unemployment = H.Number(HeaderRow, H.ColumnOf("DSK_BIC"));
    const std::optional<int64_t> headerCovered = H.Number(HeaderRow, H.ColumnOf("DSK_TMASH"));
    // Only a value that is too large is warned. It is measured against the header's own DSK_TMASH,
    // not the workers' sum, with the same slack. An absent DSK_BIC or DSK_TMASH is not reported.
    if (unemployment && headerCovered && *unemployment > UnemploymentOf(*headerCovered) + slack) {
      const std::string v = Str(unemployment), e = Str(UnemploymentOf(*headerCovered));
      Add(TSeverity::Warning, "R10", TListTable::Header, HeaderRow, "DSK_BIC", v, e,
          "بیمه بیکاری «" + v + "» از ۳٪ جمع مشمول (" + e + ") بیشتر است.",
          "DSK_BIC \"" + v + "\" exceeds 3% of DSK_TMASH (" + e + ").");
    }
  }

  // ---- Characters (R13): stored bytes below 0x80 are ASCII in both Iran System and
  // Windows-1256, so the signs are found without decoding. A value's trailing blanks cannot
  // be told from the padding; a leading blank in the stored bytes is a blank at one end.
  void CheckCharacters(const TListTableData& t, TListTable table, int recNo) {
    // Only 'C' columns are checked. Raw holds the stored bytes with padding and Text the value,
    // and an empty value is skipped.
    for (int column = 0; column < static_cast<int>(t.Columns().size()); ++column) {
      if (t.Columns()[column].Type != 'C') continue;
      const std::string_view raw = t.Raw(recNo, column);
      const std::string_view text = t.Text(recNo, column);
      if (text.empty()) continue;
      const std::string& field = t.Columns()[column].Name;
      // The first sign in the text is the one named: "A&B'C" names "&".
      const std::size_t sign = text.find_first_of("\"'<>&");
      const char* problemFa = nullptr;
      const char* problemEn = nullptr;
      std::string extraFa, extraEn;
      // The tests run in order (blank, then line break, then sign), so a column gets at most one
      // R13 finding. A raw " ALI" is reported for its blank even if it also holds a quote.
      if (raw.front() == ' ') {
        problemFa = " با فاصله شروع یا تمام می‌شود.";
        problemEn = " begins or ends with a blank.";
      } else if (text.front() == '\r' || text.front() == '\n' || text.back() == '\r' ||
                 text.back() == '\n') {
        problemFa = " با سطر جدید شروع یا تمام می‌شود.";
        problemEn = " begins or ends with a line break.";
      } else if (sign != std::string_view::npos) {
        extraFa = " نویسه «" + std::string(1, text[sign]) + "» دارد که سامانه نمی‌پذیرد.";
        extraEn = " contains \"" + std::string(1, text[sign]) + "\", which the portal refuses.";
      } else {
        continue;
      }
      const std::string v = Display(t, table, recNo, column);
      Add(TSeverity::Error, "R13", table, recNo, field, v, "",
          Title(table, field) + (problemFa ? problemFa : extraFa.c_str()),
          field + (problemEn ? problemEn : extraEn.c_str()));
    }
  }

  // ---- Workers
  void CheckWorker(int r) {
    // The order of these calls is the order of one worker's findings.
    CheckSameAsHeader(r);
    CheckDays(r);
    CheckAmounts(r);
    CheckWages(r);
    CheckCharacters(W, TListTable::Worker, r);
    CheckDates(r);
    CheckPerson(r);
  }

  // Nothing to compare with when the header table has no row.
  void CheckSameAsHeader(int r) {
    if (HeaderRow == 0) return;
    static const std::pair<const char*, const char*> kSame[] = {
        {"DSW_ID", "DSK_ID"}, {"DSW_YY", "DSK_YY"}, {"DSW_MM", "DSK_MM"}, {"DSW_LISTNO", "DSK_LISTNO"}};
    for (const auto& [workerField, headerField] : kSame) {
      const int wc = W.ColumnOf(workerField), hc = H.ColumnOf(headerField);
      if (wc < 0 || hc < 0) continue;
      // If either side is numeric the values are compared as numbers, so "05" and "5" match and
      // two absent numbers are equal. Otherwise the bytes must match exactly.
      const bool numeric = H.Columns()[hc].Type == 'N' || W.Columns()[wc].Type == 'N';
      const bool same = numeric ? W.Number(r, wc) == H.Number(HeaderRow, hc)
                                : W.Text(r, wc) == H.Text(HeaderRow, hc);
      if (same) continue;
      const std::string v = Win1256ToUtf8(W.Text(r, wc)), e = Win1256ToUtf8(H.Text(HeaderRow, hc));
      Add(TSeverity::Error, "R5", TListTable::Worker, r, workerField, v, e,
          Title(TListTable::Worker, workerField) + " این کارگر «" + v + "» است ولی در سربرگ «" + e + "».",
          std::string(workerField) + " is \"" + v + "\" but " + headerField + " is \"" + e + "\".");
    }
  }

  // ColumnOf's result goes to Number unchecked, even when the field is missing.
  std::optional<int64_t> N(int r, const char* field) const { return W.Number(r, W.ColumnOf(field)); }

  void CheckAmounts(int r) {
    const auto daily = N(r, "DSW_ROOZ"), days = N(r, "DSW_DD"), monthly = N(r, "DSW_MAH"),
               benefits = N(r, "DSW_MAZ"), covered = N(r, "DSW_MASH"), total = N(r, "DSW_TOTL"),
               share = N(r, "DSW_BIME");
    // Absent amounts count as 0. With DSW_MAH 3000000 and DSW_MAZ 500000, a DSW_MASH of 3400000 is
    // warned with 3500000 expected.
    const int64_t m = monthly.value_or(0), b = benefits.value_or(0), c = covered.value_or(0);
    if (W.ColumnOf("DSW_MASH") >= 0 && c != m + b) {
      Add(TSeverity::Warning, "R6", TListTable::Worker, r, "DSW_MASH", Str(covered), Str(m + b),
          "جمع دستمزد و مزایای مشمول باید دستمزد ماهانه + مزایای مشمول یعنی " + Str(m + b) +
              " باشد، نه «" + Str(covered) + "».",
          "DSW_MASH should be DSW_MAH + DSW_MAZ = " + Str(m + b) + ", not \"" + Str(covered) + "\".");
    }
    // An absent DSW_TOTL counts as 0, so it is warned whenever the covered sum is above 0.
    if (W.ColumnOf("DSW_TOTL") >= 0 && total.value_or(0) < c) {
      Add(TSeverity::Warning, "R7", TListTable::Worker, r, "DSW_TOTL", Str(total), Str(c),
          "جمع کل دستمزد و مزایا «" + Str(total) + "» از جمع مشمول " + Str(c) + " کمتر است.",
          "DSW_TOTL \"" + Str(total) + "\" is less than DSW_MASH " + Str(c) + ".");
    }
    // No slack here: the share must equal WorkerShareOf exactly, and an absent share passes only
    // when that is 0.
    if (W.ColumnOf("DSW_BIME") >= 0 && share.value_or(0) != WorkerShareOf(c)) {
      const std::string e = Str(WorkerShareOf(c));
      Add(TSeverity::Warning, "R8", TListTable::Worker, r, "DSW_BIME", Str(share), e,
          "سهم بیمه‌شده باید ۷٪ جمع مشمول یعنی " + e + " باشد، نه «" + Str(share) + "».",
          "DSW_BIME should be 7% of DSW_MASH, " + e + ", not \"" + Str(share) + "\".");
    }
    // Only when all three are present. With DSW_ROOZ 100000 and DSW_DD 30, a DSW_MAH of 3100000
    // gets a note with 3000000 expected; this is a note only, since payrolls may differ.
    if (daily && days && monthly && *monthly != *daily * *days) {
      const std::string e = Str(*daily * *days);
      Add(TSeverity::Note, "R20", TListTable::Worker, r, "DSW_MAH", Str(monthly), e,
          "دستمزد ماهانه «" + Str(monthly) + "» با دستمزد روزانه × کارکرد (" + e +
              ") برابر نیست؛ در بعضی حقوق‌ها چنین است.",
          "DSW_MAH \"" + Str(monthly) + "\" is not DSW_ROOZ x DSW_DD (" + e +
              "); some payrolls differ so.");
    }
  }

  // The year's legal wages. A payroll that rounds may cap a few rials above the ceiling.
  void CheckWages(int r) {
    if (!Wages) return;
    constexpr int64_t kCeilingRounding = 10;
    const auto covered = N(r, "DSW_MASH"), days = N(r, "DSW_DD"), daily = N(r, "DSW_ROOZ");
    // With a ceiling of 1000000, 1000010 passes and 1000011 is warned.
    if (covered && *covered > Wages->Ceiling + kCeilingRounding) {
      const std::string v = Str(*covered), e = Str(Wages->Ceiling);
      Add(TSeverity::Warning, "R21", TListTable::Worker, r, "DSW_MASH", v, e,
          "جمع دستمزد و مزایای مشمول «" + v + "» از سقف دستمزد مشمول سال، " + e + "، بیشتر است.",
          "DSW_MASH \"" + v + "\" is above the year's insurable ceiling " + e + ".");
    }
    // A worker with no days worked, or an absent day count, is not held to the minimum daily wage.
    if (days && *days > 0 && daily && *daily < Wages->MinimumDaily) {
      const std::string v = Str(*daily), e = Str(Wages->MinimumDaily);
      Add(TSeverity::Warning, "R22", TListTable::Worker, r, "DSW_ROOZ", v, e,
          "دستمزد روزانه «" + v + "» از حداقل دستمزد روزانه سال، " + e + "، کمتر است.",
          "DSW_ROOZ \"" + v + "\" is below the year's minimum daily wage " + e + ".");
    }
  }

  void CheckDays(int r) {
    const int column = W.ColumnOf("DSW_DD");
    // A zero MonthDays means the header's month or year was not valid.
    if (column < 0 || MonthDays == 0) return;
    const std::optional<int64_t> days = W.Number(r, column);
    // With a 30-day month, 0 to 30 pass, while 31, -1 or an absent count is reported.
    if (days && *days >= 0 && *days <= MonthDays) return;
    const std::string v = Str(days), e = Str(MonthDays);
    Add(TSeverity::Error, "R11", TListTable::Worker, r, "DSW_DD", v, e,
        "کارکرد «" + v + "» روز است ولی ماه لیست " + e + " روز دارد.",
        "DSW_DD is \"" + v + "\" days; the list's month has " + e + ".");
  }

  void CheckDates(int r) {
    std::optional<TJalaliDate> dates[4];
    static const char* const kFields[] = {"DSW_IDATE", "DSW_BDATE", "DSW_SDATE", "DSW_EDATE"};
    for (int i = 0; i < 4; ++i) {
      const int column = W.ColumnOf(kFields[i]);
      // Empty dates are skipped. A date that does not parse is reported and stays absent, so the
      // order checks below leave it out. DSW_IDATE is only parsed, never compared.
      if (column < 0 || W.Text(r, column).empty()) continue;
      dates[i] = ParseJalaliDate(W.Text(r, column));
      if (dates[i]) continue;
      const std::string v = Win1256ToUtf8(W.Text(r, column));
      Add(TSeverity::Error, "R14", TListTable::Worker, r, kFields[i], v, "",
          Title(TListTable::Worker, kFields[i]) + " «" + v + "» تاریخ شمسی درست به شکل YYYYMMDD نیست.",
          std::string(kFields[i]) + " \"" + v + "\" is not a Jalali date YYYYMMDD.");
    }
    const auto& birth = dates[1];
    const auto& start = dates[2];
    const auto& leaving = dates[3];
    // Birth must come strictly before the start (compared by Key()), but a start may fall on the
    // leaving day itself.
    if (birth && start && birth->Key() >= start->Key()) {
      const std::string v = Str(birth->Key()), e = Str(start->Key());
      Add(TSeverity::Warning, "R14", TListTable::Worker, r, "DSW_BDATE", v, e,
          "تاریخ تولد " + v + " بعد از شروع به کار " + e + " است.",
          "DSW_BDATE " + v + " is not before DSW_SDATE " + e + ".");
    }
    if (start && leaving && start->Key() > leaving->Key()) {
      const std::string v = Str(start->Key()), e = Str(leaving->Key());
      Add(TSeverity::Warning, "R14", TListTable::Worker, r, "DSW_SDATE", v, e,
          "شروع به کار " + v + " بعد از ترک کار " + e + " است.",
          "DSW_SDATE " + v + " is after DSW_EDATE " + e + ".");
    }
  }

  void CheckPerson(int r) {
    // Built once. They are compared with the display form of the stored text, not with the raw
    // bytes.
    static const std::string kMale = Utf8ToWin1256("مرد"), kFemale = Utf8ToWin1256("زن");
    static const std::string kIranian = Utf8ToWin1256("ايراني");
    const int sex = W.ColumnOf("DSW_SEX");
    if (sex >= 0) {
      const std::string display = IranSystemToDisplay(std::string(W.Text(r, sex)));
      if (display != kMale && display != kFemale) {
        const std::string v = Win1256ToPersianUtf8(display);
        Add(TSeverity::Error, "R15", TListTable::Worker, r, "DSW_SEX", v, "",
            "جنسیت باید «مرد» یا «زن» باشد، نه «" + v + "».",
            "DSW_SEX must be \"مرد\" or \"زن\", not \"" + v + "\".");
      }
    }
    const int id1 = W.ColumnOf("DSW_ID1");
    if (id1 >= 0) {
      const std::string_view text = W.Text(r, id1);
      // One to ten ASCII digits, not all zeros: "0000012" passes, while "0000", "" or eleven
      // digits are reported.
      if (text.size() > 10 || !AllDigits(text) || text.find_first_not_of('0') == std::string_view::npos) {
        const std::string v = Win1256ToUtf8(text);
        Add(TSeverity::Error, "R16", TListTable::Worker, r, "DSW_ID1", v, "",
            "شماره بیمه «" + v + "» باید ۱ تا ۱۰ رقم باشد و همه صفر نباشد.",
            "DSW_ID1 \"" + v + "\" must be 1 to 10 digits, not all zeros.");
      }
    }
    // Each empty name or job field gets a finding of its own.
    for (const char* field : {"DSW_FNAME", "DSW_LNAME", "DSW_JOB"}) {
      const int column = W.ColumnOf(field);
      if (column < 0 || !W.Text(r, column).empty()) continue;
      Add(TSeverity::Error, "R17", TListTable::Worker, r, field, "", "",
          Title(TListTable::Worker, field) + " خالی است.", std::string(field) + " is empty.");
    }
    const int code = W.ColumnOf("PER_NATCOD");
    if (code < 0) return;
    const std::string v = Win1256ToUtf8(W.Text(r, code));
    switch (CheckNationalCode(W.Text(r, code))) {
      case TNationalCode::Valid:
        return;
      case TNationalCode::Empty: {
        const int nat = W.ColumnOf("DSW_NAT");
        const std::string nationality =
            nat < 0 ? std::string() : IranSystemToDisplay(std::string(W.Text(r, nat)));
        // Only a worker whose nationality column exists, is filled and is not Iranian is exempt; a
        // missing column or a blank nationality is taken as Iranian.
        if (nat >= 0 && !nationality.empty() && nationality != kIranian) return;  // foreign worker
        Add(TSeverity::Error, "R18", TListTable::Worker, r, "PER_NATCOD", v, "",
            "کد ملی کارگر ایرانی خالی است.", "PER_NATCOD is empty for an Iranian worker.");
        return;
      }
      case TNationalCode::Padded: {
        // Zeros are put in front up to ten characters: "12345678" gives "0012345678".
        const std::string e = std::string(10 - v.size(), '0') + v;
        Add(TSeverity::Warning, "R18", TListTable::Worker, r, "PER_NATCOD", v, e,
            "کد ملی «" + v + "» کمتر از ۱۰ رقم دارد؛ با صفرهای اول " + e + " می‌شود.",
            "PER_NATCOD \"" + v + "\" has fewer than 10 digits; zero-padded it is " + e + ".");
        return;
      }
      case TNationalCode::Placeholder:
        Add(TSeverity::Warning, "R18", TListTable::Worker, r, "PER_NATCOD", v, "",
            "کد ملی «" + v + "» ده رقم یکسان است و به احتمال زیاد ساختگی است.",
            "PER_NATCOD \"" + v + "\" is ten equal digits, almost surely a placeholder.");
        return;
      // A malformed code and a wrong check digit get the same message and severity.
      case TNationalCode::Malformed:
      case TNationalCode::WrongCheckDigit:
        Add(TSeverity::Error, "R18", TListTable::Worker, r, "PER_NATCOD", v, "",
            "کد ملی «" + v + "» معتبر نیست.", "PER_NATCOD \"" + v + "\" is not a valid national code.");
        return;
    }
  }

  const TListPair& P;
  const TListTableData& H;
  const TListTableData& W;
  // Set by Run; RunShape leaves it 0.
  int HeaderRow = 0;
  int MonthDays = 0;  // of the list's month; 0 when the header names none
  const TWageTable& WageTable;
  const TYearWages* Wages = nullptr;  // of the list's year; nullptr when the table lacks it
  std::vector<TFinding> Findings;
};

}  // namespace

std::vector<TFinding> CheckList(const TListPair& pair, const TWageTable& wages) {
  // An empty std::function, so the run is never asked whether to go on.
  return TChecker(pair, wages).Run({});
}

std::vector<TFinding> CheckList(const TListPair& pair, const std::function<bool(int, int)>& going,
                                const TWageTable& wages) {
  return TChecker(pair, wages).Run(going);
}

std::vector<TFinding> CheckListShape(const TListPair& pair) {
  // RunShape never reads the wage table; the built-in one only fills the constructor's parameter.
  return TChecker(pair, TWageTable::BuiltIn()).RunShape();
}

const char* SeverityName(TSeverity severity) {
  switch (severity) {
    case TSeverity::Error: return "error";
    case TSeverity::Warning: return "warning";
    case TSeverity::Note: return "note";
  }
  // The text for a value outside the three enumerators.
  return "";
}

// Any value but Header reads as "worker".
const char* TableName(TListTable table) { return table == TListTable::Header ? "header" : "worker"; }
