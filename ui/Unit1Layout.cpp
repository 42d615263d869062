// How the main window lays out its controls: the places they are made for, how a long caption
// widens the window, and how they use the room of a window made larger than that.
#include "DirectoryListBox.h"
#include "GrowingLayout.h"
#include "ListBox.h"
#include "Menu.h"
#include "MenuEditor.h"
#include "NoteLabel.h"
#include "OuterSize.h"
#include "SampleBox.h"
#include "SpeedButton.h"
#include "Unit1.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>

namespace zorvik::ui {

namespace {

constexpr QPoint WindowPos(316, 218);
constexpr QPoint WindowStep(30, 30);
constexpr QSize WindowSize(565, 471);
// How far the lists give up room when the controls do not fit the window: the item list to a
// few words and rows, the folder list by as much as the item group may lose.
constexpr QSize SmallestList(150, 120);
constexpr int SmallestFolders = 60;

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

} // namespace

void TForm1::CreateLayout()
{
    // A second window opens beside the first, as other programs' do, not exactly over it.
    move(WindowPos + WindowStep * m_slot.Index());
    m_outerSize->Resize(WindowSize.width(), WindowSize.height());
    m_layout = new GrowingLayout(this, ClientArea, [this] { UpdateCanvasSize(); });
    using enum GrowingLayout::Rule;
    // The lists take the room, and give it up first when the controls do not fit; the item
    // group keeps to the right edge, and of it the folder list takes the height while what
    // stands below it keeps to the bottom.
    m_layout->Add(lbxList, GrowWide | GrowTall | Gives, SmallestList);
    m_layout->Add(GroupBox1, MoveDown | GrowWide, { SmallestList.width(), 57 });
    m_layout->Add(cbxList, GrowWide, { SmallestList.width() - 16, 21 });
    m_layout->Add(lblKept, MoveDown | GrowWide, { SmallestList.width(), 16 });
    m_layout->Add(GroupBox2, MoveRight | GrowTall | Gives, { 265, 345 - SmallestFolders });
    m_layout->Add(dlbLocalHomeDir, GrowTall | Gives, { 249, 103 - SmallestFolders });
    QWidget* const below[] = { Label4, ediLink, sbnSelect, Label5, sbnAddUp, sbnUp, sbnFrw, sbnDel,
        sbnBkw, CheckBox1, sbnAddDown, sbnDown, lblCurDirPrg };
    for (QWidget* control : below)
        m_layout->Add(control, MoveDown);
    m_layout->SetDesignedSize(WindowSize);
}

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

int TForm1::ScreenWidth() const
{
    const QScreen* const on = screen();
    return on ? on->availableGeometry().width() : MaxListWidth + WindowExtra;
}

void TForm1::FromArrayToLists()
{
    const zorvik::Menu& menu = std::as_const(m_editor).Items();
    // The widening rule speaks of the places the controls are made for; a window the user made
    // larger keeps its extra room around them.
    m_layout->Rearrange([&] {
        for (int p = 0; p < menu.Count(); ++p) {
            const int w = int(std::min<qint64>(
                qint64(CharWidth) * qint64(lbxList->ItemText(p).size()), MaxListWidth));
            if (w > lbxList->width()) {
                lbxList->resize(w, lbxList->height());
                GroupBox2->move(lbxList->width() + lbxList->x() + GapAfterList, GroupBox2->y());
                GroupBox1->resize(lbxList->width() + SampleGroupExtra, GroupBox1->height());
                cbxList->resize(lbxList->width() + SampleExtra, cbxList->height());
                // A window wider than the screen would put its right part where the user
                // cannot reach it; the list gives up the room instead.
                SetOuterWidth(std::min(lbxList->width() + WindowExtra, ScreenWidth()));
                m_layout->SetDesignedSize({ OuterWidth(), m_layout->DesignedSize().height() });
            }
        }
    });
    Show(m_editor.ShowWholeMenu());
    UpdateCanvasSize();
}

} // namespace zorvik::ui
