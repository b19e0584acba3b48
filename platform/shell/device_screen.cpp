// SPDX-License-Identifier: MIT
// The device screen window.
#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/gdi/internal/module.h"
#include "platform/gdi/resources.h"
#include "platform/shell/internal/accessibility.h"
#include "platform/shell/internal/device_screen.h"
#include "platform/shell/internal/input_panel.h"
#include "platform/shell/internal/launch_feedback.h"
#include "platform/window/internal/dialog.h"
#include "platform/window/internal/ui_thread.h"

namespace {

// The screen's dialog area in dialog units of the host's UI font: the
// handheld's 240 x 268 pixels below its title bar and above its soft keys,
// with a little room below the tallest template.
const int kAreaWidthDlu = 160;
const int kAreaHeightDlu = 172;

DeviceScreen* s_screen = nullptr;

// The round "ok" of the title bar.
class RoundButton : public QAbstractButton {
  public:
    explicit RoundButton(QWidget* parent) : QAbstractButton(parent) {
        setText(QStringLiteral("ok"));
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        int d = fontMetrics().height() + 8;
        return QSize(d, d);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ink = palette().color(QPalette::HighlightedText);
        QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        if (isDown())
            p.setBrush(palette().color(QPalette::Highlight).darker(130));
        p.setPen(QPen(ink, 1.5));
        p.drawEllipse(circle);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

class TitleBar : public QWidget {
  public:
    explicit TitleBar(QWidget* parent) : QWidget(parent) {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Highlight);
        setForegroundRole(QPalette::HighlightedText);
    }
};

class BarSlot : public QWidget {
  public:
    explicit BarSlot(QWidget* parent) : QWidget(parent) {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 1, 0, 0);
        layout->setSpacing(0);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
    }
};

QIcon IconOfProgram() {
    const ICONRESOURCE* icon = ProgramIcon();
    if (!icon || !icon->pixels || icon->width <= 0 || icon->height <= 0)
        return QIcon();
    QImage image(reinterpret_cast<const uchar*>(icon->pixels), icon->width, icon->height,
                 icon->width * 4, QImage::Format_ARGB32);
    return QIcon(QPixmap::fromImage(image.copy()));
}

} // namespace

DeviceScreen* DeviceScreen::Instance() {
    if (!s_screen) {
        InstallScreenAccessibility();
        s_screen = new DeviceScreen;
    }
    return s_screen;
}

DeviceScreen* DeviceScreen::Existing() {
    return s_screen;
}

DeviceScreen::DeviceScreen() : QWidget(nullptr) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowIcon(IconOfProgram());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    titleBar_ = new TitleBar(this);
    auto* titleRow = new QHBoxLayout(titleBar_);
    titleRow->setContentsMargins(8, 3, 4, 3);
    title_ = new QLabel(titleBar_);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setForegroundRole(QPalette::HighlightedText);
    titleRow->addWidget(title_, 1);
    done_ = new RoundButton(titleBar_);
    done_->hide();
    titleRow->addWidget(done_);
    connect(done_, &QAbstractButton::clicked, this, [this] {
        if (DialogWindow* d = activeDialog())
            PostMessageW(d->handle(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    });
    // The title bar keeps its height with or without the done button.
    titleBar_->setMinimumHeight(done_->sizeHint().height() + 6);
    column->addWidget(titleBar_);

    area_ = new QWidget(this);
    area_->setAutoFillBackground(true);
    area_->installEventFilter(this);
    column->addWidget(area_, 1);

    panel_ = new InputPanel(this);
    panel_->hide();
    column->addWidget(panel_);

    barSlot_ = new BarSlot(this);
    barSlot_->setMinimumHeight(fontMetrics().height() + 14);
    column->addWidget(barSlot_);

    QSize units = BaseUnitsOfFont(QApplication::font());
    int areaWidth = kAreaWidthDlu * units.width() / 4;
    int areaHeight = kAreaHeightDlu * units.height() / 8;
    // The handheld's screen does not change its size: the window keeps the
    // size the font gives it (the scale factor applies on top), so dialogs
    // laid out for it neither float in a larger window nor lose controls in
    // a smaller one. The input panel, when raised, takes its room from the
    // dialog area.
    setFixedSize(areaWidth, titleBar_->minimumHeight() + areaHeight + barSlot_->minimumHeight());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    layout()->activate();

    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
        if (WindowObject* w = WindowOfWidget(now)) {
            if (auto* dialog = dynamic_cast<DialogWindow*>(w->parent()))
                dialog->rememberFocus(w->handle());
        }
    });
}

void DeviceScreen::pushDialog(DialogWindow* dialog) {
    removeDialog(dialog);
    stack_.push_back(dialog);
    if (dialog->fullScreen())
        dialog->setClientGeometry(dialogAreaRect());
    refresh();
    if (!isVisible())
        show();
    bringToFront();
}

void DeviceScreen::removeDialog(DialogWindow* dialog) {
    auto it = std::find(stack_.begin(), stack_.end(), dialog);
    if (it == stack_.end())
        return;
    stack_.erase(it);
    if (dialog->widget())
        dialog->widget()->hide();
    refresh();
    if (stack_.empty())
        hide();
}

DialogWindow* DeviceScreen::activeDialog() const {
    return stack_.empty() ? nullptr : stack_.back();
}

