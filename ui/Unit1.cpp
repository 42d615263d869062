#include "Unit1.h"

#include "AnsiText.h"
#include "DirectoryListBox.h"
#include "DropdownScript.h"
#include "ErrorDisplay.h"
#include "GrowingLayout.h"
#include "IoError.h"
#include "ItemTables.h"
#include "KeptMenuChooser.h"
#include "LinkPaths.h"
#include "LinkReport.h"
#include "LinkReportWindow.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuCommands.h"
#include "MenuEditor.h"
#include "MenuHistory.h"
#include "MenuModel.h"
#include "NoteLabel.h"
#include "Notes.h"
#include "OuterSize.h"
#include "PathText.h"
#include "SampleBox.h"
#include "ScriptSurvey.h"
#include "Settings.h"
#include "SitePreview.h"
#include "SiteWindows.h"
#include "SpeedButton.h"
#include "Unit1Texts.h"
#include "Unit2.h"
#include "Version.h"
#include "WindowFont.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QSignalBlocker>

#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace zorvik::ui {

using namespace unit1;

namespace {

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

// The colour of the line under the link: blue for a file that is there, red for one that is
// not and for a refusal, orange for one there in other letter case, grey for no file at all.
QColor NoteColour(const zorvik::FieldNote& note)
{
    if (note.refusal)
        return QColor(255, 0, 0);
    switch (note.state) {
    case zorvik::LinkState::Present:
        return QColor(0, 0, 255);
    case zorvik::LinkState::Missing:
        return QColor(255, 0, 0);
    case zorvik::LinkState::CaseDiffers:
        return QColor(204, 85, 0);
    case zorvik::LinkState::External:
    case zorvik::LinkState::NoLink:
        break;
    }
    return QColor(96, 96, 96);
}

} // namespace

TForm1::TForm1(zorvik::MenuEditor& editor, QWidget* parent)
    : QMainWindow(parent)
    , OpenDialog1(this)
    , SaveDialog1(this)
    , m_editor(editor)
    , m_model(new MenuModel(std::as_const(editor).Items(), this))
    , m_outerSize(new OuterSize(this))
{
    setAcceptDrops(true);
    // The save dialog offers the same file types as the open dialog; its title and name
    // are left to the dialog.
    SaveDialog1.Filter = ScriptFilter;
    setFont(WindowFont());
    RestoreDialog = new KeptMenuChooser(this);

    CreateControls();
    CreateMenu();
    Site = new SiteCommands(*this);
    ConnectEvents();
    CreateFind();
    CreateLayout();

    ShowState(m_editor.View());

    ErrorDisplay::Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

const zorvik::MenuHistory& TForm1::History() const
{
    return m_editor.History();
}

// --- Window events, frame and client area ----------------------------------------------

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
    ErrorDisplay::Guarded([this] {
        if (const std::string elsewhere = m_editor.KeepIfModified(); !elsewhere.empty())
            ErrorDisplay::ShowInformation(Utf8Text(elsewhere));
    });
    ErrorDisplay::Guarded([this] { FormClose(); });
    event->accept();
}

// --- Showing the editor ----------------------------------------------------------------

void TForm1::Show(const zorvik::EditorView& view)
{
    const zorvik::MenuEncoding encoding = view.encoding;
    if (view.selectedRows.size() > 1)
        lbxList->SetSelection(view.currentRow, view.selectedRows);
    else
        lbxList->SetItemIndex(view.currentRow < view.itemCount ? view.currentRow : -1);
    const zorvik::ItemFields& fields = view.fields;
    if (view.fieldsFilled != m_fieldsShown) {
        m_fieldsShown = view.fieldsFilled;
        if (fields.refusedCaption)
            ediCaption->setText(Utf8Text(*fields.refusedCaption));
        else
            ShowCaptionInField(fields, encoding);
        ediLink->setText(fields.refusedLink ? Utf8Text(*fields.refusedLink)
                                            : FromMenuText(fields.link, encoding));
    }
    if (!ediCaption->isReadOnly())
        ediCaption->setToolTip(Utf8Text(fields.captionRefusal));
    ediLink->setToolTip(Utf8Text(fields.linkRefusal));
    CheckBox1->setChecked(fields.ticked);
    // A warning longer than the label keeps its beginning there and is whole in the tooltip.
    const QString note = Utf8Text(view.note.text);
    Label5->setText(view.note.refusal
            ? Label5->fontMetrics().elidedText(note, Qt::ElideRight, Label5->width())
            : note);
    Label5->setToolTip(view.note.refusal ? note : QString());
    Label5->SetMeantColour(NoteColour(view.note));
    const int sample = view.sampleRow < view.itemCount ? view.sampleRow : -1;
    const QString sampleText = sample >= 0 ? lbxList->ItemText(sample) : QString();
    if (cbxList->currentText() != sampleText)
        cbxList->SetText(sampleText);
    if (const QString kept = Utf8Text(view.keptLine); kept != lblKept->text()) {
        lblKept->setText(kept);
        lblKept->setToolTip(kept);
        lblKept->setVisible(!kept.isEmpty());
        m_layout->Arrange();
        UpdateCanvasSize();
    }
    ShowState(view);
}

