// What the list box and the tree view share: a panel of rows of one pitch in four styles, a
// page of rows, one selected row, and the scrollbar drawn over the rows' right edge.
#pragma once

#include <string>

#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UITouchScrolling.h"

class UIRowList : public UITouchScrolling<UIBaseControl> {
public:
    // The rows lie inside the panel style's corner radius; a pitch below one point is one point.
    UIRowList(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
              UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle, UIStylePtr itemStyle,
              UIStylePtr selectedItemStyle, UIStylePtr scrollbarStyle, int itemHeight, int itemSpacing,
              int scrollbarWidth, int scrollbarSpacing, bool allowMultipleSelections, bool sorted);

    int getSelectedIndex() const { return _selectedIndex; }
    int getFirstItemIndex() const { return _firstItemIndex; }
    int getItemsPerPage() const { return _itemsPerPage; }
    int getTotalHeight() const { return _totalHeight; }
    bool getScrollbarVisible() const { return _scrollbarVisible; }
    int getLineHeight() const { return _lineHeight; }
    CGRect getInnerRect() const { return _innerRect; }

    // The offset clamped to the rows' range; the first shown row follows and the list redraws.
    void setTopOffset(int offset) override;
    // Clamped to the rows that can come first; no redraw of its own.
    void setFirstItemIndex(int index);

protected:
    // Row i in the view's coordinates (the inner rectangle's top is not added).
    CGRect rowRect(int index) const;
    // The shown row among the first `rows` under the point, the scrollbar left out; -1 when none.
    int findRowFromPoint(CGPoint point, int rows) const;
    // The track at the inner rectangle's right edge.
    CGRect scrollbarTrack() const;
    // The handle for a page of the rows at the first shown row, in the scrollbar style.
    void drawScrollbar(int rows);
    // The text, cut to fit the buffer and terminated.
    static void CopyText(const std::string& text, char* buffer, int maxLength);

    UIStylePtr _backgroundStyle;
    UIStylePtr _itemStyle;
    UIStylePtr _selectedItemStyle;
    UIStylePtr _scrollbarStyle;
    int32_t _itemHeight;
    int32_t _itemSpacing;
    int32_t _scrollbarMinHeight;  // the variant's minimum handle
    int32_t _scrollbarWidth;
    int32_t _scrollbarSpacing;  // given, not used in drawing
    bool _allowMultipleSelections;
    bool _sorted;
    bool _needsSort = false;
    int32_t _firstItemIndex = 0;
    int32_t _itemsPerPage = 0;
    int32_t _selectedIndex = -1;
};
