// The preset list of the browser: a row per preset of the current result, each with a star that
// marks favourites, optionally numbered.
#include "ui/views/UIPresetListbox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "library/CPresetManager.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "ui/framework/UIDragView.h"
#include "ui/framework/UIEditorInterface.h"

namespace {

// Keeps the browser's preset rows in one growing array and turns touches on them into selection,
// favourite changes and drags. Entries past _numberOfItems are spare storage, so an index from a
// caller is tested with validIndex first. A tap arrives in handleSingleTap, which changes the row
// and the library or the control value before it tells the editor. A long press goes through
// handleLongPress to startDrag, and _bDragging then holds back the inherited scrolling until the
// press ends. drawRect paints from the same row flags and the scroll position held by the base
// class.
void SetRowText(char (&to)[256], const char* text) { std::snprintf(to, sizeof to, "%s", text != nullptr ? text : ""); }

}  // namespace

// _arrayCapacity is declared before _items in the class, so its default of 10 is already set when
// _items is sized from it here; swapping the two declarations would size the array from an unset
// number.
UIPresetListbox::UIPresetListbox(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                                 UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle,
                                 UIStylePtr itemStyle, UIStylePtr selectedItemStyle, UIStylePtr favouriteItemStyle,
                                 UIStylePtr scrollbarStyle, int itemHeight, int itemSpacing, int scrollbarWidth,
                                 int scrollbarSpacing, bool showLineNumbers, UIImageListPtr favouriteImage)
    : UIRowList(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName), std::move(backgroundStyle),
                std::move(itemStyle), std::move(selectedItemStyle), std::move(scrollbarStyle), itemHeight, itemSpacing,
                scrollbarWidth, scrollbarSpacing, false, false),
      _favouriteStyle(std::move(favouriteItemStyle)),
      _favouriteImage(std::move(favouriteImage)),
      _showLineNumbers(showLineNumbers),
      _items(static_cast<size_t>(_arrayCapacity), SPresetListboxItem{}) {
    _scrollbarMinHeight = minimumHandleSize();
    createGestureHandlers();
}

UIPresetListbox::~UIPresetListbox() {
    // The drag view hangs under the editor's root view, not under this list, so a list destroyed
    // in mid-drag has to take it down itself.
    if (_dragView) _dragView->removeFromSuperview();
}

void UIPresetListbox::createGestureHandlers() {
    auto press = std::make_shared<UILongPressGestureRecognizer>([this](UIGestureRecognizer* r) { handleLongPress(r); });
    press->setMinimumPressDuration(kLongPressSeconds);
    // Touches go on reaching the list after the press is recognised, which is why touchesMoved has
    // to test _bDragging itself.
    press->setCancelsTouchesInView(false);
    addGestureRecognizer(press);
    auto swipe = std::make_shared<UISwipeGestureRecognizer>([this](UIGestureRecognizer* r) { handleSwipe(r); });
    swipe->setDirection(UISwipeGestureRecognizerDirectionUp | UISwipeGestureRecognizerDirectionDown);
    swipe->setCancelsTouchesInView(false);
    addGestureRecognizer(swipe);
}

// ---- Rows ----

void UIPresetListbox::addItem(const char* text, int64_t value, bool isFavourite, bool isLocal) {
    // Grows by a quarter when full: 10 becomes 12, then 15, then 18. The + 1 matters for
    // capacities under 4, where the division would round back to the same number.
    if (_numberOfItems == _arrayCapacity) {
        _arrayCapacity = std::max(_arrayCapacity + 1, _arrayCapacity * 5 / 4);
        _items.resize(static_cast<size_t>(_arrayCapacity), SPresetListboxItem{});
    }
    // Taken after the resize, which may move the array. The slot may still hold a row from before
    // clearItems, so each field is written again below.
    SPresetListboxItem& item = _items[static_cast<size_t>(_numberOfItems++)];
    SetRowText(item.text, text);
    item.value = value;
    item.selected = false;
    item.isLocal = isLocal;
    item.isFavourite = isFavourite;
    _totalHeight = _numberOfItems * _lineHeight;
    // The bar shows once the rows are taller than the view: with lines of 30 in a height of 300,
    // ten rows need none and the eleventh brings it up.
    _scrollbarVisible = _visibleHeight < _totalHeight;
    setNeedsDisplay();
}

