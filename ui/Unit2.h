#pragma once

#include <QWidget>

class QLabel;
class QTextEdit;

namespace zorvik::ui {

// The About window: name, version and credits. Created hidden once at start, shown
// (never modal) from the main window's menu and hidden again by any click on it, or by Esc
// or Enter.
class TfrmAbout : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    // Shows the window centred on the screen and brings it to the front; showing it
    // again while it is shown leaves it shown.
    void ShowAbout();

    // Any click on the window, the picture or the text hides the window.
    void FormClick();

    QLabel* imgAuthor;
    QTextEdit* memAbout;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centreOnScreen();
    void paintPicture();

    qreal m_pictureRatio = 0;
};

} // namespace zorvik::ui
