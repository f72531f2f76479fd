// What the window keeps between runs: its size, the column widths the user set and the last
// list, whose folder the file dialog opens in the next run.
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "platform/ui/dbgrid.h"
#include "tests/app/editor_fixture.h"

namespace {

using WindowSettingsTest = EditorTest;

TEST_F(WindowSettingsTest, SizeColumnWidthsAndTheLastListOutliveTheWindow) {
  OpenNewerSample();
  window->resize(900, 600);
  const int name = ColumnOf(*window->sdbgW, "DSW_FNAME");
  window->sdbgW->Columns()[name]->SetWidth(222);
  ASSERT_TRUE(window->close());

  window = std::make_unique<TfrmCollectiveSecurityInsuranceFloppyEditor>();
  window->show();
  EXPECT_EQ(window->size(), QSize(900, 600));
  EXPECT_EQ(window->sdbgW->Columns()[name]->Width(), 222);
  QString startedAt;
  window->OpenDialog1 = [&startedAt](QWidget*, const QString& folder) {
    startedAt = folder;
    return std::optional<QString>();
  };
  QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
  EXPECT_EQ(startedAt.toStdString(), Temp("newer").string());
}

}  // namespace
