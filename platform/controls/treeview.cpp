// SPDX-License-Identifier: MIT
// The tree view (WC_TREEVIEWW) on a QTreeWidget. Items are named by handles
// handed out once and never reused. An item shows an expand button exactly
// when it has children. Every expansion and collapse, by the user or by
// TVM_EXPAND, reaches the dialog as TVN_ITEMEXPANDED; the dialog may change
// the item's children while it handles it. An item's picture is its selected
// image while it is the selected item, its normal image otherwise. Only the
// selected item is drawn as such: with nothing selected no item carries the
// highlight, the selected picture or the focus frame, so what the user sees
// selected is always what TVGN_CARET answers.
#include <QFocusEvent>
#include <QIcon>
#include <QPixmap>
#include <QTreeWidget>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/controls/internal/control_classes.h"
#include "platform/controls/internal/imagelist_object.h"
#include "platform/controls/internal/text_collation.h"
#include "platform/controls/internal/treeview.h"

namespace {

// Data roles on column 0 of each item. TREE_SHOWN_IMAGE_ROLE takes Qt::UserRole + 3, so a new role
// needs a number beyond that.
const int kHandleRole = Qt::UserRole;
const int kImageRole = Qt::UserRole + 1;
const int kSelectedImageRole = Qt::UserRole + 2;

// A tree that, taking the focus with nothing selected, leaves the keyboard's
// item unset instead of putting it (and its focus frame) on the first item.
// The first arrow key then selects the first item.
class FolderTreeWidget : public QTreeWidget {
  public:
    using QTreeWidget::QTreeWidget;

    // No focus frame on an item that is not selected.
    void dropUnselectedCurrent() {
        // NoUpdate moves only the current index and leaves the selection as it is. With something
        // selected nothing happens, so repeated calls do no harm.
        if (selectedItems().isEmpty() && currentIndex().isValid())
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }

