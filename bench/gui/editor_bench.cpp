// The list editor window over a list of 100,000 workers, as a clerk meets it: from the program's
// start to the first rows painted (`since_start_ms`: the application object, the window and the
// list opened, once), from creating a window to its first rows painted, Ctrl+End in the worker
// grid, and a ten-digit national code typed into the filter's value box one key at a time.
// Offscreen (QT_QPA_PLATFORM).
//
// The filter benchmark reports two figures besides its time: `freeze_ms`, the longest the
// window's event loop was kept from running while the value was typed (keys 30 ms apart), and
// `final_ms`, the time from the last key to the filter's result on screen; the benchmark's own
// time is that of the whole value.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/UnitMain.h"
#include "bench/sample_list_pair.h"
#include "platform/db/dataset.h"
#include "platform/os/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid.h"

namespace {

constexpr int kWorkers = 100000;

using TWindow = TfrmCollectiveSecurityInsuranceFloppyEditor;

// Since the program started (the list already written).
QElapsedTimer sinceStart;

QString WorkerFile() { return QString::fromStdString(bench::SampleListPair(kWorkers).WorkerFile); }

// Runs the event loop for `milliseconds`; answers the longest single turn of it, in ms.
double PumpFor(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  qint64 longest = 0;
  while (clock.elapsed() < milliseconds) {
    QElapsedTimer turn;
    turn.start();
    QApplication::processEvents(QEventLoop::AllEvents);
    longest = std::max(longest, turn.nsecsElapsed());
  }
  return static_cast<double>(longest) / 1e6;
}

// Runs the event loop until the window's filter has settled (its result on screen).
void WaitForFilter(TWindow& window) {
  QApplication::processEvents(QEventLoop::AllEvents);
  while (window.FilterPending()) QApplication::processEvents(QEventLoop::AllEvents);
}

std::unique_ptr<TWindow> OpenWindow() {
  auto window = std::make_unique<TWindow>();
  window->show();
  window->eFile->setText(WorkerFile());
  window->sdbgW->View()->repaint();
  return window;
}

void BM_StartToData(benchmark::State& state) {
  std::unique_ptr<TWindow> window;
  for (auto _ : state) {
    window = OpenWindow();
    QApplication::processEvents(QEventLoop::AllEvents);
  }
  state.counters["since_start_ms"] = static_cast<double>(sinceStart.nsecsElapsed()) / 1e6;
}
BENCHMARK(BM_StartToData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_OpenToData(benchmark::State& state) {
  (void)WorkerFile();
  for (auto _ : state) {
    std::unique_ptr<TWindow> window = OpenWindow();
    QApplication::processEvents(QEventLoop::AllEvents);
    state.PauseTiming();
    if (window->sdbgW->View()->model()->rowCount() == 0) state.SkipWithError("no rows shown");
    window.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenToData)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CtrlEnd(benchmark::State& state) {
  std::unique_ptr<TWindow> window = OpenWindow();
  QWidget* grid = window->sdbgW->View();
  grid->setFocus();
  for (auto _ : state) {
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    grid->repaint();
    state.PauseTiming();
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents(QEventLoop::AllEvents);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CtrlEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilterNationalCode(benchmark::State& state) {
  std::unique_ptr<TWindow> window = OpenWindow();
  window->cbField->setCurrentText(QString::fromUtf8("كد ملي"));
  const QString code = "0012345678";  // no worker has it: every record is read
  double freeze = 0, final = 0;
  for (auto _ : state) {
    for (QChar c : code) {
      QKeyEvent press(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
      QElapsedTimer key;
      key.start();
      QApplication::sendEvent(window->cbValue, &press);
      freeze = std::max(freeze, static_cast<double>(key.nsecsElapsed()) / 1e6);
      freeze = std::max(freeze, PumpFor(30));
    }
    QElapsedTimer settle;
    settle.start();
    WaitForFilter(*window);
    window->sdbgW->View()->repaint();
    final = std::max(final, static_cast<double>(settle.nsecsElapsed()) / 1e6);
    state.PauseTiming();
    window->cbValue->clear();
    WaitForFilter(*window);
    state.ResumeTiming();
  }
  state.counters["freeze_ms"] = freeze;
  state.counters["final_ms"] = final;
}
BENCHMARK(BM_FilterNationalCode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  (void)WorkerFile();
  sinceStart.start();
  TApplication application(argc, argv);
  SetAnsiCodePage(1256);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