void TForm1::ShowState(const zorvik::EditorView& view)
{
    const QString program = QStringLiteral("Зорвик v") + QLatin1String(zorvik::Version);
    setWindowTitle(view.fileName.empty() ? program
                                         : QFileInfo(PathToText(view.fileName)).fileName()
                + (view.modified ? QStringLiteral("*") : QString()) + QStringLiteral(" — ")
                + program);
    mniUndo->setEnabled(view.canUndo);
    mniRedo->setEnabled(view.canRedo);
    const bool utf8 = view.encoding == zorvik::MenuEncoding::Utf8;
    mnuUtf8->setChecked(utf8);
    mnuWindows1251->setChecked(!utf8);
    mnuRestore->setEnabled(view.keptMenus > 0);
}

void TForm1::ShowCaptionInField(const zorvik::ItemFields& fields, zorvik::MenuEncoding encoding)
{
    const bool editable = !fields.captionCut;
    Label3->setText(editable ? CaptionTitle : LongCaptionTitle);
    ediCaption->setReadOnly(!editable);
    if (editable) {
        ediCaption->setText(FromMenuText(fields.caption, encoding));
        return;
    }
    ediCaption->setToolTip(Utf8Text(fields.captionCutNote));
    ediCaption->setText(CutCaption(fields.caption, encoding));
    ediCaption->setCursorPosition(0);
}

void TForm1::SetSiteFolder(const std::string& folder)
{
    m_editor.SetDirectory(folder);
    ShowSiteFolder();
    // Other files are there to be found.
    if (frmLinkReport)
        frmLinkReport->Refresh();
}

void TForm1::ShowSiteFolder()
{
    dlbLocalHomeDir->ShowDirectory(m_editor.Directory());
}

// --- Event handlers --------------------------------------------------------------------

void TForm1::FormCreate()
{
    // The start folder is where the settings go back at close, even when reading them fails
    // halfway.
    const std::string& programDir = m_editor.StartFolder();
    lblCurDirPrg->setText(PathToText(programDir));
    // Previews of earlier runs that a browser has long since read.
    zorvik::RemoveOldPreviews(zorvik::TemporaryDirectory());
    if (const std::string foreign = zorvik::ForeignSettingsNote(programDir); !foreign.empty())
        std::fprintf(stderr, "%s\n", zorvik::ForTerminal(foreign).c_str());
    const std::string note = [&] {
        // The folder control shows where the settings led, even when they failed halfway.
        struct Shown {
            TForm1* form;
            ~Shown() { form->ShowSiteFolder(); }
        } shown { this };
        return zorvik::LoadSettings(programDir, m_editor);
    }();
    if (!note.empty())
        ErrorDisplay::ShowInformation(PathToText(zorvik::SettingsPath(programDir))
            + QStringLiteral(": ") + QString::fromStdString(note));
    Show(m_editor.View());
}

void TForm1::FormClose()
{
    try {
        zorvik::SaveSettings(m_editor.StartFolder(), m_editor);
    } catch (const zorvik::IoError& error) {
        // A lock someone keeps on the settings holds up the close no longer than the save
        // waits, and asks nothing: the settings are just not saved.
        if (error.code() != zorvik::IoError::FileBusy)
            throw;
        std::fprintf(stderr, "%s: %s\n", zorvik::ForTerminal(error.what()).c_str(),
            zorvik::ForTerminal(error.path()).c_str());
    }
}

void TForm1::lbxListClick()
{
    Show(m_editor.ChooseRows(lbxList->ItemIndex(), lbxList->SelectedRows()));
}

