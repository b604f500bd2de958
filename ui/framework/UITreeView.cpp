// A scrolling list of two-level entries, a parent and its children, that the editor uses for
// categories with sub-categories: a parent with children shows a "+" or "-" box that folds them in
// and out; rows can be selected (one or several) and highlighted, exchanged as names joined with
// "%".
#include "ui/framework/UITreeView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "foundation/CMyStringList.h"
#include "foundation/CStringHelpers.h"
#include "platform/coregraphics/CGContext.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"

UITreeView::UITreeView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                       UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle,
                       UIStylePtr itemStyle, UIStylePtr selectedItemStyle, UIStylePtr scrollbarStyle, int itemHeight,
                       int itemSpacing, int scrollbarWidth, int scrollbarSpacing, bool allowMultipleSelections,
                       bool sorted)
    : UIRowList(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName), std::move(backgroundStyle),
                std::move(itemStyle), std::move(selectedItemStyle), std::move(scrollbarStyle), itemHeight, itemSpacing,
                scrollbarWidth, scrollbarSpacing, allowMultipleSelections, sorted) {
    // minimumHandleSize() calls the virtual scrollVariant(), which resolves for UITreeView in this
    // body but would not in a base class constructor.
    _scrollbarMinHeight = minimumHandleSize();
    _items.reserve(10);
    createGestureHandlers();
}

// The view owns its nodes through unique pointers, so the plain pointers between parents and
// children stay valid when the vector grows or is sorted.
void UITreeView::appendNode(const char* path, int64_t value) {
    _items.push_back(std::make_unique<UITreeNode>(path, value, this));
}

void UITreeView::addItem(const char* path, int64_t value) {
    appendNode(path, value);
    // Sorting waits for the next prepareRows(), so many additions in a row cost one sort.
    // Positions in _items can change at that point.
    if (_sorted) _needsSort = true;
    setCalculateRects();
}

// Each entry's value is its position in the list. "Bass", "\Deep", "Lead\Soft" gives Bass with 0,
// Bass\Deep with 1, then, if no Lead is found, a Lead with 2 ahead of Lead\Soft, also with 2.
void UITreeView::addMultipleItems(const CMyStringList* list) {
    if (list == nullptr) return;
    std::string last;  // the name of the last entry that did not start with a backslash
    bool haveLast = false;
    for (int i = 0; i < list->Count(); ++i) {
        const std::string text = list->GetString(i);
        std::string path = text;
        const bool child = !text.empty() && text[0] == '\\';
        if (child && haveLast) {
            path = last + text;
        } else if (const size_t slash = text.find('\\'); slash != std::string::npos && slash > 0) {
            const std::string parent = text.substr(0, slash);
            // The parent has to be in _items before the child is constructed, because the
            // constructor looks it up there.
            if (findItem(parent.c_str()) == nullptr) appendNode(parent.c_str(), i);
        }
        appendNode(path.c_str(), i);
        if (!child) {
            last = _items.back()->getText();
            haveLast = true;
        }
    }
    // Unlike addItem, a list added in one go is sorted whatever _sorted says.
    _needsSort = true;
    setCalculateRects();
}

void UITreeView::updateItemAtIndex(int index, const char* text, int64_t value) {
    if (!validIndex(index)) return;
    _items[static_cast<size_t>(index)]->setText(text != nullptr ? text : "");
    _items[static_cast<size_t>(index)]->setValue(value);
    if (_sorted) _needsSort = true;
    setNeedsDisplay();
}

void UITreeView::renameItemAtIndex(int index, const char* text) {
    if (!validIndex(index)) return;
    _items[static_cast<size_t>(index)]->setText(text != nullptr ? text : "");
    if (_sorted) _needsSort = true;
    setNeedsDisplay();
}

UITreeNode* UITreeView::getItemAtIndex(int index) const {
    return validIndex(index) ? _items[static_cast<size_t>(index)].get() : nullptr;
}

UITreeNode* UITreeView::findItem(const char* text) const {
    for (const auto& node : _items) {
        if (CStringHelpers::ContainsSubstring(node->getText().c_str(), text, false)) return node.get();
    }
    return nullptr;
}

int UITreeView::indexOfItem(const UITreeNode* node) const {
    for (size_t i = 0; i < _items.size(); ++i) {
        if (_items[i].get() == node) return static_cast<int>(i);
    }
    return -1;
}

// The row list and the indexes are reset along with the nodes, since they are positions in _items
// and would point past its end.
void UITreeView::clearItems() {
    _items.clear();
    _visibleItemIndexes.clear();
    _selectedIndex = -1;
    _firstItemIndex = 0;
    _topOffset = 0;
    setCalculateRects();
}

