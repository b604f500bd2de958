// One entry of a tree view: a top-level entry or a child of one, addressed by a path of the
// form parent, backslash, child. A parent folds its children in and out; its view owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/coregraphics/CGGeometryHelpers.h"
#include "ui/framework/UIStyle.h"

class UITreeView;

class UITreeNode {
public:
    static constexpr size_t kMaximumPathLength = 127;

    // With a backslash the part before the last one names the parent, found by the view's
    // findItem; the node joins it hidden. A parent part that finds no node leaves a node of
    // depth 1 without a parent, never shown.
    UITreeNode(const char* path, int64_t value, UITreeView* treeView);
    UITreeNode(const UITreeNode&) = delete;
    UITreeNode& operator=(const UITreeNode&) = delete;

    void addChildNode(UITreeNode* node);
    const std::string& getText() const { return _name; }
    void setText(std::string text) { _name = std::move(text); }
    const std::string& getPath() const { return _path; }
    int64_t value() const { return _nodeValue; }
    void setValue(int64_t value) { _nodeValue = value; }
    bool highlighted() const { return _isHighlighted; }
    void setHighlighted(bool highlighted) { _isHighlighted = highlighted; }
    bool visible() const { return _isVisible; }
    void setVisible(bool visible) { _isVisible = visible; }
    UITreeNode* parent() const { return _parentNode; }
    int treeDepth() const { return _treeDepth; }
    CGRect itemRect() const { return _itemRect; }
    CGRect expandRect() const { return _expandRect; }
    CGRect textRect() const { return _textRect; }
    const std::vector<UITreeNode*>& childNodes() const { return _childNodes; }

    bool isExpanded() const { return _isExpanded; }
    // Shows or hides the direct children and asks the view for a new layout.
    void setExpanded(bool expanded);
    void toggleExpanded() { setExpanded(!_isExpanded); }
    bool isSelected() const { return _isSelected; }
    // Selecting a node expands its parent.
    void setSelected(bool selected);
    void toggleSelected() { setSelected(!_isSelected); }
    // The order of the paths: negative, 0 or positive.
    int compare(const UITreeNode& other) const;

    // Lays the row out in the rectangle (the item height high) and, when expanded, its children
    // below it; answers the y at which the next row starts. `laidOut` receives each node placed.
    double setItemRect(CGRect rect, int itemSpacing, std::vector<UITreeNode*>* laidOut = nullptr);
    void draw(const UIStyle* itemStyle, const UIStyle* selectedItemStyle) const;

private:
    std::string _name;
    std::string _path;
    int32_t _treeDepth = 0;
    UITreeView* _treeView;
    UITreeNode* _parentNode = nullptr;
    bool _isExpanded = false;
    bool _isSelected = false;
    bool _isHighlighted = false;
    bool _isVisible = true;
    int64_t _nodeValue;
    CGRect _itemRect{};
    CGRect _textRect{};
    CGRect _expandRect{};
    std::vector<UITreeNode*> _childNodes;  // in insertion order; the view owns them
};
