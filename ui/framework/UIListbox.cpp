// A scrolling list of text rows, each with a 64-bit value, that can be selected (one or several)
// and highlighted, kept sorted by text, reordered and deleted, and that reports its selection as
// texts joined with "%".
#include "ui/framework/UIListbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/CMyStringList.h"
#include "foundation/CStringHelpers.h"
#include "platform/coregraphics/CGContext.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"

namespace {

// The text is cut to 255 bytes and always terminated; null becomes an empty text.
void SetRowText(char (&to)[256], const char* text) { std::snprintf(to, sizeof to, "%s", text != nullptr ? text : ""); }

// The "%"-separated pieces of a list, without the empty ones.
std::vector<std::string> Pieces(const char* items) {
    std::vector<std::string> pieces;
    if (items == nullptr) return pieces;
    const char* start = items;
    for (const char* p = items;; ++p) {
        // The closing zero ends a piece just as "%" does, so a trailing "%" is optional: "A%%B%"
        // and "A%B" both give A and B.
        if (*p == '%' || *p == '\0') {
            if (p > start) pieces.emplace_back(start, static_cast<size_t>(p - start));
            if (*p == '\0') break;
            start = p + 1;
        }
    }
    return pieces;
}

}  // namespace

// The slots are made blank up to the capacity that the base class has already set. The
// constructing thread is remembered as the main thread, so the list has to be created there for
// onMainThread to tell the threads apart.
UIListbox::UIListbox(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                     UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle, UIStylePtr itemStyle,
                     UIStylePtr selectedItemStyle, UIStylePtr scrollbarStyle, int itemHeight, int itemSpacing,
                     int scrollbarWidth, int scrollbarSpacing, bool allowMultipleSelections, bool sorted)
    : UIRowList(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName), std::move(backgroundStyle),
                std::move(itemStyle), std::move(selectedItemStyle), std::move(scrollbarStyle), itemHeight, itemSpacing,
                scrollbarWidth, scrollbarSpacing, allowMultipleSelections, sorted),
      _items(static_cast<size_t>(_arrayCapacity), SListboxItem{}),
      _dragColor(UIHelpers::GetColor(UIColor::whiteColor(), 1.0f, 0.25f)),
      m_MainThread(std::this_thread::get_id()) {
    _scrollbarMinHeight = minimumHandleSize();
    createGestureHandlers();
}

// On the main thread the change runs at once; from another thread it is queued, and the caller
// returns before the rows have changed. The queued change holds only a weak pointer, so it is
// dropped when the list has gone by then. Callers capture texts as std::string because the
// caller's buffer may not live that long.
void UIListbox::onMainThread(std::function<void(UIListbox&)> change) {
    if (std::this_thread::get_id() == m_MainThread) {
        change(*this);
        return;
    }
    std::weak_ptr<UIView> self = weak_from_this();
    DispatchQueue::main().async([self, change = std::move(change)] {
        // The locked pointer keeps the list alive until the change has finished.
        if (std::shared_ptr<UIView> view = self.lock()) change(static_cast<UIListbox&>(*view));
    });
}

// Brings the values derived from the row count up to date: 12 rows of 30 make 360, which needs a
// scrollbar in a visible height of 300. Sorting is only asked for here and done at the next
// drawing or tap, so adding many rows costs one sort.
void UIListbox::rowsChanged() {
    _totalHeight = _numberOfItems * _lineHeight;
    _scrollbarVisible = _visibleHeight < _totalHeight;
    if (_sorted) _needsSort = true;
}

// The rows in use are the first _numberOfItems slots; _items itself is as long as the capacity, so
// its size is not the row count.
void UIListbox::appendItem(const char* text, int64_t value) {
    if (_numberOfItems == _arrayCapacity) {
        // Grows by a quarter, but by at least one slot: 100 becomes 125, while 3 would stay 3 by
        // integer division and becomes 4.
        _arrayCapacity = std::max(_arrayCapacity + 1, _arrayCapacity * 5 / 4);
        _items.resize(static_cast<size_t>(_arrayCapacity), SListboxItem{});
    }
    SListboxItem& item = _items[static_cast<size_t>(_numberOfItems++)];
    SetRowText(item.text, text);
    item.value = value;
    item.selected = false;
    item.highlighted = false;
    rowsChanged();
}

void UIListbox::addItem(const char* text, int64_t value) {
    onMainThread([text = std::string(text != nullptr ? text : ""), value](UIListbox& list) {
        list.appendItem(text.c_str(), value);
        list.setNeedsDisplay();
    });
}