void UITreeView::setSelectedIndex(int index) {
    // Every node is deselected first, which leaves at most one selected. An index out of range,
    // such as -1, selects nothing, and selecting a child unfolds its parent through setSelected.
    for (const auto& node : _items) node->setSelected(false);
    _selectedIndex = validIndex(index) ? index : -1;
    if (_selectedIndex >= 0) _items[static_cast<size_t>(_selectedIndex)]->setSelected(true);
    setNeedsDisplay();
}

void UITreeView::clearSelectedIndex() {
    // getItemAtIndex answers null for -1, so nothing happens when no index is set. Nodes selected
    // by toggling or by name keep their state.
    if (UITreeNode* node = getItemAtIndex(_selectedIndex)) node->setSelected(false);
    _selectedIndex = -1;
}

// Each name is followed by "%", the last one too: "Bass%Lead%". NamedNodes reads that form back.
std::string UITreeView::joinedNames(bool (UITreeNode::*flag)() const) const {
    std::string out;
    for (const auto& node : _items) {
        if ((node.get()->*flag)()) out.append(node->getText()).push_back('%');
    }
    return out;
}

std::string UITreeView::getSelectedItems() const { return joinedNames(&UITreeNode::isSelected); }

std::string UITreeView::getHighlightList() const { return joinedNames(&UITreeNode::highlighted); }

void UITreeView::getSelectedItemsText(char* buffer, int maxLength) const {
    CopyText(getSelectedItems(), buffer, maxLength);
}

namespace {

// The nodes named by the "%"-separated pieces, the first of each name.
std::vector<UITreeNode*> NamedNodes(const std::vector<std::unique_ptr<UITreeNode>>& nodes, const char* items) {
    std::vector<UITreeNode*> named;
    if (items == nullptr) return named;
    std::string list = items;
    size_t start = 0;
    // The start may equal the length, as after a trailing "%"; the piece is then empty and
    // skipped. When no "%" is left, start moves to one past the length and the loop ends.
    while (start <= list.size()) {
        size_t end = list.find('%', start);
        if (end == std::string::npos) end = list.size();
        const std::string piece = list.substr(start, end - start);
        if (!piece.empty()) {
            for (const auto& node : nodes) {
                if (node->getText() == piece) {
                    named.push_back(node.get());
                    break;
                }
            }
        }
        start = end + 1;
    }
    return named;
}

}  // namespace

void UITreeView::setSelectedItems(const char* items) {
    for (const auto& node : _items) node->setSelected(false);
    // One index cannot stand for several nodes, so it is cleared even when a single name is given.
    _selectedIndex = -1;
    for (UITreeNode* node : NamedNodes(_items, items)) node->setSelected(true);
    setNeedsDisplay();
}

void UITreeView::setHighlightList(const char* items) {
    for (const auto& node : _items) node->setHighlighted(false);
    for (UITreeNode* node : NamedNodes(_items, items)) node->setHighlighted(true);
    setNeedsDisplay();
}

void UITreeView::setTopOffset(int offset) {
    // The lower bound is held at 0 or less because std::clamp requires its bounds in order, and
    // content shorter than the view would make it positive.
    offset = std::clamp(offset, std::min(lowestTopOffset(), 0), 0);
    if (offset == _topOffset) return;
    _topOffset = offset;
    // At a line height of 22 an offset of -50 gives 2.27 and so row 2. Rounding down keeps a row
    // that is partly scrolled off among those drawn.
    _firstItemIndex = static_cast<int32_t>(std::floor(-static_cast<double>(offset) / _lineHeight));
    setCalculateRects();
}

void UITreeView::setFirstItemIndex(int index) {
    if (index == _firstItemIndex) return;
    // With 500 points of content, 200 shown and a line height of 22, the highest index is 300 / 22
    // = 13; asking for 20 gives 13 and an offset of -286.
    _firstItemIndex = std::clamp(index, 0, std::max(0, (_totalHeight - _visibleHeight) / _lineHeight));
    _topOffset = -_firstItemIndex * _lineHeight;
    setCalculateRects();
}

void UITreeView::setCalculateRects() {
    // Only a mark is set here; the layout itself runs in the next prepareRows(), however many
    // changes come before it.
    _recalculateRects = true;
    setNeedsDisplay();
}

