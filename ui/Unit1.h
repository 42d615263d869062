#pragma once

#include "FileDialogs.h"
#include "NoteLabel.h"
#include "ReadProgress.h"
#include "TextEncoding.h"
#include "WindowSlot.h"

#include <QMainWindow>
#include <QTimer>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorvik {
class MenuEditor;
class MenuHistory;
struct EditorView;
struct ItemFields;
} // namespace zorvik

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;

namespace zorvik::ui {

class DirectoryListBox;
class FindBar;
class FoundRowsDelegate;
class GrowingLayout;
class ItemNumberDialog;
class KeptMenuChooser;
class ListBox;
class MenuModel;
class OuterSize;
class SampleBox;
class SiteCommands;
class SpeedButton;
class TfrmAbout;
class TfrmLinkReport;

// The editor's main window. Its controls and event handlers are public so that tests
// drive the handlers and read the controls exactly as the user meets them.
//
// The window is a view of one MenuEditor, which holds the menu, its rules and its history: each
// handler hands the user's input to one call of the editor and shows what it answers. lbxList
// and the entries of cbxList share one model of the menu and follow it by themselves.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The caption field edits a caption up to this many characters long; every key makes the
    // field lay out its whole text again, which for longer texts takes long enough to be
    // felt. A longer caption is shown cut and read only, and only the indent buttons change it.

    // Runs FormCreate, which reads the settings, before returning. editor must outlive the
    // window.
    explicit TForm1(zorvik::MenuEditor& editor, QWidget* parent = nullptr);
    ~TForm1() override;

    // The window's client area scrolls when the controls reach past it.
    QScrollArea* ClientArea;
    QWidget* Canvas;

    ListBox* lbxList;
    QGroupBox* GroupBox1;
    SampleBox* cbxList;
    QGroupBox* GroupBox2;
    QLabel* Label3;
    QLineEdit* ediCaption;
    QLabel* Label1;
    DirectoryListBox* dlbLocalHomeDir;
    QLabel* Label4;
    QLineEdit* ediLink;
    SpeedButton* sbnSelect;
    NoteLabel* Label5;
    SpeedButton* sbnAddUp;
    SpeedButton* sbnUp;
    SpeedButton* sbnFrw;
    SpeedButton* sbnDel;
    SpeedButton* sbnBkw;
    QCheckBox* CheckBox1;
    SpeedButton* sbnAddDown;
    SpeedButton* sbnDown;
    QLabel* lblCurDirPrg;
    // Says at start that menus closed unsaved are kept, and where to bring them back.
    QLabel* lblKept;

    QMenu* mnuFile;
    QAction* mnuNew;
    QAction* mnuOpen;
    QAction* mnuRestore;
    QAction* mnuSave;
    // The menu's encoding, one of two exclusive items; choosing the other converts the menu.
    QMenu* mnuEncoding;
    QAction* mnuWindows1251;
    QAction* mnuUtf8;
    // Undo and redo of the menu's changes, then the item commands of the seven buttons, with
    // their keys, which act while the item list has the focus; the same item commands make the
    // item list's context menu PopupMenu1.
    QMenu* mnuEdit;
    QAction* mniUndo;
    QAction* mniRedo;
    QAction* mniAddUp;
    QAction* mniAddDown;
    QAction* mniDel;
    QAction* mniUp;
    QAction* mniDown;
    QAction* mniBkw;
    QAction* mniFrw;
    // Finding: the find line over the item list, stepping through the rows found, and going to
    // an item by its number, which GoToDialog asks for (tests answer it).
    QAction* mniFind;
    QAction* mniFindNext;
    QAction* mniFindPrevious;
    QAction* mniGoTo;
    FindBar* pnlFind;
    ItemNumberDialog* GoToDialog;
    // The place Переместить на место… moves to (tests answer it).
    ItemNumberDialog* MoveToDialog;
    // The commands on sections, with Shift added to the keys of the item commands, and the
    // clipboard's, in Правка and the context menu alike.
    QAction* mniSectionUp;
    QAction* mniSectionDown;
    QAction* mniSectionBkw;
    QAction* mniSectionFrw;
    QAction* mniMoveTop;
    QAction* mniMoveBottom;
    QAction* mniMoveTo;
    QAction* mniCut;
    QAction* mniCopy;
    QAction* mniPaste;
    QMenu* PopupMenu1;
    QMenu* mnuService;
    QAction* mniCheckLinks;
    QMenu* mnuHelp;
    QAction* mniAbout;

    TOpenDialog OpenDialog1;
    TSaveDialog SaveDialog1;

    // Which kept menu mnuRestoreClick brings back; tests answer it.
    KeptMenuChooser* RestoreDialog;

    // How long a read goes on before it shows its progress, in ms; tests set 0.
    qint64 ReadProgressDelay = ReadProgressDialog::ShowAfter;

