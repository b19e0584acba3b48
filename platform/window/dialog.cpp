// SPDX-License-Identifier: MIT
// Dialogs from templates: building, the modal loop, ending.
#include <QApplication>
#include <QFontMetrics>
#include <QPointer>
#include <atomic>
#include <cwchar>

#include "platform/window/internal/control_registry.h"
#include "platform/window/internal/dialog.h"
#include "platform/window/internal/dialog_host.h"
#include "platform/window/internal/ui_thread.h"

namespace {

// a * b / c rounded to the nearest integer, as dialog units are converted.
int MulDivRound(int a, int b, int c) {
    // The product is 64-bit so it cannot overflow, and halves round away from zero: 7 * 6 / 4
    // gives (42 + 2) / 4 = 11, and -7 gives -11. c must be positive.
    long long p = (long long)a * b;
    return (int)(p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c));
}

QFont FontOfTemplate(const DLGTEMPLATEW* t) {
    QFont font = QApplication::font();
    // Only the first 12 characters are compared, so "MS Shell Dlg 2" also keeps the application
    // font, and the template's point size is then ignored too.
    if ((t->style & DS_SETFONT) && t->typeface && t->typeface[0] &&
        std::wcsncmp(t->typeface, L"MS Shell Dlg", 12) != 0) {
        font.setFamily(QString::fromWCharArray(t->typeface));
        if (t->pointSize > 0)
            font.setPointSize(t->pointSize);
    }
    return font;
}

// The page a dialog's controls live on.
class DialogPage : public QWidget {
  public:
    explicit DialogPage(QWidget* parent) : QWidget(parent) {
        setAutoFillBackground(true);
        setFocusPolicy(Qt::NoFocus);
    }
};

} // namespace

QSize BaseUnitsOfFont(const QFont& font) {
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The sample has 52 letters, so width / 26 is twice the average; adding 1 before halving
    // rounds it. A width of 390 gives 15, then 16 / 2 = 8.
    return QSize((width / 26 + 1) / 2, metrics.height());
}

DialogWindow::DialogWindow(WindowObject* owner, DLGPROC procedure, DWORD style, DWORD exStyle,
                           const QFont& font)
    : WindowObject(WC_DIALOGW, nullptr, 0, style, exStyle), owner_(owner), procedure_(procedure),
      baseUnits_(BaseUnitsOfFont(font)) {
    font_.font = font;
}

DialogWindow::~DialogWindow() {
    if (DialogHost* host = TheDialogHost())
        host->dialogDestroyed(handle());
    if (menuBar_)
        delete WindowOnUiThread(menuBar_);
}

DialogWindow* DialogWindow::FromHandle(HWND window) {
    return dynamic_cast<DialogWindow*>(WindowOnUiThread(window));
}

QRect DialogWindow::toPixels(int x, int y, int cx, int cy) const {
    return QRect(MulDivRound(x, baseUnits_.width(), 4), MulDivRound(y, baseUnits_.height(), 8),
                 MulDivRound(cx, baseUnits_.width(), 4), MulDivRound(cy, baseUnits_.height(), 8));
}

// The page follows every call, but WM_SIZE goes out only for a new size. The size is stored before
// sending, so a procedure that sets the same size again from WM_SIZE does not recurse.
void DialogWindow::setClientGeometry(const QRect& rect) {
    if (widget())
        widget()->setGeometry(rect);
    if (rect.size() == clientSize_)
        return;
    clientSize_ = rect.size();
    SendMessageW(handle(), WM_SIZE, 0, MAKELPARAM(rect.width(), rect.height()));
}

// The dialog owns its bar: a replaced one is deleted here, the last one in the destructor. Setting
// the same bar again must not delete it.
void DialogWindow::setMenuBar(HWND bar) {
    if (menuBar_ && menuBar_ != bar)
        delete WindowOnUiThread(menuBar_);
    menuBar_ = bar;
}

// The first result wins; later calls change nothing. Before runModal there is no loop to quit, so
// ended_ alone carries the request. The dialog is not deleted here, because its procedure may
// still be on the stack.
void DialogWindow::endModal(INT_PTR result) {
    if (ended_)
        return;
    ended_ = true;
    result_ = result;
    if (DialogHost* host = TheDialogHost())
        host->dialogEnded(this);
    if (loop_)
        loop_->quit();
}

INT_PTR DialogWindow::runModal() {
    // A dialog can end before its loop starts, for instance while it receives the focus. Quitting
    // a loop that is not running yet has no effect, so without this test exec would wait for an
    // end that has already happened.
    if (!ended_) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }
    return result_;
}

HWND DialogWindow::firstTabStop() const {
    for (HWND child : children()) {
        WindowObject* c = WindowOnUiThread(child);
        // isHidden reads the control's own state. isVisible would be false for every control while
        // the page is still hidden, as it is when WM_INITDIALOG needs this answer.
        if (c && (c->style() & WS_TABSTOP) && c->enabledNow() && c->widget() &&
            (c->widget()->focusPolicy() & Qt::TabFocus) && !c->widget()->isHidden())
            return child;
    }
    return nullptr;
}

void DialogWindow::restoreFocus() {
    HWND target = savedFocus_;
    WindowObject* c = WindowOnUiThread(target);
    // The saved handle may be stale, or its control disabled or hidden since; then the first tab
    // stop takes over, and failing that the page itself.
    if (!c || c->parent() != this || !c->enabledNow() || !c->widget() || c->widget()->isHidden())
        c = WindowOnUiThread(firstTabStop());
    if (c && c->widget())
        c->widget()->setFocus(Qt::OtherFocusReason);
    else if (widget())
        widget()->setFocus(Qt::OtherFocusReason);
}