void DeviceScreen::refresh() {
    DialogWindow* top = activeDialog();
    for (DialogWindow* d : stack_) {
        if (d->widget())
            d->widget()->setVisible(d == top);
    }
    std::wstring title;
    if (top) {
        MutexLock guard(StateLock());
        title = top->mirrorText();
    }
    title_->setText(QString::fromStdWString(title));
    setWindowTitle(QString::fromStdWString(title));
    done_->setVisible(top && top->doneButton());
    // Only the active dialog's soft keys show.
    WindowObject* shown = top ? WindowOnUiThread(top->menuBar()) : nullptr;
    for (QWidget* bar : barSlot_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        bar->setVisible(shown && bar == shown->widget());
    if (top && top->widget())
        top->widget()->raise();
    updateActivation();
}

QRect DeviceScreen::dialogAreaRect() {
    layout()->activate();
    return area_->rect();
}

void DeviceScreen::setInputPanelRaised(bool raised) {
    if (!panel_->isHidden() == raised)
        return;
    panel_->setVisible(raised);
    // The dialog area gives way at once, so full-screen dialogs get WM_SIZE now.
    layout()->activate();
}

QString DeviceScreen::titleText() const {
    return title_->text();
}

bool DeviceScreen::inputPanelRaised() const {
    return !panel_->isHidden();
}

void DeviceScreen::bringToFront(const LaunchTokens& launch) {
    if (isMinimized())
        showNormal();
    else if (!isVisible())
        show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        raise(); // the offscreen platform has no stacking and says so
    // On X11, before Qt's own request below, which carries the time of the
    // last event this process saw: older than the user's action that
    // launched the other copy.
    if (!launch.startupId.empty())
        ActivateForLaunch(this, QByteArray::fromStdString(launch.startupId));
    // Qt's Wayland platform activates a window with the token it finds in
    // XDG_ACTIVATION_TOKEN, and removes it from there once used; without a
    // token the compositor may only mark the window as wanting attention.
    // Where the compositor offers no activation the token stays unused and
    // is taken back, so that no program started later inherits it.
    const QByteArray token = QByteArray::fromStdString(launch.activationToken);
    const bool handToQt =
        !token.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (handToQt)
        qputenv("XDG_ACTIVATION_TOKEN", token);
    activateWindow();
    if (handToQt)
        qunsetenv("XDG_ACTIVATION_TOKEN");
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    // A platform that kept the window focused while it was hidden reports no
    // change of focus when it shows again, and the window would stay inactive.
    if (!isActiveWindow() && QGuiApplication::focusWindow() == windowHandle())
        QApplication::setActiveWindow(this);
#endif
}

void DeviceScreen::closeEvent(QCloseEvent* event) {
    // The close button asks the active dialog to close, as the device's X does.
    event->ignore();
    if (DialogWindow* d = activeDialog())
        PostMessageW(d->handle(), WM_CLOSE, 0, 0);
    else
        hide();
}

void DeviceScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange)
        updateActivation();
    // A desktop that maximizes the window anyway gets it back at its size.
    if (event->type() == QEvent::WindowStateChange &&
        (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
            },
            Qt::QueuedConnection);
    }
    QWidget::changeEvent(event);
}

void DeviceScreen::resizeEvent(QResizeEvent* event) {
    // A platform that resized the window past its fixed size (one without a
    // window manager to honour it) gets the size back.
    if (size() != minimumSize() && minimumSize() == maximumSize()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (size() != minimumSize() && !(windowState() & Qt::WindowMaximized))
                    resize(minimumSize());
            },
            Qt::QueuedConnection);
    }
    QWidget::resizeEvent(event);
}

void DeviceScreen::layoutFullScreenDialogs() {
    for (DialogWindow* d : stack_) {
        if (d->fullScreen())
            d->setClientGeometry(area_->rect());
    }
}

void DeviceScreen::updateActivation() {
    DialogWindow* now = isActiveWindow() ? activeDialog() : nullptr;
    HWND nowHandle = now ? now->handle() : nullptr;
    if (nowHandle == activeHandle_)
        return;
    HWND before = activeHandle_;
    activeHandle_ = nowHandle;
    if (before && WindowOnUiThread(before))
        SendMessageW(before, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), (LPARAM)nowHandle);
    if (nowHandle)
        SendMessageW(nowHandle, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), (LPARAM)before);
}

bool DeviceScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Resize) {
        layoutFullScreenDialogs();
        return false;
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        return handleDialogKey(static_cast<QKeyEvent*>(event));
    return false;
}

// Keys work as in any dialog on the device: Enter presses the focused push
// button, elsewhere it sends IDOK; Escape sends IDCANCEL unless the dialog's
// soft-key bar took the Back key over, and then only WM_HOTKEY. F1 and F2
// press the left and the right soft key, as the handheld's soft-key buttons do.
bool DeviceScreen::handleDialogKey(QKeyEvent* key) {
    DialogWindow* d = activeDialog();
    if (!d || key->isAutoRepeat())
        return false;
    HWND dialog = d->handle();
    HWND bar = WindowOnUiThread(d->menuBar()) ? d->menuBar() : nullptr;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (button && WindowOfWidget(button) && button->isEnabled())
            button->click();
        else
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
        return true;
    }
    case Qt::Key_Escape:
        if (!bar || !SendMessageW(bar, kBarBackKeyMessage, 0, 0))
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        return true;
    case Qt::Key_F1:
    case Qt::Key_F2:
        if (bar)
            SendMessageW(bar, kBarEdgeKeyMessage, key->key() == Qt::Key_F1, 0);
        return true;
    }
    return false;
}
