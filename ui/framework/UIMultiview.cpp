// A tab view: pages of which one is shown, switched by the page buttons that register with it, by
// the controller, or by a sideways swipe that slides the next page in.
#include "ui/framework/UIMultiview.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIGroupButton.h"

// Starts with no page shown: _selectedIndex stays -1 until addChildView receives the first page or
// a button or swipe selects one. allowSwipe takes effect in addChildView, where each page gets its
// recognizers.
UIMultiview::UIMultiview(CGRect frame, std::string, UIEditorInterface* editor, std::string viewName, bool allowSwipe)
    : UIBaseView(frame, nullptr, editor, std::move(viewName)), _allowSwipe(allowSwipe) {
    // addButton refuses entries beyond this same count, so the vector never reallocates and
    // pointers to its entries stay valid while buttons are added.
    _buttonsInfo.reserve(kMaximumButtons);
}

// The first page added is shown at once; later ones are only kept in the list. The tab view must
// already be owned by a shared_ptr here, otherwise weak_from_this is empty and the swipes do
// nothing. A scrollable page gets no swipe recognizers.
void UIMultiview::addChildView(const std::shared_ptr<UIViewContainer>& page) {
    _childViews.push_back(page);
    if (_allowSwipe && !page->getScrollable()) {
        // The page owns its recognizers and this view owns the page, so a strong pointer in the
        // handler would form a cycle that keeps all of them alive.
        const std::weak_ptr<UIView> weakSelf = weak_from_this();
        auto swipe = [weakSelf](int direction) {
            auto recognizer = std::make_shared<UISwipeGestureRecognizer>([weakSelf, direction](UIGestureRecognizer* g) {
                auto self = std::static_pointer_cast<UIMultiview>(weakSelf.lock());
                if (!self || g->state() != UIGestureRecognizerStateRecognized) return;
                if (direction == UISwipeGestureRecognizerDirectionLeft) {
                    self->swipeLeftAction();
                } else {
                    self->swipeRightAction();
                }
            });
            recognizer->setDirection(direction);
            // Controls on the page still receive their touches when a swipe is recognized.
            recognizer->setCancelsTouchesInView(false);
            return recognizer;
        };
        page->addGestureRecognizer(swipe(UISwipeGestureRecognizerDirectionRight));
        page->addGestureRecognizer(swipe(UISwipeGestureRecognizerDirectionLeft));
    }
    if (_childViews.size() == 1) {
        addSubview(page);
        page->attachedToMultiview();
        _selectedIndex = 0;
    } else {
        page->detachedFromMultiview();
    }
}

// Entries hold plain pointers and do not own the button. One control may be registered several
// times, once for each value it can take.
void UIMultiview::addButton(UIBaseControl* button, int buttonIndex, int viewIndex) {
    if (button == nullptr || _buttonsInfo.size() >= static_cast<size_t>(kMaximumButtons)) return;
    _buttonsInfo.push_back({button, buttonIndex, viewIndex});
    if (_buttonsInfo.size() == 1) {
        // The first page may already be selected without a button, and setSelectedIndex returns
        // early for an unchanged index. Going through -1 forces the change, so that the new button
        // gets marked.
        setSelectedIndex(-1);
        setSelectedIndex(viewIndex);
    }
}

// Rewrites the first entry of this control only; the page on show does not change.
void UIMultiview::updateButton(UIBaseControl* button, int buttonIndex, int viewIndex) {
    for (SMultiViewButtonInfo& entry : _buttonsInfo) {
        if (entry.pButton != button) continue;
        entry.buttonIndex = buttonIndex;
        entry.viewIndex = viewIndex;
        return;
    }
}

// Several entries may name one page; the earliest registered wins. Null when no button stands for
// the page.
const SMultiViewButtonInfo* UIMultiview::firstEntryForPage(int page) const {
    for (const SMultiViewButtonInfo& entry : _buttonsInfo) {
        if (entry.viewIndex == page) return &entry;
    }
    return nullptr;
}

