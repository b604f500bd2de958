// The catalogue page's product picture: one product of the editor's product list at a time,
// stepped with two arrows or a swipe on the parent view; installed pictures first, else a
// download through the editor, cached per product.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/uikit/UIColor.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIImageList.h"
#include "ui/framework/UIStyle.h"

class CProduct;

class UIProductImageList : public UIBaseControl {
public:
    // The arrow size comes from the left arrow strip when there is one, else from the two
    // numbers; the layout is fixed here.
    UIProductImageList(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                       UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle,
                       UIColorPtr arrowBackColor, UIColorPtr arrowForeColor, int arrowWidth, int arrowHeight,
                       int lineWidth, UIImageListPtr leftArrowImage, UIImageListPtr rightArrowImage);

    const char* className() const override { return "UIProductImageList"; }
    bool isTypeOf(const std::string& name) const override { return name == "ProductImageList"; }

    // The first superview gets the two swipes: right shows the previous product, left the next.
    void willMoveToSuperview(UIView* newSuperview) override;
    void swipeRightAction();
    void swipeLeftAction();
    // The index of the shown product, cut to a whole number; the redraw is posted.
    void setControlValue(float value) override;
    // The editor's list (not owned); an empty or missing list shows no product.
    void setDataSource(const std::vector<CProduct*>* source, int index);
    void setProgressText(const std::string& text);
    const std::string& getProgressText() const { return _progressText; }

    // The picture of a product: cached, installed, downloaded, the related product's, or none
    // (and then a download is asked for once). A code that is no safe file name loads nothing.
    UIImagePtr getImageForProduct(CProduct* product);
    UIImagePtr getImageWithName(const std::string& name);
    UIImagePtr loadImageForProduct(const std::string& name);

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void drawRect(CGRect rect) override;

    int getProductIndex() const { return _productIndex; }
    int getMaxValue() const { return _maxValue; }
    int getArrowIndex() const { return _arrowIndex; }
    CGRect getImageRect() const { return _imageRect; }
    CGRect getLeftArrowRect() const { return _leftArrowRect; }
    CGRect getRightArrowRect() const { return _rightArrowRect; }
    CGRect getProgressRect() const { return _progressRect; }

private:
    void step(int by);
    void setArrowIndex(int index);
    // Main thread: the next redraw posted.
    void postRedraw();

    int32_t _productIndex = -1;
    int32_t _minValue = 0, _maxValue = 0;
    const std::vector<CProduct*>* _dataSource = nullptr;
    UIStylePtr _backgroundStyle;
    UIColorPtr _arrowBackColor, _arrowForeColor;
    int32_t _arrowHeight = 0, _arrowWidth = 0, _lineWidth = 0;
    CGRect _imageRect, _progressRect, _leftArrowRect, _rightArrowRect;
    UIImagePtr _backgroundImageScaled;
    UIImageListPtr _leftArrowImage, _rightArrowImage;
    std::map<std::string, UIImagePtr> _images;
    std::string _progressText;
    int32_t _arrowIndex = -1;
    bool _swipesAdded = false;
};