bool DialogWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The procedure sees every message first, and a nonzero return becomes the message's result.
    // That is how TRUE from WM_INITDIALOG reaches DialogBoxIndirectParamW.
    BOOL handled = procedure_(handle(), message, wParam, lParam);
    if (handled) {
        *result = handled;
        return true;
    }
    // The standard handling of what the procedure leaves alone.
    if (message == WM_CLOSE) {
        // Closing is only a request to cancel: the dialog stays open unless the procedure answers
        // IDCANCEL by ending it.
        SendMessageW(handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        *result = 0;
        return true;
    }
    return false;
}

void DialogWindow::paintText(const std::wstring& text) {
    if (DialogHost* host = TheDialogHost())
        host->titleChanged(this, text);
}

// ---- The dialog calls ----

INT_PTR DialogBoxIndirectParamW(HINSTANCE, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                DLGPROC procedure, LPARAM initParam) {
    if (!dialogTemplate || !procedure)
        return -1;
    return CallOnUiThread<INT_PTR>([&]() -> INT_PTR {
        const DLGTEMPLATEW* t = dialogTemplate;
        DialogHost* screen = TheDialogHost();
        if (!screen)
            return -1;
        auto* dialog = new DialogWindow(WindowOnUiThread(owner), procedure, t->style, t->exStyle,
                                        FontOfTemplate(t));
        HWND handle = dialog->handle();
        auto* page = new DialogPage(screen->pageParent());
        page->setFont(dialog->font());
        page->hide();
        dialog->setWidget(page);
        dialog->applyText(t->caption ? t->caption : L"");
        // The stored size starts out invalid, so this always sends WM_SIZE. The procedure
        // therefore gets it before any control exists and before WM_INITDIALOG.
        dialog->setClientGeometry(dialog->toPixels(t->x, t->y, t->cx, t->cy));

        for (WORD i = 0; i < t->itemCount && t->items; ++i) {
            const DLGITEMTEMPLATEW& item = t->items[i];
            ControlCreateParams p;
            p.className = item.className ? item.className : L"";
            p.text = item.text ? item.text : L"";
            p.parent = dialog;
            p.parentWidget = page;
            p.id = item.id == IDC_STATIC_ID ? -1 : item.id;
            p.style = item.style;
            p.exStyle = item.exStyle;
            p.geometry = dialog->toPixels(item.x, item.y, item.cx, item.cy);
            p.font = dialog->font();
            CreateControlOnUi(p);
        }
        screen->controlsCreated(dialog);

        HWND first = dialog->firstTabStop();
        LRESULT focusDefault = SendMessageW(handle, WM_INITDIALOG, (WPARAM)first, initParam);
        INT_PTR result;
        // The procedure may have destroyed the dialog, so it is looked up by handle before the
        // pointer is used again.
        if (!DialogWindow::FromHandle(handle)) {
            result = -1; // destroyed while it set itself up
        } else if (dialog->ended()) {
            // Ended during WM_INITDIALOG: its result is returned without the dialog ever being
            // started on the screen.
            result = dialog->result();
        } else {
            screen->dialogStarted(dialog);
            // TRUE from WM_INITDIALOG asks for the default focus; a procedure that
            // returned FALSE has set the focus itself, unless it left it outside.
            if (focusDefault || !page->isAncestorOf(QApplication::focusWidget()))
                dialog->restoreFocus();
            // The owner is inert while the dialog runs, as a modal dialog's
            // owner is: nothing of it, assistive technology's actions
            // included, reaches its procedure. Its controls keep their own
            // enabled states and show them again at the end.
            WindowObject* ownerObject = WindowOnUiThread(owner);
            // The owner's widget may be deleted while the loop runs; the QPointer then turns null.
            // An owner that was already disabled, perhaps by an outer dialog, is left so
            // afterwards.
            QPointer<QWidget> ownerWidget = ownerObject ? ownerObject->widget() : nullptr;
            const bool ownerWasEnabled = ownerWidget && ownerWidget->isEnabled();
            if (ownerWasEnabled)
                ownerWidget->setEnabled(false);
            result = dialog->runModal();
            if (ownerWasEnabled && ownerWidget)
                ownerWidget->setEnabled(true);
        }
        if (DialogWindow* still = DialogWindow::FromHandle(handle)) {
            // endModal has usually reported this already, but the loop can also stop without it,
            // as when the application quits. The host must therefore accept a dialog it has
            // already removed or never started.
            screen->dialogEnded(still);
            delete still;
        }
        return result;
    });
}

BOOL EndDialog(HWND window, INT_PTR result) {
    return CallOnUiThread<BOOL>([&]() -> BOOL {
        DialogWindow* dialog = DialogWindow::FromHandle(window);
        if (!dialog) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // This only marks the end and stops the loop; DialogBoxIndirectParamW deletes the dialog
        // once runModal returns.
        dialog->endModal(result);
        return TRUE;
    });
}

// ---- The host ----

namespace {
// Constant-initialized, so a host registered before main is not overwritten by this file's own
// start-up.
std::atomic<DialogHost*> s_host{nullptr};
}

void SetDialogHost(DialogHost* host) {
    s_host.store(host);
}

DialogHost* TheDialogHost() {
    return s_host.load();
}
