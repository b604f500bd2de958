// The preset list of the browser: a row per preset of the current result, each with a star
// that marks favourites, optionally numbered. A tap on a row makes the editor load it, a tap on
// the star toggles the favourite in the library, and a press held half a second then moved
// drags the preset onto another control (the MIDI programs list).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/framework/UIImageList.h"
#include "ui/framework/UIRowList.h"

class UIDragView;

struct SPresetListboxItem {
    char text[256];  // the preset's name, at most 255 characters
    int64_t value;   // the preset's key hash
    bool selected;
    bool isLocal;  // in the local library, else the online one
    bool isFavourite;
};

class UIPresetListbox : public UIRowList {
public:
    static constexpr int kMaximumTextLength = 255;
    // A long press begins after this; a drag starts only this long after the finger came down.
    static constexpr double kLongPressSeconds = 0.3;
    static constexpr double kDragSeconds = 0.5;

    UIPresetListbox(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                    UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle, UIStylePtr itemStyle,
                    UIStylePtr selectedItemStyle, UIStylePtr favouriteItemStyle, UIStylePtr scrollbarStyle,
                    int itemHeight, int itemSpacing, int scrollbarWidth, int scrollbarSpacing, bool showLineNumbers,
                    UIImageListPtr favouriteImage);
    ~UIPresetListbox() override;

    const char* className() const override { return "UIPresetListbox"; }
    bool isTypeOf(const std::string& name) const override { return name == "Listbox"; }

    // Rows; an index outside them is ignored, and readers answer none, -1 or NO for it.
    void addItem(const char* text, int64_t value, bool isFavourite, bool isLocal);
    void updateItemAtIndex(int index, const char* text, int64_t value);
    void renameItemAtIndex(int index, const char* text);
    // No redraw.
    void setItemFavourite(bool favourite, int index);
    bool isItemFavouriteAtIndex(int index) const;
    const char* getItemTextAtIndex(int index) const;
    int64_t getItemValueAtIndex(int index) const;
    bool isItemLocalAtIndex(int index) const;
    bool isItemSelectedAtIndex(int index) const;
    int numberOfItems() const { return _numberOfItems; }
    int getItemIndexByName(const char* text) const;
    int getItemIndexByValue(int64_t value) const;
    void setItemSelectedAtIndex(int index, bool selected);
    void toggleItemSelectedAtIndex(int index);
    void clearSelectedIndex();
    void clearItems();

    // Selects the row alone and, when it lies off the page, scrolls it half a page below the top.
    void setSelectedIndex(int index);
    const STouchScrollVariant& scrollVariant() const override { return STouchScrollVariant::kPresetListBox; }
    int getDraggedItemIndex() const override { return _dragIndex; }
    bool isDragging() const { return _bDragging; }
    void cancelAnimation();

    // Among the shown rows, less the scrollbar; -1 when none.
    int findItemIndexFromPoint(CGPoint point) const;
    // The star zone toggles the favourite; elsewhere the row is selected and reported.
    void handleSingleTap(CGPoint point) override;
    // The finger scrolls the rows only while no row is dragged.
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    // Stops a fling when it begins; drags the row once the press is old enough.
    void handleLongPress(UIGestureRecognizer* recognizer);
    void drawRect(CGRect rect) override;

private:
    bool validIndex(int index) const { return index >= 0 && index < _numberOfItems; }
    int starWidth() const { return _favouriteImage ? _favouriteImage->getImageWidth() : 0; }
    int starHeight() const { return _favouriteImage ? _favouriteImage->getImageHeight() : 0; }
    void createGestureHandlers();
    void toggleFavourite(int index);
    void startDrag(int index, CGPoint pointInEditorView);

    UIStylePtr _favouriteStyle;
    UIImageListPtr _favouriteImage;
    bool _showLineNumbers;
    int32_t _numberOfItems = 0;
    int32_t _arrayCapacity = 10;
    std::vector<SPresetListboxItem> _items;
    bool _bDragging = false;
    std::shared_ptr<UIDragView> _dragView;
    int32_t _dragIndex = -1;
};
