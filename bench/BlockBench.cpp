// Commands over several items in the main window with a menu of 1000 items, each followed by
// the event processing it causes, as the user waits for that too: a block of 100 chosen items
// moved one place (Alt+Up, Alt+Down), and 500 items pasted from the clipboard into a menu of
// 500, against the lists shown anew after a read. The goals are times: 16 ms for the move,
// one frame, and 50 ms for the paste.
#include "ListBox.h"
#include "MenuEditor.h"
#include "WindowBench.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>
#include <numeric>
#include <vector>

using namespace zorvik::ui;
using benchfiles::TheWindow;

namespace {

void BM_MoveBlockOf100(benchmark::State& state)
{
    TheWindow.ShowFullMenu();
    std::vector<int> rows(100);
    std::iota(rows.begin(), rows.end(), 450);
    TheWindow.Form->lbxList->SetSelection(450, rows);
    TheWindow.Form->lbxListClick();
    QCoreApplication::processEvents();
    // Up and down in turn, so that the block stays in the middle of the list.
    bool up = true;
    for (auto _ : state) {
        (up ? TheWindow.Form->mniUp : TheWindow.Form->mniDown)->trigger();
        QCoreApplication::processEvents();
        up = !up;
    }
    if (TheWindow.Form->lbxList->SelectedRows().size() != rows.size())
        state.SkipWithError("the block did not stay chosen");
}

void BM_Paste500(benchmark::State& state)
{
    // The clipboard holds the last 500 items of the full menu, as copying them gives them.
    TheWindow.ShowFullMenu();
    std::vector<int> rows(500);
    std::iota(rows.begin(), rows.end(), 500);
    TheWindow.Form->lbxList->SetSelection(500, rows);
    TheWindow.Form->lbxListClick();
    TheWindow.Form->mniCopy->trigger();
    // The menu keeps its first 500 items, and row 250 is chosen.
    auto half = std::make_unique<zorvik::ItemTables>(*TheWindow.Full);
    TheWindow.Menu->Replace(std::move(*half), 500);
    TheWindow.Form->FromArrayToLists();
    TheWindow.Form->lbxList->SetItemIndex(250);
    TheWindow.Form->lbxListClick();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        TheWindow.Form->mniPaste->trigger();
        QCoreApplication::processEvents();
        state.PauseTiming();
        TheWindow.Form->mniUndo->trigger();
        TheWindow.Form->lbxList->SetItemIndex(250);
        TheWindow.Form->lbxListClick();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (TheWindow.Menu->Count() != 500)
        state.SkipWithError("the paste was not undone");
}

void BM_FromArrayToLists(benchmark::State& state)
{
    for (auto _ : state)
        TheWindow.ShowFullMenu();
}

BENCHMARK(BM_MoveBlockOf100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paste500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromArrayToLists)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchfiles::RunWithWindow(argc, argv);
}
