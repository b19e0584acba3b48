// SPDX-License-Identifier: MIT
// The list box (WC_LISTBOXW) on a QListWidget. With LBS_SORT each text goes to
// its sorted place as it is added; with LBS_NOTIFY a double-click reaches the
// dialog as LBN_DBLCLK.
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <cwchar>

#include "platform/controls/internal/control_classes.h"
#include "platform/controls/internal/text_collation.h"

namespace {

class ListBoxControl : public WindowObject {
  public:
    explicit ListBoxControl(const ControlCreateParams& p)
        : WindowObject(p.className, p.parent, p.id, p.style, p.exStyle) {
        list_ = new QListWidget(p.parentWidget);
        list_->setGeometry(p.geometry);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Lets Qt measure one row and use its height for the rest, which relies on all rows being
        // single texts in the same font.
        list_->setUniformItemSizes(true);
        list_->setFrameShape((p.style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
        list_->setVerticalScrollBarPolicy((p.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAlwaysOff);
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Without WS_TABSTOP the list is skipped by the Tab key but still takes the focus on a
        // click.
        list_->setFocusPolicy((p.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        list_->setVisible(p.style & WS_VISIBLE);
        setWidget(list_);
        applyText(p.text);
        if (p.style & LBS_NOTIFY) {
            // The widget may outlive this object by a moment: go through the handle.
            HWND self = handle();
            // Connected only with LBS_NOTIFY; without that style a double-click reaches nobody.
            QObject::connect(list_, &QListWidget::itemDoubleClicked, list_, [self] {
                if (WindowObject* w = WindowOnUiThread(self))
                    NotifyParentCommand(w, LBN_DBLCLK);
            });
        }
    }

    // The window text shows nowhere; screen readers take it as the control's name.
    void paintText(const std::wstring& text) override {
        list_->setAccessibleName(QString::fromStdWString(text));
    }

    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        switch (message) {
        case LB_ADDSTRING:
            *result = AddString(QStringFromWide(reinterpret_cast<LPCWSTR>(lParam)));
            return true;
        case LB_RESETCONTENT:
            list_->clear();
            *result = 0;
            return true;
        case LB_SETCURSEL:
            *result = SetCurrent((int)wParam);
            return true;
        case LB_GETCURSEL: {
            QListWidgetItem* current = list_->currentItem();
            *result = current && current->isSelected() ? list_->row(current) : LB_ERR;
            return true;
        }
        case LB_GETTEXTLEN:
        case LB_GETTEXT: {
            QListWidgetItem* item = ItemAt(wParam);
            if (!item) {
                *result = LB_ERR;
                return true;
            }
            std::wstring text = item->text().toStdWString();
            if (message == LB_GETTEXT) {
                LPWSTR buffer = reinterpret_cast<LPWSTR>(lParam);
                if (!buffer) {
                    *result = LB_ERR;
                    return true;
                }
                wmemcpy(buffer, text.c_str(), text.size() + 1);
            }
            *result = (LRESULT)text.size();
            return true;
        }
        case LB_GETCOUNT:
            *result = list_->count();
            return true;
        case LB_GETITEMRECT:
            *result = TextRect((int)wParam, reinterpret_cast<RECT*>(lParam)) ? 1 : LB_ERR;
            return true;
        case LB_SETITEMFULLTEXT: {
            QListWidgetItem* item = ItemAt(wParam);
            if (!item || !lParam) {
                *result = LB_ERR;
                return true;
            }
            QString full = QStringFromWide(reinterpret_cast<LPCWSTR>(lParam));
            item->setToolTip(full);
            item->setData(Qt::AccessibleTextRole, full);
            *result = 0;
            return true;
        }
        default:
            return false;
        }
    }

  private:
    // Where a row's text is drawn: the row across the list, less the margins
    // the style leaves each side of an item's text, and less a vertical
    // scroll bar whether it shows now or may come with more rows.
    bool TextRect(int row, RECT* rect) const {
        if (row < 0 || !rect)
            return false;
        // The viewport's size before it has been laid out, too.
        int width = list_->maximumViewportSize().width();
        if ((style() & WS_VSCROLL) && !list_->verticalScrollBar()->isVisible())
            width -= list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
        const int margin =
            list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1;
        QListWidgetItem* item = ItemAt((WPARAM)row);
        const int height =
            item ? list_->visualItemRect(item).height() : list_->fontMetrics().height();
        const int top = item ? list_->visualItemRect(item).top() : row * height;
        rect->left = margin;
        rect->right = width - margin > margin ? width - margin : margin;
        rect->top = top;
        rect->bottom = top + height;
        return true;
    }

    // The comparison is unsigned, so a negative index sent as WPARAM turns into a huge value and
    // is refused by the same test.
    QListWidgetItem* ItemAt(WPARAM index) const {
        if (index >= (WPARAM)list_->count())
            return nullptr;
        return list_->item((int)index);
    }

    // Returns the row the text ended up in, which under LBS_SORT is often not the last. The search
    // counts on the rows being in CompareControlTexts order already, which holds as long as texts
    // enter only through here.
    int AddString(const QString& text) {
        int row = list_->count();
        if (style() & LBS_SORT) {
            // The first row that sorts after the new text; equal texts keep
            // the order they were added in.
            int low = 0, high = row;
            // With rows a, c, e and a new c: mid 1 is equal, so low becomes 2; mid 2 is e, so high
            // becomes 2; the new text goes to row 2, behind the older c.
            while (low < high) {
                int mid = (low + high) / 2;
                if (CompareControlTexts(list_->item(mid)->text(), text) <= 0)
                    low = mid + 1;
                else
                    high = mid;
            }
            row = low;
        }
        list_->insertItem(row, text);
        return row;
    }

    LRESULT SetCurrent(int index) {
        // Any index outside the list, -1 included, removes the selection. The answer is LB_ERR
        // even when removing it was what the caller wanted.
        if (index < 0 || index >= list_->count()) {
            list_->setCurrentRow(-1);
            list_->clearSelection();
            return LB_ERR;
        }
        list_->setCurrentRow(index);
        // Brings the row into view, since a selection made by message may lie outside the visible
        // part.
        list_->scrollToItem(list_->item(index));
        return index;
    }

    QListWidget* list_;
};

} // namespace

WindowObject* CreateListBoxControl(const ControlCreateParams& params) {
    return new ListBoxControl(params);
}