  protected:
    void focusInEvent(QFocusEvent* event) override {
        // The base class goes first because it is what may make the first item current; the call
        // after it takes that back.
        QTreeWidget::focusInEvent(event);
        dropUnselectedCurrent();
    }
};

// Qt owns the items; this class keeps a map from handle numbers to them. Messages turn a handle
// into an item through ItemOf and back through HandleOf, and the widget's signals lead to the
// notifications and the icon changes. Whatever removes an item must take it out of the map too, or
// ItemOf would return a dangling pointer.
class TreeViewControl : public WindowObject {
  public:
    explicit TreeViewControl(const ControlCreateParams& p)
        : WindowObject(p.className, p.parent, p.id, p.style, p.exStyle) {
        tree_ = new FolderTreeWidget(p.parentWidget);
        tree_->setGeometry(p.geometry);
        tree_->setColumnCount(1);
        tree_->setHeaderHidden(true);
        tree_->setSelectionMode(QAbstractItemView::SingleSelection);
        tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree_->setUniformRowHeights(true);
        tree_->setDragEnabled(false);
        // Without TVS_HASBUTTONS the user cannot open or close items; TVM_EXPAND still can, as it
        // calls setExpanded itself.
        tree_->setItemsExpandable(p.style & TVS_HASBUTTONS);
        // Top-level items get their buttons only when both styles are set.
        tree_->setRootIsDecorated((p.style & TVS_HASBUTTONS) && (p.style & TVS_LINESATROOT));
        tree_->setFrameShape((p.style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
        tree_->setFocusPolicy(Qt::StrongFocus);
        tree_->setVisible(p.style & WS_VISIBLE);
        setWidget(tree_);
        applyText(p.text);

        // The widget may outlive this object by a moment: go through the handle.
        HWND self = handle();
        // Fires for the user's clicks and for setExpanded in Expand alike, so this is the one
        // place expansions are reported from and Expand must not notify by itself.
        QObject::connect(tree_, &QTreeWidget::itemExpanded, tree_, [self](QTreeWidgetItem* item) {
            if (TreeViewControl* tree = Live(self))
                tree->NotifyExpanded(item, TVE_EXPAND);
        });
        QObject::connect(tree_, &QTreeWidget::itemCollapsed, tree_, [self](QTreeWidgetItem* item) {
            if (TreeViewControl* tree = Live(self))
                tree->NotifyExpanded(item, TVE_COLLAPSE);
        });
        // Qt reports the current item and the selection through separate signals. Selected()
        // depends on both, so either one may change its answer and both lead to SelectionChanged,
        // which may run twice for one click without harm.
        QObject::connect(tree_, &QTreeWidget::currentItemChanged, tree_, [self] {
            if (TreeViewControl* tree = Live(self))
                tree->SelectionChanged();
        });
        QObject::connect(tree_, &QTreeWidget::itemSelectionChanged, tree_, [self] {
            if (TreeViewControl* tree = Live(self)) {
                // Done before the icons are brought up to date. Dropping the current item can
                // itself raise currentItemChanged and run SelectionChanged once more inside this
                // call.
                tree->tree_->dropUnselectedCurrent();
                tree->SelectionChanged();
            }
        });
    }

    // The tree a handle names while it lives; null once it is gone.
    static TreeViewControl* Live(HWND window) {
        // The cast holds only for handles of tree views; the callers here pass the handle captured
        // in the constructor.
        return static_cast<TreeViewControl*>(WindowOnUiThread(window));
    }

    // The window text shows nowhere; screen readers take it as the control's name.
    void paintText(const std::wstring& text) override {
        tree_->setAccessibleName(QString::fromStdWString(text));
    }

    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        switch (message) {
        case TVM_INSERTITEMW:
            *result = (LRESULT)Insert(reinterpret_cast<const TVINSERTSTRUCTW*>(lParam));
            return true;
        case TVM_DELETEITEM:
            *result = Delete(reinterpret_cast<HTREEITEM>(lParam));
            return true;
        case TVM_GETITEMW:
            *result = GetItem(reinterpret_cast<TVITEMW*>(lParam));
            return true;
        case TVM_SETITEMW:
            *result = SetItem(reinterpret_cast<const TVITEMW*>(lParam));
            return true;
        case TVM_GETNEXTITEM:
            *result = (LRESULT)HandleOf(Next((UINT)wParam, reinterpret_cast<HTREEITEM>(lParam)));
            return true;
        case TVM_EXPAND:
            *result = Expand((UINT)wParam, ItemOf(reinterpret_cast<HTREEITEM>(lParam)));
            return true;
        case TVM_SELECTITEM:
            *result = Select((UINT)wParam, reinterpret_cast<HTREEITEM>(lParam));
            return true;
        case TVM_SETIMAGELIST:
            *result = (LRESULT)SetImageList(reinterpret_cast<HIMAGELIST>(lParam));
            return true;
        case TVM_GETCOUNT:
            *result = (LRESULT)items_.size();
            return true;
        default:
            return false;
        }
    }

  private:
    static bool IsRootHandle(HTREEITEM handle) { return !handle || handle == TVI_ROOT; }

    // Looks the number up without dereferencing it, so a deleted item's handle, null and the TVI_
    // values all give null.
    QTreeWidgetItem* ItemOf(HTREEITEM handle) const {
        auto found = items_.find(reinterpret_cast<uintptr_t>(handle));
        return found == items_.end() ? nullptr : found->second;
    }

    static HTREEITEM HandleOf(QTreeWidgetItem* item) {
        return item ? reinterpret_cast<HTREEITEM>(item->data(0, kHandleRole).value<quintptr>())
                    : nullptr;
    }

    // ---- Children of an item; the null item stands for the top level ----
    int ChildCount(QTreeWidgetItem* parent) const {
        return parent ? parent->childCount() : tree_->topLevelItemCount();
    }
    // Answers null one step off either end, which lets Next ask for the neighbour of the first or
    // last item without a check of its own.
    QTreeWidgetItem* Child(QTreeWidgetItem* parent, int index) const {
        if (index < 0 || index >= ChildCount(parent))
            return nullptr;
        return parent ? parent->child(index) : tree_->topLevelItem(index);
    }
    int IndexOf(QTreeWidgetItem* item) const {
        QTreeWidgetItem* parent = item->parent();
        return parent ? parent->indexOfChild(item) : tree_->indexOfTopLevelItem(item);
    }

    // A null or TVI_ROOT parent means the top level. A parent handle that names no item fails the
    // insertion instead of falling back to the top level.
    HTREEITEM Insert(const TVINSERTSTRUCTW* insert) {
        if (!insert)
            return nullptr;
        QTreeWidgetItem* parent = nullptr;
        if (!IsRootHandle(insert->hParent) && !(parent = ItemOf(insert->hParent)))
            return nullptr;
        const TVITEMW& tv = insert->item;
        QString text = (tv.mask & TVIF_TEXT) ? QStringFromWide(tv.pszText) : QString();

        int count = ChildCount(parent);
        // The end is the default place. It also serves TVI_LAST, a null hInsertAfter and handles
        // that name no item.
        int row = count;
        if (insert->hInsertAfter == TVI_FIRST) {
            row = 0;
        } else if (insert->hInsertAfter == TVI_SORT) {
            row = 0;
            // Stops at the first sibling that sorts after the text, so equal texts keep their
            // order of insertion. With siblings a and c, a new B goes to row 1, as case counts
            // only between texts otherwise equal. The result is a sorted level only if the
            // siblings were in order before.
            while (row < count && CompareControlTexts(Child(parent, row)->text(0), text) <= 0)
                ++row;
        } else if (QTreeWidgetItem* after = ItemOf(insert->hInsertAfter)) {
            // A sibling to insert after must have the same parent; otherwise its row would mean
            // nothing here and the item goes to the end.
            if (after->parent() == parent)
                row = IndexOf(after) + 1;
        }

        auto* item = new QTreeWidgetItem();
        item->setText(0, text);
        // The counter only moves forward, so a handle kept after its item was deleted does not
        // come to name a newer one.
        uintptr_t handle = nextHandle_++;
        item->setData(0, kHandleRole, QVariant::fromValue<quintptr>(handle));
        // An image the caller does not give counts as index 0, so the item shows the list's first
        // picture rather than none.
        item->setData(0, kImageRole, (tv.mask & TVIF_IMAGE) ? tv.iImage : 0);
        item->setData(0, kSelectedImageRole,
                      (tv.mask & TVIF_SELECTEDIMAGE) ? tv.iSelectedImage : 0);
        // Entered before the item joins the tree, so that a signal raised by the insertion can
        // already resolve its handle.
        items_[handle] = item;
        if (parent)
            parent->insertChild(row, item);
        else
            tree_->insertTopLevelItem(row, item);
        UpdateIcon(item);
        return reinterpret_cast<HTREEITEM>(handle);
    }

    // Walks the whole subtree, because deleting an item deletes its descendants as well and their
    // handles would be left pointing at freed memory.
    void Forget(QTreeWidgetItem* item) {
        items_.erase(reinterpret_cast<uintptr_t>(HandleOf(item)));
        for (int i = 0; i < item->childCount(); ++i)
            Forget(item->child(i));
    }

    BOOL Delete(HTREEITEM handle) {
        if (IsRootHandle(handle)) {
            // Emptied before the tree for the same reason as in the single-item case.
            // iconSelected_ may keep an old number, which does no harm: ItemOf finds nothing for
            // it.
            items_.clear();
            tree_->clear();
            return TRUE;
        }
        QTreeWidgetItem* item = ItemOf(handle);
        if (!item)
            return FALSE;
        // Handles go first, so that nothing the removal sets off finds the item.
        Forget(item);
        // The item's destructor takes it out of its parent or the tree and deletes its children.
        delete item;
        return TRUE;
    }

    BOOL GetItem(TVITEMW* tv) const {
        QTreeWidgetItem* item = tv ? ItemOf(tv->hItem) : nullptr;
        if (!item)
            return FALSE;
        if ((tv->mask & TVIF_TEXT) && tv->pszText && tv->cchTextMax > 0) {
            std::wstring text = item->text(0).toStdWString();
            // Cuts the text to leave room for the NUL: with cchTextMax 4, Folder comes back as
            // Fol. A text cut short is not reported as a failure.
            size_t n = std::min(text.size(), (size_t)tv->cchTextMax - 1);
            text.copy(tv->pszText, n);
            tv->pszText[n] = L'\0';
        }
        if (tv->mask & TVIF_IMAGE)
            tv->iImage = item->data(0, kImageRole).toInt();
        if (tv->mask & TVIF_SELECTEDIMAGE)
            tv->iSelectedImage = item->data(0, kSelectedImageRole).toInt();
        // Worked out from the actual children, not from anything the caller stored.
        if (tv->mask & TVIF_CHILDREN)
            tv->cChildren = item->childCount() > 0 ? 1 : 0;
        return TRUE;
    }

    // Changes only the fields named in the mask. A new text does not move the item, even if it was
    // inserted with TVI_SORT, and a null pszText with TVIF_TEXT empties the text.
    BOOL SetItem(const TVITEMW* tv) {
        QTreeWidgetItem* item = tv ? ItemOf(tv->hItem) : nullptr;
        if (!item)
            return FALSE;
        if (tv->mask & TVIF_TEXT)
            item->setText(0, QStringFromWide(tv->pszText));
        if (tv->mask & TVIF_IMAGE)
            item->setData(0, kImageRole, tv->iImage);
        if (tv->mask & TVIF_SELECTEDIMAGE)
            item->setData(0, kSelectedImageRole, tv->iSelectedImage);
        // Needed because the icon is a copy chosen from the image indexes, so new indexes show
        // only after this.
        UpdateIcon(item);
        return TRUE;
    }

    QTreeWidgetItem* Selected() const {
        QTreeWidgetItem* current = tree_->currentItem();
        // Qt may keep a current item that is not selected; such an item does not count as selected
        // here.
        return current && current->isSelected() ? current : nullptr;
    }

    // TVGN_ROOT and TVGN_CARET ignore the handle. The other relations need one that names an item,
    // except that TVGN_CHILD also takes null or TVI_ROOT and then gives the first top-level item.
    QTreeWidgetItem* Next(UINT relation, HTREEITEM handle) const {
        QTreeWidgetItem* item = ItemOf(handle);
        switch (relation) {
        case TVGN_ROOT:
            return Child(nullptr, 0);
        case TVGN_CARET:
            return Selected();
        case TVGN_CHILD:
            if (IsRootHandle(handle))
                return Child(nullptr, 0);
            return item ? Child(item, 0) : nullptr;
        case TVGN_NEXT:
            // For a top-level item parent() is null, which Child and IndexOf read as the top
            // level, so siblings work the same at every depth.
            return item ? Child(item->parent(), IndexOf(item) + 1) : nullptr;
        case TVGN_PREVIOUS:
            return item ? Child(item->parent(), IndexOf(item) - 1) : nullptr;
        case TVGN_PARENT:
            // Null for a top-level item; TVI_ROOT is not returned as a parent.
            return item ? item->parent() : nullptr;
        default:
            return nullptr;
        }
    }

    // Expanding needs children to show; an item already in the asked state is
    // left as it is, without a notification.
    BOOL Expand(UINT action, QTreeWidgetItem* item) {
        if (!item)
            return FALSE;
        bool expand;
        // Only the two low bits count: 1 collapses, 2 expands, 3 switches to the other state, and
        // 0 is refused.
        switch (action & 3) {
        case TVE_EXPAND:
            expand = true;
            break;
        case TVE_COLLAPSE:
            expand = false;
            break;
        case TVE_EXPAND | TVE_COLLAPSE:
            expand = !item->isExpanded();
            break;
        default:
            return FALSE;
        }
        // Also stops a toggle on an item without children, since that would come out as an
        // expansion.
        if (expand && item->childCount() == 0)
            return FALSE;
        if (item->isExpanded() != expand)
            item->setExpanded(expand);
        return TRUE;
    }

    BOOL Select(UINT relation, HTREEITEM handle) {
        if (relation != TVGN_CARET)
            return FALSE;
        if (IsRootHandle(handle)) {
            // Both are cleared, since a current item left behind could keep the focus frame and a
            // selection left behind the highlight.
            tree_->setCurrentItem(nullptr);
            tree_->clearSelection();
            return TRUE;
        }
        QTreeWidgetItem* item = ItemOf(handle);
        if (!item)
            return FALSE;
        tree_->setCurrentItem(item);
        // Scrolling may make Qt open closed parents to show the item; those expansions notify the
        // dialog like any other.
        tree_->scrollToItem(item);
        return TRUE;
    }

    // Returns the list set before and destroys neither. The icons are built from the pictures
    // here, so they outlast the list. Null or a handle of no live list leaves the tree without
    // icons, though the handle is still remembered for the next call.
    HIMAGELIST SetImageList(HIMAGELIST list) {
        HIMAGELIST previous = imageList_;
        imageList_ = list;
        icons_.clear();
        QSize size(0, 0);
        if (auto images = ImagesOfList(list)) {
            for (const QImage& image : *images) {
                icons_.push_back(QIcon(QPixmap::fromImage(image)));
                // Grows to the largest width and height among the pictures, so none is scaled
                // down.
                size = size.expandedTo(image.size());
            }
        }
        // With no pictures the size stays 0 by 0 and the earlier icon size is kept.
        if (!size.isEmpty())
            tree_->setIconSize(size);
        // Every item holds its own copy of an icon, so each one must be redone from the new list.
        for (auto& entry : items_)
            UpdateIcon(entry.second);
        return previous;
    }

    void UpdateIcon(QTreeWidgetItem* item) {
        if (!item)
            return;
        // Item numbers start at 1, so a null iconSelected_ matches no item and all show their
        // normal image.
        bool selected = HandleOf(item) == iconSelected_;
        int index = item->data(0, selected ? kSelectedImageRole : kImageRole).toInt();
        // An index outside the list, or any index with no list set, shows no picture and records
        // -1 for the shown-image role.
        bool shown = index >= 0 && index < (int)icons_.size();
        item->setIcon(0, shown ? icons_[index] : QIcon());
        item->setData(0, TREE_SHOWN_IMAGE_ROLE, shown ? index : -1);
    }

    // The selected picture follows the selected item, the one TVGN_CARET names.
    void SelectionChanged() {
        QTreeWidgetItem* before = ItemOf(iconSelected_);
        QTreeWidgetItem* now = Selected();
        // Must be set before the two updates, because UpdateIcon compares against it to choose
        // between the images. The old item may be gone by now; ItemOf then gives null and
        // UpdateIcon skips it.
        iconSelected_ = HandleOf(now);
        UpdateIcon(before);
        UpdateIcon(now);
    }

    void NotifyExpanded(QTreeWidgetItem* item, UINT action) {
        // Lives on the stack, so the receiver may use the pointer only during the notification.
        NMTREEVIEWW info = {};
        info.hdr.code = TVN_ITEMEXPANDEDW;
        info.action = action;
        // Names the fields of itemNew that are filled in; itemOld and ptDrag stay zero.
        info.itemNew.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        info.itemNew.hItem = HandleOf(item);
        info.itemNew.iImage = item->data(0, kImageRole).toInt();
        info.itemNew.iSelectedImage = item->data(0, kSelectedImageRole).toInt();
        NotifyParent(this, &info.hdr);
    }

    FolderTreeWidget* tree_;
    // Holds exactly the items in the tree; TVM_GETCOUNT answers with its size, nested items
    // included.
    std::unordered_map<uintptr_t, QTreeWidgetItem*> items_;
    // Starts at 1 because 0 would be the null handle, which means failure or the top level.
    uintptr_t nextHandle_ = 1;
    // The item drawn with its selected image, kept as a handle and not a pointer so that it may
    // outlive the item.
    HTREEITEM iconSelected_ = nullptr;
    HIMAGELIST imageList_ = nullptr;
    // One icon for each picture, at the same index as in the image list.
    std::vector<QIcon> icons_;
};

} // namespace

WindowObject* CreateTreeViewControl(const ControlCreateParams& params) {
    return new TreeViewControl(params);
}
