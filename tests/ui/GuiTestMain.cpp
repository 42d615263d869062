// The main of every window test: Qt's offscreen platform, so that the tests need no display
// and every window meets the same screen, however the tests are started; a private runtime
// folder and a data folder of the process's own, as a desktop session has them, so that a
// window closed with changes keeps its menu there rather than among the user's files, a
// window opens where no window of another test process (or of the user's session) moves it,
// and no test finds another's; Qt's own texts in Russian, as the program has them.
#include "QtTranslations.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made 0700, as Qt wants a runtime folder.
    const QTemporaryDir runtime;
    const QTemporaryDir data;
    if (!runtime.isValid() || !data.isValid())
        return 1;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    // The offscreen platform warns, whenever a window sets its size limits, that it cannot
    // hand them to a window manager; it has none, and the warning only buries what a failing
    // test says.
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message != QLatin1String("This plugin does not support propagateSizeHints()"))
                previous(type, context, message);
        });
    QApplication application(argc, argv);
    zorvik::ui::InstallQtTranslations(application);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