    // Shown by mniAboutClick; set by whoever creates the About window.
    TfrmAbout* frmAbout = nullptr;
    // The report of mniCheckLinksClick, made on its first use.
    TfrmLinkReport* frmLinkReport = nullptr;
    // The commands about the site's pages: import, pages out of the menu, preview.
    SiteCommands* Site;

    void FormCreate();
    void FormClose();
    void lbxListClick();
    void ediCaptionChange();
    void ediLinkChange();
    // Typing into the link field paused: the note under it is brought up to date.
    void ediLinkPaused();
    void CheckBox1Click();
    void cbxListChange();
    // The context menu of the item list, asked for at a point of its viewport.
    void lbxListContextPopup(const QPoint& at);
    // A row dragged from position from and dropped so that it stands at position to.
    void lbxListDragDrop(int from, int to);
    // The chosen rows, or with section the current row's section, dropped before the row
    // before.
    void lbxListRowsDropped(int before, bool section);
    void sbnUpClick();
    void sbnDownClick();
    void sbnAddUpClick();
    void sbnAddDownClick();
    void sbnDelClick();
    void sbnBkwClick();
    void sbnFrwClick();
    void sbnSelectClick();
    void mnuNewClick();
    void mnuOpenClick();
    void mnuSaveClick();
    void mnuWindows1251Click();
    void mnuUtf8Click();
    void mniAboutClick();
    void mniCheckLinksClick();
    void mniUndoClick();
    void mniRedoClick();
    void mnuRestoreClick();
    void mniFindClick();
    void mniFindNextClick();
    void mniFindPreviousClick();
    void mniGoToClick();
    void ediFindChange();
    void CloseFind();
    void mniSectionUpClick();
    void mniSectionDownClick();
    void mniSectionBkwClick();
    void mniSectionFrwClick();
    // The chosen items, or the section the chosen item heads, to the top, the bottom, a place.
    void mniMoveTopClick();
    void mniMoveBottomClick();
    void mniMoveToClick();
    void mniCutClick();
    void mniCopyClick();
    void mniPasteClick();

    zorvik::MenuEditor& Editor() { return m_editor; }
    // Every change of the menu, to undo and redo.
    const zorvik::MenuHistory& History() const;

    // Reads the menu in fileName into the lists, as the open command does once its dialog
    // was confirmed; the command line and a file dropped onto the window come here too.
    // Throws when the file cannot be read, leaving the lists as they were; a read the user
    // cancels leaves them so too, without a word, and gives false.
    bool OpenScript(const QString& fileName);
    bool OpenScriptPath(const std::string& path);
    // Shows a menu that is new as a whole (just read, or grown by an item): the sample shows
    // the pre-selected caption, or nothing, and the window widens for long captions.
    void FromArrayToLists();
    // Moves the site folder to folder (bytes), as opening it in dlbLocalHomeDir does.
    void SetSiteFolder(const std::string& folder);
    // Shows what the editor answered: the current row, the fields, the tick box, Label5 and
    // the sample.
    void Show(const zorvik::EditorView& view);

    // The window's size including its frame, where the platform tells the frame.
    int OuterWidth() const;
    int ScreenWidth() const;
    void SetOuterWidth(int width);

protected:
    void closeEvent(QCloseEvent* event) override;
    // A menu file dropped onto the window is opened as the open command would.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateControls();
    void CreateMenu();
    void CreateEditMenu();
    // The section and clipboard commands, after the item commands.
    void CreateBlockCommands();
    void ConnectEvents();
    void CreateLayout();
    void CreateFind();
    void PlaceFindBar();
    void FindNext(bool forwards);
    // The rows holding the text looked for, marked while the find line is open, and the count.
    void UpdateFound();
    void ConnectBlockCommands();
    void UpdateCanvasSize();

    // Reads a file into the menu through read, with progress and Cancel; false when the user
    // cancelled. What the read passed over is told.
    template <class Read> bool ReadScript(const QString& fileName, Read&& read);
    // The title (the menu's file, marked while the menu has changes not saved, then the
    // program) and the commands that can go now.
    void ShowState(const zorvik::EditorView& view);
    void ChangeEncoding(zorvik::MenuEncoding encoding);
    // The fields take the keys of undo and redo for the menu.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Fills the caption field with the fields' caption; one the editor holds only in part is
    // shown cut and read-only.
    void ShowCaptionInField(const zorvik::ItemFields& fields, zorvik::MenuEncoding encoding);
    void ShowSiteFolder();

    zorvik::MenuEditor& m_editor;
    MenuModel* m_model;
    OuterSize* m_outerSize;
    GrowingLayout* m_layout = nullptr;
    FoundRowsDelegate* m_foundRows = nullptr;
    std::vector<int> m_found;
    // The fill of the fields that they show.
    std::size_t m_fieldsShown = 0;
    // Where the window opens among the program's windows open at once.
    zorvik::WindowSlot m_slot;

public:
    // Runs out once typing into the link field has paused for LinkPauseMs; tests call
    // ediLinkPaused themselves instead of waiting.
    static constexpr int LinkPauseMs = 300;
    QTimer m_linkPause;
};

} // namespace zorvik::ui
