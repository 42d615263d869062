// Builds the main window around a small sample site and menu and saves the window as a
// PNG. Usage: zorvik_screenshot [--dark] [output.png]; runs without a display. --dark draws
// it in a dark theme, to see that every picture still reads there.

#include "AnsiText.h"
#include "ItemTables.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPalette>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

using namespace zorvik::ui;

namespace {

// The nesting of an item is held as a number here, and main turns it into leading IndentUnit text,
// the form in which the tables carry it.
struct SampleItem {
    int depth;
    const char* caption;
    const char* link;
};

// The texts are UTF-8 and pass through ToAnsi, which throws on a character outside Windows-1251,
// so new captions and links must fit that code page. Order here is the order in the menu.
const SampleItem SampleMenu[] = {
    { 0, "Главная страница", "index.htm" },
    { 0, "Новости", "news/index.htm" },
    { 1, "Архив новостей", "news/archive.htm" },
    { 1, "Подписка на рассылку", "news/subscribe.htm" },
    { 0, "Фотографии", "photo/index.htm" },
    { 1, "Лето", "photo/summer.htm" },
    { 2, "Поход на озеро", "photo/lake.htm" },
    { 1, "Зима", "photo/winter.htm" },
    { 0, "О сайте", "about.htm" },
    { 0, "Контакты", "contacts.htm#mail" },
};
constexpr int PreselectedNo = 1;
constexpr int ShownRow = 2;

// Gives the links real pages to point at, so the folders must be made first: opening a file for
// writing does not create its folder.
void MakeSite(const QString& root)
{
    QDir dir(root);
    for (const char* folder : { "news", "photo", "img" })
        dir.mkpath(QString::fromLatin1(folder));
    for (const SampleItem& item : SampleMenu) {
        // The fragment is not part of the file name: "contacts.htm#mail" makes the page
        // contacts.htm.
        QString path = QString::fromUtf8(item.link).section(QLatin1Char('#'), 0, 0);
        if (path == QLatin1String("news/subscribe.htm"))
            continue; // one link that points nowhere, as real menus have
        QFile file(dir.filePath(path));
        if (file.open(QIODevice::WriteOnly))
            file.write("<html></html>\n");
    }
}

// A dark desktop theme: light text on dark buttons, lists and windows.
QPalette DarkPalette()
{
    // The constructor derives a full set of colours from the button and window colours; the loops
    // below then replace the roles that need an exact shade.
    QPalette palette(QColor(53, 53, 53), QColor(53, 53, 53));
    const QColor text(230, 230, 230);
    const QColor greyed(120, 120, 120);
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Base, QColor(35, 35, 35));
        palette.setColor(group, QPalette::AlternateBase, QColor(45, 45, 45));
        palette.setColor(group, QPalette::Highlight, QColor(42, 130, 218));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        for (const QPalette::ColorRole role :
            { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
            palette.setColor(group, role, text);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(35, 35, 35));
    for (const QPalette::ColorRole role :
        { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, greyed);
    return palette;
}

} // namespace

int main(int argc, char* argv[])
{
    // Has to come before QApplication, which picks its platform plugin while being constructed. A
    // platform the caller has already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    // Removing the switch wherever it stands leaves the output path, if given, as the first
    // argument.
    if (arguments.removeAll(QStringLiteral("--dark")) > 0) {
        // Fusion draws its controls from the palette, while a native style may ignore parts of it.
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DarkPalette());
    }
    const QString output
        = arguments.isEmpty() ? QStringLiteral("docs/screenshot.png") : arguments.constFirst();
    // Resolved before the current directory changes below; a relative path resolved later would
    // land in the temporary folder, which is deleted when main returns.
    const QString outputPath = QFileInfo(output).absoluteFilePath();

    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/site-XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const QString site = temp.path();
    MakeSite(site);
    // The window starts its site folder at the current directory.
    QDir::setCurrent(site);

    auto tables = std::make_unique<zorvik::ItemTables>();
    const int count = int(std::size(SampleMenu));
    // Captions count from 0 and links from 1: the second item, p = 1, fills Captions[1] and
    // Links[2].
    for (int p = 0; p < count; ++p) {
        std::string caption;
        for (int step = 0; step < SampleMenu[p].depth; ++step)
            caption += zorvik::IndentUnit;
        tables->Captions[p] = caption + ToAnsi(QString::fromUtf8(SampleMenu[p].caption));
        tables->Links[p + 1] = ToAnsi(QString::fromUtf8(SampleMenu[p].link));
    }
    tables->SelectedNo = PreselectedNo;

    // Declared before the form that is built on it, so that it is destroyed after the form.
    zorvik::MenuEditor editor;
    zorvik::Menu& menu = editor.Items();
    menu.Replace(std::move(*tables), count);
    TForm1 form(editor);
    // The menu was filled behind the window's back, so the lists have to be loaded from it before
    // a row can be chosen.
    form.FromArrayToLists();
    form.show();
    form.lbxList->SetItemIndex(ShownRow);
    form.lbxListClick();
    // Lets the pending show, layout and paint events run before the window is grabbed.
    QApplication::processEvents();

    const QImage image = form.grab().toImage();
    // Saving an image does not create missing folders.
    QDir().mkpath(QFileInfo(outputPath).absolutePath());
    if (!image.save(outputPath, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(outputPath));
        return 1;
    }
    std::printf("%s\n", qPrintable(outputPath));
    return 0;
}
