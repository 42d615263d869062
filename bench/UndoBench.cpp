// Undo and redo in the main window with a full menu of 1000 items, each pair followed by the
// event processing it causes, as the user waits for that too: a step of one item (a deletion),
// typing into a caption, and a step of the whole menu (a new menu over the full one), against
// the lists shown anew after a read (the menu replaced, then FromArrayToLists). The goal is a
// time: no undo may hold the window for 50 ms.
#include "ListBox.h"
#include "SpeedButton.h"
#include "WindowBench.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>

using namespace zorvik::ui;
using benchfiles::TheWindow;

namespace {

// The full menu with row 500 chosen.
void ShowFullMenu()
{
    TheWindow.ShowFullMenu();
    TheWindow.Form->lbxList->SetItemIndex(500);
    TheWindow.Form->lbxListClick();
    QCoreApplication::processEvents();
}

void UndoAndRedo(benchmark::State& state)
{
    for (auto _ : state) {
        TheWindow.Form->mniUndo->trigger();
        QCoreApplication::processEvents();
        TheWindow.Form->mniRedo->trigger();
        QCoreApplication::processEvents();
    }
}

void BM_UndoRedoDelete(benchmark::State& state)
{
    ShowFullMenu();
    TheWindow.Form->sbnDel->click();
    UndoAndRedo(state);
}

void BM_UndoRedoTyping(benchmark::State& state)
{
    ShowFullMenu();
    QLineEdit* caption = TheWindow.Form->ediCaption;
    caption->setText(caption->text() + QStringLiteral(" (новое)"));
    UndoAndRedo(state);
}

void BM_UndoRedoNew(benchmark::State& state)
{
    ShowFullMenu();
    TheWindow.Form->mnuNew->trigger();
    UndoAndRedo(state);
}

void BM_FromArrayToLists(benchmark::State& state)
{
    for (auto _ : state)
        TheWindow.ShowFullMenu();
}

BENCHMARK(BM_UndoRedoDelete)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoTyping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoNew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromArrayToLists)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchfiles::RunWithWindow(argc, argv);
}
