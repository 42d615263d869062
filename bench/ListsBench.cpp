// Refilling the item list and the sample with a full menu, as opening a file does (the menu
// replaced whole, which the lists follow, then FromArrayToLists), against the floor that Qt
// sets: the same captions added in one batch to a bare list widget and combo box. Both windows are
// shown on the offscreen platform, and each refill is followed by the event processing it causes
// (layout, repaint), since the user waits for that too.
#include "AnsiText.h"
#include "ListBox.h"
#include "WindowBench.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QStringList>

using namespace zorvik::ui;

namespace {

QListWidget* g_list = nullptr;
QComboBox* g_combo = nullptr;
QStringList g_captions;

// The bare widgets, in a window of their own the size of the main one (which owns it, so that
// it goes before the application object).
void ShowBareWidgets(TForm1& form)
{
    for (int p = 0; p < benchfiles::ItemCount; ++p)
        g_captions << FromAnsi(benchfiles::TheWindow.Full->Captions[p]);
    auto* bare = new QWidget(&form, Qt::Window);
    bare->resize(form.size());
    g_list = new QListWidget(bare);
    g_list->setGeometry(form.lbxList->geometry());
    g_combo = new QComboBox(bare);
    g_combo->setGeometry(8, 380, 518, 21);
    bare->show();
}

void BM_FromArrayToLists(benchmark::State& state)
{
    for (auto _ : state)
        benchfiles::TheWindow.ShowFullMenu();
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
    return benchfiles::RunWithWindow(argc, argv, ShowBareWidgets);
}