// The values continue from the present row count: with 5 rows in the list the new ones get 5, 6, 7
// and so on. The rows are changed directly, not through onMainThread, so this belongs on the main
// thread. One redraw serves them all.
void UIListbox::addMultipleItems(const CMyStringList* list) {
    if (list == nullptr) return;
    const int first = _numberOfItems;
    for (int i = 0; i < list->Count(); ++i) appendItem(list->GetString(i), first + i);
    setNeedsDisplay();
}

void UIListbox::updateItemAtIndex(int index, const char* text, int64_t value) {
    onMainThread([index, text = std::string(text != nullptr ? text : ""), value](UIListbox& list) {
        // The index is checked when the change runs, not when it was asked for, since rows may
        // have been removed in between.
        if (!list.validIndex(index)) return;
        SListboxItem& item = list._items[static_cast<size_t>(index)];
        SetRowText(item.text, text.c_str());
        item.value = value;
        // A new text may belong elsewhere in the order.
        if (list._sorted) list._needsSort = true;
        list.setNeedsDisplay();
    });
}

// Only the text is replaced; the row's value, selection and highlight stay.
void UIListbox::renameItemAtIndex(int index, const char* text) {
    onMainThread([index, text = std::string(text != nullptr ? text : "")](UIListbox& list) {
        if (!list.validIndex(index)) return;
        SetRowText(list._items[static_cast<size_t>(index)].text, text.c_str());
        list.setNeedsDisplay();
    });
}

const char* UIListbox::getItemTextAtIndex(int index) const {
    return validIndex(index) ? _items[static_cast<size_t>(index)].text : nullptr;
}

// An index outside the rows gives -1, which a caller cannot tell from a row whose value is -1.
int64_t UIListbox::getItemValueAtIndex(int index) const {
    return validIndex(index) ? _items[static_cast<size_t>(index)].value : -1;
}

// Finds the first row whose text matches byte for byte, case included. A text longer than 255
// bytes finds nothing, because the rows hold cut texts.
int UIListbox::getItemIndexByName(const char* text) const {
    if (text == nullptr) return -1;
    for (int i = 0; i < _numberOfItems; ++i) {
        if (std::strcmp(_items[static_cast<size_t>(i)].text, text) == 0) return i;
    }
    return -1;
}

int UIListbox::getItemIndexByValue(int64_t value) const {
    for (int i = 0; i < _numberOfItems; ++i) {
        if (_items[static_cast<size_t>(i)].value == value) return i;
    }
    return -1;
}

// The capacity is kept, and every slot is blanked so that the slots beyond the rows stay zero.
void UIListbox::clearItems() {
    std::fill(_items.begin(), _items.end(), SListboxItem{});
    _numberOfItems = 0;
    _selectedIndex = -1;
    _firstItemIndex = 0;
    _topOffset = 0;
    setNeedsDisplay();
}

// Whole records by their text; equal texts keep no particular order. The library sort never
// reads outside the range it is given.
void UIListbox::sortItems(int first, int last) {
    // An empty list turns this into -1, and the next test then returns.
    if (last == kLastRow) last = _numberOfItems - 1;
    if (first < 0 || last >= _numberOfItems || first >= last) return;
    // The arguments are passed in reverse: row a goes first when b's text is the greater. Value,
    // selection and highlight travel with the text because whole records move.
    std::sort(_items.begin() + first, _items.begin() + last + 1, [](const SListboxItem& a, const SListboxItem& b) {
        return CStringHelpers::StringGreater(b.text, a.text);
    });
}

// Neither index is checked here; the callers make sure that both name rows.
void UIListbox::swapRows(int a, int b) {
    SListboxItem& x = _items[static_cast<size_t>(a)];
    SListboxItem& y = _items[static_cast<size_t>(b)];
    std::swap(x.text, y.text);
    std::swap(x.value, y.value);
    std::swap(x.selected, y.selected);
}

// The selection follows the moved row: with row 3 selected, rows 2 and 3 trade contents and
// _selectedIndex becomes 2. The top row has nowhere to go.
void UIListbox::moveSelectedUp() {
    if (!validIndex(_selectedIndex) || _selectedIndex == 0) return;
    swapRows(_selectedIndex - 1, _selectedIndex);
    --_selectedIndex;
    setNeedsDisplay();
}

void UIListbox::moveSelectedDown() {
    if (!validIndex(_selectedIndex) || _selectedIndex == _numberOfItems - 1) return;
    swapRows(_selectedIndex, _selectedIndex + 1);
    ++_selectedIndex;
    setNeedsDisplay();
}

