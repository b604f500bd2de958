// The pop-up menu of the editor: a rounded panel over the skin's root view with an optional title
// and close box and rows of items, labels, separators and entries that open a sub-menu beside them;
// it scrolls by finger, fling and scrollbar when taller than a page.
#include "ui/framework/UIKWMenu.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"

namespace {

// One line of text in a 1000 x 100 box, the last line truncated.
double TextWidth(const std::string& text, const UIStylePtr& style) {
    // Without a style or text the width is 0, so such a row never widens the menu.
    if (!style || text.empty()) return 0.0;
    return NSStringDrawing::boundingRectWithSize(text, CGSizeMake(1000, 100), NSStringDrawingTruncatesLastVisibleLine,
                                                 style->getTextAttributes())
        .size.width;
}

// The root view's height in whole points; 0 without one.
int TopViewHeight(UIEditorInterface* editor) {
    UIView* top = editor != nullptr ? editor->getTopView() : nullptr;
    return top != nullptr ? static_cast<int>(top->bounds().size.height) : 0;
}

}  // namespace

// Walks down from the given menu one name at a time and creates each level that is not there yet.
// For "FX/Delay" the first pass takes "FX" and moves start to 3; the second finds no further
// slash, takes "Delay" up to the end at 8 and leaves start at 9, which ends the loop. Empty parts
// are skipped, so "FX//Delay/" leads to the same menu, and an empty path returns the menu passed
// in.
UIKWMenu& UIKWMenu::subMenuOfPath(UIKWMenu& menu, const std::string& path) {
    UIKWMenu* at = &menu;
    size_t start = 0;
    while (start < path.size()) {
        // Without another slash find returns npos, which min turns into the end of the path.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        UIKWMenu* sub = at->findSubMenu(part);
        if (sub == nullptr) {
            auto made = initWithParent(at, at->looks(), part);
            sub = made.get();
            // The row added here takes shared ownership, which keeps the new menu alive after made
            // goes out of scope; the walk itself holds plain pointers.
            at->addSubMenu(made, part);
        }
        at = sub;
    }
    return *at;
}

// The fallback fills only the four styles the panel and its rows are drawn with. The scrollbar and
// button styles may stay null, and drawRect tests them before use.
SMenuLooks SMenuLooks::ofEditor(UIEditorInterface* editor, const UIStylePtr& fallback) {
    auto named = [editor](const char* name) -> UIStylePtr {
        return editor != nullptr ? editor->getStyleLook(name) : nullptr;
    };
    SMenuLooks looks;
    looks.backgroundStyle = named("menuBackground");
    looks.menuItemStyle = named("menuItem");
    looks.selectedMenuItemStyle = named("menuItemSelected");
    looks.menuLabelStyle = named("menuLabel");
    looks.scrollbarStyle = named("menuScrollbar");
    looks.menuButtonOnStyle = named("menuButtonOn");
    looks.menuButtonOffStyle = named("menuButtonOff");
    // Measured before the fallback is put in, so only the font of "menuItem" itself counts: 12.5
    // points give 22, and no such font gives 10.
    looks.lineHeight = looks.menuItemStyle && looks.menuItemStyle->getFont()
                           ? static_cast<int>(std::floor(looks.menuItemStyle->getFont()->pointSize() + 10))
                           : 10;
    for (UIStylePtr* style :
         {&looks.backgroundStyle, &looks.menuItemStyle, &looks.selectedMenuItemStyle, &looks.menuLabelStyle}) {
        if (!*style) *style = fallback;
    }
    return looks;
}

