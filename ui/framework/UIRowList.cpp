// What the list box and the tree view share: a panel of rows of one pitch in four styles, a page of
// rows, one selected row, and the scrollbar drawn over the rows' right edge.
#include "ui/framework/UIRowList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIScrollbarLook.h"

// Lays out equal-pitch rows inside the panel's rounded corners and keeps the scroll state: the
// pixel offset and the first shown row, which the two setters change together. Row rectangles
// follow from that offset, and hit testing and the scrollbar start from the first row. The page
// counts whole rows: a height of 100 with radius 5 leaves 90, which at pitch 20 gives 4.
UIRowList::UIRowList(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                     UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle, UIStylePtr itemStyle,
                     UIStylePtr selectedItemStyle, UIStylePtr scrollbarStyle, int itemHeight, int itemSpacing,
                     int scrollbarWidth, int scrollbarSpacing, bool allowMultipleSelections, bool sorted)
    : UITouchScrolling<UIBaseControl>(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName)),
      _backgroundStyle(std::move(backgroundStyle)),
      _itemStyle(std::move(itemStyle)),
      _selectedItemStyle(std::move(selectedItemStyle)),
      _scrollbarStyle(std::move(scrollbarStyle)),
      _itemHeight(itemHeight),
      _itemSpacing(itemSpacing),
      _scrollbarMinHeight(0),
      _scrollbarWidth(scrollbarWidth),
      _scrollbarSpacing(scrollbarSpacing),
      _allowMultipleSelections(allowMultipleSelections),
      _sorted(sorted) {
    _lineHeight = std::max(1, itemHeight + itemSpacing);
    const CGRect b = bounds();
    const double r = _backgroundStyle ? _backgroundStyle->getRoundedRectRadius() : 0;
    _innerRect = CGRectMake(r, r, b.size.width - 2 * r, b.size.height - 2 * r);
    _visibleHeight = static_cast<int32_t>(std::floor(b.size.height - 2 * r));
    _itemsPerPage = _visibleHeight / _lineHeight;
    setOpaque(false);
}

void UIRowList::setTopOffset(int offset) {
    // Offsets run from 0 down to negative values. The inner min keeps the lower bound at or below
    // 0, as std::clamp needs ordered bounds.
    offset = std::clamp(offset, std::min(lowestTopOffset(), 0), 0);
    if (offset == _topOffset) return;
    _topOffset = offset;
    // A partly scrolled-off row still counts as first: offset -50 at pitch 20 gives row 2.
    _firstItemIndex = static_cast<int32_t>(std::floor(-static_cast<double>(offset) / _lineHeight));
    setNeedsDisplay();
}

void UIRowList::setFirstItemIndex(int index) {
    // Needs _totalHeight up to date. 200 points of rows in 90 visible at pitch 20 allow row 5 at
    // most; rows that all fit give 0.
    const int last = std::max(0, (_totalHeight - _visibleHeight) / _lineHeight);
    _firstItemIndex = std::clamp(index, 0, last);
    _topOffset = -_firstItemIndex * _lineHeight;
}

CGRect UIRowList::rowRect(int index) const {
    return CGRectMake(_innerRect.origin.x, _topOffset + index * _lineHeight, _innerRect.size.width, _itemHeight);
}

int UIRowList::findRowFromPoint(CGPoint point, int rows) const {
    // Tests one row beyond the page, since a partly scrolled list shows a piece of it. With no
    // rows, last is -1 and the loop is skipped.
    const int last = std::min(rows - 1, _firstItemIndex + _itemsPerPage);
    for (int i = std::max(0, _firstItemIndex); i <= last; ++i) {
        CGRect r = rowRect(i);
        if (_scrollbarVisible) r.size.width -= _scrollbarWidth + 1;
        // Rectangles leave out the item spacing, so a point in a gap hits no row.
        if (CGRectContainsPoint(r, point)) return i;
    }
    return -1;
}

CGRect UIRowList::scrollbarTrack() const {
    return CGRectMake(_innerRect.origin.x + _innerRect.size.width - _scrollbarWidth, _innerRect.origin.y,
                      _scrollbarWidth, _innerRect.size.height);
}

void UIRowList::drawScrollbar(int rows) {
    if (!_scrollbarVisible || !_scrollbarStyle) return;
    setScrollbarRects(_scrollbarRect, UIHelpers::getScrollbarHandle(_scrollbarRect, rows, _itemsPerPage,
                                                                    _firstItemIndex, _scrollbarMinHeight));
    UIScrollbarLook::Draw(_scrollbarRect, _scrollbarHandleRect, *_scrollbarStyle, _scrollbarMoving);
}

void UIRowList::CopyText(const std::string& text, char* buffer, int maxLength) {
    // Must precede the cast, which would turn a negative length into a huge size.
    if (buffer == nullptr || maxLength <= 0) return;
    std::snprintf(buffer, static_cast<size_t>(maxLength), "%s", text.c_str());
}