// The rows below move up by one, so _selectedIndex keeps its number and now names the row that
// followed: deleting B from A, B, C leaves index 1 on C.
void UIListbox::deleteSelected() {
    if (!validIndex(_selectedIndex)) return;
    for (int i = _selectedIndex; i < _numberOfItems - 1; ++i) {
        SListboxItem& to = _items[static_cast<size_t>(i)];
        const SListboxItem& from = _items[static_cast<size_t>(i + 1)];
        std::memcpy(to.text, from.text, sizeof to.text);
        to.value = from.value;
        to.selected = from.selected;
    }
    // The slot left behind is zero, as every slot beyond the rows is.
    _items[static_cast<size_t>(_numberOfItems - 1)] = SListboxItem{};
    --_numberOfItems;
    // When the last row was deleted the selection steps back to the new last row; when it was the
    // only row, the index becomes -1.
    if (_selectedIndex >= _numberOfItems) {
        _selectedIndex = _numberOfItems - 1;
        if (_selectedIndex >= 0) _items[static_cast<size_t>(_selectedIndex)].selected = true;
    }
    setNeedsDisplay();
}

// Makes this the only selected row, clearing the flags of all others, and scrolls to it where
// needed. It sets no control value and does not call the controller; handleSingleTap does both
// itself.
void UIListbox::setSelectedIndex(int index) {
    onMainThread([index](UIListbox& list) {
        for (int i = 0; i < list._numberOfItems; ++i) list._items[static_cast<size_t>(i)].selected = false;
        // An index past the rows selects nothing and leaves no stale number behind.
        list._selectedIndex = index < list._numberOfItems ? std::max(index, -1) : -1;
        if (list._selectedIndex >= 0) {
            list._items[static_cast<size_t>(list._selectedIndex)].selected = true;
            // A row already on the page causes no scrolling. Otherwise it is put near the middle,
            // without passing the last full page: with 100 rows and 10 to a page, row 50 puts row
            // 45 first, and row 98 puts row 90 first instead of 93.
            if (index < list._firstItemIndex || index > list._firstItemIndex + list._itemsPerPage) {
                list.setFirstItemIndex(
                    std::min(std::max(index - list._itemsPerPage / 2, 0), list._numberOfItems - list._itemsPerPage));
            }
        }
        list.setNeedsDisplay();
    });
}

// Only the row named by _selectedIndex loses its flag; rows flagged one by one through
// setItemSelectedAtIndex keep theirs.
void UIListbox::clearSelectedIndex() {
    onMainThread([](UIListbox& list) {
        if (list.validIndex(list._selectedIndex))
            list._items[static_cast<size_t>(list._selectedIndex)].selected = false;
        list._selectedIndex = -1;
        list.setNeedsDisplay();
    });
}

// Changes the row's flag alone. _selectedIndex stays as it is, since with multiple selections the
// flags are what counts.
void UIListbox::setItemSelectedAtIndex(int index, bool selected) {
    onMainThread([index, selected](UIListbox& list) {
        if (!list.validIndex(index)) return;
        list._items[static_cast<size_t>(index)].selected = selected;
        list.setNeedsDisplay();
    });
}

void UIListbox::toggleItemSelectedAtIndex(int index) {
    onMainThread([index](UIListbox& list) {
        if (!list.validIndex(index)) return;
        list._items[static_cast<size_t>(index)].selected = !list._items[static_cast<size_t>(index)].selected;
        list.setNeedsDisplay();
    });
}

bool UIListbox::isItemSelectedAtIndex(int index) const {
    return validIndex(index) && _items[static_cast<size_t>(index)].selected;
}

bool UIListbox::isItemHighlightedAtIndex(int index) const {
    return validIndex(index) && _items[static_cast<size_t>(index)].highlighted;
}

// The member pointer picks which flag is read, so selection and highlight share this loop. Each
// text is followed by "%", the last one too: rows A and C give "A%C%", and no flagged row gives an
// empty string.
std::string UIListbox::joinedTexts(bool SListboxItem::*flag) const {
    std::string out;
    for (int i = 0; i < _numberOfItems; ++i) {
        if (_items[static_cast<size_t>(i)].*flag) out.append(_items[static_cast<size_t>(i)].text).push_back('%');
    }
    return out;
}

std::string UIListbox::getSelectedItems() const { return joinedTexts(&SListboxItem::selected); }

std::string UIListbox::getHighlightList() const { return joinedTexts(&SListboxItem::highlighted); }

void UIListbox::getSelectedItemsText(char* buffer, int maxLength) const {
    CopyText(getSelectedItems(), buffer, maxLength);
}