// The rows are laid out top-level node by node, each followed by its shown children; the
// visible rows are listed in that order, the order they are shown in, so that a page of them
// is what lies on the page.
void UITreeView::calculateRects() {
    const double x = std::floor(_innerRect.origin.x + _itemSpacing);
    const double right = _scrollbarVisible ? _innerRect.origin.x + _innerRect.size.width - _scrollbarWidth
                                           : _innerRect.origin.x + _innerRect.size.width;
    const double width = std::floor(right - _itemSpacing) - x;
    // The offset is part of every row's y, so a scroll requires a new layout, and a tap can be
    // compared with the rectangles directly.
    double y = std::floor(_innerRect.origin.y + _topOffset);
    std::vector<UITreeNode*> laidOut;
    for (const auto& node : _items) {
        // A node whose parent part found no node has no row, and takes no room.
        if (node->parent() == nullptr && node->visible()) {
            y = node->setItemRect(CGRectMake(x, y, width, _itemHeight), _itemSpacing, &laidOut);
        }
    }
    // The layout yields nodes, while the row list holds positions in _items. The map finds each
    // position without searching the whole vector for every row.
    std::unordered_map<const UITreeNode*, int32_t> positions;
    for (size_t i = 0; i < _items.size(); ++i) positions[_items[i].get()] = static_cast<int32_t>(i);
    _visibleItemIndexes.clear();
    for (const UITreeNode* node : laidOut) {
        if (node->visible()) _visibleItemIndexes.push_back(positions[node]);
    }
    // Ten rows of height 20 with a spacing of 2 make 220 points. The rows of folded children are
    // not in the list and add nothing.
    _totalHeight = (_itemSpacing + _itemHeight) * static_cast<int32_t>(_visibleItemIndexes.size());
    _recalculateRects = false;
}

void UITreeView::updateScrollbar() {
    // The count comes from _visibleItemIndexes, so calculateRects() has to run first. While the
    // handle is being dragged, the track that touchesMoved measures against is left alone.
    if (_itemsPerPage >= static_cast<int>(_visibleItemIndexes.size())) {
        _scrollbarVisible = false;
    } else if (!_scrollbarMoving) {
        _scrollbarVisible = true;
        _scrollbarRect = scrollbarTrack();
    }
}

void UITreeView::handleSingleTap(CGPoint point) {
    // A tap before the next drawing finds the rows where that drawing will put them.
    prepareRows();
    for (int32_t index : _visibleItemIndexes) {
        UITreeNode* node = _items[static_cast<size_t>(index)].get();
        if (!CGRectContainsPoint(node->itemRect(), point)) continue;
        // The box is tested before the rest of the row, so a tap on it folds or unfolds the node
        // without selecting it or telling the controller.
        if (node->treeDepth() == 0 && CGRectContainsPoint(node->expandRect(), point)) {
            node->toggleExpanded();
            return;
        }
        if (_allowMultipleSelections) {
            node->toggleSelected();
        } else {
            setSelectedIndex(index);
        }
        // The value is set before the controller is told, so it is current during the callback. It
        // is the position in _items, not the number of the row on screen: with folded children
        // above it, the third row may well be 5.
        setControlValue(static_cast<float>(index));
        if (_controller != nullptr) _controller->onControlValueChanged(this);
        return;
    }
}

void UITreeView::prepareRows() {
    if (_needsSort) {
        // Entries with equal paths keep their order. The row list holds positions in _items, so it
        // has to be rebuilt right after the sort.
        std::stable_sort(_items.begin(), _items.end(), [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
        _needsSort = false;
        calculateRects();
    } else if (_recalculateRects) {
        calculateRects();
    }
    const bool hadScrollbar = _scrollbarVisible;
    // Whether the bar shows depends on the number of rows, and the width of the rows depends on
    // the bar. Hence the layout comes first, the bar second, and the layout again only if the bar
    // appeared or went away.
    updateScrollbar();
    // The rows narrow or widen with the scrollbar.
    if (hadScrollbar != _scrollbarVisible) calculateRects();
}

void UITreeView::drawRect(CGRect) {
    prepareRows();
    if (_backgroundStyle) _backgroundStyle->drawText("", bounds());
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    if (!_visibleItemIndexes.empty()) {
        CGContextSaveGState(c);
        // The first and last rows drawn may be partly scrolled out, and without the clip they
        // would paint outside the inner rectangle.
        CGContextClipToRect(c, _innerRect);
        const int count = static_cast<int>(_visibleItemIndexes.size());
        // The end is inclusive, one row more than a page, because a scrolled page can cut a row at
        // both ends: from row 2 with 9 per page, rows 2 to 11 are drawn.
        for (int k = std::max(0, _firstItemIndex); k < count && k <= _firstItemIndex + _itemsPerPage; ++k) {
            _items[static_cast<size_t>(_visibleItemIndexes[static_cast<size_t>(k)])]->draw(_itemStyle.get(),
                                                                                           _selectedItemStyle.get());
        }
        // The clip is lifted before the scrollbar is drawn, so the bar is not limited to the rows'
        // rectangle.
        CGContextRestoreGState(c);
    }
    drawScrollbar(static_cast<int>(_visibleItemIndexes.size()));
}
