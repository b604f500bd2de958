// The frame animator behind animateWithDuration: the views an animation block changes move
// linearly from where they were to where the block put them, on the media clock.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIView.h"

namespace platform {

namespace {

// Runs an animation block with a recorder switched on, so that the view setters report each view
// with its state before the change. The views are then put back to that state, and a single clock
// callback moves them to the recorded end states. All running animations share one Animator and
// its one callback, which is registered with the first of them and removed with the last. Views
// are held weakly, so one that is destroyed midway is skipped while its animation runs on to its
// completion.
struct SAnimatedView {
    std::weak_ptr<UIView> view;
    UIView::SAnimatable from;
    UIView::SAnimatable to;
};

struct SAnimation {
    double start = 0.0;
    double duration = 0.0;
    std::vector<SAnimatedView> views;
    std::function<void(bool)> completion;
};

struct SAnimator {
    // Set while an animation block runs: the views it changes, with where they were.
    std::vector<SAnimatedView>* recording = nullptr;
    std::vector<std::shared_ptr<SAnimation>> running;
    // Zero means that no callback is registered.
    MediaClock::Id tick = 0;
};

SAnimator& Animator() {
    static SAnimator animator;
    return animator;
}

double Mix(double a, double b, double t) { return a + (b - a) * t; }

UIView::SAnimatable Interpolate(const UIView::SAnimatable& a, const UIView::SAnimatable& b, double t) {
    UIView::SAnimatable s;
    s.center = CGPointMake(Mix(a.center.x, b.center.x, t), Mix(a.center.y, b.center.y, t));
    s.bounds = CGRectMake(Mix(a.bounds.origin.x, b.bounds.origin.x, t), Mix(a.bounds.origin.y, b.bounds.origin.y, t),
                          Mix(a.bounds.size.width, b.bounds.size.width, t),
                          Mix(a.bounds.size.height, b.bounds.size.height, t));
    s.alpha = Mix(a.alpha, b.alpha, t);
    s.transform = CGAffineTransformMake(Mix(a.transform.a, b.transform.a, t), Mix(a.transform.b, b.transform.b, t),
                                        Mix(a.transform.c, b.transform.c, t), Mix(a.transform.d, b.transform.d, t),
                                        Mix(a.transform.tx, b.transform.tx, t), Mix(a.transform.ty, b.transform.ty, t));
    return s;
}

void Step(double now) {
    SAnimator& animator = Animator();
    std::vector<std::shared_ptr<SAnimation>> finished;
    for (const auto& animation : animator.running) {
        // The duration is above zero, as animateWithDuration admits no other. With a start of 10
        // and a duration of 0.5, time 10.25 gives 0.5, and a late tick at 11 is held to 1, so
        // views stop exactly at their end state.
        const double t = std::clamp((now - animation->start) / animation->duration, 0.0, 1.0);
        for (const SAnimatedView& entry : animation->views) {
            if (std::shared_ptr<UIView> view = entry.view.lock())
                view->applyAnimatable(Interpolate(entry.from, entry.to, t));
        }
        // Collected first and erased later, so the list is not changed while it is being walked.
        if (t >= 1.0) finished.push_back(animation);
    }
    for (const auto& animation : finished) {
        animator.running.erase(std::remove(animator.running.begin(), animator.running.end(), animation),
                               animator.running.end());
    }
    // Done before the completions, so that one starting an animation finds the tick at zero and
    // registers a new callback.
    if (animator.running.empty() && animator.tick != 0) {
        MediaClock::shared().removeTickCallback(animator.tick);
        animator.tick = 0;
    }
    // Completions last: one may start the next animation.
    for (const auto& animation : finished) {
        if (animation->completion) animation->completion(true);
    }
}

}  // namespace

void RecordAnimatedView(UIView* view) {
    std::vector<SAnimatedView>* recording = Animator().recording;
    if (recording == nullptr) return;
    for (const SAnimatedView& entry : *recording) {
        // The first record stands: a view changed several times in a block still starts from where
        // it was before the block.
        if (entry.view.lock().get() == view) return;
    }
    recording->push_back(SAnimatedView{view->weak_from_this(), view->animatable(), view->animatable()});
}

}  // namespace platform

void UIView::animateWithDuration(double duration, const std::function<void()>& animations,
                                 std::function<void(bool)> completion) {
    using namespace platform;
    SAnimator& animator = Animator();
    std::vector<SAnimatedView> changed;
    // Blocks can nest: the inner one records into its own list, then the outer list is put back.
    std::vector<SAnimatedView>* outer = animator.recording;
    animator.recording = &changed;
    if (animations) animations();
    animator.recording = outer;

    // Written this way round so that a duration that is not a number ends here too. The views
    // already have their final values.
    if (!(duration > 0.0)) {
        if (completion) DispatchQueue::main().async([completion]() { completion(true); });
        return;
    }
    auto animation = std::make_shared<SAnimation>();
    animation->start = CACurrentMediaTime();
    animation->duration = duration;
    animation->completion = std::move(completion);
    for (SAnimatedView& entry : changed) {
        std::shared_ptr<UIView> view = entry.view.lock();
        if (!view) continue;
        // The end state must be read before the view is put back to its start. Both happen without
        // drawing between them, so the jump is not seen.
        entry.to = view->animatable();
        view->applyAnimatable(entry.from);
        // The newest animation of a view moves it; an older one only keeps its completion.
        for (const auto& other : animator.running) {
            auto& views = other->views;
            // Only the view is taken out; the older animation stays in the list, even with no
            // views left, until its time is up.
            views.erase(std::remove_if(views.begin(), views.end(),
                                       [&view](const SAnimatedView& v) { return v.view.lock() == view; }),
                        views.end());
        }
        animation->views.push_back(entry);
    }
    animator.running.push_back(animation);
    if (animator.tick == 0) animator.tick = MediaClock::shared().addTickCallback(Step);
}

size_t UIView::runningAnimationCount() { return platform::Animator().running.size(); }

void UIView::forgetRunningAnimations() {
    platform::SAnimator& animator = platform::Animator();
    // The recorder is left alone, and the callback goes too, so the next animation registers
    // afresh.
    animator.running.clear();
    if (animator.tick != 0) {
        platform::MediaClock::shared().removeTickCallback(animator.tick);
        animator.tick = 0;
    }
}
