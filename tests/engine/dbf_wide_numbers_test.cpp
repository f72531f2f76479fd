// Whole numbers beyond the 64-bit range in a table shapelib writes at test time (dbfadd spells
// a number by its nearest double, so a 20-digit field gets such numbers): the dataset's fields
// and expressions read them as their nearest double, and every number that fits exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/dbf.h"
#include "engine/dbf_parser.h"
#include "platform/db/dbconsts.h"
#include "platform/rtl/sysutils.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/test_util.h"

namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

class WideNumbersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FFile = FDir.File("wide.dbf");
    RunCommand("dbfcreate " + FFile + " -n BIG 20 0 -s TAG 4");
    for (const char* row : {"9223372036854775807 max1", "-9223372036854775808 min",
                            "-9300000000000000000 neg", "'' none", "42 tiny"})
      RunCommand("dbfadd " + FFile + " " + row);
    const TBytes bytes = ReadFileBytes(FFile);
    const std::string text(bytes.begin(), bytes.end());
    ASSERT_NE(text.find(" 9223372036854775808max1"), std::string::npos) << "shapelib's max + 1";
    ASSERT_NE(text.find("-9300000000000000000neg"), std::string::npos);
    FDbf = NewDbf(FFile);
    FDbf->Open();
  }

  // The records the dataset shows under a filter, by TAG.
  std::vector<std::string> Filtered(const std::string& filter) {
    FDbf->SetFilterText(filter);
    FDbf->SetFiltered(true);
    std::vector<std::string> tags = Column(*FDbf, "TAG");
    FDbf->SetFiltered(false);
    return tags;
  }

  TScratchDir FDir;
  std::string FFile;
  std::unique_ptr<TDbf> FDbf;
};

// Beyond the range the value is a float; within it the exact integer; "*" fill is no value.
// As an integer a number beyond the range is refused, as a float field's would be.
TEST_F(WideNumbersTest, FieldsReadNumbersBeyondTheRangeAsTheirNearestDouble) {
  TField* big = FDbf->FieldByName("BIG");
  ASSERT_EQ(big->DataType(), ftLargeint);
  struct {
    const char* Tag;
    TVariant Value;
  } cases[] = {
      {"max1", 9223372036854775808.0},
      {"min", kMin},
      {"neg", -9.3e18},
      {"none", TVariant()},
      {"tiny", int64_t{42}},
  };
  FDbf->First();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tag);
    ASSERT_EQ(FDbf->FieldByName("TAG")->AsString(), c.Tag);
    const TVariant value = big->Value();
    EXPECT_EQ(value.VarType(), c.Value.VarType());
    EXPECT_EQ(value, c.Value);
    if (!c.Value.IsNull()) {
      EXPECT_EQ(big->AsFloat(), c.Value.AsDouble());
      EXPECT_EQ(big->AsString(), c.Value.AsString());
    }
    if (c.Value.VarType() == varDouble) {
      const std::string refused = Format(SFieldAccessError, "BIG", "LargeInt");
      EXPECT_THROW(
          try { big->AsLargeInt(); } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), refused);
            throw;
          },
          EDatabaseError);
      EXPECT_THROW(big->AsInteger(), EDatabaseError);
    } else if (!c.Value.IsNull()) {
      EXPECT_EQ(big->AsLargeInt(), c.Value.AsInt64());
    }
    FDbf->Next();
  }
}

// Filters compare a number beyond the range by its nearest double instead of 0; the integers
// that fit still compare exactly.
TEST_F(WideNumbersTest, FiltersSeeNumbersBeyondTheRange) {
  EXPECT_EQ(Filtered("BIG > 0"), (std::vector<std::string>{"max1", "tiny"}));
  EXPECT_EQ(Filtered("BIG < 0"), (std::vector<std::string>{"min", "neg"}));
  EXPECT_EQ(Filtered("BIG / 2 + 4000000000.0 < 0"), (std::vector<std::string>{"min", "neg"}));
  EXPECT_EQ(Filtered("BIG = 42"), (std::vector<std::string>{"tiny"}));
}

// An expression over a record holding such a number is a float in that record only.
TEST_F(WideNumbersTest, ExpressionsTurnFloatOnlyInTheRecordsThatNeedIt) {
  TDbfFile& file = *FDbf->DbfFile();
  TDbfParser parser(&file);
  std::vector<uint8_t> record(file.RecordSize());
  for (const char* text : {"BIG", "BIG + 1"}) {
    SCOPED_TRACE(text);
    parser.UseExpression(text);
    ASSERT_EQ(parser.ResultType(), etLargeInt);
    const int64_t plus = std::string(text) == "BIG" ? 0 : 1;
    struct {
      int RecNo;
      ExprValueType Type;
      double Float;
      int64_t Exact;
    } cases[] = {
        {1, etFloat, 9223372036854775808.0, 0},
        {2, etLargeInt, 0, kMin + plus},
        {3, etFloat, -9.3e18, 0},
        {5, etLargeInt, 0, 42 + plus},
    };
    for (const auto& c : cases) {
      ASSERT_EQ(file.ReadRecordAt(c.RecNo, record.data()), file.RecordSize());
      const char* value = parser.EvaluateRecord(record.data());
      EXPECT_EQ(parser.ResultType(), c.Type) << "record " << c.RecNo;
      if (c.Type == etFloat) {
        double d;
        std::memcpy(&d, value, sizeof d);
        EXPECT_EQ(d, c.Float + static_cast<double>(plus)) << "record " << c.RecNo;
      } else {
        int64_t n;
        std::memcpy(&n, value, sizeof n);
        EXPECT_EQ(n, c.Exact) << "record " << c.RecNo;
      }
    }
  }
}

}  // namespace
