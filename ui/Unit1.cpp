#include "Unit1.h"

#include "AnsiText.h"
#include "DirectoryListBox.h"
#include "DropdownScript.h"
#include "ErrorDisplay.h"
#include "ItemTables.h"
#include "LinkPaths.h"
#include "LinkReport.h"
#include "LinkReportWindow.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuHistory.h"
#include "MenuModel.h"
#include "OuterSize.h"
#include "PathText.h"
#include "SafeSave.h"
#include "SampleBox.h"
#include "ScriptSurvey.h"
#include "Settings.h"
#include "SpeedButton.h"
#include "Unit2.h"
#include "Version.h"
#include "WindowFont.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStandardPaths>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>

namespace zorvik::ui {

namespace {

constexpr QPoint WindowPos(316, 218);
constexpr QSize WindowSize(565, 471);
constexpr int ListRowHeight = 13;

// How FromArrayToLists lays out the window around a widened item list.
constexpr int CharWidth = 6;
constexpr int GapAfterList = 10;
constexpr int SampleGroupExtra = 195;
constexpr int SampleExtra = 179;
constexpr int WindowExtra = 220;
// A caption of some thousand characters would widen the window past what window systems
// take (X11 coordinates are 16-bit) and past what the raster engine can paint: a caption
// of a megabyte made it crash. The widening stops at the widest window they all draw.
constexpr int MaxListWidth = 32767 - WindowExtra;

const QString CaptionTitle = QStringLiteral("Название");
const QString LongCaptionTitle = QStringLiteral("Название (длинное, только просмотр)");

const QString OpenTitle = QStringLiteral("Выбор файла сохранения меню (выпадающего списка)");
const QString PickerTitle = QStringLiteral("Выбор файла для гиперссылки");
const QString ScriptFilter = QStringLiteral("Java Script (*.js)|*.js|Все файлы (*.*)|*.*");
const QString AllFilesFilter = QStringLiteral("Все файлы (*.*)|*.*");

// The file a drag carries, when it carries exactly one file of this machine; empty
// otherwise: the window holds one menu, and a web address is no file to read.
QString DraggedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls()[0].isLocalFile())
        return {};
    return data->urls()[0].toLocalFile();
}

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

// Every event reaches its handler through here, so that an exception ends only the
// handler it came from and is shown to the user, and whatever the handler changes in the
// menu is one step to undo.
template <class Sender, class Signal>
void On(TForm1* form, Sender* sender, Signal signal, void (TForm1::*handler)())
{
    QObject::connect(sender, signal, form, [form, handler] {
        ErrorDisplay::Guarded([form, handler] {
            const zorvik::MenuHistory::Command command(form->History());
            (form->*handler)();
        });
    });
}

// The fields' own changes: the keys typed into one field for one item are one step.
enum TypingField { CaptionField, LinkField };

void OnTyping(TForm1* form, QLineEdit* field, TypingField which, void (TForm1::*handler)())
{
    QObject::connect(field, &QLineEdit::textChanged, form, [form, which, handler] {
        ErrorDisplay::Guarded([form, which, handler] {
            const zorvik::MenuHistory::Typing typing(
                form->History(), { which, form->lbxList->ItemIndex() });
            (form->*handler)();
        });
    });
}

const QString KeptMenuName = QStringLiteral("unsaved-menu.js");

} // namespace