// A menu starts hidden and unplaced; showMenu gives it its frame. Without a title the title height
// is 0, otherwise it is a line plus 8 points.
UIKWMenu::UIKWMenu(UIEditorInterface* editor, UIBaseControl* control, UIKWMenu* parent, int tag,
                   const SMenuLooks& looks, std::optional<std::string> title, bool pageCountsTitle)
    : UITouchScrolling<UIBaseView>(CGRectZero, nullptr, editor),
      _title(std::move(title)),
      _control(control),
      _titleHeight(_title ? looks.lineHeight + 8 : 0),
      _parent(parent),
      _tag(tag),
      _looks(looks) {
    setOpaque(false);
    setHidden(true);
    _lineHeight = looks.lineHeight;
    _menuItems.reserve(kInitialCapacity);
    // Rows per page that fit the root view, 20 at most; a root too small still shows one row.
    const int h = TopViewHeight(editor), l = _lineHeight, r = radius(), t = pageCountsTitle ? _titleHeight : 0;
    int page = kMaximumRowsPerPage;
    // With a root 300 high, lines of 22, a radius of 6 and no title counted, 20 rows would need
    // 452, so the page is (300 - 12) / 22 = 13 rows. A root height of 0 makes the result zero or
    // negative, which the max below raises to 1.
    if (!(kMaximumRowsPerPage * l + 2 * r + t < h)) page = l > 0 ? (h - t - 2 * r) / l : 1;
    _maxMenuItemsPerPage = _numberOfItemsPerPage = std::max(page, 1);
    createGestureHandlers();
    if (control != nullptr) {
        // The weak pointer is empty when no shared_ptr owns the control at this moment.
        // _controlTracked records that, so that control() does not mistake an untracked control
        // for one that has died.
        _controlLife = control->weak_from_this();
        _controlTracked = !_controlLife.expired();
    }
    // Only a top menu needs the control's place in root coordinates; a sub-menu is normally placed
    // beside its parent's row.
    if (parent == nullptr && control != nullptr && editor != nullptr && editor->getTopView() != nullptr) {
        const CGPoint origin = control->convertPoint(control->bounds().origin, editor->getTopView());
        _controlFrame = CGRect{origin, control->bounds().size};
    }
}

// Tag 0 sends a choice to the control's updateValueFromMenu. Menus have to be owned by a
// shared_ptr, as here, because showMenu and handleSingleTap call shared_from_this.
std::shared_ptr<UIKWMenu> UIKWMenu::initWithControl(UIBaseControl* control, UIEditorInterface* editor,
                                                    const SMenuLooks& looks, std::optional<std::string> title) {
    return std::shared_ptr<UIKWMenu>(new UIKWMenu(editor, control, nullptr, 0, looks, std::move(title), true));
}

// With a tag above 0 a choice goes to the controller's onMenuSelected under that tag instead of to
// the control.
std::shared_ptr<UIKWMenu> UIKWMenu::initWithTag(int tag, UIBaseControl* control, UIEditorInterface* editor,
                                                const SMenuLooks& looks, std::optional<std::string> title) {
    return std::shared_ptr<UIKWMenu>(new UIKWMenu(editor, control, nullptr, tag, looks, std::move(title), false));
}

// Editor, control and tag come from the parent, so a choice in a sub-menu is reported the same way
// as one in the top menu. The parent must not be null and is held by plain pointer: it has to
// outlive its use by the sub-menu.
std::shared_ptr<UIKWMenu> UIKWMenu::initWithParent(UIKWMenu* parent, const SMenuLooks& looks,
                                                   std::optional<std::string> title) {
    return std::shared_ptr<UIKWMenu>(new UIKWMenu(parent->getEditor(), parent->control(), parent, parent->menuTag(),
                                                  looks, std::move(title), false));
}

// Null once a tracked control is gone. An untracked control is returned as it was given, so
// whoever made the menu must keep that control alive.
UIBaseControl* UIKWMenu::control() const { return _controlTracked && _controlLife.expired() ? nullptr : _control; }

int UIKWMenu::radius() const { return _looks.backgroundStyle ? _looks.backgroundStyle->getRoundedRectRadius() : 0; }

void UIKWMenu::appendRow(SMenuItem item) {
    // Room grows by a quarter when full; rows keep their order and contents.
    if (_numberOfMenuItems == _arrayCapacity) {
        // Integer arithmetic: a capacity of 40 becomes 50.
        _arrayCapacity = _arrayCapacity * 5 / 4;
        _menuItems.reserve(static_cast<size_t>(_arrayCapacity));
    }
    // Adding a row can move the others in memory, so a pointer from selectedItem must not be kept
    // across it.
    _menuItems.push_back(std::move(item));
    _numberOfMenuItems = static_cast<int32_t>(_menuItems.size());
}

void UIKWMenu::addMenuItem(const std::string& text, int id) { appendRow({SMenuItem::kItem, id, text, nullptr, {}}); }

// Rows that are not items carry negative ids. findMenuItemWithId compares the type too, so they
// are never found as a choice.
void UIKWMenu::addMenuLabel(const std::string& text) { appendRow({SMenuItem::kLabel, -1, text, nullptr, {}}); }

void UIKWMenu::addMenuSeparator() { appendRow({SMenuItem::kSeparator, -2, "", nullptr, {}}); }

