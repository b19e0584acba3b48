// SPDX-License-Identifier: MIT
// Message boxes. On the UI thread a box runs its own loop, which keeps serving
// calls from workers. From a worker the box opens without a loop that would
// hold anyone else; only the calling worker waits for the answer.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/window/internal/dialog_host.h"
#include "platform/window/internal/message_boxes.h"
#include "platform/window/internal/ui_thread.h"

namespace {

Mutex s_lock;
std::map<int, OpenMessageBox> s_open GUARDED_BY(s_lock);
int s_nextId GUARDED_BY(s_lock) = 1;
// Set once the program is asked to end: no box waits for an answer then.
std::atomic<bool> s_ending{false};

// What a box answers when it is closed without a button: its escape
// button's answer.
int UnansweredResult(UINT type) {
    return (type & 0x0F) == MB_OKCANCEL ? IDCANCEL : IDOK;
}

// The device screen once it exists: boxes belong to it, open centred over it
// and fit its width.
QWidget* ShownScreen() {
    DialogHost* host = TheDialogHost();
    return host ? host->screen() : nullptr;
}

// The box opened last of those still open, which has the keyboard. UI thread.
QMessageBox* TopBox() {
    MutexLock guard(s_lock);
    for (auto entry = s_open.rbegin(); entry != s_open.rend(); ++entry)
        if (entry->second.box && entry->second.box->isVisible())
            return entry->second.box;
    return nullptr;
}

// Centres a box over the screen it belongs to.
void CentreOver(QWidget* box, QWidget* screen) {
    if (!screen)
        return;
    QRect frame = box->frameGeometry();
    frame.moveCenter(screen->frameGeometry().center());
    box->move(frame.topLeft());
}

// Boxes that wait for their screen to show. UI thread.
std::vector<QPointer<QMessageBox>> s_waiting;

// Shows a box without a loop of its own: open() makes any box window-modal,
// so one that leaves its screen working beneath it is shown instead.
void Present(QMessageBox* box) {
    if (box->windowModality() == Qt::NonModal)
        box->show();
    else
        box->open();
}

// Opens a box without a loop of its own. One whose screen is not shown yet
// (a worker's box while the window starts) waits for it: a window manager
// would place it before, and apart from, the window it belongs to.
void OpenOverScreen(QMessageBox* box) {
    QWidget* screen = box->parentWidget();
    if (screen && !screen->isVisible())
        s_waiting.emplace_back(box);
    else
        Present(box);
}

// Keeps the boxes with the screen: boxes that waited for it open once it
// shows; when it is placed or moved (a window manager places it after it
// shows) they are centred over it again, and when it is activated (a click
// on it, say) while a box is open the keyboard goes back to the top box,
// which alone takes it.
class ScreenBoxKeeper : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* screen = qobject_cast<QWidget*>(watched);
        if (!screen)
            return false;
        if (event->type() == QEvent::Show && !s_waiting.empty()) {
            // Once the window system has the screen.
            QTimer::singleShot(0, this, [] {
                std::vector<QPointer<QMessageBox>> waiting;
                waiting.swap(s_waiting);
                for (const QPointer<QMessageBox>& box : waiting)
                    if (box)
                        Present(box);
            });
        }
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
            event->type() == QEvent::Show) {
            for (const OpenMessageBox& open : OpenMessageBoxList())
                if (open.box && open.box->parentWidget() == screen)
                    CentreOver(open.box, screen);
        } else if (event->type() == QEvent::WindowActivate) {
            // After the activation has settled: the window system may
            // finish it after this event.
            QTimer::singleShot(0, this, [] {
                if (QMessageBox* top = TopBox()) {
                    top->raise();
                    top->activateWindow();
                }
            });
        }
        return false;
    }
};

// The screen watches over its boxes once the first one opens.
void KeepBoxesWith(QWidget* screen) {
    static QPointer<QWidget> s_watched;
    if (!screen || s_watched == screen)
        return;
    s_watched = screen;
    screen->installEventFilter(new ScreenBoxKeeper(screen));
}

// A box no wider than the device screen it stands over: a text that would
// make it wider wraps instead, as the device's boxes do.
class ScreenWideMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    // The box sizes itself to its text when it shows and when its layout
    // asks; the screen's width then applies on top, and it stands centred
    // over the screen.
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        fitScreenWidth();
        CentreOver(this, parentWidget());
    }
    bool event(QEvent* event) override {
        bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest)
            fitScreenWidth();
        return handled;
    }

  private:
    void fitScreenWidth() {
        QWidget* screen = ShownScreen();
        if (!screen || width() <= screen->width())
            return;
        const int limit = screen->width();
        for (QLabel* label : findChildren<QLabel*>()) {
            if (label->text() == text())
                label->setWordWrap(true);
        }
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
        int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(limit)
                                                   : sizeHint().height();
        setFixedSize(limit, height);
        // The changes above ask for a new layout, which would size the box to
        // its unwrapped text again.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }
};

