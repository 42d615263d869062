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
#include "OuterSize.h"
#include "PathText.h"
#include "SampleBox.h"
#include "Settings.h"
#include "SpeedButton.h"
#include "Unit2.h"
#include "WindowFont.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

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
// handler it came from and is shown to the user.
template <class Sender, class Signal>
void On(TForm1* form, Sender* sender, Signal signal, void (TForm1::*handler)())
{
    QObject::connect(sender, signal, form,
        [form, handler] { ErrorDisplay::Guarded([form, handler] { (form->*handler)(); }); });
}

} // namespace

TForm1::TForm1(zorvik::ItemTables& tables, QWidget* parent)
    : QMainWindow(parent)
    , OpenDialog1(this)
    , SaveDialog1(this)
    , Tables(tables)
    , m_outerSize(new OuterSize(this))
{
    setWindowTitle(QStringLiteral("Зорвик v1.01"));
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
    lbxList->setGeometry(8, 8, 265, 345);

    GroupBox1 = new QGroupBox(QStringLiteral("Образец"), Canvas);
    GroupBox1->setGeometry(8, 359, 541, 57);
    cbxList = new SampleBox(ListRowHeight, GroupBox1);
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

    setTabOrder(lbxList, cbxList);
    setTabOrder(cbxList, ediCaption);
    setTabOrder(ediCaption, ediLink);
    setTabOrder(ediLink, CheckBox1);
    setTabOrder(CheckBox1, dlbLocalHomeDir);
}

void TForm1::CreateMenu()
{
    mnuFile = menuBar()->addMenu(QStringLiteral("Файл"));
    mnuNew = mnuFile->addAction(QStringLiteral("Создать новый"));
    mnuNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuOpen = mnuFile->addAction(QStringLiteral("Открыть..."));
    mnuOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuSave = mnuFile->addAction(QStringLiteral("Сохранить как..."));
    mnuSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuService = menuBar()->addMenu(QStringLiteral("Сервис"));
    mniCheckLinks = mnuService->addAction(QStringLiteral("Проверить все ссылки"));
    mniCheckLinks->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mnuHelp = menuBar()->addMenu(QStringLiteral("?"));
    mniAbout = mnuHelp->addAction(QStringLiteral("О программе"));
}

void TForm1::ConnectEvents()
{
    On(this, lbxList, &ListBox::Click, &TForm1::lbxListClick);
    On(this, ediCaption, &QLineEdit::textChanged, &TForm1::ediCaptionChange);
    On(this, ediLink, &QLineEdit::textChanged, &TForm1::ediLinkChange);
    On(this, CheckBox1, &QCheckBox::toggled, &TForm1::CheckBox1Click);
    On(this, cbxList, &SampleBox::Change, &TForm1::cbxListChange);
    On(this, sbnUp, &QToolButton::clicked, &TForm1::sbnUpClick);
    On(this, sbnDown, &QToolButton::clicked, &TForm1::sbnDownClick);
    On(this, sbnAddUp, &QToolButton::clicked, &TForm1::sbnAddUpClick);
    On(this, sbnAddDown, &QToolButton::clicked, &TForm1::sbnAddDownClick);
    On(this, sbnDel, &QToolButton::clicked, &TForm1::sbnDelClick);
    On(this, sbnBkw, &QToolButton::clicked, &TForm1::sbnBkwClick);
    On(this, sbnFrw, &QToolButton::clicked, &TForm1::sbnFrwClick);
    On(this, sbnSelect, &QToolButton::clicked, &TForm1::sbnSelectClick);
    On(this, mnuNew, &QAction::triggered, &TForm1::mnuNewClick);
    On(this, mnuOpen, &QAction::triggered, &TForm1::mnuOpenClick);
    On(this, mnuSave, &QAction::triggered, &TForm1::mnuSaveClick);
    On(this, mniAbout, &QAction::triggered, &TForm1::mniAboutClick);
    On(this, mniCheckLinks, &QAction::triggered, &TForm1::mniCheckLinksClick);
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
    // A settings file that cannot be written is reported, but must not keep the window
    // open for good.
    ErrorDisplay::Guarded([this] { FormClose(); });
    event->accept();
}

