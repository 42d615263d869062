#include "CommandLine.h"
#include "MenuEditor.h"
#include "QtTranslations.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Version.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>
#include <memory>

namespace {

void SetUpApplication(QCoreApplication& application)
{
    QCoreApplication::setApplicationVersion(QLatin1String(zorvik::Version));
    zorvik::ui::InstallQtTranslations(application);
}

} // namespace

int main(int argc, char* argv[])
{
    const QStringList rawArguments = zorvik::CommandLine::ArgumentsOf(argc, argv);
    if (const QString mistake = zorvik::CommandLine::UnknownOptionMessage(rawArguments);
        !mistake.isEmpty()) {
        std::fputs(
            zorvik::TerminalMessage(QFileInfo(rawArguments.value(0)).fileName(), mistake).c_str(),
            stderr);
        return zorvik::CannotRead;
    }
    // Help and version must answer where there is no display, so they get no window system.
    if (zorvik::CommandLine::RunsWithoutWindow(rawArguments)) {
        QCoreApplication application(argc, argv);
        SetUpApplication(application);
        zorvik::CommandLine commandLine;
        commandLine.Process(rawArguments);
        return commandLine.RunWithoutWindow();
    }
    if (!zorvik::CommandLine::WindowSystemNamed(rawArguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(zorvik::CommandLine::NoDisplayMessage()));
        return 1;
    }

    // QApplication takes Qt's own options (-platform, -style, ...) out of the arguments;
    // the rest are the program's.
    QApplication application(argc, argv);
    SetUpApplication(application);
    zorvik::CommandLine commandLine;
    commandLine.Process(zorvik::CommandLine::ArgumentsOf(argc, argv));
    // The desktop entry, the icon and the metainfo share this id; the title of message
    // boxes still comes from the executable's name, so no application name is set.
    const QString appId = QLatin1String(zorvik::AppId);
    QGuiApplication::setDesktopFileName(appId);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/") + appId + QStringLiteral(".png")));

    // The menu being edited and its rules, one for the whole run.
    zorvik::MenuEditor editor;

    zorvik::ui::TForm1 Form1(editor);
    zorvik::ui::TfrmAbout frmAbout;
    Form1.frmAbout = &frmAbout;

    zorvik::StartWindow(Form1, commandLine);
    return application.exec();
}