TForm1::TForm1(zorvik::Menu& menu, QWidget* parent)
    : QMainWindow(parent)
    , OpenDialog1(this)
    , SaveDialog1(this)
    , m_menu(menu)
    , m_history(std::make_unique<zorvik::MenuHistory>(menu))
    , m_model(new MenuModel(menu, this))
    , m_outerSize(new OuterSize(this))
{
    setWindowTitle(QStringLiteral("Зорвик v") + QLatin1String(zorvik::Version));
    setAcceptDrops(true);
    // The save dialog offers the same file types as the open dialog; its title and name
    // are left to the dialog.
    SaveDialog1.Filter = ScriptFilter;
    setFont(WindowFont());

    CreateControls();
    CreateMenu();
    ConnectEvents();
    UpdateCanvasSize();

    move(WindowPos);
    m_outerSize->Resize(WindowSize.width(), WindowSize.height());

    m_history->CaptureView = [this] { return CaptureView(); };
    m_history->RestoreView = [this](const zorvik::MenuView& view) { RestoreView(view); };
    m_history->Changed = [this] {
        UpdateUndoActions();
        UpdateEncodingActions();
    };
    UpdateUndoActions();
    UpdateEncodingActions();
    KeptMenuFile
        = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/' + KeptMenuName;
    m_saved = MenuFingerprint(m_menu.Text());
    UpdateRestoreAction();

    ErrorDisplay::Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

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
    Label5 = MakeLabel(QString(), { 8, 229, 249, 13 }, GroupBox2);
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
    lbxList->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TForm1::ConnectEvents()
{
    On(this, lbxList, &ListBox::Click, &TForm1::lbxListClick);
    OnTyping(this, ediCaption, CaptionField, &TForm1::ediCaptionChange);
    OnTyping(this, ediLink, LinkField, &TForm1::ediLinkChange);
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
    connect(dlbLocalHomeDir, &DirectoryListBox::openRequested, this,
        [this](int row) { ErrorDisplay::Guarded([this, row] { dlbLocalHomeDir->openRow(row); }); });
}

// --- Window events, frame and client area ----------------------------------------------

void TForm1::UpdateCanvasSize()
{
    const QRect used = Canvas->childrenRect();
    Canvas->resize(used.right() + 1, used.bottom() + 1);
}

int TForm1::OuterWidth() const
{
    return m_outerSize->Width();
}

void TForm1::SetOuterWidth(int width)
{
    m_outerSize->SetWidth(width);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DraggedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString fileName = DraggedFile(event->mimeData());
    if (fileName.isEmpty())
        return;
    event->acceptProposedAction();
    // Read once the drop is over: a message box must not hold up the program the file was
    // dragged from, which waits for the drop to end.
    QMetaObject::invokeMethod(
        this, [this, fileName] { ErrorDisplay::Guarded([&] { OpenScript(fileName); }); },
        Qt::QueuedConnection);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A menu or a settings file that cannot be written is reported, but must not keep the
    // window open for good.
    ErrorDisplay::Guarded([this] { KeepUnsavedMenu(); });
    ErrorDisplay::Guarded([this] { FormClose(); });
    event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == ediCaption || watched == ediLink)) {
        m_history->Seal();
        return false;
    }
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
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

// --- Helpers ---------------------------------------------------------------------------

zorvik::MenuView TForm1::CaptureView() const
{
    return { lbxList->ItemIndex(), cbxList->currentText().toStdString() };
}

void TForm1::RestoreView(const zorvik::MenuView& view)
{
    const int row = view.currentRow < m_menu.Count() ? view.currentRow : -1;
    lbxList->SetItemIndex(row);
    if (row >= 0)
        lbxListClick();
    cbxList->SetText(QString::fromStdString(view.sample));
}

void TForm1::UpdateUndoActions()
{
    mniUndo->setEnabled(m_history->CanUndo());
    mniRedo->setEnabled(m_history->CanRedo());
}

void TForm1::UpdateEncodingActions()
{
    const bool utf8 = m_menu.Format().encoding == zorvik::MenuEncoding::Utf8;
    mnuUtf8->setChecked(utf8);
    mnuWindows1251->setChecked(!utf8);
}

void TForm1::UpdateRestoreAction()
{
    mnuRestore->setEnabled(QFileInfo(KeptMenuFile).isFile());
}

TForm1::Fingerprint TForm1::MenuFingerprint(const std::string& text) const
{
    return { text.size(), std::hash<std::string> {}(text) };
}

