// Start-up as the user waits for it: the application object, the main window and the
// hidden About window, as the program's main makes them, the main window shown, and the
// event loop run until the window is exposed (and so painted); then it quits. Given
// "bare", it makes a plain QWidget of the main window's size instead: the floor that Qt
// sets. Given "text", a main window of that size with a menu bar and one label, which
// shows how much of the difference any window with text and a menu pays: the font
// database and the image plugins that the menu bar's extension icon loads. All run from
// the same binary, so that loading it costs them the same.
#include "Menu.h"
#include "MenuEditor.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <string>

using namespace zorvik::ui;

namespace {

// Leaves the event loop once the window is exposed; queued, so that the paint the exposure
// starts is done first. exit() rather than quit(): quit() closes the windows, and closing
// the main window saves the settings, which is no part of starting.
class QuitWhenExposed : public QObject {
public:
    explicit QuitWhenExposed(QWidget* window)
        : m_window(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched == m_window->windowHandle()
            && m_window->windowHandle()->isExposed())
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode != "zorvik" && mode != "bare" && mode != "text") {
        std::fprintf(stderr, "usage: %s zorvik|bare|text\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);

    std::unique_ptr<zorvik::MenuEditor> editor;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TfrmAbout> about;
    std::unique_ptr<QWidget> plain;
    QWidget* window;
    if (mode == "bare") {
        plain = std::make_unique<QWidget>();
        plain->setGeometry(316, 218, 565, 471);
        window = plain.get();
    } else if (mode == "text") {
        auto withMenu = std::make_unique<QMainWindow>();
        withMenu->menuBar()->addMenu(QStringLiteral("Файл"));
        withMenu->setCentralWidget(new QLabel(QStringLiteral("Зорвик")));
        withMenu->setGeometry(316, 218, 565, 471);
        plain = std::move(withMenu);
        window = plain.get();
    } else {
        editor = std::make_unique<zorvik::MenuEditor>();
        form = std::make_unique<TForm1>(*editor);
        about = std::make_unique<TfrmAbout>();
        form->frmAbout = about.get();
        window = form.get();
    }

    QuitWhenExposed quit(window);
    application.installEventFilter(&quit);
    QTimer::singleShot(10000, &application, [] {
        std::fprintf(stderr, "the window was not exposed within 10 s\n");
        QCoreApplication::exit(1);
    });
    window->show();
    return application.exec();
}
