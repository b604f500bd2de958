// One entry of a tree view: a top-level entry or a child of one, addressed by a path of the form
// parent, backslash, child.
#include "ui/framework/UITreeNode.h"

#include <cmath>

#include "ui/framework/UITreeView.h"

// The path is cut to 127 bytes before it is split, so a long path loses the end of its name. A
// null path counts as empty.
UITreeNode::UITreeNode(const char* path, int64_t value, UITreeView* treeView)
    : _path(std::string(path != nullptr ? path : "").substr(0, kMaximumPathLength)),
      _treeView(treeView),
      _nodeValue(value) {
    // For "Bass\Deep" the name becomes "Deep" and the parent is looked up as "Bass".
    const size_t slash = _path.rfind('\\');
    if (slash == std::string::npos) {
        _name = _path;
        return;
    }
    _name = _path.substr(slash + 1);
    _isVisible = false;
    // appendNode stores a node only after it is constructed, so the search covers earlier entries
    // and cannot find this one. A parent has to be added before its children.
    _parentNode = _treeView != nullptr ? _treeView->findItem(_path.substr(0, slash).c_str()) : nullptr;
    if (_parentNode != nullptr) {
        _parentNode->addChildNode(this);
        _treeDepth = _parentNode->_treeDepth + 1;
    } else {
        _treeDepth = 1;
    }
}

void UITreeNode::addChildNode(UITreeNode* node) {
    if (_childNodes.empty()) _childNodes.reserve(10);
    _childNodes.push_back(node);
}

void UITreeNode::setExpanded(bool expanded) {
    _isExpanded = expanded;
    for (UITreeNode* child : _childNodes) child->_isVisible = expanded;
    if (_treeView != nullptr) _treeView->setCalculateRects();
}

void UITreeNode::setSelected(bool selected) {
    _isSelected = selected;
    if (selected && _parentNode != nullptr && !_parentNode->_isExpanded) _parentNode->setExpanded(true);
    if (_treeView != nullptr) _treeView->setNeedsDisplay();
}

// A path that is the beginning of another sorts first, so "Bass" comes before "Bass\Deep".
int UITreeNode::compare(const UITreeNode& other) const { return _path.compare(other._path); }

double UITreeNode::setItemRect(CGRect rect, int itemSpacing, std::vector<UITreeNode*>* laidOut) {
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    const double c = h + 1;
    _itemRect = rect;
    // With x = 10, a width of 200 and a height of 20, a child of depth 1 gets its box at 31 and
    // its text at 52, 158 points wide. At depth 0 they start at 10 and 31.
    _expandRect = CGRectMake(std::floor(x + c * _treeDepth), y, c, h);
    const double textX = _expandRect.origin.x + c;
    _textRect = CGRectMake(textX, y, x + w - textX, h);
    if (laidOut != nullptr) laidOut->push_back(this);
    double next = y + h + itemSpacing;
    if (_isExpanded) {
        // Children receive the parent's x; their indent comes from the depth alone, so the item
        // rectangle spans the full row.
        for (UITreeNode* child : _childNodes)
            next = child->setItemRect(CGRectMake(x, next, w, h), itemSpacing, laidOut);
    }
    return next;
}

void UITreeNode::draw(const UIStyle* itemStyle, const UIStyle* selectedItemStyle) const {
    const UIStyle* style = _isSelected ? selectedItemStyle : itemStyle;
    if (style == nullptr) return;
    style->drawText("", _itemRect);
    // The box is reserved in every row's layout but drawn only where there are children, which
    // keeps the names of one depth aligned.
    if (!_childNodes.empty()) style->drawText(_isExpanded ? "-" : "+", _expandRect, true);
    style->drawText(_name, _textRect, true);
}
