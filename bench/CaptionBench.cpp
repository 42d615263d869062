// The window's steps with very long captions, each timed once as the user meets it: the
// read of the file, the refill of the lists with the first paint after it, choosing the
// long caption's row, typing one letter in the caption field, opening the sample's list and
// saving the menu. Every step includes the event processing it causes, since the window is frozen
// until that is done too.
//
//   bench_caption ordinary FILE       the ordinary 1000-item menu
//   bench_caption caption BYTES FILE  that menu with the pre-selected item's caption BYTES long
//   bench_caption every BYTES FILE    that menu with every caption BYTES / 1000 long
//
// FILE is written first and then opened. Prints "step milliseconds rss MiB" lines, the last
// figure the peak memory so far, and the window's peak memory (max RSS) in KiB.
#include "AnsiText.h"
#include "BenchFiles.h"
#include "DropdownScript.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "SampleBox.h"
#include "Unit1.h"
#include "Win1251.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

using namespace zorvik::ui;

namespace {

// Russian words and spaces, so that laying the text out does the work real text asks for.
std::string LongCaption(std::size_t bytes)
{
    const std::string word = zorvik::Utf8ToCp1251("Длинное название пункта меню ");
    std::string caption;
    caption.reserve(bytes);
    while (caption.size() < bytes)
        caption += word;
    caption.resize(bytes);
    return caption;
}

template <class Step> void Time(const char* name, Step&& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    QCoreApplication::processEvents();
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    std::printf("%s %.1f rss %ld\n", name, double(timer.nsecsElapsed()) / 1e6, u.ru_maxrss / 1024);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc >= 3 ? argv[1] : "";
    const bool sized = mode == "caption" || mode == "every";
    if (!(mode == "ordinary" && argc == 3) && !(sized && argc == 4)) {
        std::fprintf(
            stderr, "usage: %s ordinary FILE | caption BYTES FILE | every BYTES FILE\n", argv[0]);
        return 2;
    }
    const std::string path = argv[argc - 1];
    // Written by a child of its own, so that the peak memory below is the window's alone:
    // the menu and its text made here take twice the long caption.
    const pid_t writer = fork();
    if (writer < 0)
        return 1;
    if (writer == 0) {
        auto menu = std::make_unique<zorvik::ItemTables>();
        benchfiles::FillMenu(*menu);
        if (mode == "caption") {
            menu->Captions[menu->SelectedNo - 1] = LongCaption(std::stoull(argv[2]));
        } else if (mode == "every") {
            const std::string caption = LongCaption(std::stoull(argv[2]) / benchfiles::ItemCount);
            for (int p = 0; p < benchfiles::ItemCount; ++p)
                menu->Captions[p] = caption;
        }
        std::ofstream(path, std::ios::binary) << benchfiles::MenuScript(*menu);
        _exit(0);
    }
    int status = 0;
    if (waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;

    QApplication application(argc, argv);
    zorvik::MenuEditor editor;
    zorvik::Menu& menu = editor.Items();
    TForm1 form(editor);
    form.show();
    QCoreApplication::processEvents();

    // Read apart from the menu, so that the refill of the lists is timed on its own.
    auto tables = std::make_unique<zorvik::ItemTables>();
    zorvik::ScriptReadResult read;
    Time("read", [&] { read = zorvik::ReadDropdownScript(path, *tables); });
    Time("paint", [&] {
        menu.Replace(std::move(*tables), read.count);
        form.FromArrayToLists();
    });
    const int row = menu.Tables().SelectedNo - 1;
    Time("choose", [&] {
        form.lbxList->SetItemIndex(row);
        form.lbxListClick();
    });
    form.ediCaption->setFocus();
    Time("type", [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(form.ediCaption, &press);
        QCoreApplication::sendEvent(form.ediCaption, &release);
    });
    Time("popup", [&] { form.cbxList->showPopup(); });
    form.cbxList->hidePopup();
    Time("save", [&] { editor.Save(path); });

    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_kib %ld\n", usage.ru_maxrss);
    return 0;
}
