// The product picture strip: stepping with the arrows and swipes, the layout, and where its
// pictures come from (installed, related product, one download), never from a code that climbs
// out of the picture folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "library/CProduct.h"
#include "library/CProductMetadata.h"
#include "platform/coregraphics/CGGeometryHelpers.h"
#include "platform/coregraphics/CGImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIGraphics.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UIViewBuilder.h"
#include "ui/views/UIProductImageList.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCatalogue = R"(<Catalogue version="4" updateDate="2021-01-01"><Products>
<Product name="Alpha" productCode="A1"/>
<Product name="Beta" productCode="B1" relatedProduct="A1" productImageLink="https://pictures.invalid/b1.png"/>
<Product name="Gamma" productCode="G1" productImageLink="https://pictures.invalid/g1.png"/>
<Product name="Escape" productCode="../x" productImageLink="https://pictures.invalid/x.png"/>
</Products><News/></Catalogue>)";

class ProductImageListTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        const std::string path = m_folder.File("Catalogue.xml");
        std::ofstream(path) << kCatalogue;
        m_catalogue = std::make_unique<CProductMetadata>(path.c_str(), "", "", "");
        ASSERT_EQ(m_catalogue->GetNumberOfProducts(), 4);
        for (int i = 0; i < 3; ++i) m_products.push_back(m_catalogue->GetProduct(i));
        m_installed = m_folder.File("OtherResources/Products");
        m_downloaded = m_folder.File("Downloads/Products");
        fs::create_directories(m_installed);
        editor.setProductPictureFolders(m_installed, m_downloaded);
        editor.setDescriber([](UIView*) { return std::string("strip"); });
        strip = UIBaseView::Create<UIProductImageList>(CGRectMake(0, 0, 200, 200), nullptr, nullptr, nullptr, &editor,
                                                       "", nullptr, nullptr, nullptr, 20, 30, 1, nullptr, nullptr);
        window->addSubview(strip);
        strip->setDataSource(&m_products, 0);
    }
    void TearDown() override {
        // The views go before the editor they call.
        if (strip) strip->removeFromSuperview();
        strip.reset();
        window.reset();
        UiTest::TearDown();
    }
    static void WritePicture(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        CGImageRef picture = uitest::DrawPicture(8, 8, [] {
            CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 1, 0, 0, 1);
            CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 8, 8));
        });
        ASSERT_TRUE(CGImageWritePNGFile(picture, path));
    }
    int Downloads() const {
        int count = 0;
        for (const std::string& line : editor.log()) count += line.rfind("downloadProductPicture", 0) == 0;
        return count;
    }
    int Reports() const {
        int count = 0;
        for (const std::string& line : editor.log()) count += line.find("onControlValueChanged") != std::string::npos;
        return count;
    }

    testsupport::TempFolder m_folder;
    std::unique_ptr<CProductMetadata> m_catalogue;
    std::vector<CProduct*> m_products;
    std::string m_installed, m_downloaded;
    CRecordingEditor editor;
    std::shared_ptr<UIProductImageList> strip;
};

TEST_F(ProductImageListTest, ArrowsAndSwipesStepRoundTheListAndReportEachStep) {
    // Radius 5 without a style; the picture is the smaller of 190 and 150, centred.
    EXPECT_TRUE(CGRectEqualToRect(strip->getImageRect(), CGRectMake(25, 25, 150, 150)));
    EXPECT_TRUE(CGRectEqualToRect(strip->getLeftArrowRect(), CGRectMake(5, 85, 20, 30)));
    EXPECT_TRUE(CGRectEqualToRect(strip->getRightArrowRect(), CGRectMake(175, 85, 20, 30)));
    EXPECT_TRUE(CGRectEqualToRect(strip->getProgressRect(), CGRectMake(5, 175, 190, 25)));
    EXPECT_EQ(strip->getMaxValue(), 2);

    const CGPoint right = CGPointMake(185, 100), left = CGPointMake(15, 100);
    std::vector<int> shown;
    for (int i = 0; i < 3; ++i) {
        Tap(right);
        shown.push_back(strip->getProductIndex());
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 0}));
    Tap(left);
    EXPECT_EQ(strip->getProductIndex(), 2);
    EXPECT_EQ(strip->getControlValue(), 2.0f);
    EXPECT_EQ(Reports(), 4);
    strip->swipeLeftAction();
    EXPECT_EQ(strip->getProductIndex(), 0);
    strip->swipeRightAction();
    EXPECT_EQ(strip->getProductIndex(), 2);

    // Held: the pressed frame; cancelled: nothing changes.
    ASSERT_TRUE(window->touchDown(1, right));
    EXPECT_EQ(strip->getArrowIndex(), 1);
    ASSERT_TRUE(window->touchCancel(1));
    EXPECT_EQ(strip->getArrowIndex(), -1);
    EXPECT_EQ(strip->getProductIndex(), 2);
    // A tap between the arrows steps nothing.
    Tap(CGPointMake(100, 100));
    EXPECT_EQ(strip->getProductIndex(), 2);

    // The superview's swipes reach the strip: a stroke to the left shows the next product.
    EXPECT_EQ(window->gestureRecognizers().size(), 2u);
    const auto swipeLeft = [this] {
        ASSERT_TRUE(window->touchDown(1, CGPointMake(150, 60)));
        Tick(0.05);
        window->touchMove(1, CGPointMake(60, 60));
        Tick(0.05);
        window->touchUp(1, CGPointMake(60, 60));
    };
    swipeLeft();
    EXPECT_EQ(strip->getProductIndex(), 0);
    // Once the strip has gone, the swipes it left on the window reach nothing.
    strip->removeFromSuperview();
    strip.reset();
    swipeLeft();

    // An empty list shows no product and keeps the range at 0.
    auto empty = UIBaseView::Create<UIProductImageList>(CGRectMake(0, 0, 200, 200), nullptr, nullptr, nullptr, &editor,
                                                        "", nullptr, nullptr, nullptr, 20, 30, 1, nullptr, nullptr);
    std::vector<CProduct*> none;
    empty->setDataSource(&none, 0);
    EXPECT_EQ(empty->getProductIndex(), -1);
    EXPECT_EQ(empty->getMaxValue(), 0);
}