void TForm1::ediCaptionChange()
{
    if (!ediCaption->isReadOnly())
        Show(m_editor.TypeCaption(lbxList->ItemIndex(), ediCaption->text().toStdString()));
}

void TForm1::ediLinkPaused()
{
    Show(m_editor.LinkTypingPaused());
}

void TForm1::ediLinkChange()
{
    // Looked up again once typing pauses: the note must not name a file the link no longer
    // names, nor be looked up at every key.
    m_linkPause.start();
    Show(m_editor.TypeLink(lbxList->ItemIndex(), ediLink->text().toStdString()));
}

void TForm1::CheckBox1Click()
{
    Show(m_editor.Tick(lbxList->ItemIndex()));
}

void TForm1::cbxListChange()
{
    const QString text = cbxList->currentText();
    int q = cbxList->currentIndex();
    if (q < 0 || cbxList->itemText(q).compare(text, Qt::CaseInsensitive) != 0)
        q = cbxList->findText(text, Qt::MatchFixedString);
    if (q < 0 || q >= m_editor.View().itemCount)
        return;
    const QString entry = cbxList->itemText(q);
    const bool following = cbxList->currentIndex() != q || entry != text;
    Show(m_editor.ChooseInSample(q));
    // The entry's own spelling is shown, as the user goes on typing.
    if (following)
        cbxList->FollowEntry(q, entry);
}

void TForm1::lbxListContextPopup(const QPoint& at)
{
    PopupMenu1->popup(lbxList->viewport()->mapToGlobal(at));
}

void TForm1::lbxListDragDrop(int from, int to)
{
    Show(m_editor.Drag(from, to));
}

void TForm1::sbnUpClick()
{
    Show(m_editor.MoveRowsUp(lbxList->ItemIndex(), lbxList->SelectedRows()));
}

void TForm1::sbnDownClick()
{
    Show(m_editor.MoveRowsDown(lbxList->ItemIndex(), lbxList->SelectedRows()));
}

void TForm1::sbnAddUpClick()
{
    const int count = m_editor.View().itemCount;
    const zorvik::EditorView& view = m_editor.AddAbove(lbxList->ItemIndex());
    Show(view);
    // The first item, made from the fields, widens nothing.
    if (count > 0 && view.itemCount > count)
        FromArrayToLists();
}

void TForm1::sbnAddDownClick()
{
    const int count = m_editor.View().itemCount;
    const zorvik::EditorView& view = m_editor.AddBelow(lbxList->ItemIndex());
    Show(view);
    if (count > 0 && view.itemCount > count)
        FromArrayToLists();
}

void TForm1::sbnDelClick()
{
    Show(m_editor.DeleteRows(lbxList->ItemIndex(), lbxList->SelectedRows()));
}

void TForm1::sbnBkwClick()
{
    Show(m_editor.IndentRows(lbxList->ItemIndex(), lbxList->SelectedRows()));
}

void TForm1::sbnFrwClick()
{
    Show(m_editor.OutdentRows(lbxList->ItemIndex(), lbxList->SelectedRows()));
}

void TForm1::sbnSelectClick()
{
    const std::string site = m_editor.Directory();
    OpenDialog1.Title = PickerTitle;
    OpenDialog1.Filter = AllFilesFilter;
    OpenDialog1.InitialDir = PathToText(site);
    OpenDialog1.FileName = PathToText(m_editor.PickerStartName());
    if (!OpenDialog1.Execute())
        return;
    if (!m_editor.PickLink(lbxList->ItemIndex(), TextToPath(OpenDialog1.FileName))) {
        ErrorDisplay::ShowInformation(Utf8Text(zorvik::notes::OutsideSite()));
        return;
    }
    Show(m_editor.View());
}

void TForm1::mnuNewClick()
{
    Show(m_editor.New());
}

void TForm1::mnuOpenClick()
{
    OpenDialog1.Title = OpenTitle;
    OpenDialog1.Filter = ScriptFilter;
    OpenDialog1.InitialDir = PathToText(m_editor.StartFolder());
    OpenDialog1.FileName.clear();
    if (!OpenDialog1.Execute())
        return;
    OpenScript(OpenDialog1.FileName);
}

bool TForm1::OpenScript(const QString& fileName)
{
    return OpenScriptPath(TextToPath(fileName));
}

bool TForm1::OpenScriptPath(const std::string& path)
{
    return ReadScript(PathToText(path), [this, &path](const zorvik::ReadProgress& progress) {
        return m_editor.Open(path, progress);
    });
}