// The selected, favourite and local flags stay as they were, so a row given another preset needs
// its star set separately through setItemFavourite.
void UIPresetListbox::updateItemAtIndex(int index, const char* text, int64_t value) {
    if (!validIndex(index)) return;
    SetRowText(_items[static_cast<size_t>(index)].text, text);
    _items[static_cast<size_t>(index)].value = value;
    setNeedsDisplay();
}

void UIPresetListbox::renameItemAtIndex(int index, const char* text) {
    if (!validIndex(index)) return;
    SetRowText(_items[static_cast<size_t>(index)].text, text);
    setNeedsDisplay();
}

void UIPresetListbox::setItemFavourite(bool favourite, int index) {
    if (validIndex(index)) _items[static_cast<size_t>(index)].isFavourite = favourite;
}

bool UIPresetListbox::isItemFavouriteAtIndex(int index) const {
    return validIndex(index) && _items[static_cast<size_t>(index)].isFavourite;
}

// The pointer leads into the row array: an addItem that grows the array invalidates it, and a
// rename changes the text behind it.
const char* UIPresetListbox::getItemTextAtIndex(int index) const {
    return validIndex(index) ? _items[static_cast<size_t>(index)].text : nullptr;
}

int64_t UIPresetListbox::getItemValueAtIndex(int index) const {
    return validIndex(index) ? _items[static_cast<size_t>(index)].value : -1;
}

bool UIPresetListbox::isItemLocalAtIndex(int index) const {
    return validIndex(index) && _items[static_cast<size_t>(index)].isLocal;
}

bool UIPresetListbox::isItemSelectedAtIndex(int index) const {
    return validIndex(index) && _items[static_cast<size_t>(index)].selected;
}

// Exact, case-sensitive comparison with the stored text; the first of several equal names wins.
// Stored names are cut at 255 characters, so a longer one is not found.
int UIPresetListbox::getItemIndexByName(const char* text) const {
    if (text == nullptr) return -1;
    for (int i = 0; i < _numberOfItems; ++i)
        if (std::strcmp(_items[static_cast<size_t>(i)].text, text) == 0) return i;
    return -1;
}

// Compares the hash alone and not isLocal, so of a local and an online row with the same value the
// earlier is returned.
int UIPresetListbox::getItemIndexByValue(int64_t value) const {
    for (int i = 0; i < _numberOfItems; ++i)
        if (_items[static_cast<size_t>(i)].value == value) return i;
    return -1;
}

// Changes the row's mark but not _selectedIndex, so several rows can be marked at once until
// setSelectedIndex clears them.
void UIPresetListbox::setItemSelectedAtIndex(int index, bool selected) {
    if (!validIndex(index)) return;
    _items[static_cast<size_t>(index)].selected = selected;
    setNeedsDisplay();
}

void UIPresetListbox::toggleItemSelectedAtIndex(int index) {
    if (!validIndex(index)) return;
    _items[static_cast<size_t>(index)].selected = !_items[static_cast<size_t>(index)].selected;
    setNeedsDisplay();
}

void UIPresetListbox::clearSelectedIndex() {
    if (validIndex(_selectedIndex)) _items[static_cast<size_t>(_selectedIndex)].selected = false;
    _selectedIndex = -1;
    setNeedsDisplay();
}

// The array keeps its size and old contents; with the count at 0 validIndex refuses them, and
// addItem writes over them.
void UIPresetListbox::clearItems() {
    _numberOfItems = 0;
    _selectedIndex = -1;
    _firstItemIndex = 0;
    _topOffset = 0;
}

// ---- Position and selection ----

