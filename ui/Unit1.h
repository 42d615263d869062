#pragma once

#include "FileDialogs.h"
#include "ReadProgress.h"
#include "TextEncoding.h"

#include <QMainWindow>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace zorvik {
class Menu;
class MenuHistory;
struct MenuView;
struct SiteLink;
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
class ListBox;
class MenuModel;
class OuterSize;
class SampleBox;
class SpeedButton;
class TfrmAbout;
class TfrmLinkReport;

// The editor's main window. Its controls and event handlers are public so that tests
// drive the handlers and read the controls exactly as the user meets them.
//
// The window edits one Menu, the only holder of the items and their count; the handlers change
// it, and lbxList and the entries of cbxList, which share one model of it, follow by themselves.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The caption field edits a caption up to this many characters long; every key makes the
    // field lay out its whole text again, which for longer texts takes long enough to be
    // felt. A longer caption is shown cut and read only, and only the indent buttons change it.
    static constexpr std::size_t EditableCaptionLimit = 20000;

    // Runs FormCreate, which reads the settings, before returning. menu must outlive the
    // window.
    explicit TForm1(zorvik::Menu& menu, QWidget* parent = nullptr);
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
    QLabel* Label5;
    SpeedButton* sbnAddUp;
    SpeedButton* sbnUp;
    SpeedButton* sbnFrw;
    SpeedButton* sbnDel;
    SpeedButton* sbnBkw;
    QCheckBox* CheckBox1;
    SpeedButton* sbnAddDown;
    SpeedButton* sbnDown;
    QLabel* lblCurDirPrg;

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
    QMenu* PopupMenu1;
    QMenu* mnuService;
    QAction* mniCheckLinks;
    QMenu* mnuHelp;
    QAction* mniAbout;

    TOpenDialog OpenDialog1;
    TSaveDialog SaveDialog1;

    // Where the menu is kept when the window closes with changes nobody saved, for
    // mnuRestoreClick to bring back at the next start; tests point it elsewhere.
    QString KeptMenuFile;

    // How long a read goes on before it shows its progress, in ms; tests set 0.
    qint64 ReadProgressDelay = ReadProgressDialog::ShowAfter;

    // Shown by mniAboutClick; set by whoever creates the About window.
    TfrmAbout* frmAbout = nullptr;
    // The report of mniCheckLinksClick, made on its first use.
    TfrmLinkReport* frmLinkReport = nullptr;

    void FormCreate();
    void FormClose();
    void lbxListClick();
    void ediCaptionChange();
    void ediLinkChange();
    void CheckBox1Click();
    void cbxListChange();
    // The context menu of the item list, asked for at a point of its viewport.
    void lbxListContextPopup(const QPoint& at);
    // A row dragged from position from and dropped so that it stands at position to.
    void lbxListDragDrop(int from, int to);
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

    // Every change of the menu, to undo and redo.
    zorvik::MenuHistory& History() { return *m_history; }

    // Reads the menu in fileName into the lists, as the open command does once its dialog
    // was confirmed; the command line and a file dropped onto the window come here too.
    // Throws when the file cannot be read, leaving the lists as they were; a read the user
    // cancels leaves them so too, without a word, and gives false.
    bool OpenScript(const QString& fileName);
    // Shows a menu that is new as a whole (just read, or grown by an item): the sample shows
    // the pre-selected caption, or nothing, and the window widens for long captions.
    void FromArrayToLists();
    // Shows in Label5 what the link names under the site folder: a file there or none, an
    // external link, or no link.
    void FileExist(const zorvik::SiteLink& link);

    // The window's size including its frame, where the platform tells the frame.
    int OuterWidth() const;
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
    void ConnectEvents();
    void UpdateCanvasSize();

    // False, changing nothing, when no item is pre-selected.
    bool ShowPreselectedInSample();

    bool ReadScript(const QString& fileName);
    zorvik::MenuView CaptureView() const;
    void RestoreView(const zorvik::MenuView& view);
    void UpdateUndoActions();
    void UpdateRestoreAction();
    void UpdateEncodingActions();
    // Converts the menu to encoding as one step; refused with a message naming the first item
    // that encoding cannot hold. A field's text that the old encoding could not hold is taken
    // as soon as the new one can.
    void ChangeEncoding(zorvik::MenuEncoding encoding);
    // The menu as the writer would write it, told apart from another by this much.
    struct Fingerprint {
        std::size_t size = 0;
        std::size_t hash = 0;
        bool operator==(const Fingerprint&) const = default;
    };
    Fingerprint MenuFingerprint(const std::string& text) const;
    void KeepUnsavedMenu();
    // The fields take the keys of undo and redo for the menu, and leaving a field ends a
    // step of typing.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Fills the caption field with a caption of the tables. A caption too long to edit
    // responsively is shown cut and read-only, and kept whole in m_wholeCaption.
    void ShowCaptionInField(std::string caption);
    // The same as the user's change of the caption, stored in the tables as typing would.
    void ChangeCaptionInField(std::string caption);
    // The caption the field stands for, whole, in the menu's encoding; nothing when the
    // encoding cannot hold one of its characters.
    std::optional<std::string> CaptionFieldText() const;
    std::optional<std::string> LinkFieldText() const;
    // A field's text the menu's encoding cannot hold stays in the field but out of the tables;
    // Label5 and the field's tooltip say which character it is and which encoding holds it,
    // until the field holds a text that can be written again or shows another item.
    void ShowUnwritable(QLineEdit* field, bool& shown);
    void ClearUnwritable(QLineEdit* field, bool& shown);

    // The link field's text in the file system's encoding, and with the site folder.
    std::string LinkText() const;
    zorvik::SiteLink LinkPath() const;

    zorvik::Menu& m_menu;
    // Told of each change before the model, so that it records the menu as it was before the
    // views begin to change.
    std::unique_ptr<zorvik::MenuHistory> m_history;
    MenuModel* m_model;
    OuterSize* m_outerSize;
    // Set while the caption field shows only the beginning of this caption; the field's own
    // text must then never reach the tables.
    std::optional<std::string> m_wholeCaption;
    // Whether the caption or the link field holds text that the menu's encoding cannot hold.
    bool m_captionUnwritable = false;
    bool m_linkUnwritable = false;
    // The menu last opened or saved, or the one the window started with.
    Fingerprint m_saved;
};

} // namespace zorvik::ui