void TForm1::mnuRestoreClick()
{
    const std::vector<zorvik::KeptMenu> kept = std::as_const(m_editor).Kept().List();
    const std::optional<std::size_t> chosen = RestoreDialog->Execute(kept);
    if (!chosen || *chosen >= kept.size())
        return;
    const zorvik::KeptMenu& menu = kept[*chosen];
    ReadScript(PathToText(menu.path), [this, &menu](const zorvik::ReadProgress& progress) {
        return m_editor.Restore(menu, progress);
    });
    ShowState(m_editor.View());
}

template <class Read> bool TForm1::ReadScript(const QString& fileName, Read&& read)
{
    // The lists are refilled only after the whole file was read: a file that fails
    // halfway leaves the list on screen as it was.
    zorvik::ScriptReadResult result;
    try {
        ReadProgressDialog progress(this, fileName, ReadProgressDelay);
        result = read([&progress](std::uint64_t done, std::uint64_t size) {
            return progress.Report(done, size);
        });
    } catch (const zorvik::ReadCancelled&) {
        // The user stopped it and knows.
        return false;
    } catch (const std::bad_alloc&) {
        throw ErrorDisplay::FileError(Utf8Text(zorvik::notes::OutOfMemory()), TextToPath(fileName));
    }
    FromArrayToLists();
    if (result.leftOut > 0)
        ErrorDisplay::ShowInformation(Utf8Text(zorvik::notes::FileItemsLeftOut(result.leftOut)));
    if (result.notRead > 0)
        ErrorDisplay::ShowInformation(QString::fromStdString(zorvik::StoppedEarlyNote(result)));
    if (result.furtherItems > 0)
        ErrorDisplay::ShowInformation(QString::fromStdString(zorvik::FurtherItemsNote(result)));
    if (const std::string note = zorvik::SkippedLinesNote(result.skippedLines); !note.empty())
        ErrorDisplay::ShowInformation(QString::fromStdString(note));
    return true;
}

void TForm1::mnuSaveClick()
{
    // The menu's own file, so that saving it back takes one key; a new one starts where menus
    // are opened from, not in the site folder, and under no other menu's name.
    const std::string& own = m_editor.FileName();
    SaveDialog1.FileName = own.empty() ? QString() : PathToText(own);
    SaveDialog1.InitialDir = own.empty() ? PathToText(m_editor.StartFolder()) : QString();
    if (!SaveDialog1.Execute())
        return;
    m_editor.Save(TextToPath(SaveDialog1.FileName));
    Show(m_editor.View());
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
    const std::optional<zorvik::Unwritable> refused = m_editor.ChangeEncoding(encoding);
    ShowState(m_editor.View());
    if (refused) {
        throw std::runtime_error(zorvik::notes::EncodingRefused(
            *refused, lbxList->ItemText(refused->number - 1).toStdString()));
    }
    Show(m_editor.View());
}

void TForm1::mniUndoClick()
{
    Show(m_editor.Undo());
}

void TForm1::mniRedoClick()
{
    Show(m_editor.Redo());
}

void TForm1::mniAboutClick()
{
    if (frmAbout)
        frmAbout->ShowAbout();
}

void TForm1::mniCheckLinksClick()
{
    const zorvik::LinkReport report = m_editor.CheckLinks();
    if (report.missing.empty()) {
        // A report still open from an earlier check no longer tells the truth.
        if (frmLinkReport)
            frmLinkReport->hide();
        ErrorDisplay::ShowInformation(
            Utf8Text(zorvik::notes::AllLinksFound(zorvik::UncheckedLinksNote(report))));
        return;
    }
    if (!frmLinkReport) {
        frmLinkReport = new TfrmLinkReport(m_editor, this);
        // Choosing a reported item is a click on its row. The report may be older than
        // the list: an item number past its end is no longer there to choose.
        connect(frmLinkReport, &TfrmLinkReport::ItemChosen, this, [this](int number) {
            if (number < 1 || number > m_editor.View().itemCount)
                return;
            lbxList->SetItemIndex(number - 1);
            ErrorDisplay::Guarded([this] { lbxListClick(); });
        });
        connect(frmLinkReport, &TfrmLinkReport::MendCaseAsked, this,
            [this] { ErrorDisplay::Guarded([this] { Show(m_editor.MendLetterCase()); }); });
    }
    frmLinkReport->ShowReport(report, m_editor.View().encoding);
}

} // namespace zorvik::ui