void TForm1::KeepUnsavedMenu()
{
    const std::string text = m_menu.Text();
    if (MenuFingerprint(text) == m_saved)
        return;
    QDir().mkpath(QFileInfo(KeptMenuFile).absolutePath());
    zorvik::SafeSave(TextToPath(KeptMenuFile), text);
    UpdateRestoreAction();
}

bool TForm1::ShowPreselectedInSample()
{
    const int selected = m_menu.Tables().SelectedNo;
    if (selected < 1 || selected > m_menu.Count())
        return false;
    cbxList->SetText(lbxList->ItemText(selected - 1));
    return true;
}

void TForm1::ShowCaptionInField(std::string caption)
{
    const zorvik::MenuEncoding encoding = m_menu.Format().encoding;
    m_captionUnwritable = false;
    if (caption.size() <= EditableCaptionLimit) {
        m_wholeCaption.reset();
        Label3->setText(CaptionTitle);
        ediCaption->setReadOnly(false);
        ediCaption->setToolTip(QString());
        ediCaption->setText(FromMenuText(caption, encoding));
        return;
    }
    Label3->setText(LongCaptionTitle);
    ediCaption->setReadOnly(true);
    ediCaption->setToolTip(
        QStringLiteral("Название из %L1 знаков слишком длинное для правки: показано его начало. "
                       "Оно хранится и сохраняется целиком.")
            .arg(qulonglong(caption.size())));
    {
        // The cut text must not reach the tables.
        const QSignalBlocker noChange(ediCaption);
        ediCaption->setText(CutCaption(caption, encoding));
        ediCaption->setCursorPosition(0);
    }
    m_wholeCaption = std::move(caption);
}

void TForm1::ChangeCaptionInField(std::string caption)
{
    ShowCaptionInField(std::move(caption));
    // A cut text is set without the field's change event; an editable one has run it.
    if (m_wholeCaption)
        ediCaptionChange();
}

std::optional<std::string> TForm1::CaptionFieldText() const
{
    if (m_wholeCaption)
        return *m_wholeCaption;
    return ToMenuText(ediCaption->text(), m_menu.Format().encoding);
}

std::optional<std::string> TForm1::LinkFieldText() const
{
    return ToMenuText(ediLink->text(), m_menu.Format().encoding);
}

void TForm1::ShowUnwritable(QLineEdit* field, bool& shown)
{
    shown = true;
    const std::optional<char32_t> character
        = zorvik::FirstCharacterOutsideCp1251(field->text().toStdString());
    const QString note
        = QStringLiteral("Знак %1 нельзя записать в Windows-1251: %2 не изменено. Его сохранит "
                         "Кодировка → UTF-8 (меню «Файл»).")
              .arg(QString::fromStdString(zorvik::DescribeCharacter(character.value_or(U'?'))),
                  field == ediCaption ? QStringLiteral("название") : QStringLiteral("ссылка"));
    field->setToolTip(note);
    Label5->setText(note);
    QPalette palette = Label5->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    Label5->setPalette(palette);
}

void TForm1::ClearUnwritable(QLineEdit* field, bool& shown)
{
    if (!shown)
        return;
    shown = false;
    field->setToolTip(QString());
    FileExist(LinkPath());
}

std::string TForm1::LinkText() const
{
    // The link as it will be saved, so the check is about the same file a page will ask
    // for; text the menu cannot hold is not saved at all, and is checked as it stands.
    return ediLink->text().toStdString();
}

zorvik::SiteLink TForm1::LinkPath() const
{
    return { dlbLocalHomeDir->Directory(), LinkText() };
}

void TForm1::FileExist(const zorvik::SiteLink& link)
{
    const zorvik::LinkStatus status = zorvik::CheckLink(link.siteDir, link.link);
    Label5->setText(QString::fromUtf8(status.text.data(), qsizetype(status.text.size())));
    QPalette palette = Label5->palette();
    palette.setColor(QPalette::WindowText, QColor(status.red, status.green, status.blue));
    Label5->setPalette(palette);
}

