#pragma once

// What the window tests share: files written and read byte for byte, script lines, menus
// put into the window as a file read would, and the window shown ready for keys.

#include "AnsiText.h"
#include "ErrorDisplay.h"
#include "ItemTables.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "Unit1.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QModelIndex>
#include <QString>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zorvik::ui::windowtest {

inline std::string ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

inline void WriteFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
}

inline std::string ItemLine(bool selected, const std::string& link, const std::string& caption)
{
    return "document.writeln('<option " + std::string(selected ? "selected " : "") + "value=\""
        + link + "\">" + caption + "</option>');\r\n";
}

// Items "caption -> link" in Windows-1251, put into the menu as reading a file puts them;
// the window shows them once told (FromArrayToLists).
inline void PutItems(
    zorvik::Menu& menu, const std::vector<std::pair<QString, QString>>& items, int selectedNo)
{
    auto read = std::make_unique<zorvik::ItemTables>();
    for (std::size_t p = 0; p < items.size(); ++p) {
        read->Captions[p] = ToAnsi(items[p].first);
        read->Links[p + 1] = ToAnsi(items[p].second);
    }
    read->SelectedNo = selectedNo;
    menu.Replace(std::move(*read), int(items.size()));
}

// Items named by these captions, each linking to a page of its own name.
inline std::vector<std::pair<QString, QString>> PagesOf(const std::vector<QString>& captions)
{
    std::vector<std::pair<QString, QString>> items;
    for (const QString& caption : captions)
        items.emplace_back(caption, caption.trimmed().toLower() + QStringLiteral(".htm"));
    return items;
}

// Keys with any character, Cyrillic included, as a keyboard would send them.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The user replaces a field's whole text, as selecting it all and typing over it does.
inline void Retype(QWidget* field, const QString& text)
{
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        TypeText(field, text);
}

// A click on a row of the item list, scrolled into view first.
inline void ClickRow(TForm1& form, int row)
{
    const QModelIndex index = form.lbxList->model()->index(row, 0);
    form.lbxList->scrollTo(index);
    QTest::mouseClick(
        form.lbxList->viewport(), Qt::LeftButton, {}, form.lbxList->visualRect(index).center());
}

// A click on the tick box itself, where the style draws it.
inline void ClickCheckBox(TForm1& form)
{
    QStyleOptionButton option;
    option.initFrom(form.CheckBox1);
    option.text = form.CheckBox1->text();
    const QRect box = form.CheckBox1->style()->subElementRect(
        QStyle::SE_CheckBoxIndicator, &option, form.CheckBox1);
    QTest::mouseClick(form.CheckBox1, Qt::LeftButton, {}, box.center());
}

// Focus, and with it keys and leaving a field, reaches only the active window: asked for
// rather than assumed from show(), and waited for without a fixed time.
inline void ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// A fresh window on a fresh menu, started in a fresh temporary folder (startDir) that the
// process stands in; the messages it would show are collected in messages instead.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = QDir::currentPath();
        ASSERT_TRUE(m_temp.isValid());
        startDir = QFileInfo(m_temp.path()).canonicalFilePath();
        ASSERT_TRUE(QDir::setCurrent(startDir));
        ErrorDisplay::SetSink([this](const ErrorDisplay::Message& m) { messages.push_back(m); });
        ASSERT_NO_FATAL_FAILURE(CreateForm());
    }

    void TearDown() override
    {
        form.reset();
        ErrorDisplay::SetSink({});
        QDir::setCurrent(m_oldDir);
    }

    // The window made again on a new editor, as a start of the program in startDir makes it.
    void CreateForm()
    {
        form.reset();
        editor = std::make_unique<zorvik::MenuEditor>();
        menu = &editor->Items();
        form = std::make_unique<TForm1>(*editor);
        ASSERT_NO_FATAL_FAILURE(ShowActive(*form));
    }

    QString startDir;
    std::vector<ErrorDisplay::Message> messages;
    std::unique_ptr<zorvik::MenuEditor> editor;
    zorvik::Menu* menu = nullptr;
    std::unique_ptr<TForm1> form;

private:
    QString m_oldDir;
    QTemporaryDir m_temp;
};

} // namespace zorvik::ui::windowtest
