// A scrolling list of two-level entries, a parent and its children, that the editor uses for
// categories with sub-categories: a parent with children shows a "+" or "-" box that folds
// them in and out; rows can be selected (one or several) and highlighted, exchanged as names
// joined with "%". Its value is the list position of the node tapped last.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/framework/UIRowList.h"
#include "ui/framework/UITreeNode.h"

class CMyStringList;

class UITreeView : public UIRowList {
public:
    UITreeView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
               UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle, UIStylePtr itemStyle,
               UIStylePtr selectedItemStyle, UIStylePtr scrollbarStyle, int itemHeight, int itemSpacing,
               int scrollbarWidth, int scrollbarSpacing, bool allowMultipleSelections, bool sorted);

    const char* className() const override { return "UITreeView"; }
    bool isTypeOf(const std::string& name) const override { return name == "TreeView"; }

    // A node for the path, appended to the list.
    void addItem(const char* path, int64_t value);
    // Strings "Parent", "\Child" (a child of the last top-level string) or "Parent\Child"
    // (its parent made first when missing), valued by their position in the list.
    void addMultipleItems(const CMyStringList* list);
    // Positions outside the list are ignored.
    void updateItemAtIndex(int index, const char* text, int64_t value);
    void renameItemAtIndex(int index, const char* text);
    int getNumberOfItems() const { return static_cast<int>(_items.size()); }
    UITreeNode* getItemAtIndex(int index) const;
    // The first node in list order whose name contains the text; null for an empty text.
    UITreeNode* findItem(const char* text) const;
    int indexOfItem(const UITreeNode* node) const;
    void clearItems();

    // Selects that node alone (which expands its parent); does not scroll.
    void setSelectedIndex(int index);
    void clearSelectedIndex();
    void setSelectedNextItem() { setSelectedIndex(_selectedIndex + 1); }
    void setSelectedPreviousItem() { setSelectedIndex(_selectedIndex - 1); }
    std::string getSelectedItems() const;
    std::string getHighlightList() const;
    void getSelectedItemsText(char* buffer, int maxLength) const;
    void setSelectedItems(const char* items);
    void setHighlightList(const char* items);

    const STouchScrollVariant& scrollVariant() const override { return STouchScrollVariant::kTreeView; }
    void setTopOffset(int offset) override;
    void setFirstItemIndex(int index);
    // The list positions of the rows shown, in the order they are shown.
    const std::vector<int32_t>& getVisibleItemIndexes() const { return _visibleItemIndexes; }

    // A layout is due at the next drawing; redraws.
    void setCalculateRects();
    void calculateRects();
    void updateScrollbar();
    void handleSingleTap(CGPoint point) override;
    void drawRect(CGRect rect) override;

private:
    void appendNode(const char* path, int64_t value);
    // The sort, layout and scrollbar that are due, before a drawing or a tap.
    void prepareRows();
    bool validIndex(int index) const { return index >= 0 && index < getNumberOfItems(); }
    std::string joinedNames(bool (UITreeNode::*flag)() const) const;

    bool _recalculateRects = true;
    std::vector<std::unique_ptr<UITreeNode>> _items;
    std::vector<int32_t> _visibleItemIndexes;
};
