// The main window's controls and menus, where they stand and what they are called, and how
// their events reach the handlers.
#include "DirectoryListBox.h"
#include "ErrorDisplay.h"
#include "FindBar.h"
#include "KeptMenuChooser.h"
#include "ListBox.h"
#include "MenuModel.h"
#include "NoteLabel.h"
#include "SampleBox.h"
#include "SpeedButton.h"
#include "Unit1.h"
#include "Unit1Texts.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>

#include <iterator>
#include <limits>

namespace zorvik::ui {

using namespace unit1;

namespace {

QLabel* MakeLabel(const QString& text, const QRect& place, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

SpeedButton* MakeButton(
    SpeedButton::Glyph glyph, const QString& hint, const QRect& place, QWidget* parent)
{
    auto* button = new SpeedButton(glyph, hint, parent);
    button->setGeometry(place);
    return button;
}

// What counts as one step to undo is the editor's.
template <class Sender, class Signal>
void On(TForm1* form, Sender* sender, Signal signal, void (TForm1::*handler)())
{
    ErrorDisplay::On(sender, signal, form, handler);
}

} // namespace

void TForm1::CreateControls()
{
    ClientArea = new QScrollArea(this);
    ClientArea->setFrameShape(QFrame::NoFrame);
    ClientArea->setFocusPolicy(Qt::NoFocus);
    ClientArea->setWidgetResizable(false);
    Canvas = new QWidget;
    ClientArea->setWidget(Canvas);
    setCentralWidget(ClientArea);

    lbxList = new ListBox(ListRowHeight, Canvas);
    lbxList->setModel(m_model);
    lbxList->setGeometry(8, 8, 265, 345);
    // A row dragged within the list moves there; nowhere else takes it.
    lbxList->setDragEnabled(true);
    lbxList->setDragDropMode(QAbstractItemView::InternalMove);
    lbxList->setDefaultDropAction(Qt::MoveAction);
    lbxList->setDropIndicatorShown(true);

    GroupBox1 = new QGroupBox(QStringLiteral("Образец"), Canvas);
    GroupBox1->setGeometry(8, 359, 541, 57);
    cbxList = new SampleBox(ListRowHeight, GroupBox1);
    cbxList->setModel(m_model);
    cbxList->setGeometry(11, 21, 518, 21);

    GroupBox2 = new QGroupBox(QStringLiteral("Данные об элементе"), Canvas);
    GroupBox2->setGeometry(284, 8, 265, 345);
    Label3 = MakeLabel(CaptionTitle, { 8, 18, 249, 13 }, GroupBox2);
    ediCaption = new QLineEdit(GroupBox2);
    ediCaption->setGeometry(8, 34, 249, 21);
    // The fields store what they show back into the tables, so they must take a text of any
    // length: Qt's default limit of 32767 characters cut long captions and links short the
    // moment their item was chosen.
    ediCaption->setMaxLength(std::numeric_limits<int>::max());
    Label1 = MakeLabel(QStringLiteral("Локальный каталог сайта"), { 9, 61, 249, 13 }, GroupBox2);
    dlbLocalHomeDir = new DirectoryListBox(GroupBox2);
    dlbLocalHomeDir->setGeometry(8, 77, 249, 103);
    Label4 = MakeLabel(QStringLiteral("Ссылка указывает на:"), { 8, 186, 249, 13 }, GroupBox2);
    ediLink = new QLineEdit(GroupBox2);
    ediLink->setGeometry(8, 202, 227, 21);
    ediLink->setMaxLength(std::numeric_limits<int>::max());
    sbnSelect = MakeButton(
        SpeedButton::Glyph::None, QStringLiteral("Выбрать файл"), { 235, 202, 21, 21 }, GroupBox2);
    sbnSelect->setText(QStringLiteral("..."));
    Label5 = new NoteLabel(GroupBox2);
    Label5->setGeometry(8, 229, 249, 13);
    Label5->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    QFont bold = Label5->font();
    bold.setBold(true);
    Label5->setFont(bold);

    using Glyph = SpeedButton::Glyph;
    sbnAddUp = MakeButton(
        Glyph::DoubleChevronUp, QStringLiteral("Добавить выше"), { 10, 251, 24, 24 }, GroupBox2);
    sbnUp = MakeButton(
        Glyph::TriangleUp, QStringLiteral("Переместить выше"), { 40, 251, 24, 24 }, GroupBox2);
    sbnFrw = MakeButton(
        Glyph::TriangleLeft, QStringLiteral("Уменьшить отступ"), { 10, 281, 24, 24 }, GroupBox2);
    sbnDel = MakeButton(Glyph::Cross, QStringLiteral("Удалить"), { 40, 281, 24, 24 }, GroupBox2);
    sbnBkw = MakeButton(
        Glyph::TriangleRight, QStringLiteral("Увеличить отступ"), { 70, 281, 24, 24 }, GroupBox2);
    CheckBox1 = new QCheckBox(QStringLiteral("Выбрана"), GroupBox2);
    CheckBox1->setGeometry(102, 284, 73, 17);
    sbnAddDown = MakeButton(
        Glyph::DoubleChevronDown, QStringLiteral("Добавить ниже"), { 10, 311, 24, 24 }, GroupBox2);
    sbnDown = MakeButton(
        Glyph::TriangleDown, QStringLiteral("Переместить ниже"), { 40, 311, 24, 24 }, GroupBox2);
    lblCurDirPrg = new QLabel(QStringLiteral("Каталог"), GroupBox2);
    lblCurDirPrg->setGeometry(218, 326, 41, 13);
    lblCurDirPrg->hide();
    // Below the sample, where nothing else stands; shown only when there is something to say.
    lblKept = new QLabel(Canvas);
    lblKept->setGeometry(8, 420, 541, 16);
    lblKept->hide();

    // Holding a move button moves the item on, step after step.
    sbnUp->setAutoRepeat(true);
    sbnDown->setAutoRepeat(true);

    // The buttons join the keyboard order where they stand, row by row.
    QWidget* const order[] = { lbxList, cbxList, ediCaption, ediLink, sbnSelect, sbnAddUp, sbnUp,
        sbnFrw, sbnDel, sbnBkw, CheckBox1, sbnAddDown, sbnDown, dlbLocalHomeDir };
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // What a screen reader says for each; the fields would otherwise take the group's title.
    lbxList->setAccessibleName(QStringLiteral("Элементы меню"));
    cbxList->setAccessibleName(GroupBox1->title());
    ediCaption->setAccessibleName(CaptionTitle);
    ediLink->setAccessibleName(QStringLiteral("Ссылка"));
    dlbLocalHomeDir->setAccessibleName(Label1->text());
}

void TForm1::CreateMenu()
{
    mnuFile = menuBar()->addMenu(QStringLiteral("&Файл"));
    mnuNew = mnuFile->addAction(QStringLiteral("Создать новый"));
    mnuNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuOpen = mnuFile->addAction(QStringLiteral("Открыть..."));
    mnuOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuRestore = mnuFile->addAction(QStringLiteral("Восстановить несохранённое"));
    mnuSave = mnuFile->addAction(QStringLiteral("Сохранить как..."));
    mnuSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuEncoding = mnuFile->addMenu(QStringLiteral("Кодировка"));
    auto* encodings = new QActionGroup(this);
    encodings->setExclusive(true);
    mnuWindows1251 = mnuEncoding->addAction(QStringLiteral("Windows-1251"));
    mnuUtf8 = mnuEncoding->addAction(QStringLiteral("UTF-8"));
    for (QAction* action : { mnuWindows1251, mnuUtf8 }) {
        action->setCheckable(true);
        encodings->addAction(action);
    }
    CreateEditMenu();
    mnuService = menuBar()->addMenu(QStringLiteral("&Сервис"));
    mniCheckLinks = mnuService->addAction(QStringLiteral("Проверить все ссылки"));
    mniCheckLinks->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mnuHelp = menuBar()->addMenu(QStringLiteral("?"));
    mniAbout = mnuHelp->addAction(QStringLiteral("О программе"));
}

void TForm1::CreateEditMenu()
{
    mnuEdit = menuBar()->addMenu(QStringLiteral("&Правка"));
    mniUndo = mnuEdit->addAction(QStringLiteral("Отменить"));
    mniUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mniRedo = mnuEdit->addAction(QStringLiteral("Повторить"));
    mniRedo->setShortcuts(
        { QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) });
    // The fields would take these keys for undoing their own text; here they undo the menu's
    // changes wherever the focus is.
    for (QWidget* field : { static_cast<QWidget*>(ediCaption), static_cast<QWidget*>(ediLink),
             static_cast<QWidget*>(cbxList->lineEdit()) })
        field->installEventFilter(this);
    mnuEdit->addSeparator();
    PopupMenu1 = new QMenu(this);
    // The keys belong to the item list alone: in the text fields Delete and Insert edit the
    // text, and in the sample Alt+Down opens its list.
    const auto command
        = [this](const QString& text, QKeyCombination key, const SpeedButton* button) {
              auto* action = new QAction(button->icon(), text, this);
              action->setShortcut(key);
              action->setShortcutContext(Qt::WidgetShortcut);
              mnuEdit->addAction(action);
              PopupMenu1->addAction(action);
              lbxList->addAction(action);
              return action;
          };
    const auto separate = [this] {
        mnuEdit->addSeparator();
        PopupMenu1->addSeparator();
    };
    mniAddUp = command(sbnAddUp->toolTip(), Qt::SHIFT | Qt::Key_Insert, sbnAddUp);
    mniAddDown = command(sbnAddDown->toolTip(), QKeyCombination(Qt::Key_Insert), sbnAddDown);
    mniDel = command(sbnDel->toolTip(), QKeyCombination(Qt::Key_Delete), sbnDel);
    separate();
    mniUp = command(sbnUp->toolTip(), Qt::ALT | Qt::Key_Up, sbnUp);
    mniDown = command(sbnDown->toolTip(), Qt::ALT | Qt::Key_Down, sbnDown);
    separate();
    mniBkw = command(sbnBkw->toolTip(), Qt::ALT | Qt::Key_Right, sbnBkw);
    mniFrw = command(sbnFrw->toolTip(), Qt::ALT | Qt::Key_Left, sbnFrw);
    CreateBlockCommands();
    lbxList->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TForm1::ConnectEvents()
{
    On(this, lbxList, &ListBox::Click, &TForm1::lbxListClick);
    // Only what the user types: the fields are filled by the window itself without a word.
    On(this, ediCaption, &QLineEdit::textEdited, &TForm1::ediCaptionChange);
    On(this, ediLink, &QLineEdit::textEdited, &TForm1::ediLinkChange);
    m_linkPause.setSingleShot(true);
    m_linkPause.setInterval(LinkPauseMs);
    On(this, &m_linkPause, &QTimer::timeout, &TForm1::ediLinkPaused);
    // Only the user clicks the box (mouse, Space): the program ticks and unticks it itself
    // as the user moves from item to item, and that must not move the mark.
    On(this, CheckBox1, &QCheckBox::clicked, &TForm1::CheckBox1Click);
    On(this, cbxList, &SampleBox::Change, &TForm1::cbxListChange);
    On(this, sbnUp, &QToolButton::clicked, &TForm1::sbnUpClick);
    On(this, sbnDown, &QToolButton::clicked, &TForm1::sbnDownClick);
    On(this, sbnAddUp, &QToolButton::clicked, &TForm1::sbnAddUpClick);
    On(this, sbnAddDown, &QToolButton::clicked, &TForm1::sbnAddDownClick);
    On(this, sbnDel, &QToolButton::clicked, &TForm1::sbnDelClick);
    On(this, sbnBkw, &QToolButton::clicked, &TForm1::sbnBkwClick);
    On(this, sbnFrw, &QToolButton::clicked, &TForm1::sbnFrwClick);
    On(this, sbnSelect, &QToolButton::clicked, &TForm1::sbnSelectClick);
    On(this, mniAddUp, &QAction::triggered, &TForm1::sbnAddUpClick);
    On(this, mniAddDown, &QAction::triggered, &TForm1::sbnAddDownClick);
    On(this, mniDel, &QAction::triggered, &TForm1::sbnDelClick);
    On(this, mniUp, &QAction::triggered, &TForm1::sbnUpClick);
    On(this, mniDown, &QAction::triggered, &TForm1::sbnDownClick);
    On(this, mniBkw, &QAction::triggered, &TForm1::sbnBkwClick);
    On(this, mniFrw, &QAction::triggered, &TForm1::sbnFrwClick);
    connect(m_model, &MenuModel::MoveRequested, this, [this](int from, int to) {
        ErrorDisplay::Guarded([this, from, to] { lbxListDragDrop(from, to); });
    });
    ConnectBlockCommands();
    connect(lbxList, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { lbxListContextPopup(at); });
    On(this, mnuNew, &QAction::triggered, &TForm1::mnuNewClick);
    On(this, mnuOpen, &QAction::triggered, &TForm1::mnuOpenClick);
    On(this, mnuSave, &QAction::triggered, &TForm1::mnuSaveClick);
    On(this, mnuWindows1251, &QAction::triggered, &TForm1::mnuWindows1251Click);
    On(this, mnuUtf8, &QAction::triggered, &TForm1::mnuUtf8Click);
    On(this, mniAbout, &QAction::triggered, &TForm1::mniAboutClick);
    On(this, mniCheckLinks, &QAction::triggered, &TForm1::mniCheckLinksClick);
    On(this, mniUndo, &QAction::triggered, &TForm1::mniUndoClick);
    On(this, mniRedo, &QAction::triggered, &TForm1::mniRedoClick);
    On(this, mnuRestore, &QAction::triggered, &TForm1::mnuRestoreClick);
    // Opening a folder can fail; the control leaves that to us.
    connect(dlbLocalHomeDir, &DirectoryListBox::openRequested, this, [this](int row) {
        ErrorDisplay::Guarded([this, row] {
            const std::string folder = dlbLocalHomeDir->RowPath(row);
            if (!folder.empty())
                SetSiteFolder(folder);
        });
    });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbxList) {
        if (event->type() == QEvent::Resize && pnlFind->isVisible())
            PlaceFindBar();
        // Escape closes the find line from the list too, where its steps leave the focus.
        if (event->type() == QEvent::KeyPress && pnlFind->isVisible()
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            CloseFind();
            return true;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    QAction* action = mniUndo->shortcuts().contains(pressed) ? mniUndo
        : mniRedo->shortcuts().contains(pressed)             ? mniRedo
                                                             : nullptr;
    if (!action)
        return false;
    // Claimed as the field's own key, so that it reaches the field rather than the shortcut,
    // and there taken for the menu's command.
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    else
        action->trigger();
    return true;
}

} // namespace zorvik::ui