void UIPresetListbox::setSelectedIndex(int index) {
    for (int i = 0; i < _numberOfItems; ++i) _items[static_cast<size_t>(i)].selected = false;
    // An index at or past the rows is kept but marks no row.
    _selectedIndex = index;
    if (validIndex(index)) _items[static_cast<size_t>(index)].selected = true;
    // With 10 rows a page, 100 rows and row 0 on top, index 10 does not scroll, while index 50
    // puts row 45 on top. Index 98 would give 93, which the upper limit cuts to 90 so that the
    // last page stays full.
    if (index >= 0 && (index < _firstItemIndex || index > _firstItemIndex + _itemsPerPage)) {
        setFirstItemIndex(std::min(std::max(0, index - _itemsPerPage / 2), _numberOfItems - _itemsPerPage));
    }
    setNeedsDisplay();
}

void UIPresetListbox::cancelAnimation() {
    if (!isFlinging()) return;
    stopAnimation();
    _animationSpeed = _animationDuration = _animationDeceleration = 0.0f;
}

int UIPresetListbox::findItemIndexFromPoint(CGPoint point) const { return findRowFromPoint(point, _numberOfItems); }

// ---- Touches ----

void UIPresetListbox::toggleFavourite(int index) {
    // The index is used unchecked: the caller must pass an existing row.
    SPresetListboxItem& item = _items[static_cast<size_t>(index)];
    CPresetManager* library = _controller != nullptr ? _controller->getPresetManager() : nullptr;
    SPresetMetadata* record = library != nullptr ? library->FindPresetByHash(item.value, item.isLocal) : nullptr;
    // A row whose preset left the library keeps its mark: the star shows what the library holds.
    if (record == nullptr) return;
    if (item.isFavourite) {
        library->RemoveFavouritePreset(record);
    } else {
        library->AddFavouritePreset(record);
    }
    // The library's list is changed and saved before the star flips and the editor is told, so a
    // listener that asks the library finds the new state. The list passes itself along as the
    // sender.
    library->SaveFavouritePresets();
    item.isFavourite = !item.isFavourite;
    _controller->onPresetMetadataChanged(record, this);
    setNeedsDisplay();
}

void UIPresetListbox::handleSingleTap(CGPoint point) {
    const int index = findItemIndexFromPoint(point);
    if (index < 0) return;
    const double x0 = std::floor(_innerRect.origin.x);
    // The zone includes both ends: with the inner edge at 10, a star 20 wide and a spacing of 4, x
    // from 10 to 34 toggles the star and leaves the selection alone.
    if (point.x >= x0 && point.x <= x0 + starWidth() + _itemSpacing) {
        toggleFavourite(index);
        return;
    }
    float value;
    if (index == _selectedIndex) {
        // The selected row stays drawn selected, and the editor hears -1: the tap asks for no row.
        _items[static_cast<size_t>(index)].selected = false;
        _selectedIndex = -1;
        value = -1.0f;
    } else {
        setSelectedIndex(index);
        value = static_cast<float>(index);
    }
    setControlValue(value);
    // Runs for both cases and before the editor is called, undoing the -1 set above. Tapping row 3
    // twice reports 3 and then -1, yet the row is selected each time the editor is told.
    setSelectedIndex(index);
    if (_controller != nullptr) _controller->onControlValueChanged(this);
}

void UIPresetListbox::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (_bDragging) return;
    UIRowList::touchesMoved(touches, event);
}

void UIPresetListbox::startDrag(int index, CGPoint pointInEditorView) {
    UIView* root = _controller != nullptr ? _controller->editorView() : nullptr;
    if (root == nullptr) return;
    const CGSize size = CGSizeMake(_innerRect.size.width, _lineHeight);
    UIGraphicsBeginImageContextWithOptions(size, isOpaque(), UIScreen::mainScreen().scale());
    const SPresetListboxItem& item = _items[static_cast<size_t>(index)];
    const UIStylePtr& style = item.selected ? _selectedItemStyle : _itemStyle;
    if (style) style->drawText(item.text, CGRectMake(0, 0, size.width, _lineHeight));
    // The picture has to be fetched while the image context is still current, so this comes before
    // the context is ended.
    UIImagePtr picture = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    // Not reset after the drop, so getDraggedItemIndex still names the row when the drop is
    // handled; _bDragging tells whether a drag is running.
    _dragIndex = index;
    _dragView = std::make_shared<UIDragView>(this, picture, size, -1,
                                             CGPointMake(pointInEditorView.x - _lineHeight, pointInEditorView.y));
    root->addSubview(_dragView);
    _bDragging = true;
    setNeedsDisplay();
}