void UIKWMenu::addSubMenu(std::shared_ptr<UIKWMenu> menu, const std::string& text) {
    appendRow({SMenuItem::kSubMenu, -3, text, std::move(menu), {}});
}

// The first row with exactly this text wins, so a later sub-menu of the same name is not reached
// through a path.
UIKWMenu* UIKWMenu::findSubMenu(const std::string& text) const {
    for (const SMenuItem& item : _menuItems) {
        if (item.type == SMenuItem::kSubMenu && item.text == text) return item.subMenu.get();
    }
    return nullptr;
}

// The selection is cleared first, so a failed search leaves nothing selected. This menu's own rows
// are tried before any sub-menu. On a match further down, each level on the way selects the row
// that leads there, and showMenu follows that chain to open the sub-menus.
bool UIKWMenu::findMenuItemWithId(int id, bool searchRecursive) {
    _selectedItem = -1;
    for (int i = 0; i < _numberOfMenuItems; ++i) {
        if (_menuItems[i].type == SMenuItem::kItem && _menuItems[i].id == id) {
            _selectedItem = i;
            return true;
        }
    }
    if (!searchRecursive) return false;
    for (int i = 0; i < _numberOfMenuItems; ++i) {
        const SMenuItem& item = _menuItems[i];
        if (item.type == SMenuItem::kSubMenu && item.subMenu && item.subMenu->findMenuItemWithId(id, true)) {
            _selectedItem = i;
            return true;
        }
    }
    return false;
}

// The pointer leads into the row array and is null for a selection of -1.
const SMenuItem* UIKWMenu::selectedItem() const {
    return _selectedItem >= 0 && _selectedItem < _numberOfMenuItems ? &_menuItems[_selectedItem] : nullptr;
}

UIKWMenu* UIKWMenu::getTopmostMenu() {
    UIKWMenu* menu = this;
    while (menu->_parent != nullptr) menu = menu->_parent;
    return menu;
}

// With lines of 22, a radius of 6, a title and three items, the height is 30 + 12 + 66 = 108, and
// each separator adds kSeparatorHeight. The width is the widest text plus 44 + 12. This is the
// full size; showMenu cuts it down to the root view.
CGSize UIKWMenu::menuSize() const {
    const int l = _lineHeight, r = radius();
    double widest = _title ? TextWidth(*_title, _looks.menuLabelStyle) : 0.0;
    double height = _titleHeight + 2 * r;
    for (const SMenuItem& item : _menuItems) {
        if (item.type == SMenuItem::kSeparator) {
            height += kSeparatorHeight;
            continue;
        }
        height += l;
        widest = std::max(widest, TextWidth(item.text, item.type == SMenuItem::kLabel ? _looks.menuLabelStyle
                                                                                      : _looks.menuItemStyle));
    }
    return CGSizeMake(widest + 2 * l + 2 * r, height);
}