void TForm1::FromArrayToLists()
{
    const zorvik::ItemTables& tables = m_menu.Tables();
    QString sample;
    for (int n = 1; n <= m_menu.Count(); ++n) {
        const int p = n - 1;
        const QString caption = lbxList->ItemText(p);
        if (n == tables.SelectedNo)
            sample = caption;
        const int w
            = int(std::min<qint64>(qint64(CharWidth) * qint64(caption.size()), MaxListWidth));
        if (w > lbxList->width()) {
            lbxList->resize(w, lbxList->height());
            GroupBox2->move(lbxList->width() + lbxList->x() + GapAfterList, GroupBox2->y());
            GroupBox1->resize(lbxList->width() + SampleGroupExtra, GroupBox1->height());
            cbxList->resize(lbxList->width() + SampleExtra, cbxList->height());
            SetOuterWidth(lbxList->width() + WindowExtra);
        }
    }
    cbxList->SetText(sample);
    UpdateCanvasSize();
}

// --- Event handlers --------------------------------------------------------------------

void TForm1::FormCreate()
{
    // Recorded before reading the settings, which may fail halfway: the start folder is
    // where the settings go back at close in any case.
    const std::string programDir = zorvik::CurrentDirectory();
    lblCurDirPrg->setText(PathToText(programDir));
    const std::string note = zorvik::LoadSettings(programDir, *dlbLocalHomeDir);
    if (!note.empty())
        ErrorDisplay::ShowInformation(PathToText(zorvik::SettingsPath(programDir))
            + QStringLiteral(": ") + QString::fromStdString(note));
}

void TForm1::FormClose()
{
    zorvik::SaveSettings(TextToPath(lblCurDirPrg->text()), *dlbLocalHomeDir);
}

void TForm1::lbxListClick()
{
    const int p = lbxList->ItemIndex();
    if (p < 0)
        return;
    const zorvik::ItemTables& tables = m_menu.Tables();
    ShowCaptionInField(tables.Captions[p]);
    ediLink->setText(FromMenuText(tables.Links[p + 1], m_menu.Format().encoding));
    m_linkUnwritable = false;
    ediLink->setToolTip(QString());
    CheckBox1->setChecked(p + 1 == tables.SelectedNo);
    FileExist(LinkPath());
}

void TForm1::ediCaptionChange()
{
    const int p = lbxList->ItemIndex();
    if (m_menu.Count() == 0 || p < 0)
        return;
    std::optional<std::string> caption = CaptionFieldText();
    if (!caption) {
        ShowUnwritable(ediCaption, m_captionUnwritable);
        return;
    }
    m_menu.SetCaption(p, std::move(*caption));
    ClearUnwritable(ediCaption, m_captionUnwritable);
    if (p + 1 == m_menu.Tables().SelectedNo)
        ShowPreselectedInSample();
}

void TForm1::ediLinkChange()
{
    const int p = lbxList->ItemIndex();
    if (m_menu.Count() == 0 || p < 0)
        return;
    std::optional<std::string> link = LinkFieldText();
    if (!link) {
        ShowUnwritable(ediLink, m_linkUnwritable);
        return;
    }
    m_menu.SetLink(p + 1, std::move(*link));
    ClearUnwritable(ediLink, m_linkUnwritable);
}

void TForm1::CheckBox1Click()
{
    // Runs for the user's clicks and keys only (see ConnectEvents). Unticking ticks the box
    // again and counts as a tick: the mark goes to the current row, so ticking another item
    // is how the user moves it. With no current row (after a deletion) that takes the mark
    // off every item.
    if (!CheckBox1->isChecked())
        CheckBox1->setChecked(true);
    const int p = lbxList->ItemIndex();
    m_menu.SetSelectedNo(p + 1);
    cbxList->SetText(p >= 0 ? lbxList->ItemText(p) : QString());
}