void UIMultiview::onButtonValueChanged(UIBaseControl* button) {
    // Setting button values and states below may report back here; the flags turn such calls away,
    // so one page change cannot start another.
    if (_callingSetSelectedIndex || _callingControlValueChanged || button == nullptr) return;
    _callingControlValueChanged = true;
    const int value = static_cast<int>(button->getControlValue());
    // An InsertDropdown matches by identity alone, whatever its value. Other controls must match
    // the value too: with entries (value 0, page 0) and (value 1, page 2), a value of 1 picks page
    // 2.
    const bool anyEntry = button->isTypeOf("InsertDropdown");
    const SMultiViewButtonInfo* chosen = nullptr;
    for (const SMultiViewButtonInfo& entry : _buttonsInfo) {
        if (entry.pButton == button && (anyEntry || entry.buttonIndex == value)) {
            chosen = &entry;
            break;
        }
    }
    const int page = chosen != nullptr ? chosen->viewIndex : -1;
    if (chosen == nullptr || page < 0 || page >= static_cast<int>(_childViews.size())) {
        // The flag must be cleared on this early exit as well, or every later button change would
        // be ignored.
        _callingControlValueChanged = false;
        return;
    }
    if (_selectedButton != nullptr && _selectedButton != button) {
        if (_selectedButton->isTypeOf("GroupButton"))
            _selectedButton->setControlValue(static_cast<float>(chosen->buttonIndex));
        _selectedButton->setControlState(_selectedButton->getControlState() & ~UIBaseControl::kStateSelected);
    }
    if (_selectedIndex >= 0 && _selectedIndex < static_cast<int>(_childViews.size())) {
        _childViews[_selectedIndex]->removeFromSuperview();
        _childViews[_selectedIndex]->detachedFromMultiview();
    }
    _selectedIndex = page;
    _selectedButton = button;
    button->setControlState(button->getControlState() | UIBaseControl::kStateSelected);
    addSubview(_childViews[page]);
    _childViews[page]->attachedToMultiview();
    setNeedsDisplay();
    _callingControlValueChanged = false;
}

// The selected bit is toggled, not set, so _selectedButton must be the one carrying it. When the
// old and new button are the same, the two toggles cancel out and it stays marked. A page without
// an entry leaves no selected button, and the result is null.
UIBaseControl* UIMultiview::markButtonOfPage(int page) {
    const SMultiViewButtonInfo* entry = firstEntryForPage(page);
    UIBaseControl* button = entry != nullptr ? entry->pButton : nullptr;
    const float value = entry != nullptr ? static_cast<float>(entry->buttonIndex) : 0.0f;
    if (_selectedButton != nullptr) {
        if (_selectedButton->isTypeOf("GroupButton")) _selectedButton->setControlValue(value);
        _selectedButton->setControlState(_selectedButton->getControlState() ^ UIBaseControl::kStateSelected);
    }
    _selectedButton = button;
    if (button != nullptr) {
        button->setControlState(button->getControlState() ^ UIBaseControl::kStateSelected);
        button->setControlValue(value);
    }
    return button;
}

void UIMultiview::setSelectedIndex(int index) {
    // Asked for a page past its last, a tab view keeps the one shown (one without pages yet only
    // records the index); a negative index shows none.
    const int pages = static_cast<int>(_childViews.size());
    if (index == _selectedIndex || (pages > 0 && index >= pages)) return;
    _callingSetSelectedIndex = true;
    if (_selectedIndex >= 0 && _selectedIndex < static_cast<int>(_childViews.size())) {
        _childViews[_selectedIndex]->removeFromSuperview();
    }
    _selectedIndex = index;
    markButtonOfPage(index);
    if (index >= 0 && index < static_cast<int>(_childViews.size())) {
        addSubview(_childViews[index]);
        setNeedsDisplay();
    }
    _callingSetSelectedIndex = false;
}

void UIMultiview::setSelectedIndexWithButtonName(const std::string& name) {
    // The page is numbered by the entry's place in the list, not by the page it names.
    for (size_t position = 0; position < _buttonsInfo.size(); ++position) {
        UIBaseControl* button = _buttonsInfo[position].pButton;
        if (button == nullptr || !button->isTypeOf("GroupButton")) continue;
        std::string text = static_cast<UIGroupButton*>(button)->getButtonText();
        // Only the button text is lowered, so the name must arrive in lower case: "mixer" finds a
        // button labelled "Mixer", while "Mixer" finds none. The unsigned char parameter keeps
        // tolower defined for bytes above 127.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (text == name) {
            setSelectedIndex(static_cast<int>(position));
            return;
        }
    }
}

