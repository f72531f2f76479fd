// A file of a table missing, empty or a folder in its place: each open path refuses it with a
// clear error, changes none of the table's files and leaves nothing half open behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "engine/dbf.h"
#include "engine/dbf_idxfile.h"
#include "engine/dbf_str.h"
#include "platform/rtl/sysutils.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/test_util.h"

namespace {

namespace fs = std::filesystem;

enum class TBad { Missing, Empty, Folder };
enum class TOpenPath { Dataset, Table, Index };

// Every file of a folder with its bytes; a folder inside it as no bytes.
std::map<std::string, TBytes> Contents(const std::string& folder) {
  std::map<std::string, TBytes> contents;
  for (const auto& entry : fs::directory_iterator(folder))
    contents[entry.path().filename().string()] =
        entry.is_directory() ? TBytes{} : ReadFileBytes(entry.path().string());
  return contents;
}

// The message of the error an open raises; empty when it opens.
std::string OpenError(const std::function<void()>& open) {
  try {
    open();
  } catch (const Exception& e) {
    return e.Message();
  }
  return {};
}

TEST(UnreadableFileTest, EveryOpenPathGivesAClearErrorAndChangesNothing) {
  auto notFound = [](const std::string& file) { return Format(STRING_FILE_NOT_FOUND, file); };
  struct {
    const char* File;
    TBad Bad;
    TOpenPath Path;
    std::function<std::string(const std::string&)> Message;  // from the bad file's name
  } cases[] = {
      {"T.DBF", TBad::Missing, TOpenPath::Dataset, notFound},
      {"T.DBF", TBad::Missing, TOpenPath::Table, notFound},
      {"T.DBF", TBad::Empty, TOpenPath::Dataset, [](const std::string&) { return STRING_INVALID_DBF_FILE; }},
      {"T.DBF", TBad::Empty, TOpenPath::Table, [](const std::string&) { return STRING_INVALID_DBF_FILE; }},
      {"T.DBF", TBad::Folder, TOpenPath::Dataset, notFound},
      {"T.DBF", TBad::Folder, TOpenPath::Table, notFound},
      {"T.MDX", TBad::Empty, TOpenPath::Dataset,
       [](const std::string& file) { return Format(STRING_INDEX_DAMAGED, file, STRING_INDEX_BAD_HEADER); }},
      {"T.MDX", TBad::Empty, TOpenPath::Table,
       [](const std::string& file) { return Format(STRING_INDEX_DAMAGED, file, STRING_INDEX_BAD_HEADER); }},
      {"CITY.NDX", TBad::Missing, TOpenPath::Index, notFound},
      {"CITY.NDX", TBad::Empty, TOpenPath::Index,
       [](const std::string& file) {
         return Format(STRING_INDEX_DAMAGED, file, Format(STRING_INDEX_BAD_TAG, file));
       }},
      {"CITY.NDX", TBad::Folder, TOpenPath::Index, notFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + std::to_string(static_cast<int>(c.Bad)) + " " +
                 std::to_string(static_cast<int>(c.Path)));
    TScratchDir dir;
    const std::string table = dir.File("T.DBF");
    MakeTable(table, {{"NAME", ftString, 10}, {"CITY", ftString, 10}, {"NOTE", ftMemo}},
              {{"Ann", "Rome", "a note"}}, kLevelDbase4, {{"NAME", "NAME"}, {"CITY.NDX", "CITY"}});
    const std::string bad = dir.File(c.File);
    fs::remove(bad);
    if (c.Bad == TBad::Empty) WriteFileBytes(bad, {});
    if (c.Bad == TBad::Folder) fs::create_directory(bad);
    const auto before = Contents(dir.Path());

    std::string error;
    if (c.Path == TOpenPath::Dataset) {
      auto dbf = NewDbf(table);
      error = OpenError([&] { dbf->Open(); });
      EXPECT_FALSE(dbf->Active());
    } else if (c.Path == TOpenPath::Table) {
      error = OpenError([&] { OpenDbf(table, amReadOnly); });
    } else {
      auto file = OpenDbf(table, amReadOnly);
      TIndexFile index(*file, bad);
      index.SetMode(amReadOnly);
      error = OpenError([&] { index.OpenIndex(); });
      // What an index whose open failed answers: nothing to walk, no tag to select.
      EXPECT_FALSE(index.Active());
      EXPECT_EQ(index.TagCount(), 0);
      EXPECT_FALSE(index.SelectTag("CITY"));
    }
    EXPECT_EQ(error, c.Message(bad));
    EXPECT_EQ(Contents(dir.Path()), before) << "a failed open changed a file";
  }
}

}  // namespace