bool UIKWMenu::showMenu(int value) {
    // False means that nothing changed: the menu is already up, or there is no root view to put it
    // in.
    if (_isVisible) return false;
    UIView* top = _controller != nullptr ? _controller->getTopView() : nullptr;
    if (top == nullptr) return false;
    const CGSize size = menuSize();
    // Root coordinates are design points: the menu may use the root view as it shows the skin.
    const CGSize screen = top->bounds().size;
    // No wider than the root view inside its margins: a row's text longer than that is cut at
    // the menu's edge rather than drawn past the window's.
    const double w =
        std::floor(std::max<double>(1, std::min<double>(size.width, screen.width - 2 * UIHelpers::kScreenMargin)));
    double h = std::floor(size.height);
    _totalHeight = _visibleHeight = static_cast<int32_t>(h);
    _scrollbarVisible = false;
    // Rows beyond a page, or beyond what the root view holds inside its margins with the title
    // and the rounded ends, scroll inside the menu's own bounds.
    const double chrome = _titleHeight + 2 * radius();
    const double room = std::floor(screen.height) - 2 * UIHelpers::kScreenMargin - chrome;
    // The outer max keeps one row even when the room left is smaller than a line or negative.
    const double rows = std::max<double>(_lineHeight, std::min<double>(_lineHeight * _maxMenuItemsPerPage, room));
    // For 30 rows of 22 and a radius of 6 without a title, h is 672. With 10 rows per page and
    // enough room, rows is 220, so h becomes 232 and the page stays at 10. Room for 250 points
    // instead would give 250 / 22 = 11 whole rows if the page limit allowed it. _totalHeight keeps
    // the 672.
    if (h - chrome > rows) {
        h = chrome + rows;
        _visibleHeight = static_cast<int32_t>(h);
        _scrollbarVisible = true;
        if (_lineHeight > 0) _numberOfItemsPerPage = std::max(1, static_cast<int>(rows) / _lineHeight);
    }
    CGRect placement;
    // The parent's selected row decides the place, so the parent must have selected and laid out
    // that row before its sub-menu is shown. Without a selection the control's frame is used.
    if (_parent != nullptr && _parent->selectedItem() != nullptr) {
        const CGRect row = _parent->selectedItem()->rect;
        const CGPoint origin = _parent->convertPoint(row.origin, top);
        placement = UIHelpers::getPopupSubMenuRectForMenu(CGRect{origin, row.size}, CGSizeMake(w, h), screen);
    } else {
        placement = UIHelpers::getPopupMenuRectForControl(_controlFrame, CGSizeMake(w, h), screen);
    }
    setFrame(placement);
    // The origin is set to zero because the title, close box and row rectangles below are in the
    // menu's own coordinates.
    setBounds(CGRectMake(0, 0, w, h));
    const double r = radius();
    const double left = std::floor(r), right = std::floor(w - r);
    _titleRect = CGRectMake(left, std::floor(r), right - left, _lineHeight);
    // For a line of 22 this is a square of 20, one point inside the title's top and right edges.
    _closeBoxRect = CGRectMake(right - _lineHeight + 1, _titleRect.origin.y + 1, _lineHeight - 2, _lineHeight - 2);
    _innerRect = CGRectMake(r, r + _titleHeight, w - 2 * r, h - 2 * r - _titleHeight);
    // Has to follow _innerRect, from which layoutRows places the rows, and come before any
    // sub-menu opens, since that reads its parent row's rectangle.
    setTopOffset(0);
    top->addSubview(shared_from_this());
    top->bringSubviewToFront(this);
    setHidden(false);
    _isVisible = true;
    // A negative value skips the search and leaves the selection alone. That is why the sub-menus
    // below are opened with -1: the search has already selected their rows, and another one would
    // clear them. If the value sits in "Delay" inside "FX", the loop opens "FX", then "Delay", and
    // stops at the item itself.
    if (value >= 0 && findMenuItemWithId(value, true)) {
        for (UIKWMenu* menu = this;
             menu->selectedItem() != nullptr && menu->selectedItem()->type == SMenuItem::kSubMenu;) {
            UIKWMenu* sub = menu->selectedItem()->subMenu.get();
            if (sub == nullptr) break;
            sub->showMenu(-1);
            menu = sub;
        }
    }
    setNeedsDisplay();
    return true;
}

bool UIKWMenu::hideMenu() {
    if (!_isVisible) return false;
    // An open sub-menu is a subview of the root view, not of this menu, so it would stay on screen
    // if it were not hidden here. The call recurses down the whole chain.
    for (SMenuItem& item : _menuItems) {
        if (item.type == SMenuItem::kSubMenu && item.subMenu) item.subMenu->hideMenu();
    }
    // A fling still running must not step a menu its owner may now release.
    stopAnimation();
    removeFromSuperview();
    setHidden(true);
    _isVisible = false;
    return true;
}

// The caller's pointer is taken by reference and is null afterwards. The local copy keeps the menu
// alive to the end even if closing it makes the owner clear that pointer. When the editor has
// already hidden the menu, the second hideMenu returns at once.
void UIKWMenu::release(std::shared_ptr<UIKWMenu>& menu, UIEditorInterface* editor) {
    if (!menu) return;
    const std::shared_ptr<UIKWMenu> keep = menu;
    if (editor != nullptr && editor->getCurrentMenu() == keep.get()) editor->hideMenu(keep.get());
    keep->hideMenu();
    menu.reset();
}

// Offset 0 shows the first row and scrolling down makes it negative. With a lowest offset of -440,
// -500 becomes -440 and 15 becomes 0.
void UIKWMenu::setTopOffset(int offset) {
    const int lowest = lowestTopOffset();
    _topOffset = offset > 0 ? 0 : (offset < lowest ? lowest : offset);
    layoutRows();
    setNeedsDisplay();
}