// The flag is cleared on every row first, so null or an empty list leaves none set. A piece
// without a matching row is ignored, and of several rows with equal text only the first is
// flagged.
void UIListbox::flagPieces(const char* items, bool SListboxItem::*flag) {
    for (int i = 0; i < _numberOfItems; ++i) _items[static_cast<size_t>(i)].*flag = false;
    for (const std::string& piece : Pieces(items)) {
        const int index = getItemIndexByName(piece.c_str());
        if (index >= 0) _items[static_cast<size_t>(index)].*flag = true;
    }
    setNeedsDisplay();
}

// The rows are selected by flag alone, with no current row, so moving and deleting the selected
// row do nothing until an index is set again.
void UIListbox::setSelectedItems(const char* items) {
    _selectedIndex = -1;
    flagPieces(items, &SListboxItem::selected);
}

void UIListbox::setHighlightList(const char* items) { flagPieces(items, &SListboxItem::highlighted); }

int UIListbox::findItemIndexFromPoint(CGPoint point) const { return findRowFromPoint(point, _numberOfItems); }

void UIListbox::handleSingleTap(CGPoint point) {
    // A tap before the next drawing finds the rows where that drawing will put them.
    sortIfNeeded();
    const int index = findItemIndexFromPoint(point);
    // A tap beside the rows changes nothing, and the controller is not told.
    if (index < 0) return;
    if (_allowMultipleSelections) {
        // With multiple selections the control value is left alone; the controller can read the
        // choice from getSelectedItems.
        toggleItemSelectedAtIndex(index);
    } else if (index != _selectedIndex) {
        setSelectedIndex(index);
        setControlValue(static_cast<float>(index));
    } else {
        // The selected row stays selected, and the editor hears -1: the tap asks for no row.
        _items[static_cast<size_t>(index)].selected = false;
        _selectedIndex = -1;
        setControlValue(-1.0f);
        // Restoring the row comes after the value was set to -1. Since the row is current again, a
        // further tap on it takes this same branch.
        setSelectedIndex(index);
    }
    // Called last, so that the controller finds the selection and the value already changed.
    if (_controller != nullptr) _controller->onControlValueChanged(this);
}

// The source is recognised by its exact class name, so a control reporting another name is
// refused, as is null.
bool UIListbox::canDragFrom(UIBaseControl* control) {
    return control != nullptr && std::strcmp(control->className(), "UIPresetListbox") == 0;
}

void UIListbox::dragBegan(UIBaseControl*, CGPoint point) {
    const int index = findItemIndexFromPoint(point);
    // A redraw is needed only when the finger has come over another row.
    if (index == _dragIndex) return;
    _dragIndex = index;
    setNeedsDisplay();
}

// The target row is handed over before it is reset, and it can be -1 when the drag ended over no
// row. A null control just removes the mark.
void UIListbox::dragEnded(UIBaseControl* control) {
    if (control != nullptr && _controller != nullptr) {
        _controller->onPresetDragged(control->getDraggedItemIndex(), this, _dragIndex);
    }
    _dragIndex = -1;
    setNeedsDisplay();
}

void UIListbox::sortIfNeeded() {
    if (!_needsSort) return;
    sortItems(0, kLastRow);
    _needsSort = false;
}

void UIListbox::drawRect(CGRect) {
    // Rows are drawn by index, so the order must be settled first.
    sortIfNeeded();
    if (_backgroundStyle) _backgroundStyle->drawText("", bounds());
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    CGContextSaveGState(c);
    CGContextClipToRect(c, _innerRect);
    // Two rows beyond a page's count are included because scrolling can leave rows cut at both
    // edges; the clip hides what sticks out. With row 3 first and 10 to a page this draws rows 3
    // to 14, or stops at the last row.
    const int last = std::min(_numberOfItems - 1, _firstItemIndex + _itemsPerPage + 1);
    for (int i = std::max(0, _firstItemIndex); i <= last; ++i) {
        const SListboxItem& item = _items[static_cast<size_t>(i)];
        const UIStylePtr& style = item.selected ? _selectedItemStyle : _itemStyle;
        if (!style) continue;
        if (item.highlighted) {
            style->drawTextWithStyle(item.text, rowRect(i), 2);
        } else {
            style->drawText(item.text, rowRect(i));
        }
    }
    // Drawn after the rows so that the mark lies over the target row, yet still inside the clip.
    if (validIndex(_dragIndex)) UIHelpers::drawRectangle(rowRect(_dragIndex), 0, _dragColor);
    CGContextRestoreGState(c);
    // The clip has been lifted by now, so the scrollbar is not cut to the inner rectangle. Its
    // track is worked out anew at each drawing.
    _scrollbarRect = scrollbarTrack();
    drawScrollbar(_numberOfItems);
}
