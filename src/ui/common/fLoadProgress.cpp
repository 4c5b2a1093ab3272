/*
 * A framed progress window that stays on top and is driven from the GUI thread. The expected call
 * order is ShowProgress, then SetMaximum, then one Step per unit of work, and finally
 * HideProgress. ShowProgress resets the bar and centres the window on the primary screen.
 * ShowProgress and Step both let pending events run, so the window repaints between steps.
 */
#include "ui/common/fLoadProgress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// This is the size inside the frame; the constructor adds the frame's line width on every side, so
// a width of 2 gives 209 by 67.
const QSize ClientSize(205, 63);

} // namespace

// Qt::Tool keeps the window off the taskbar and WindowStaysOnTopHint stands
// for HWND_TOPMOST; setWindowOpacity stands for SetLayeredWindowAttributes
// (ignored where the platform composes no translucent windows). The raised
// panel frame stands for the dialog frame without caption buttons.
TfrmLoadProgress::TfrmLoadProgress(QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus),
      FTitle(new QLabel(QStringLiteral("Velmora"), this)),
      FText(new QLabel(QStringLiteral("Loading Data"), this)), FGauge(new QProgressBar(this)) {
    setObjectName(QStringLiteral("frmLoadProgress"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // An opacity of 200/255 is about 0.78.
    setWindowOpacity(200 / 255.0);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    FTitle->setObjectName(QStringLiteral("stTitle"));
    FText->setObjectName(QStringLiteral("stText"));
    FGauge->setObjectName(QStringLiteral("pbGauge"));
    QFont titleFont(QStringLiteral("Times New Roman"));
    titleFont.setPixelSize(23);
    titleFont.setBold(true);
    titleFont.setItalic(true);
    FTitle->setFont(titleFont);
    QPalette blue = FTitle->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    FTitle->setPalette(blue);
    FTitle->setAlignment(Qt::AlignCenter);
    FText->setAlignment(Qt::AlignCenter);
    FGauge->setFixedHeight(14);
    FGauge->setTextVisible(false);
    // The range is 0 to 100 until SetMaximum sets the real number of steps.
    FGauge->setRange(0, 100);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(FTitle);
    layout->addWidget(FText);
    layout->addWidget(FGauge);
    setFixedSize(ClientSize + QSize(2 * lineWidth(), 2 * lineWidth()));
}

void TfrmLoadProgress::ShowProgress() {
    FGauge->setValue(0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placed = rect();
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
    show();
    // Letting events run here paints the window before the caller starts its blocking work.
    QApplication::processEvents();
}

void TfrmLoadProgress::SetMaximum(int steps) {
    // The maximum is at least 1, so with zero steps the bar still has a range of 0 to 1.
    FGauge->setMaximum(std::max(steps, 1));
}

void TfrmLoadProgress::Step(int steps) {
    // The value never passes the maximum: with a maximum of 5 and a value of 4, Step(3) leaves the
    // bar at 5.
    FGauge->setValue(std::min(FGauge->value() + steps, FGauge->maximum()));
    QApplication::processEvents();
}

void TfrmLoadProgress::HideProgress() {
    hide();
}