// Every row gets a rectangle, even outside the visible part, but only rows touching _innerRect set
// the first and last index. With the inner area from 6 to 226, lines of 22 and an offset of -50,
// row 0 starts at -44, so row 2 is the first visible and row 12 the last. If no row is visible,
// both indices keep their old values, so loops over them also check the row count.
void UIKWMenu::layoutRows() {
    double y = _innerRect.origin.y + _topOffset;
    bool first = true;
    for (int i = 0; i < _numberOfMenuItems; ++i) {
        SMenuItem& item = _menuItems[i];
        const double height = item.type == SMenuItem::kSeparator ? kSeparatorHeight : _lineHeight;
        item.rect = CGRectMake(_innerRect.origin.x, y, _innerRect.size.width, height);
        y += height;
        if (CGRectIntersectsRect(item.rect, _innerRect)) {
            if (first) _firstVisibleItemIndex = i;
            first = false;
            _lastVisibleItemIndex = i;
        }
    }
}

void UIKWMenu::handleSingleTap(CGPoint point) {
    // A tap that arrives while the menu is still gliding chooses nothing.
    if (isFlinging()) return;
    // A choice may make the control drop this menu while it still handles the tap.
    const auto keep = shared_from_this();
    if (_title && CGRectContainsPoint(_closeBoxRect, point)) {
        // The close box abandons the edit and closes this menu alone, whereas a completed choice
        // closes the chain from the topmost menu.
        if (UIBaseControl* owner = control()) owner->cancelEdit();
        close(*this);
        return;
    }
    // A label, a separator or an empty spot leaves hit at -1, which clears the selection and
    // closes an open sub-menu.
    int hit = -1;
    for (int i = _firstVisibleItemIndex; i <= _lastVisibleItemIndex && i < _numberOfMenuItems; ++i) {
        const SMenuItem& item = _menuItems[i];
        if ((item.type == SMenuItem::kItem || item.type == SMenuItem::kSubMenu) &&
            CGRectContainsPoint(item.rect, point)) {
            hit = i;
            break;
        }
    }
    // A second tap on the selected row does not choose it again unless _canSelectSameMenuItem is
    // set; it can only count as a double tap below.
    if (hit != _selectedItem || _canSelectSameMenuItem) {
        // The old sub-menu is hidden while the selection still points to it; after the next
        // assignment it could no longer be found this way.
        if (const SMenuItem* previous = selectedItem(); previous != nullptr && previous->subMenu) {
            previous->subMenu->hideMenu();
        }
        _selectedItem = hit;
        setNeedsDisplay();
        if (const SMenuItem* item = selectedItem()) {
            if (item->type == SMenuItem::kSubMenu && item->subMenu) {
                item->subMenu->showMenu(-1);
            } else if (item->type == SMenuItem::kItem) {
                // The time is noted before the choice is reported. If the control keeps the menu
                // open, a quick second tap on the same row is then seen as a double tap and closes
                // everything.
                _lastTapTime = CACurrentMediaTime();
                menuSelected();
                return;
            }
        }
    } else if (UIHelpers::IsDoubleClick(_lastTapTime)) {
        _lastTapTime = CACurrentMediaTime();
        close(*getTopmostMenu());
        return;
    }
    _lastTapTime = CACurrentMediaTime();
}

// A choice takes one of two ways. With a tag the controller receives tag and id and the menus
// close regardless; without one the control decides, and they stay open if it returns false or no
// longer exists.
void UIKWMenu::menuSelected() {
    const SMenuItem* item = selectedItem();
    if (item == nullptr || item->type != SMenuItem::kItem) return;
    if (_tag > 0) {
        // Copied because item points into the row array, and the control is called before the id
        // is used.
        const int id = item->id;
        if (UIBaseControl* owner = control()) owner->setPopupMenuShown(false);
        if (_controller != nullptr) _controller->onMenuSelected(_tag, id);
        close(*getTopmostMenu());
        return;
    }
    // The control gets the menu that was tapped, not the topmost one, because the chosen item is
    // the selection of this menu.
    if (UIBaseControl* owner = control(); owner != nullptr && owner->updateValueFromMenu(this))
        close(*getTopmostMenu());
}

void UIKWMenu::close(UIKWMenu& menu) const {
    // The editor's open menu closes as the editor closes it: its mark of an open menu falls and
    // the control hears the menu close, whatever the choice did meanwhile (asked a question,
    // opened a dialog, nothing). A mark left standing had the next tap on the control close, after
    // that tap, the menu the tap opened again.
    if (_controller != nullptr && _controller->getCurrentMenu() == &menu)
        _controller->hideMenu(&menu);
    else
        menu.hideMenu();
}

