/*
 * Builds the About window once, paints its emblem in code rather than loading an image, and hides
 * the window on a click or a closing key. The constructor sets up a picture label and a read-only
 * text, and puts an event filter on both, so that presses on them end in FormClick just as presses
 * on the bare window do. ShowAbout leads to showEvent, which centres the window and repaints the
 * emblem if the screen's pixel ratio differs from the one last painted for.
 */
#include "Unit2.h"

#include "Version.h"
#include "WindowFont.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

#include <cmath>

namespace zorvik::ui {

namespace {

constexpr QSize ClientSize(419, 154);
constexpr QRect PictureRect(8, 8, 115, 140);
constexpr QRect TextRect(136, 8, 273, 140);

// Ten corners, 36 degrees apart, lie in turn on the outer and inner circle, which gives five
// points. Since y grows downwards, the starting angle of -90 degrees puts the first point straight
// up.
QPainterPath star(QPointF centre, qreal outer, qreal inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? outer : inner;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(
            centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// The program's emblem: a drop-down list opening against a dawn sky, under the morning
// star the name comes from.
void drawEmblem(QPainter& p)
{
    // All coordinates below are in the label's 115 by 140 units, whatever the pixel ratio. Many
    // are fixed numbers, such as 57.5 for the middle, so a change to PictureRect's size needs them
    // changed too.
    const QRectF all(0, 0, PictureRect.width(), PictureRect.height());
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(all.topLeft(), all.bottomLeft());
    sky.setColorAt(0.0, QColor(24, 32, 74));
    sky.setColorAt(0.45, QColor(98, 70, 140));
    sky.setColorAt(0.8, QColor(236, 136, 92));
    sky.setColorAt(1.0, QColor(252, 204, 120));
    p.fillRect(all, sky);

    // The sun just under the horizon.
    const QPointF sunCentre(57.5, 140);
    // The glow's last colour is fully transparent at the radius of the ellipse it fills, so no rim
    // shows. The centre lies on the bottom edge, so only the upper half is seen.
    QRadialGradient glow(sunCentre, 70);
    glow.setColorAt(0.0, QColor(255, 236, 170, 230));
    glow.setColorAt(0.35, QColor(255, 200, 110, 140));
    glow.setColorAt(1.0, QColor(255, 180, 100, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(sunCentre, 70, 70);
    p.setBrush(QColor(255, 242, 196));
    p.drawEllipse(sunCentre, 26, 26);

    // The morning star with its rays.
    const QPointF starCentre(57.5, 24);
    QRadialGradient halo(starCentre, 20);
    halo.setColorAt(0.0, QColor(255, 250, 220, 160));
    halo.setColorAt(1.0, QColor(255, 250, 220, 0));
    p.setBrush(halo);
    p.drawEllipse(starCentre, 20, 20);
    p.setBrush(QColor(255, 236, 150));
    p.drawPath(star(starCentre, 11, 4.5));
    p.setPen(QPen(QColor(255, 250, 220, 200), 1.0));
    // Each ray runs from 12.75 to 17 units off the centre, clear of the star's points at 11.
    for (const QPointF tip : { QPointF(0, -17), QPointF(0, 17), QPointF(-17, 0), QPointF(17, 0) })
        p.drawLine(starCentre + tip * 0.75, starCentre + tip);

    // A few far stars.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 190));
    for (const QPointF dot : { QPointF(14, 12), QPointF(98, 9), QPointF(92, 38), QPointF(21, 41),
             QPointF(104, 26), QPointF(8, 28) })
        p.drawEllipse(dot, 0.9, 0.9);

    // The drop-down: its closed box with the arrow button, then the open list.
    const QColor frame(60, 60, 80);
    const QRectF box(14, 52, 87, 15);
    p.setPen(QPen(frame, 1.0));
    p.setBrush(Qt::white);
    p.drawRect(box);
    // QRectF::right() is left plus width, here 101, so the button spans 88 to 100 and stays inside
    // the box's frame.
    const QRectF button(box.right() - 13, box.top() + 1.5, 12, box.height() - 3);
    p.setBrush(QColor(212, 208, 200));
    p.drawRect(button);
    QPainterPath arrow;
    arrow.moveTo(button.center() + QPointF(-3.5, -1.5));
    arrow.lineTo(button.center() + QPointF(3.5, -1.5));
    arrow.lineTo(button.center() + QPointF(0, 2.5));
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    p.setBrush(QColor(150, 150, 160));
    p.drawRect(QRectF(box.left() + 4, box.top() + 6, 42, 3));

    // The top, 67, is the closed box's bottom edge (52 + 15), so the two join. The height of 52
    // holds four rows of 12.5 and one unit above and below.
    const QRectF list(14, 67, 87, 52);
    p.setPen(QPen(frame, 1.0));
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRect(list);
    const qreal rowHeight = 12.5;
    const qreal widths[] = { 50, 38, 56, 44 };
    const qreal indents[] = { 0, 6, 6, 0 };
    for (int i = 0; i < 4; ++i) {
        const QRectF row(
            list.left() + 1, list.top() + 1 + i * rowHeight, list.width() - 2, rowHeight);
        const bool chosen = i == 2;
        p.setPen(Qt::NoPen);
        if (chosen) {
            p.setBrush(QColor(10, 36, 106));
            p.drawRect(row);
        }
        p.setBrush(chosen ? QColor(235, 235, 255) : QColor(120, 120, 135));
        p.drawRect(QRectF(row.left() + 4 + indents[i], row.center().y() - 1.5, widths[i], 3));
    }
}

} // namespace

// Qt::Dialog makes this a window of its own even with a parent. CustomizeWindowHint drops the
// default decorations, so just the title is asked for.
TfrmAbout::TfrmAbout(QWidget* parent)
    : QWidget(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , imgAuthor(new QLabel(this))
    , memAbout(new QTextEdit(this))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(ClientSize);
    // Closing the main window ends the program even while this one is shown.
    setAttribute(Qt::WA_QuitOnClose, false);

    setFont(WindowFont());

    QPalette palette = this->palette();
    // Window and Base get the same colour, so the text field blends into the window around it.
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);

    imgAuthor->setObjectName(QStringLiteral("imgAuthor"));
    imgAuthor->setGeometry(PictureRect);
    paintPicture();

    memAbout->setObjectName(QStringLiteral("memAbout"));
    memAbout->setGeometry(TextRect);
    memAbout->setReadOnly(true);
    memAbout->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memAbout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memAbout->setPlainText(QStringLiteral("Зорвик\nверсия ") + QLatin1String(zorvik::Version)
        + QStringLiteral("\n"
                         "\n"
                         "Редактор выпадающего меню сайта\n"
                         "© Разработчики Зорвика\n"
                         "Свободная программа"));
    // Alignment belongs to each paragraph, so the whole document is selected after the text is
    // set; merging changes nothing else in the format.
    QTextCursor everything(memAbout->document());
    everything.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    everything.mergeBlockFormat(centred);

    imgAuthor->installEventFilter(this);
    // A text edit receives its mouse events through its viewport, so a filter on memAbout itself
    // would miss the clicks.
    memAbout->viewport()->installEventFilter(this);
}

// If the window is already shown, show() causes no new showEvent, so it stays where the user moved
// it and just comes to the front.
void TfrmAbout::ShowAbout()
{
    show();
    raise();
    activateWindow();
}

void TfrmAbout::FormClick()
{
    hide();
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored;
    // the window then keeps its place.
    if (event->spontaneous())
        return;
    // This precedes the ratio check because the move may take the window to a screen with another
    // ratio.
    centreOnScreen();
    // The picture is drawn for the screen it shows on, so it is sharp there.
    if (devicePixelRatioF() != m_pictureRatio)
        paintPicture();
}

void TfrmAbout::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    FormClick();
}

void TfrmAbout::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        FormClick();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the press here, so the text edit starts no selection and the press
    // cannot go on to the window and call FormClick again.
    if (event->type() == QEvent::MouseButtonPress
        && (watched == imgAuthor || watched == memAbout->viewport())) {
        FormClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmAbout::centreOnScreen()
{
    // The parent's screen is preferred, so the window opens where the main window is.
    const QWidget* anchor = parentWidget() ? parentWidget() : this;
    const QScreen* screen = anchor->screen();
    if (!screen)
        return;
    // move() places the frame's corner, so the frame's size is centred, not the client area's. A
    // 425 by 184 frame on a free area of 1920 by 1040 at the origin goes to (747, 428).
    QRect frame(QPoint(0, 0), frameGeometry().size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TfrmAbout::paintPicture()
{
    m_pictureRatio = devicePixelRatioF();
    // At a ratio of 2 the pixmap has 230 by 280 pixels, yet the painter still works in 115 by 140
    // units, because the ratio is set before painting begins.
    QPixmap picture(PictureRect.size() * m_pictureRatio);
    picture.setDevicePixelRatio(m_pictureRatio);
    // A new pixmap's pixels are undefined, and at a ratio of 1.5 the width of 172.5 rounds up to
    // 173, so the sky covers the last column just in part.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    drawEmblem(painter);
    painter.end();
    imgAuthor->setPixmap(picture);
}

} // namespace zorvik::ui
