// dbftool iransystem decode / encode: stored bytes of a real list to Persian text and back, the
// display bytes in hex, one value per line of standard input, and refused input.
#include "tests/tools/dbftool_test_util.h"

namespace dbftool_test {
namespace {

// DSW_FNAME of the first worker of the real list, as stored (trailing blanks dropped).
constexpr char kStoredMahmud[] = "a2f8f59ff5";
constexpr char kMahmud[] = "محمود";

TEST(IranSystemCli, DecodeStoredBytesOfARealList) {
  const struct {
    std::vector<std::string> Args;
    std::string Out;
  } cases[] = {
      {{"decode", kStoredMahmud}, std::string(kMahmud) + "\n"},
      {{"decode", "A2 F8 F5 9F F5"}, std::string(kMahmud) + "\n"},
      {{"decode", "--hex", kStoredMahmud}, "e3cde3e6cf\n"},  // the Windows-1256 letters
      {{"decode", "3132"}, "12\n"},                          // ASCII passes unchanged
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"iransystem"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TRun run = Dbftool(args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, c.Out) << c.Args.back();
  }
}

TEST(IranSystemCli, EncodeThenDecodeGivesTheTextBack) {
  for (const std::string text : {"محمود", "شاكري", "علي رضا", "خيابان 12 فروردين", "لا"}) {
    const TRun encoded = Dbftool({"iransystem", "encode", text});
    ASSERT_EQ(encoded.Status, 0) << encoded.Err;
    ASSERT_EQ(encoded.Out.back(), '\n');
    const TRun decoded =
        Dbftool({"iransystem", "decode", encoded.Out.substr(0, encoded.Out.size() - 1)});
    EXPECT_EQ(decoded.Out, text + "\n") << encoded.Out;
  }
}

TEST(IranSystemCli, StandardInputOneAnswerLinePerValue) {
  const TRun encoded = Dbftool({"iransystem", "encode"}, "محمود\r\n\nلا\n");
  EXPECT_EQ(encoded.Status, 0) << encoded.Err;
  const TRun decoded = Dbftool({"iransystem", "decode"}, encoded.Out);
  EXPECT_EQ(decoded.Status, 0) << decoded.Err;
  EXPECT_EQ(decoded.Out, "محمود\n\nلا\n");

  // A bad line answers an empty line, is reported, and fails the run; the others go on.
  const TRun mixed = Dbftool({"iransystem", "decode"}, std::string(kStoredMahmud) + "\nzz\n3132\n");
  EXPECT_EQ(mixed.Status, 1);
  EXPECT_EQ(mixed.Out, std::string(kMahmud) + "\n\n12\n");
  EXPECT_EQ(mixed.Err,
            "dbftool: line 2: \"zz\" is not hexadecimal bytes.\n"
            "dbftool: 1 of 3 lines could not be converted.\n");
}

TEST(IranSystemCli, RefusedInput) {
  const struct {
    std::vector<std::string> Args;
    std::string Err;
  } cases[] = {
      {{"encode", "中"}, "dbftool: Character U+4E2D has no Windows-1256 code\n"},
      {{"decode", "a2f"}, "dbftool: \"a2f\" is not hexadecimal bytes.\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"iransystem"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TRun run = Dbftool(args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, c.Err);
  }
}

}  // namespace
}  // namespace dbftool_test