void UIPresetListbox::handleLongPress(UIGestureRecognizer* recognizer) {
    UIView* root = _controller != nullptr ? _controller->editorView() : nullptr;
    switch (recognizer->state()) {
        case UIGestureRecognizerStateBegan: stopAnimation(); break;
        case UIGestureRecognizerStateChanged: {
            const CGPoint inRoot = root != nullptr ? recognizer->locationInView(root) : CGPoint();
            if (_bDragging) {
                if (_dragView) _dragView->viewDragged(inRoot);
                break;
            }
            // The press begins at 0.3 seconds, but a drag needs a move at 0.5 or later: a move at
            // 0.4 is passed over, one at 0.6 picks up the row. The row is looked up in the list's
            // coordinates, while the drag view is placed in the root's.
            if (CACurrentMediaTime() - _initialTouchTime < kDragSeconds || !getCanBeDragged()) break;
            const int index = findItemIndexFromPoint(recognizer->locationInView(this));
            if (index >= 0) startDrag(index, inRoot);
            break;
        }
        case UIGestureRecognizerStateEnded:
        case UIGestureRecognizerStateCancelled:
        case UIGestureRecognizerStateFailed:
            if (!_bDragging) break;
            if (_dragView) _dragView->viewDropped();
            _dragView.reset();
            _bDragging = false;
            setNeedsDisplay();
            break;
        default: break;
    }
}

// ---- Drawing ----

void UIPresetListbox::drawRect(CGRect) {
    if (_backgroundStyle) _backgroundStyle->drawText("", bounds());
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    CGContextSaveGState(c);
    CGContextClipToRect(c, _innerRect);
    const int iw = starWidth(), ih = starHeight();
    // Goes past the page because a scrolled list shows partial rows at its edges: with row 5 on
    // top and 10 a page, rows 5 to 16 are drawn and the clip cuts off the excess.
    for (int i = std::max(0, _firstItemIndex); i < _numberOfItems && i <= _firstItemIndex + _itemsPerPage + 1; ++i) {
        const SPresetListboxItem& item = _items[static_cast<size_t>(i)];
        const CGRect row = rowRect(i);
        const UIStylePtr& style =
            item.selected ? _selectedItemStyle : (item.isFavourite ? _favouriteStyle : _itemStyle);
        if (style) {
            style->drawText("", row);
            char text[300];
            if (_showLineNumbers) {
                // Numbers are row indexes, so the first row reads "0-" and its name. The 300
                // characters hold the longest name of 255 with any number before it.
                std::snprintf(text, sizeof text, "%d-%s", i, item.text);
            } else {
                std::snprintf(text, sizeof text, "%s", item.text);
            }
            style->drawText(text,
                            CGRectMake(std::floor(row.origin.x + iw + _itemSpacing), row.origin.y,
                                       std::floor(row.size.width - iw - _itemSpacing), _itemHeight),
                            true);
        }
        if (_favouriteImage) {
            // One strip serves all the rows, so its frame has to be chosen again just before each
            // star is drawn.
            _favouriteImage->setSelectedIndex(item.isFavourite ? 1 : 0);
            if (UIImagePtr star = _favouriteImage->getSelectedImage()) {
                star->drawInRect(CGRectMake(row.origin.x, row.origin.y + (_itemHeight - ih) / 2, iw, ih));
            }
        }
    }
    // Lifts the clip to the inner rectangle, which would otherwise also cut the scrollbar drawn
    // next.
    CGContextRestoreGState(c);
    _scrollbarRect = scrollbarTrack();
    drawScrollbar(_numberOfItems);
}