void UIKWMenu::drawRect(CGRect) {
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (context == nullptr) return;
    const CGRect b = bounds();
    const int l = _lineHeight;
    if (_looks.backgroundStyle) {
        // The page must not show through a menu: a see-through back colour lies on itself made
        // opaque.
        double red = 0, green = 0, blue = 0, alpha = 0;
        // Only a partly transparent colour needs backing: at alpha 0.9 the same colour is first
        // drawn at 1 and the style then goes over it. Alpha 0 is left fully see-through.
        const UIColorPtr& back = _looks.backgroundStyle->getBackColor();
        if (back && back->getRed(&red, &green, &blue, &alpha) && alpha > 0 && alpha < 1)
            UIHelpers::drawRectangle(b, radius(), back->colorWithAlphaComponent(1));
        _looks.backgroundStyle->drawText("", b);
    }
    if (_title) {
        if (_looks.menuLabelStyle) _looks.menuLabelStyle->drawText(*_title, _titleRect);
        if (_looks.menuButtonOffStyle) _looks.menuButtonOffStyle->drawText("X", _closeBoxRect);
        if (_looks.backgroundStyle) {
            // The line sits one line height below the title's top. The title takes 8 points more
            // than that, so the rows begin 8 points under the line.
            const double y = _titleRect.origin.y + l;
            _looks.backgroundStyle->drawLineFromPoint(CGPointMake(_titleRect.origin.x, y),
                                                      CGPointMake(_titleRect.origin.x + _titleRect.size.width, y));
        }
    }
    CGContextSaveGState(context);
    // Rows scrolled partly out of view would otherwise run over the title and the rounded ends.
    CGContextClipToRect(context, _innerRect);
    for (int i = _firstVisibleItemIndex; i <= _lastVisibleItemIndex && i < _numberOfMenuItems; ++i) {
        const SMenuItem& item = _menuItems[i];
        const CGRect r = item.rect;
        const UIStylePtr& style = i == _selectedItem ? _looks.selectedMenuItemStyle : _looks.menuItemStyle;
        switch (item.type) {
            case SMenuItem::kSeparator:
                if (_looks.backgroundStyle) {
                    const double y = r.origin.y + r.size.height / 2;
                    _looks.backgroundStyle->drawLineFromPoint(CGPointMake(r.origin.x, y),
                                                              CGPointMake(r.origin.x + r.size.width, y));
                }
                break;
            case SMenuItem::kLabel:
                if (_looks.menuLabelStyle) _looks.menuLabelStyle->drawText(item.text, r);
                break;
            default:
                if (!style) break;
                style->drawText(item.text, r);
                if (item.type == SMenuItem::kSubMenu) {
                    // In a row of 22 the arrow gets a square of 14, kept 4 points from the row's
                    // top, bottom and right edge.
                    const double side = std::floor(r.size.height);
                    const CGRect symbol = CGRectMake(std::floor(r.origin.x + r.size.width - side) + 4,
                                                     std::floor(r.origin.y) + 4, side - 8, side - 8);
                    UIHelpers::drawSymbol(symbol, "&>", style->getTextColor(), style->getTextColor(),
                                          static_cast<int>(style->getSymbolLineWidth()));
                }
                break;
        }
    }
    CGContextRestoreGState(context);
    if (_scrollbarVisible && _looks.scrollbarStyle) {
        // The track covers the right edge of the rows and takes no width from them, so it has to
        // be drawn after them.
        const int width = _looks.scrollbarWidth;
        const CGRect track = CGRectMake(_innerRect.origin.x + _innerRect.size.width - width, _innerRect.origin.y, width,
                                        _innerRect.size.height);
        // The handle is worked out from row counts and the first visible row, so it moves in steps
        // of a row and not by points.
        const CGRect handle = UIHelpers::getScrollbarHandle(track, _numberOfMenuItems, _numberOfItemsPerPage,
                                                            _firstVisibleItemIndex, minimumHandleSize());
        // The rectangles are handed over on each draw, so the ones kept for the scrollbar match
        // what is on screen.
        setScrollbarRects(track, handle);
        const float alpha = _scrollbarMoving ? 0.8f : 0.4f;
        const UIStylePtr& s = _looks.scrollbarStyle;
        UIHelpers::drawScrollbar(track, handle, UIHelpers::GetColor(s->getBackColor(), 1.0f, alpha),
                                 UIHelpers::GetColor(s->getTextColor(), 1.0f, alpha),
                                 _scrollbarMoving ? s->getLineColor() : nullptr, 1, 4);
    }
}
