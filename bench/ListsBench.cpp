// Refilling the item list and the sample with a full menu, as opening a file does (the menu
// replaced whole, which the lists follow, then FromArrayToLists), against the floor that Qt
// sets: the same captions added in one batch to a bare list widget and combo box. Both windows are
// shown on the offscreen platform, and each refill is followed by the event processing it causes
// (layout, repaint), since the user waits for that too.
#include "AnsiText.h"
#include "BenchFiles.h"
#include "ListBox.h"
#include "Menu.h"
#include "Unit1.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QStringList>

#include <memory>

using namespace zorvik::ui;

namespace {

TForm1* g_form = nullptr;
zorvik::Menu* g_menu = nullptr;
const zorvik::ItemTables* g_tables = nullptr;
QListWidget* g_list = nullptr;
QComboBox* g_combo = nullptr;
QStringList g_captions;

void BM_FromArrayToLists(benchmark::State& state)
{
    for (auto _ : state) {
        // A read hands over fresh tables; the copy is a small part of the time.
        auto fresh = std::make_unique<zorvik::ItemTables>(*g_tables);
        g_menu->Replace(std::move(*fresh), benchfiles::ItemCount);
        g_form->FromArrayToLists();
        QCoreApplication::processEvents();
    }
}

void BM_BareListAndCombo(benchmark::State& state)
{
    for (auto _ : state) {
        g_list->clear();
        g_combo->clear();
        g_list->addItems(g_captions);
        g_combo->addItems(g_captions);
        QCoreApplication::processEvents();
    }
}

BENCHMARK(BM_FromArrayToLists)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareListAndCombo)->Unit(benchmark::kMillisecond);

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

    for (int p = 0; p < benchfiles::ItemCount; ++p)
        g_captions << FromAnsi(tables->Captions[p]);
    QWidget bare;
    bare.resize(form.size());
    auto* list = new QListWidget(&bare);
    list->setGeometry(form.lbxList->geometry());
    auto* combo = new QComboBox(&bare);
    combo->setGeometry(8, 380, 518, 21);
    bare.show();
    g_list = list;
    g_combo = combo;
    QCoreApplication::processEvents();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