// --- Helpers ---------------------------------------------------------------------------

void TForm1::ShowPreselectedInSample()
{
    const int selected = Tables.SelectedNo;
    if (selected >= 1 && selected <= lbxList->count())
        cbxList->SetText(ShownCaption(Tables.Captions[selected - 1]));
}

void TForm1::ShowCaptionInField(std::string caption)
{
    if (caption.size() <= EditableCaptionLimit) {
        m_wholeCaption.reset();
        Label3->setText(CaptionTitle);
        ediCaption->setReadOnly(false);
        ediCaption->setToolTip(QString());
        ediCaption->setText(FromAnsi(caption));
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
        ediCaption->setText(ShownCaption(caption));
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

std::string TForm1::CaptionFieldText() const
{
    return m_wholeCaption ? *m_wholeCaption : ToAnsi(ediCaption->text());
}

std::string TForm1::LinkText() const
{
    // The link as it will be saved, so the check is about the same file a page will ask
    // for.
    return zorvik::Cp1251ToUtf8(ToAnsi(ediLink->text()));
}

std::string TForm1::LinkPath() const
{
    return zorvik::JoinSitePath(dlbLocalHomeDir->Directory(), LinkText());
}

void TForm1::SwapRows(int p)
{
    const QString upper = lbxList->item(p)->text();
    const QString lower = lbxList->item(p + 1)->text();
    lbxList->item(p)->setText(lower);
    lbxList->item(p + 1)->setText(upper);
    cbxList->SetEntryText(p, lower);
    cbxList->SetEntryText(p + 1, upper);
}

void TForm1::FileExist(const std::string& path)
{
    const zorvik::LinkStatus status = zorvik::CheckLinkTarget(path);
    Label5->setText(QString::fromUtf8(status.text.data(), qsizetype(status.text.size())));
    QPalette palette = Label5->palette();
    palette.setColor(QPalette::WindowText, QColor(status.red, status.green, status.blue));
    Label5->setPalette(palette);
}

void TForm1::FromArrayToLists(int count)
{
    lbxList->clear();
    cbxList->Clear();
    QStringList captions;
    QString sample;
    for (int n = 1; n <= count; ++n) {
        const int p = n - 1;
        captions << ShownCaption(Tables.Captions[p]);
        if (n == Tables.SelectedNo)
            sample = captions.back();
        const int w = int(
            std::min<qint64>(qint64(CharWidth) * qint64(captions.back().size()), MaxListWidth));
        if (w > lbxList->width()) {
            lbxList->resize(w, lbxList->height());
            GroupBox2->move(lbxList->width() + lbxList->x() + GapAfterList, GroupBox2->y());
            GroupBox1->resize(lbxList->width() + SampleGroupExtra, GroupBox1->height());
            cbxList->resize(lbxList->width() + SampleExtra, cbxList->height());
            SetOuterWidth(lbxList->width() + WindowExtra);
        }
    }
    lbxList->addItems(captions);
    cbxList->AddEntries(captions);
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
    zorvik::LoadSettings(programDir, *dlbLocalHomeDir);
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
    ShowCaptionInField(Tables.Captions[p]);
    ediLink->setText(FromAnsi(Tables.Links[p + 1]));
    CheckBox1->setChecked(p + 1 == Tables.SelectedNo);
    FileExist(LinkPath());
}

void TForm1::ediCaptionChange()
{
    const int p = lbxList->ItemIndex();
    if (lbxList->count() == 0 || p < 0)
        return;
    Tables.Captions[p] = CaptionFieldText();
    const QString caption = ShownCaption(Tables.Captions[p]);
    lbxList->item(p)->setText(caption);
    cbxList->SetEntryText(p, caption);
    if (p + 1 == Tables.SelectedNo)
        cbxList->SetText(caption);
}

void TForm1::ediLinkChange()
{
    const int p = lbxList->ItemIndex();
    if (lbxList->count() == 0 || p < 0)
        return;
    Tables.Links[p + 1] = ToAnsi(ediLink->text());
}

void TForm1::CheckBox1Click()
{
    // The program ticks and unticks the box itself when the user moves to another item;
    // only the user's own clicks move the mark.
    if (!CheckBox1->hasFocus())
        return;
    if (!CheckBox1->isChecked()) {
        // The mark moves by ticking another item; it cannot be taken off.
        CheckBox1->setChecked(true);
        return;
    }
    const int p = lbxList->ItemIndex();
    Tables.SelectedNo = p + 1;
    cbxList->SetText(p >= 0 ? ShownCaption(Tables.Captions[p]) : QString());
}

void TForm1::cbxListChange()
{
    const QString text = cbxList->currentText();
    int q = cbxList->currentIndex();
    if (q < 0 || cbxList->itemText(q).compare(text, Qt::CaseInsensitive) != 0)
        q = cbxList->findText(text, Qt::MatchFixedString);
    if (q < 0 || q >= lbxList->count())
        return;
    lbxList->SetItemIndex(q);
    if (cbxList->currentIndex() == q && lbxList->item(q)->text() == text)
        return;
    // The entry's own spelling is shown, as the user goes on typing.
    cbxList->FollowEntry(q, lbxList->item(q)->text());
}

void TForm1::sbnUpClick()
{
    const int p = lbxList->ItemIndex();
    if (lbxList->count() == 0 || p < 1)
        return;
    Tables.SwapItems(p - 1);
    SwapRows(p - 1);
    lbxList->SetItemIndex(p - 1);
    ShowPreselectedInSample();
}

void TForm1::sbnDownClick()
{
    const int p = lbxList->ItemIndex();
    if (lbxList->count() == 0 || p < 0 || p >= lbxList->count() - 1)
        return;
    Tables.SwapItems(p);
    SwapRows(p);
    lbxList->SetItemIndex(p + 1);
    ShowPreselectedInSample();
}

namespace {

// The first item of an empty list is made from what the fields hold.
void AddFirstItem(zorvik::ItemTables& tables, std::string caption, const QLineEdit& link)
{
    tables.Captions[0] = std::move(caption);
    tables.Links[1] = ToAnsi(link.text());
    tables.SelectedNo = 1;
}

} // namespace

void TForm1::sbnAddUpClick()
{
    const int count = lbxList->count();
    if (count == 0) {
        AddFirstItem(Tables, CaptionFieldText(), *ediLink);
        const QString caption = ShownCaption(Tables.Captions[0]);
        lbxList->addItem(caption);
        cbxList->AddEntries({ caption });
        cbxList->SetText(caption);
        return;
    }
    // Above the current row only while that row is at most at position 998, below it only
    // while it is at most at 997: one rule for both buttons, the new item itself lands at
    // row 998 at most and never in the last slot; the tables refuse anything past their
    // last slot besides.
    const int k = lbxList->ItemIndex() + 1;
    if (k < 1 || k > zorvik::MaxItems - 1)
        return;
    if (!Tables.InsertItem(k, count))
        return;
    FromArrayToLists(count + 1);
    lbxList->SetItemIndex(k);
}

void TForm1::sbnAddDownClick()
{
    const int count = lbxList->count();
    if (count == 0) {
        sbnAddUpClick();
        return;
    }
    const int p = lbxList->ItemIndex();
    const int a = p < 0 ? 1 : p + 2;
    if (a < 1 || a > zorvik::MaxItems - 1)
        return;
    if (!Tables.InsertItem(a, count))
        return;
    FromArrayToLists(count + 1);
    if (p >= 0)
        lbxList->SetItemIndex(p);
}

void TForm1::sbnDelClick()
{
    const int count = lbxList->count();
    const int p = lbxList->ItemIndex();
    if (count == 0 || p < 0)
        return;
    const int n = p + 1;
    const bool wasPreselected = Tables.SelectedNo == n;
    delete lbxList->takeItem(p);
    cbxList->RemoveEntry(p);
    Tables.RemoveItem(n, count);
    lbxList->SetItemIndex(-1);
    if (wasPreselected) {
        // The mark has passed to the item that took the removed one's place, or to the one
        // before it when the last item went; with no items left there is nothing to show.
        if (Tables.SelectedNo >= 1 && Tables.SelectedNo <= lbxList->count())
            ShowPreselectedInSample();
        else
            cbxList->SetText(QString());
    }
}

void TForm1::sbnBkwClick()
{
    if (lbxList->count() == 0 || lbxList->ItemIndex() < 0)
        return;
    ChangeCaptionInField(zorvik::AddIndent(CaptionFieldText()));
}

void TForm1::sbnFrwClick()
{
    if (lbxList->count() == 0 || lbxList->ItemIndex() < 0)
        return;
    ChangeCaptionInField(zorvik::RemoveIndent(CaptionFieldText()));
}

void TForm1::sbnSelectClick()
{
    const std::string site = dlbLocalHomeDir->Directory();
    const std::string link = LinkText();
    OpenDialog1.Title = PickerTitle;
    OpenDialog1.Filter = AllFilesFilter;
    OpenDialog1.InitialDir = QString::fromStdString(site);
    OpenDialog1.FileName = QString::fromStdString(zorvik::PickerStartName(site, link));
    if (!OpenDialog1.Execute())
        return;
    const std::optional<std::string> relative
        = zorvik::RelativeLink(site, QFile::encodeName(OpenDialog1.FileName).toStdString());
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
    lbxList->clear();
    cbxList->Clear();
    Tables.ClearItems();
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

void TForm1::OpenScript(const QString& fileName)
{
    // The lists are refilled only after the whole file was read: a file that fails
    // halfway leaves the list on screen as it was.
    const std::string path = TextToPath(fileName);
    zorvik::ScriptReadResult read;
    try {
        ReadProgressDialog progress(this, fileName, ReadProgressDelay);
        read = zorvik::ReadDropdownScript(
            path, Tables, [&progress](std::uint64_t done, std::uint64_t size) {
                return progress.Report(done, size);
            });
    } catch (const zorvik::ReadCancelled&) {
        // The user stopped it and knows.
        return;
    } catch (const std::bad_alloc&) {
        throw ErrorDisplay::FileError(
            QStringLiteral("Не хватило памяти, чтобы прочитать файл; список остался прежним."),
            path);
    }
    FromArrayToLists(read.count);
    if (read.leftOut > 0)
        ErrorDisplay::ShowInformation(
            QStringLiteral("В файле больше %1 элементов: показаны первые %1, не вошло %2.")
                .arg(zorvik::MaxItems)
                .arg(read.leftOut));
    if (read.notRead > 0)
        ErrorDisplay::ShowInformation(QString::fromStdString(zorvik::StoppedEarlyNote(read)));
}

void TForm1::mnuSaveClick()
{
    if (!SaveDialog1.Execute())
        return;
    zorvik::WriteDropdownScript(
        QFile::encodeName(SaveDialog1.FileName).toStdString(), lbxList->count(), Tables);
}

void TForm1::mniAboutClick()
{
    if (frmAbout)
        frmAbout->ShowAbout();
}

void TForm1::mniCheckLinksClick()
{
    const std::vector<zorvik::MissingLink> missing
        = zorvik::CheckAllLinks(Tables, lbxList->count(), dlbLocalHomeDir->Directory());
    if (missing.empty()) {
        // A report still open from an earlier check no longer tells the truth.
        if (frmLinkReport)
            frmLinkReport->hide();
        ErrorDisplay::ShowInformation(
            QStringLiteral("Все ссылки указывают на существующие файлы."));
        return;
    }
    if (!frmLinkReport) {
        frmLinkReport = new TfrmLinkReport(this);
        // Choosing a reported item is a click on its row. The report may be older than
        // the list: an item number past its end is no longer there to choose.
        connect(frmLinkReport, &TfrmLinkReport::ItemChosen, this, [this](int number) {
            if (number < 1 || number > lbxList->count())
                return;
            lbxList->SetItemIndex(number - 1);
            ErrorDisplay::Guarded([this] { lbxListClick(); });
        });
    }
    frmLinkReport->ShowReport(missing);
}

} // namespace zorvik::ui