void TForm1::cbxListChange()
{
    const QString text = cbxList->currentText();
    int q = cbxList->currentIndex();
    if (q < 0 || cbxList->itemText(q).compare(text, Qt::CaseInsensitive) != 0)
        q = cbxList->findText(text, Qt::MatchFixedString);
    if (q < 0 || q >= m_menu.Count())
        return;
    lbxList->SetItemIndex(q);
    // The fields must show the row they now edit: left showing the item chosen before, the
    // next key in the caption field wrote that item's text over this one.
    lbxListClick();
    const QString entry = cbxList->itemText(q);
    if (cbxList->currentIndex() == q && entry == text)
        return;
    // The entry's own spelling is shown, as the user goes on typing.
    cbxList->FollowEntry(q, entry);
}

void TForm1::lbxListContextPopup(const QPoint& at)
{
    PopupMenu1->popup(lbxList->viewport()->mapToGlobal(at));
}

void TForm1::lbxListDragDrop(int from, int to)
{
    const int count = m_menu.Count();
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return;
    // One move that ends where the steps of the move buttons would.
    m_menu.Move(from, to);
    lbxList->SetItemIndex(to);
    ShowPreselectedInSample();
    lbxListClick();
}

void TForm1::sbnUpClick()
{
    const int p = lbxList->ItemIndex();
    if (m_menu.Count() == 0 || p < 1)
        return;
    m_menu.Swap(p - 1);
    lbxList->SetItemIndex(p - 1);
    ShowPreselectedInSample();
}

void TForm1::sbnDownClick()
{
    const int p = lbxList->ItemIndex();
    if (m_menu.Count() == 0 || p < 0 || p >= m_menu.Count() - 1)
        return;
    m_menu.Swap(p);
    lbxList->SetItemIndex(p + 1);
    ShowPreselectedInSample();
}

void TForm1::sbnAddUpClick()
{
    const int count = m_menu.Count();
    if (count == 0) {
        // The first item of an empty list is made from what the fields hold, and is the
        // pre-selected one.
        std::optional<std::string> caption = CaptionFieldText();
        std::optional<std::string> link = LinkFieldText();
        if (!caption)
            ShowUnwritable(ediCaption, m_captionUnwritable);
        if (!link)
            ShowUnwritable(ediLink, m_linkUnwritable);
        if (!caption || !link)
            return;
        m_menu.Insert(1, std::move(*caption), std::move(*link));
        m_menu.SetSelectedNo(1);
        ShowPreselectedInSample();
        return;
    }
    // Above the current row only while that row is at most at position 998, below it only
    // while it is at most at 997: one rule for both buttons, the new item itself lands at
    // row 998 at most and never in the last slot; the tables refuse anything past their
    // last slot besides.
    const int k = lbxList->ItemIndex() + 1;
    if (k < 1 || k > zorvik::MaxItems - 1)
        return;
    if (!m_menu.Insert(k))
        return;
    FromArrayToLists();
    lbxList->SetItemIndex(k);
}

void TForm1::sbnAddDownClick()
{
    if (m_menu.Count() == 0) {
        sbnAddUpClick();
        return;
    }
    const int p = lbxList->ItemIndex();
    const int a = p < 0 ? 1 : p + 2;
    if (a < 1 || a > zorvik::MaxItems - 1)
        return;
    if (!m_menu.Insert(a))
        return;
    FromArrayToLists();
    // The chosen row stays chosen; without one, no row is current either, so that the arrow
    // keys start from the top.
    lbxList->SetItemIndex(p);
}