// Places the next page at x, just outside the view, and leaves the moving to animate.
// _selectedIndex keeps the old page until the slide ends. The caller must pass a valid next.
void UIMultiview::startSlide(int next, int type, double x) {
    _animationType = type;
    _animationTime = kSlideSeconds;
    _currentView = _selectedIndex >= 0 ? _childViews[_selectedIndex] : nullptr;
    _nextView = _childViews[next];
    _nextIndex = next;
    CGRect f = _nextView->frame();
    f.origin = CGPointMake(x, 0);
    _nextView->setFrame(f);
    addSubview(_nextView);
    _nextView->attachedToMultiview();
    startAnimation();
}

void UIMultiview::swipeLeftAction() {
    if (_childViews.empty() || (_controller != nullptr && _controller->getEditControl() != nullptr)) return;
    const int count = static_cast<int>(_childViews.size());
    // Wraps at the end: with 3 pages, page 2 leads to page 0. With none selected (-1), it is page
    // 0 as well.
    const int next = _selectedIndex + 1 < count ? _selectedIndex + 1 : 0;
    startSlide(next, 1, _childViews[next]->frame().size.width);
}

void UIMultiview::swipeRightAction() {
    if (_childViews.empty() || (_controller != nullptr && _controller->getEditControl() != nullptr)) return;
    const int count = static_cast<int>(_childViews.size());
    // With 3 pages, both page 0 and no selection (-1) lead to page 2. It enters from the left,
    // hence the negative x.
    const int next = _selectedIndex > 0 ? _selectedIndex - 1 : count - 1;
    startSlide(next, 2, -_childViews[next]->frame().size.width);
}

bool UIMultiview::animate() {
    if (_nextView == nullptr) {
        _isAnimating = false;
        return false;
    }
    const double now = CACurrentMediaTime();
    _lastAnimationTime = now;
    // The cap makes the last step land on the final position however late it comes, and makes the
    // elapsed test below fail so that the slide finishes.
    const double elapsed = std::min(now - _firstAnimationTime, static_cast<double>(_animationTime));
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    // Both pages move by the same distance. With a width of 300 and 0.1 of 0.3 seconds gone, d is
    // 100: type 1 puts the pages at -100 and 200, type 2 at 100 and -200.
    const double d = elapsed * w / _animationTime;
    const double currentX = _animationType == 1 ? -d : d;
    const double nextX = _animationType == 1 ? w - d : d - w;
    if (_currentView) _currentView->setFrame(CGRectMake(currentX, 0, w, h));
    _nextView->setFrame(CGRectMake(nextX, 0, w, h));
    if (elapsed < _animationTime) {
        setNeedsDisplay();
        return true;
    }
    if (_currentView) {
        _currentView->detachedFromMultiview();
        _currentView->removeFromSuperview();
        // The old page ended one width aside. Its origin returns to 0 because the button and
        // setSelectedIndex paths add a page without placing it.
        _currentView->setFrame(CGRectMake(0, 0, _currentView->frame().size.width, _currentView->frame().size.height));
    }
    _selectedIndex = _nextIndex;
    UIBaseControl* button = markButtonOfPage(_nextIndex);
    // The controller steps the animations under its animation lock, and its answer to a page
    // change may start or stop an animation: the change is reported once the step is over.
    if (button != nullptr && _controller != nullptr) {
        // Held weakly, so a button destroyed before the queued block runs is skipped.
        std::weak_ptr<UIView> weakButton = button->weak_from_this();
        UIEditorInterface* controller = _controller;
        DispatchQueue::main().async([weakButton, controller] {
            if (auto b = weakButton.lock()) controller->onControlValueChanged(b.get());
        });
    }
    _currentView = nullptr;
    // A null _nextView is what tells animate that no slide is under way.
    _nextView = nullptr;
    _isAnimating = false;
    setNeedsDisplay();
    return false;
}

// Offers the touch to the first subview alone, with the point converted to that page's
// coordinates.
UIView* UIMultiview::hitTest(CGPoint point, UIEvent* event) {
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01) return nullptr;
    if (!pointInside(point, event)) return nullptr;
    if (subviews().empty()) return nullptr;
    UIView* page = subviews().front().get();
    UIView* hit = page->hitTest(page->convertPointFromView(point, this), event);
    // The page itself was hit, not a control on it. Inside a scrollable container the tab view
    // takes the touch in the page's place.
    if (hit == page) {
        auto* container = dynamic_cast<UIViewContainer*>(superview());
        if (container != nullptr && container->getScrollable()) return this;
    }
    return hit;
}
