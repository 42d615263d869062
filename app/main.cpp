#include "ItemTables.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QIcon>

#include <memory>

int main(int argc, char* argv[])
{
    // The arguments go to Qt for its own options; the program itself reads none.
    QApplication application(argc, argv);
    // The desktop entry, the icon and the metainfo share this id; the title of message
    // boxes still comes from the executable's name, so no application name is set.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.zorvik.Zorvik"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/io.github.zorvik.Zorvik.png")));

    // The menu being edited, one for the whole run.
    auto tables = std::make_unique<zorvik::ItemTables>();

    TForm1 Form1(*tables);
    TfrmAbout frmAbout;
    Form1.frmAbout = &frmAbout;

    Form1.show();
    return application.exec();
}