void TForm1::sbnDelClick()
{
    const int p = lbxList->ItemIndex();
    if (m_menu.Count() == 0 || p < 0)
        return;
    const int n = p + 1;
    const bool wasPreselected = m_menu.Tables().SelectedNo == n;
    m_menu.Remove(n);
    lbxList->SetItemIndex(-1);
    // The mark has passed to the item that took the removed one's place, or to the one before
    // it when the last item went; with no items left there is nothing to show.
    if (wasPreselected && !ShowPreselectedInSample())
        cbxList->SetText(QString());
}

void TForm1::sbnBkwClick()
{
    if (m_menu.Count() == 0 || lbxList->ItemIndex() < 0)
        return;
    if (const std::optional<std::string> caption = CaptionFieldText())
        ChangeCaptionInField(zorvik::AddIndent(*caption, m_menu.Format().encoding));
    else
        ShowUnwritable(ediCaption, m_captionUnwritable);
}

void TForm1::sbnFrwClick()
{
    if (m_menu.Count() == 0 || lbxList->ItemIndex() < 0)
        return;
    if (const std::optional<std::string> caption = CaptionFieldText())
        ChangeCaptionInField(zorvik::RemoveIndent(*caption, m_menu.Format().encoding));
    else
        ShowUnwritable(ediCaption, m_captionUnwritable);
}

void TForm1::sbnSelectClick()
{
    const std::string site = dlbLocalHomeDir->Directory();
    const std::string link = LinkText();
    OpenDialog1.Title = PickerTitle;
    OpenDialog1.Filter = AllFilesFilter;
    OpenDialog1.InitialDir = PathToText(site);
    OpenDialog1.FileName = PathToText(zorvik::PickerStartName(site, link));
    if (!OpenDialog1.Execute())
        return;
    const std::optional<std::string> relative
        = zorvik::RelativeLink(site, TextToPath(OpenDialog1.FileName));
    if (!relative) {
        ErrorDisplay::ShowInformation(
            QStringLiteral("Файл лежит вне локального каталога сайта: ссылка не изменена."));
        return;
    }
    ediLink->setText(QString::fromStdString(*relative));
    FileExist(LinkPath());
}

void TForm1::mnuNewClick()
{
    m_menu.Clear();
    cbxList->SetText(QString());
}

void TForm1::mnuOpenClick()
{
    OpenDialog1.Title = OpenTitle;
    OpenDialog1.Filter = ScriptFilter;
    OpenDialog1.InitialDir = lblCurDirPrg->text();
    OpenDialog1.FileName.clear();
    if (!OpenDialog1.Execute())
        return;
    OpenScript(OpenDialog1.FileName);
}

bool TForm1::OpenScript(const QString& fileName)
{
    if (!ReadScript(fileName))
        return false;
    m_saved = MenuFingerprint(m_menu.Text());
    return true;
}

void TForm1::mnuRestoreClick()
{
    if (!ReadScript(KeptMenuFile))
        return;
    // Back in the window, the menu is kept again at close if it is still not saved.
    QFile::remove(KeptMenuFile);
    UpdateRestoreAction();
}

bool TForm1::ReadScript(const QString& fileName)
{
    // The lists are refilled only after the whole file was read: a file that fails
    // halfway leaves the list on screen as it was.
    const std::string path = TextToPath(fileName);
    zorvik::ScriptReadResult read;
    try {
        ReadProgressDialog progress(this, fileName, ReadProgressDelay);
        read = m_menu.Read(path, [&progress](std::uint64_t done, std::uint64_t size) {
            return progress.Report(done, size);
        });
    } catch (const zorvik::ReadCancelled&) {
        // The user stopped it and knows.
        return false;
    } catch (const std::bad_alloc&) {
        throw ErrorDisplay::FileError(
            QStringLiteral("Не хватило памяти, чтобы прочитать файл; список остался прежним."),
            path);
    }
    FromArrayToLists();
    if (read.leftOut > 0)
        ErrorDisplay::ShowInformation(
            QStringLiteral("В файле больше %1 элементов: показаны первые %1, не вошло %2.")
                .arg(zorvik::MaxItems)
                .arg(read.leftOut));
    if (read.notRead > 0)
        ErrorDisplay::ShowInformation(QString::fromStdString(zorvik::StoppedEarlyNote(read)));
    if (const std::string note = zorvik::SkippedLinesNote(read.skippedLines); !note.empty())
        ErrorDisplay::ShowInformation(QString::fromStdString(note));
    return true;
}

