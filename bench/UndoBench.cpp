// Undo and redo in the main window with a full menu of 1000 items, each pair followed by the
// event processing it causes, as the user waits for that too: a step of one item (a deletion),
// typing into a caption, and a step of the whole menu (a new menu over the full one), against
// the lists shown anew after a read (the menu replaced, then FromArrayToLists). The goal is a
// time: no undo may hold the window for 50 ms.
#include "BenchFiles.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuHistory.h"
#include "SpeedButton.h"
#include "Unit1.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>

#include <memory>

using namespace zorvik::ui;

namespace {

TForm1* g_form = nullptr;
zorvik::Menu* g_menu = nullptr;
const zorvik::ItemTables* g_tables = nullptr;

// The full menu, shown as a read shows it, with row 500 chosen.
void ShowFullMenu()
{
    auto fresh = std::make_unique<zorvik::ItemTables>(*g_tables);
    g_menu->Replace(std::move(*fresh), benchfiles::ItemCount);
    g_form->FromArrayToLists();
    g_form->lbxList->SetItemIndex(500);
    g_form->lbxListClick();
    QCoreApplication::processEvents();
}

void UndoAndRedo(benchmark::State& state)
{
    for (auto _ : state) {
        g_form->mniUndo->trigger();
        QCoreApplication::processEvents();
        g_form->mniRedo->trigger();
        QCoreApplication::processEvents();
    }
}

void BM_UndoRedoDelete(benchmark::State& state)
{
    ShowFullMenu();
    g_form->sbnDel->click();
    UndoAndRedo(state);
}

void BM_UndoRedoTyping(benchmark::State& state)
{
    ShowFullMenu();
    g_form->ediCaption->setText(g_form->ediCaption->text() + QStringLiteral(" (новое)"));
    UndoAndRedo(state);
}

void BM_UndoRedoNew(benchmark::State& state)
{
    ShowFullMenu();
    g_form->mnuNew->trigger();
    UndoAndRedo(state);
}

void BM_FromArrayToLists(benchmark::State& state)
{
    for (auto _ : state) {
        auto fresh = std::make_unique<zorvik::ItemTables>(*g_tables);
        g_menu->Replace(std::move(*fresh), benchfiles::ItemCount);
        g_form->FromArrayToLists();
        QCoreApplication::processEvents();
    }
}

BENCHMARK(BM_UndoRedoDelete)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoTyping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoNew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromArrayToLists)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    auto tables = std::make_unique<zorvik::ItemTables>();
    benchfiles::FillMenu(*tables);
    g_tables = tables.get();
    zorvik::Menu menu;
    g_menu = &menu;
    TForm1 form(menu);
    form.show();
    g_form = &form;
    QCoreApplication::processEvents();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
