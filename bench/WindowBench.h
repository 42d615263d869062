#pragma once

#include "BenchFiles.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "Unit1.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace benchfiles {

// The main window of a benchmark program that times it, set up by RunWithWindow.
struct Window {
    zorvik::ui::TForm1* Form = nullptr;
    zorvik::Menu* Menu = nullptr;
    const zorvik::ItemTables* Full = nullptr; // FillMenu's menu

    // The full menu shown as a read shows it: the menu replaced whole with fresh tables (the
    // copy a small part of the time), FromArrayToLists, and the events that causes (layout,
    // repaint), since the user waits for those too.
    void ShowFullMenu() const
    {
        auto fresh = std::make_unique<zorvik::ItemTables>(*Full);
        Menu->Replace(std::move(*fresh), ItemCount);
        Form->FromArrayToLists();
        QCoreApplication::processEvents();
    }
};

inline Window TheWindow;

// The main of such a program: the window shown on the offscreen platform with an empty menu,
// then prepare (when given) for what else the benchmarks need, then the benchmarks.
inline int RunWithWindow(int argc, char** argv, void (*prepare)(zorvik::ui::TForm1&) = nullptr)
{
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    auto tables = std::make_unique<zorvik::ItemTables>();
    FillMenu(*tables);
    zorvik::MenuEditor editor;
    zorvik::Menu& menu = editor.Items();
    zorvik::ui::TForm1 form(editor);
    form.show();
    TheWindow = { &form, &menu, tables.get() };
    if (prepare)
        prepare(form);
    QCoreApplication::processEvents();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheWindow = {};
    return 0;
}

} // namespace benchfiles