QMessageBox* MakeBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, int* id) {
    QWidget* screen = ShownScreen();
    KeepBoxesWith(screen);
    auto* box = new ScreenWideMessageBox(screen);
    box->setWindowTitle(QString::fromWCharArray(caption ? caption : L"Error"));
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromWCharArray(text ? text : L""));
    switch (type & 0xF0) {
    case MB_ICONERROR:
        box->setIcon(QMessageBox::Critical);
        break;
    case 0x20:
        box->setIcon(QMessageBox::Question);
        break;
    case 0x30:
        box->setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box->setIcon(QMessageBox::Information);
        break;
    default:
        box->setIcon(QMessageBox::NoIcon);
    }
    if ((type & 0x0F) == MB_OKCANCEL) {
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setEscapeButton(QMessageBox::Cancel);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
    }
    box->setDefaultButton(QMessageBox::Ok);
    // A box with an owner holds the owner's screen until it is answered;
    // one without leaves the screen working beneath it, on top of it.
    box->setWindowModality(owner ? Qt::WindowModal : Qt::NonModal);
    if (type & MB_TOPMOST)
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    MutexLock guard(s_lock);
    *id = s_nextId++;
    s_open[*id] = OpenMessageBox{*id, owner, text ? text : L"", caption ? caption : L"", type, box};
    return box;
}

int ResultOf(QMessageBox* box) {
    QAbstractButton* clicked = box->clickedButton();
    if (clicked && box->standardButton(clicked) == QMessageBox::Cancel)
        return IDCANCEL;
    if (!clicked && box->escapeButton() &&
        box->standardButton(box->escapeButton()) == QMessageBox::Cancel)
        return IDCANCEL;
    return IDOK;
}

// Once the last box is gone the keyboard goes back to the screen; without a
// window manager nobody else would give it back.
void Forget(int id) {
    bool last;
    {
        MutexLock guard(s_lock);
        s_open.erase(id);
        last = s_open.empty();
    }
    QWidget* screen = ShownScreen();
    if (last && screen)
        screen->activateWindow();
}

} // namespace

BOOL CloseMessageBoxW(HWND owner, LPCWSTR text) {
    if (!QCoreApplication::instance() || !text)
        return FALSE;
    return CallOnUiThread<BOOL>([&]() -> BOOL {
        std::vector<QPointer<QMessageBox>> closing;
        {
            MutexLock guard(s_lock);
            for (auto& entry : s_open)
                if (entry.second.owner == owner && entry.second.text == text && entry.second.box)
                    closing.push_back(entry.second.box);
        }
        // As its Escape would: the box's caller gets the escape button.
        for (const QPointer<QMessageBox>& box : closing)
            if (box)
                box->done(QMessageBox::Rejected);
        return closing.empty() ? FALSE : TRUE;
    });
}

std::vector<OpenMessageBox> OpenMessageBoxList() {
    MutexLock guard(s_lock);
    std::vector<OpenMessageBox> list;
    for (auto& entry : s_open)
        list.push_back(entry.second);
    return list;
}

void EndMessageBoxesForExit() {
    s_ending = true;
    for (const OpenMessageBox& open : OpenMessageBoxList()) {
        if (open.box)
            open.box->reject();
    }
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (!QCoreApplication::instance())
        return 0;
    if (s_ending)
        return UnansweredResult(type);
    if (IsUiThread()) {
        int id;
        QMessageBox* box = MakeBox(owner, text, caption, type, &id);
        box->exec();
        int result = ResultOf(box);
        Forget(id);
        delete box;
        return result;
    }
    struct Answer {
        Mutex lock;
        std::condition_variable ready;
        bool done GUARDED_BY(lock) = false;
        int result GUARDED_BY(lock) = IDOK;
    };
    auto answer = std::make_shared<Answer>();
    RunOnUiThread([&] {
        if (s_ending) {
            MutexLock guard(answer->lock);
            answer->result = UnansweredResult(type);
            answer->done = true;
            return;
        }
        int id;
        QMessageBox* box = MakeBox(owner, text, caption, type, &id);
        QObject::connect(box, &QMessageBox::finished, box, [answer, box, id] {
            int result = ResultOf(box);
            Forget(id);
            box->deleteLater();
            MutexLock guard(answer->lock);
            answer->result = result;
            answer->done = true;
            answer->ready.notify_all();
        });
        OpenOverScreen(box);
    });
    MutexLock guard(answer->lock);
    while (!answer->done)
        guard.Wait(answer->ready);
    return answer->result;
}

QMessageBox* MakeMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, int* id) {
    return MakeBox(owner, text, caption, type, id);
}

void ForgetMessageBox(int id) {
    Forget(id);
}