void TForm1::mnuSaveClick()
{
    if (!SaveDialog1.Execute())
        return;
    m_menu.Write(TextToPath(SaveDialog1.FileName));
    const std::string text = m_menu.Text();
    m_saved = MenuFingerprint(text);
    // A kept menu is safe once it is saved; one that holds another menu is still the only
    // copy of that one.
    QFile kept(KeptMenuFile);
    if (kept.size() == qint64(text.size()) && kept.open(QIODevice::ReadOnly)
        && kept.readAll().toStdString() == text) {
        kept.close();
        kept.remove();
        UpdateRestoreAction();
    }
}

void TForm1::mnuWindows1251Click()
{
    ChangeEncoding(zorvik::MenuEncoding::Windows1251);
}

void TForm1::mnuUtf8Click()
{
    ChangeEncoding(zorvik::MenuEncoding::Utf8);
}

void TForm1::ChangeEncoding(zorvik::MenuEncoding encoding)
{
    const int row = lbxList->ItemIndex();
    const std::optional<zorvik::Unwritable> refused = m_menu.Convert(encoding);
    UpdateEncodingActions();
    if (refused) {
        const QString caption = lbxList->ItemText(refused->number - 1);
        throw std::runtime_error(
            QStringLiteral("Меню нельзя записать в Windows-1251: в элементе %1 («%2») есть знак "
                           "%3, которого в этой кодировке нет. Кодировка осталась прежней.")
                .arg(refused->number)
                .arg(ErrorDisplay::ShortenedInTheMiddle(caption, 60),
                    QString::fromStdString(zorvik::DescribeCharacter(refused->character)))
                .toStdString());
    }
    // The rows were shown anew; the fields still show the item they showed.
    lbxList->SetItemIndex(row < m_menu.Count() ? row : -1);
    if (m_captionUnwritable)
        ediCaptionChange();
    if (m_linkUnwritable)
        ediLinkChange();
}

void TForm1::mniUndoClick()
{
    m_history->Undo();
}

void TForm1::mniRedoClick()
{
    m_history->Redo();
}

void TForm1::mniAboutClick()
{
    if (frmAbout)
        frmAbout->ShowAbout();
}

void TForm1::mniCheckLinksClick()
{
    const zorvik::LinkReport report = zorvik::CheckAllLinks(
        m_menu.Tables(), m_menu.Count(), dlbLocalHomeDir->Directory(), m_menu.Format().encoding);
    if (report.missing.empty()) {
        // A report still open from an earlier check no longer tells the truth.
        if (frmLinkReport)
            frmLinkReport->hide();
        const std::string unchecked = zorvik::UncheckedLinksNote(report);
        ErrorDisplay::ShowInformation(QStringLiteral("Все ссылки указывают на существующие файлы.")
            + (unchecked.empty() ? QString() : u' ' + QString::fromStdString(unchecked)));
        return;
    }
    if (!frmLinkReport) {
        frmLinkReport = new TfrmLinkReport(this);
        // Choosing a reported item is a click on its row. The report may be older than
        // the list: an item number past its end is no longer there to choose.
        connect(frmLinkReport, &TfrmLinkReport::ItemChosen, this, [this](int number) {
            if (number < 1 || number > m_menu.Count())
                return;
            lbxList->SetItemIndex(number - 1);
            ErrorDisplay::Guarded([this] {
                const zorvik::MenuHistory::Command command(*m_history);
                lbxListClick();
            });
        });
    }
    frmLinkReport->ShowReport(report, m_menu.Format().encoding);
}

} // namespace zorvik::ui
