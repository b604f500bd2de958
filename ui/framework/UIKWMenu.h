// The pop-up menu of the editor: a rounded panel over the skin's root view with an optional
// title and close box and rows of items, labels, separators and entries that open a sub-menu
// beside them; it scrolls by finger, fling and scrollbar when taller than a page. A choice goes
// to the control that owns the menu or, for a menu made with a tag, to the editor.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/framework/UIStyle.h"
#include "ui/framework/UITouchScrolling.h"

class UIKWMenu;

struct SMenuItem {
    static constexpr int kItem = 1;
    static constexpr int kSeparator = 2;
    static constexpr int kLabel = 3;
    static constexpr int kSubMenu = 4;

    int32_t type = kItem;
    int32_t id = 0;  // the caller's id for items; -1 labels, -2 separators, -3 sub-menu entries
    std::string text;
    std::shared_ptr<UIKWMenu> subMenu;  // owned by the row
    CGRect rect;                        // in the menu's coordinates, laid out on every scroll
};

// The looks of a menu, passed on to its sub-menus.
struct SMenuLooks {
    UIStylePtr backgroundStyle, menuItemStyle, selectedMenuItemStyle, menuLabelStyle, scrollbarStyle;
    UIStylePtr menuButtonOnStyle, menuButtonOffStyle;
    int lineHeight = 0;
    int scrollbarWidth = 0;
    // The editor's registered menu styles ("menuBackground", "menuItem", "menuItemSelected",
    // "menuLabel", "menuScrollbar", "menuButtonOn", "menuButtonOff"), the first four falling back
    // to the control's style; rows the item font's size + 10 high (10 without a font).
    static SMenuLooks ofEditor(UIEditorInterface* editor, const UIStylePtr& fallback);
};

class UIKWMenu : public UITouchScrolling<UIBaseView> {
public:
    static constexpr int kMaximumRowsPerPage = 20;
    static constexpr int kSeparatorHeight = 8;
    static constexpr int kInitialCapacity = 10;

    // A control's menu (tag 0): the page fit counts the title row.
    static std::shared_ptr<UIKWMenu> initWithControl(UIBaseControl* control, UIEditorInterface* editor,
                                                     const SMenuLooks& looks, std::optional<std::string> title);
    // An editor menu (tag above 0): choices go to the editor's onMenuSelected.
    static std::shared_ptr<UIKWMenu> initWithTag(int tag, UIBaseControl* control, UIEditorInterface* editor,
                                                 const SMenuLooks& looks, std::optional<std::string> title);
    // A sub-menu: editor, control and tag are the parent's.
    static std::shared_ptr<UIKWMenu> initWithParent(UIKWMenu* parent, const SMenuLooks& looks,
                                                    std::optional<std::string> title);

    const char* className() const override { return "UIKWMenu"; }

    void addMenuItem(const std::string& text, int id);
    void addMenuLabel(const std::string& text);
    void addMenuSeparator();
    void addSubMenu(std::shared_ptr<UIKWMenu> menu, const std::string& text);
    // The sub-menu of the first entry with that text, else null.
    UIKWMenu* findSubMenu(const std::string& text) const;
    // GetSubMenu:fromPath: the nested sub-menu of a category path ("A/B") below menu, made in the
    // menu's looks where missing; the menu itself for an empty path.
    static UIKWMenu& subMenuOfPath(UIKWMenu& menu, const std::string& path);
    // Selects the first item with the id; failing that, when recursive, the entry whose sub-menu
    // holds it (the sub-menu selecting it in turn). The selection is cleared first.
    bool findMenuItemWithId(int id, bool searchRecursive);

    // Shows the menu with the item of the value highlighted and the sub-menus on its path open
    // (-1 keeps the highlight); NO when it was visible already.
    bool showMenu(int value);
    // Hides it and its open sub-menus; NO when it was hidden. The control is not told.
    bool hideMenu();
    // Lets a control's menu go: the editor hides it first when it is the open one, so that the
    // editor holds no menu that is gone.
    static void release(std::shared_ptr<UIKWMenu>& menu, UIEditorInterface* editor);

    bool isVisible() const { return _isVisible; }
    const SMenuItem* selectedItem() const;
    int menuTag() const { return _tag; }
    // The control that owns the menu or opened it; null once that control has gone (a menu the
    // editor keeps for a control of a dialog that closed).
    UIBaseControl* control() const;
    UIKWMenu* parent() const { return _parent; }
    UIKWMenu* getTopmostMenu();
    bool canSelectSameMenuItem() const { return _canSelectSameMenuItem; }
    void setCanSelectSameMenuItem(bool can) { _canSelectSameMenuItem = can; }
    const SMenuLooks& looks() const { return _looks; }
    const std::optional<std::string>& title() const { return _title; }

    const std::vector<SMenuItem>& menuItems() const { return _menuItems; }
    int numberOfMenuItems() const { return _numberOfMenuItems; }
    int arrayCapacity() const { return _arrayCapacity; }
    int maxMenuItemsPerPage() const { return _maxMenuItemsPerPage; }
    int totalHeight() const { return _totalHeight; }
    int visibleHeight() const { return _visibleHeight; }
    bool scrollbarVisible() const { return _scrollbarVisible; }
    int firstVisibleItemIndex() const { return _firstVisibleItemIndex; }
    int lastVisibleItemIndex() const { return _lastVisibleItemIndex; }
    CGRect closeBoxRect() const { return _closeBoxRect; }
    CGRect innerRect() const { return _innerRect; }
    // The menu's size from its rows: widest text + 2 L + 2 R by title + rows + 2 R.
    CGSize menuSize() const;

    const STouchScrollVariant& scrollVariant() const override { return STouchScrollVariant::kMenu; }
    void setTopOffset(int offset) override;
    void handleSingleTap(CGPoint point) override;
    void drawRect(CGRect rect) override;

private:
    UIKWMenu(UIEditorInterface* editor, UIBaseControl* control, UIKWMenu* parent, int tag, const SMenuLooks& looks,
             std::optional<std::string> title, bool pageCountsTitle);
    void appendRow(SMenuItem item);
    void layoutRows();
    // Chooses the highlighted item.
    void menuSelected();
    // A menu closing of itself (a choice, its close box, a double tap): through the editor when
    // it is the editor's open menu, else hidden alone.
    void close(UIKWMenu& menu) const;
    int radius() const;

    std::optional<std::string> _title;
    UIBaseControl* _control;
    // The control's life where it is held by a shared pointer, which a menu the editor keeps may
    // outlive.
    std::weak_ptr<UIView> _controlLife;
    bool _controlTracked = false;
    CGRect _controlFrame;
    CGRect _closeBoxRect;
    CGRect _titleRect;
    int32_t _titleHeight;
    UIKWMenu* _parent;
    std::vector<SMenuItem> _menuItems;
    int32_t _selectedItem = -1;  // index of the highlighted row, -1 none
    int32_t _tag;
    int32_t _numberOfMenuItems = 0;
    int32_t _arrayCapacity = kInitialCapacity;
    int32_t _firstVisibleItemIndex = 0;
    int32_t _lastVisibleItemIndex = 0;
    int32_t _numberOfItemsPerPage = kMaximumRowsPerPage;
    int32_t _maxMenuItemsPerPage = kMaximumRowsPerPage;
    SMenuLooks _looks;
    bool _isVisible = false;
    bool _canSelectSameMenuItem = false;
    double _lastTapTime = 0.0;
};
