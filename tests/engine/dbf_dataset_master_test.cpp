// TDbf as a detail of a master TDbf: MasterSource and MasterFields limit the detail, in index
// order, to the records whose key equals the master's field, following the master as it moves.
#include <gtest/gtest.h>

#include "engine/dbf.h"
#include "engine/dbf_idxfile.h"
#include "platform/db/datasource.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/test_util.h"

namespace {

// Workshops and their workers; workshop 30 has none, worker "Nima" belongs to no workshop.
const TRows kShops = {{"10", "Tehran"}, {"20", "Tabriz"}, {"30", "Yazd"}};
const TRows kWorkers = {{"20", "Reza"}, {"10", "Ali"}, {"10", "Sara"}, {"40", "Nima"}, {"20", "Mina"}, {"10", "Omid"}};

class DbfMasterLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeTable(Folder.File("shops.dbf"), {{"ID", ftInteger}, {"CITY", ftString, 10}}, kShops);
    MakeTable(Folder.File("workers.dbf"), {{"SHOP", ftInteger}, {"NAME", ftString, 10}}, kWorkers,
              kLevelDbase4, {{"BYSHOP", "SHOP"}, {"BYNAME", "NAME"}});

    Shops = NewDbf(Folder.File("shops.dbf"));
    Workers = NewDbf(Folder.File("workers.dbf"));
    ShopSource.SetDataSet(Shops.get());
    Workers->SetIndexName("BYSHOP");
    Workers->SetMasterSource(&ShopSource);
    Workers->SetMasterFields("ID");
  }

  TScratchDir Folder;
  std::unique_ptr<TDbf> Shops, Workers;
  TDataSource ShopSource;
};

TEST_F(DbfMasterLinkTest, DetailShowsTheRecordsOfTheMastersKeyAndFollowsIt) {
  Shops->Open();
  Workers->Open();
  const struct {
    const char* Shop;
    std::vector<std::string> Names;
  } expected[] = {{"10", {"Ali", "Sara", "Omid"}}, {"20", {"Reza", "Mina"}}, {"30", {}}};
  for (const auto& shop : expected) {
    SCOPED_TRACE(shop.Shop);
    ASSERT_EQ(Shops->FieldByName("ID")->AsString(), shop.Shop);
    EXPECT_EQ(Column(*Workers, "NAME"), shop.Names);
    EXPECT_EQ(Workers->RecordCount(), static_cast<int>(shop.Names.size()));
    Workers->Last();
    EXPECT_EQ(Workers->RecNo(), static_cast<int>(shop.Names.size()));
    // Moving the master puts the detail on the first record of the new key.
    Shops->Next();
    if (!Shops->Eof()) {
      EXPECT_EQ(Workers->RecNo(), Workers->IsEmpty() ? 0 : 1);
    }
  }
  // Another index of the detail takes the link's range to its own keys (none is a shop number).
  Shops->First();
  Workers->SetIndexName("BYNAME");
  EXPECT_TRUE(Workers->IsEmpty());
  Workers->SetIndexName("BYSHOP");
  EXPECT_EQ(Column(*Workers, "NAME"), (std::vector<std::string>{"Ali", "Sara", "Omid"}));
}

TEST_F(DbfMasterLinkTest, DetailPostsStayInTheRangeAndAClosedMasterFreesTheDetail) {
  Shops->Open();
  Workers->Open();
  // A record appended with the master's key joins the range; one edited away leaves it.
  Workers->Append();
  Workers->FieldByName("SHOP")->SetAsInteger(10);
  Workers->FieldByName("NAME")->SetAsString("Kaveh");
  Workers->Post();
  EXPECT_EQ(Workers->FieldByName("NAME")->AsString(), "Kaveh");
  EXPECT_EQ(Column(*Workers, "NAME"), (std::vector<std::string>{"Ali", "Sara", "Omid", "Kaveh"}));
  ASSERT_TRUE(Workers->Locate("NAME", TVariant("Sara"), 0));
  Workers->Edit();
  Workers->FieldByName("SHOP")->SetAsInteger(30);
  Workers->Post();
  EXPECT_EQ(Workers->FieldByName("SHOP")->AsInteger(), 10);  // the record shown now is one of the range
  EXPECT_EQ(Column(*Workers, "NAME"), (std::vector<std::string>{"Ali", "Omid", "Kaveh"}));
  // Locate through another index finds no record outside the range.
  EXPECT_FALSE(Workers->Locate("NAME", TVariant("Reza"), 0));
  Shops->Last();
  EXPECT_EQ(Column(*Workers, "NAME"), (std::vector<std::string>{"Sara"}));

  Shops->Close();
  EXPECT_EQ(Workers->RecordCount(), 7);
  EXPECT_EQ(Column(*Workers, "SHOP").size(), 7u);
  Shops->Open();
  EXPECT_EQ(Column(*Workers, "NAME"), (std::vector<std::string>{"Ali", "Omid", "Kaveh"}));
}