TEST_F(ProductImageListTest, PicturesComeInstalledRelatedOrDownloadedOnce) {
    WritePicture(m_installed + "/a1.png");
    ASSERT_NE(strip->getImageForProduct(m_products[0]), nullptr);
    // Beta has no picture of its own: its related product's, without a download.
    EXPECT_NE(strip->getImageForProduct(m_products[1]), nullptr);
    EXPECT_EQ(Downloads(), 0);

    // Gamma has none at all: one download below the downloads folder, whatever is asked later.
    EXPECT_EQ(strip->getImageForProduct(m_products[2]), nullptr);
    EXPECT_EQ(strip->getImageForProduct(m_products[2]), nullptr);
    ASSERT_EQ(Downloads(), 1);
    EXPECT_EQ(editor.log().back(),
              "downloadProductPicture: https://pictures.invalid/g1.png " + m_downloaded + "/g1.png");
    EXPECT_TRUE(m_products[2]->IsImageDownloading());
    WritePicture(m_downloaded + "/g1.png");
    const int redraws = strip->redrawCount();
    ASSERT_TRUE(editor.pictureFinished());
    editor.pictureFinished()();
    EXPECT_GT(strip->redrawCount(), redraws);
    EXPECT_NE(strip->getImageForProduct(m_products[2]), nullptr);
    EXPECT_EQ(Downloads(), 1);
}

// A downloaded picture is read on the main thread only as the regular file at its name: a named
// pipe there is not waited on (it would hold the window), a link there not followed; an
// installed picture may be reached through a link.
TEST_F(ProductImageListTest, ADownloadedPictureIsReadOnlyAsTheFileAtItsName) {
    const testsupport::PipeReleaser releaser(m_folder.Path(), 10);
    WritePicture(m_folder.File("elsewhere/picture.png"));
    fs::create_directories(m_downloaded);
    ASSERT_EQ(::mkfifo((m_downloaded + "/a1.png").c_str(), 0600), 0);
    fs::create_symlink(m_folder.File("elsewhere/picture.png"), m_downloaded + "/b1.png");
    fs::create_symlink(m_folder.File("elsewhere/picture.png"), m_installed + "/g1.png");
    EXPECT_EQ(strip->loadImageForProduct("a1"), nullptr);
    EXPECT_EQ(strip->loadImageForProduct("b1"), nullptr);
    EXPECT_NE(strip->loadImageForProduct("g1"), nullptr);
    EXPECT_EQ(fs::symlink_status(m_downloaded + "/a1.png").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(m_downloaded + "/b1.png"));
    EXPECT_EQ(releaser.Released(), 0) << "the pipe was waited on";
}

TEST_F(ProductImageListTest, ACodeThatIsNoPlainNameLoadsNothingAndDownloadsNothing) {
    // "../x" would read OtherResources/x.png and write Downloads/x.png.
    WritePicture(m_folder.File("OtherResources/x.png"));
    CProduct* escape = m_catalogue->GetProduct(3);
    EXPECT_EQ(strip->getImageForProduct(escape), nullptr);
    EXPECT_EQ(strip->getImageWithName("../x"), nullptr);
    EXPECT_EQ(strip->loadImageForProduct("../x"), nullptr);
    EXPECT_EQ(Downloads(), 0);
    EXPECT_FALSE(escape->IsImageDownloading());
}

TEST_F(ProductImageListTest, RowsMakeTheStripWithItsStyleAndArrowSize) {
    UIViewBuilder builder(&editor);
    std::string error;
    ASSERT_TRUE(
        builder.buildText("style Back \"DejaVu Sans\" 10 0 1 1 8 #202020FF - #FFFFFFFF\n"
                          "UIProductImageList 0,0,300,200 name=_productImage style=Back arrowWidth=16 "
                          "arrowHeight=24 lineWidth=1\n",
                          "rows", *window, error))
        << error;
    auto built = std::dynamic_pointer_cast<UIProductImageList>(editor.getViewWithName("_productImage"));
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(built->isTypeOf("ProductImageList"));
    // The style's radius of 8 insets the arrows; the picture is the smaller of 284 and 150.
    EXPECT_TRUE(CGRectEqualToRect(built->getImageRect(), CGRectMake(75, 25, 150, 150)));
    EXPECT_TRUE(CGRectEqualToRect(built->getLeftArrowRect(), CGRectMake(8, 88, 16, 24)));
    EXPECT_TRUE(CGRectEqualToRect(built->getRightArrowRect(), CGRectMake(276, 88, 16, 24)));
    built->removeFromSuperview();
}

}  // namespace
