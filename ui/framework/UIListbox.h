// A scrolling list of text rows, each with a 64-bit value, that can be selected (one or
// several) and highlighted, kept sorted by text, reordered and deleted, and that reports its
// selection as texts joined with "%". Rows change only on the main thread: the thread that made
// the list. The operations the editor may call from elsewhere post their change to the main
// queue, where it happens before the list draws again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/uikit/UIColor.h"
#include "ui/framework/UIRowList.h"

class CMyStringList;

struct SListboxItem {
    char text[256];  // at most 255 characters, NUL-terminated
    int64_t value;
    bool selected;
    bool highlighted;  // drawn in the row style's italic font
};

class UIListbox : public UIRowList {
public:
    static constexpr int kMaximumTextLength = 255;
    // Index argument of sortItems for the last row.
    static constexpr int kLastRow = -999;

    UIListbox(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
              UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle, UIStylePtr itemStyle,
              UIStylePtr selectedItemStyle, UIStylePtr scrollbarStyle, int itemHeight, int itemSpacing,
              int scrollbarWidth, int scrollbarSpacing, bool allowMultipleSelections, bool sorted);

    const char* className() const override { return "UIListbox"; }
    bool isTypeOf(const std::string& name) const override { return name == "Listbox"; }

    // Rows. Indexes outside the rows are ignored; lookups answer none or -1. The calls marked
    // "any thread" post their change to the main queue when made from another thread.
    void addItem(const char* text, int64_t value);  // any thread
    // One row per string, valued by its position in the list after the rows already there.
    void addMultipleItems(const CMyStringList* list);
    void updateItemAtIndex(int index, const char* text, int64_t value);  // any thread
    // Does not mark the list for sorting.
    void renameItemAtIndex(int index, const char* text);  // any thread
    const char* getItemTextAtIndex(int index) const;
    int64_t getItemValueAtIndex(int index) const;
    int numberOfItems() const { return _numberOfItems; }
    int getItemIndexByName(const char* text) const;
    int getItemIndexByValue(int64_t value) const;
    // Scrollbar state and total height stay until the next append.
    void clearItems();
    // By text, byte by byte, ascending; kLastRow names the last row.
    void sortItems(int first, int last);
    // Text, value and the selected flag move; highlights stay with their positions.
    void moveSelectedUp();
    void moveSelectedDown();
    void deleteSelected();

    // Selection and highlight.
    void setSelectedIndex(int index);                       // any thread
    void clearSelectedIndex();                              // any thread
    void setItemSelectedAtIndex(int index, bool selected);  // any thread
    void toggleItemSelectedAtIndex(int index);              // any thread
    bool isItemSelectedAtIndex(int index) const;
    bool isItemHighlightedAtIndex(int index) const;
    // "A%B%": the texts of the selected / highlighted rows in row order, each followed by "%".
    std::string getSelectedItems() const;
    std::string getHighlightList() const;
    // Cut to fit the buffer and terminated.
    void getSelectedItemsText(char* buffer, int maxLength) const;
    // Clear the flags, then flag the first row equal to each "%"-separated piece; null clears.
    void setSelectedItems(const char* items);
    void setHighlightList(const char* items);

    // Scrolling: 0 is the top, negative scrolled down; the finger, a fling and the scrollbar
    // scroll as every scrolling view does, with the list box's variant.
    const STouchScrollVariant& scrollVariant() const override { return STouchScrollVariant::kListBox; }

    // Among the shown rows; -1 when none.
    int findItemIndexFromPoint(CGPoint point) const;
    void handleSingleTap(CGPoint point) override;

    // Rows of the preset list may be dropped here; the editor hears of the drop.
    bool canDragFrom(UIBaseControl* control) override;
    void dragBegan(UIBaseControl* control, CGPoint point) override;
    void dragEnded(UIBaseControl* control) override;
    int getDragIndex() const { return _dragIndex; }

    void drawRect(CGRect rect) override;

protected:
    // Runs the change now on the main thread, else posts it there (while the list lives).
    void onMainThread(std::function<void(UIListbox&)> change);
    void appendItem(const char* text, int64_t value);
    void rowsChanged();
    // The sort a change left due, which the next drawing or tap does first.
    void sortIfNeeded();
    bool validIndex(int index) const { return index >= 0 && index < _numberOfItems; }
    std::string joinedTexts(bool SListboxItem::*flag) const;
    // Clears the flag of every row, then sets it on the first row of each piece's text.
    void flagPieces(const char* items, bool SListboxItem::*flag);
    // Text, value and selected flag; the highlights stay.
    void swapRows(int a, int b);

    int32_t _numberOfItems = 0;
    int32_t _arrayCapacity = 10;
    std::vector<SListboxItem> _items;
    int32_t _dragIndex = -1;
    UIColorPtr _dragColor;

private:
    std::thread::id m_MainThread;
};