TEST_F(DbfMasterLinkTest, AnEmptyMasterLeavesTheDetailEmpty) {
  Shops->Open();
  Workers->Open();
  Shops->SetFilterText("ID > 100");
  Shops->SetFiltered(true);
  EXPECT_TRUE(Shops->IsEmpty());
  EXPECT_TRUE(Workers->IsEmpty());
  EXPECT_EQ(Workers->RecordCount(), 0);
  Shops->SetFiltered(false);
  EXPECT_EQ(Workers->RecordCount(), 3);
}

TEST_F(DbfMasterLinkTest, CircularLinksAndBadFieldsAreRefused) {
  TDataSource workerSource;
  workerSource.SetDataSet(Workers.get());
  const std::string circular = "Circular datalinks are not allowed";
  try {
    Shops->SetMasterSource(&workerSource);
    ADD_FAILURE() << "a master of its own master was taken";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find(circular), std::string::npos) << e.Message();
  }
  EXPECT_EQ(Shops->MasterSource(), nullptr);
  EXPECT_THROW(Workers->SetMasterSource(&workerSource), EDatabaseError);
  EXPECT_EQ(Workers->MasterSource(), &ShopSource);

  Shops->Open();
  Workers->Open();
  EXPECT_THROW(Workers->SetMasterFields("NOSUCH"), Exception);
  // The link limits nothing while its expression is not valid.
  Workers->First();
  EXPECT_EQ(Workers->RecordCount(), 6);
  Workers->SetMasterFields("ID");
  EXPECT_EQ(Workers->RecordCount(), 3);
}

TEST(DbfMasterLinkCodePageTest, AMastersTextKeyIsCarriedIntoTheDetailsCodePage) {
  TScratchDir folder;
  // The master in the ANSI code page (1252), the detail in the OEM one (437): "José" is stored
  // with é as 0xE9 in one and 0x82 in the other.
  // The language driver byte of a table (29) or of its production index (31).
  const auto setLanguage = [](const std::string& file, size_t offset, uint8_t id) {
    TBytes bytes = ReadFileBytes(file);
    bytes[offset] = id;
    WriteFileBytes(file, bytes);
  };
  const auto append = [](const std::string& file, const std::vector<std::string>& names) {
    std::unique_ptr<TDbf> dbf = NewDbf(file);
    dbf->Open();
    for (const std::string& name : names) {
      dbf->Append();
      dbf->FieldByName("NAME")->SetAsString(name);
      dbf->Post();
    }
    dbf->Close();
  };
  MakeTable(folder.File("m.dbf"), {{"NAME", ftString, 10}}, {});
  setLanguage(folder.File("m.dbf"), 29, 0x03);
  append(folder.File("m.dbf"), {"Jos\xE9"});
  std::unique_ptr<TDbf> detail = NewDbf(folder.File("d.dbf"));
  detail->FieldDefs().Add("NAME", ftString, 10);
  TDbfIndexDef& byName = detail->IndexDefs().Add();
  byName.SetIndexFile("BYNAME");
  byName.SetSortField("NAME");
  detail->CreateTableFile();
  setLanguage(folder.File("d.dbf"), 29, 0x01);
  setLanguage(folder.File("d.mdx"), 31, 0x01);
  append(folder.File("d.dbf"), {"Jose", "Jos\xE9", "Jos"});
  ASSERT_EQ(ReadFileBytes(folder.File("d.dbf"))[29], 0x01);

  std::unique_ptr<TDbf> master = NewDbf(folder.File("m.dbf"));
  TDataSource source;
  source.SetDataSet(master.get());
  detail->SetIndexName("BYNAME");
  detail->SetMasterSource(&source);
  detail->SetMasterFields("NAME");
  master->Open();
  detail->Open();
  EXPECT_EQ(Column(*detail, "NAME"), (std::vector<std::string>{"Jos\xE9"}));
  EXPECT_EQ(detail->PhysicalRecNo(), 2);
}

}  // namespace
