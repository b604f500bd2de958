// The fixture of the preset browser's control tests: the dropdown fixture with the platform's
// and the engine's folders in a temporary folder, a preset library over the user's presets
// folder that the recording controller hands out, and preset files written by the test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/CEngineGlobals.h"
#include "foundation/CFileHelpers.h"
#include "library/CPresetManager.h"
#include "library/PresetLibraryFixture.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/UIFontSystem.h"
#include "tests/ui/DropdownTestSupport.h"

namespace uitest {

class PresetBrowserTest : public DropdownTest {
protected:
    void SetUp() override {
        DropdownTest::SetUp();
        // The process's fonts are read once, from the installed resources, at the first text
        // drawn or measured: here, before the resources point at the test's own empty folder.
        platform::SharedFontMap();
        testsupport::UsePlatformFoldersBelow(platformRoot);
        CEngineGlobals::ForgetCachedPlatform();
        const std::string resources = platformRoot.File("Resources");
        CFileHelpers::CreateFolder(resources.c_str());
        platform::SetResourceBundleFolder(resources);
        CEngineGlobals::ReadPathsFromFile();
        CFileHelpers::GetPublicDocumentsFolder(CEngineGlobals::AllDocumentsFolder, 512);
        CFileHelpers::GetAppGroupDocumentsFolder(CEngineGlobals::UserDocumentsFolder, 512);
        library = std::make_unique<CPresetManager>(nullptr);
        editor->setPresetManager(library.get());
    }
    // The views and the controller go before the library they point into.
    void TearDown() override {
        DropdownTest::TearDown();
        library.reset();
        CEngineGlobals::m_strRootFolder[0] = '\0';
        CEngineGlobals::AllDocumentsFolder[0] = '\0';
        CEngineGlobals::UserDocumentsFolder[0] = '\0';
        CEngineGlobals::ForgetCachedPlatform();
        platform::ResetEnvironmentOverrides();
    }
    // The user's presets folder, which the library lists.
    std::string UserPresets() const { return std::string(CEngineGlobals::UserDocumentsFolder) + "/Presets"; }
    // A preset file in the user's presets folder (path relative to it).
    std::string WritePreset(const std::string& relative, const presetlibrary::SPresetTexts& texts = {}) {
        const std::string path = UserPresets() + "/" + relative;
        CFileHelpers::CreateFolder(path.substr(0, path.rfind('/')).c_str());
        EXPECT_TRUE(fixtures::WriteBytes(path, presetlibrary::PresetChunk(texts)));
        return path;
    }
    SPresetMetadata* Find(const std::string& name) { return library->FindPresetByName(name.c_str(), true); }
    // The texts of a menu's rows, separators as "-".
    static std::vector<std::string> Texts(const UIKWMenu& menu) {
        std::vector<std::string> texts;
        for (const SMenuItem& item : menu.menuItems())
            texts.push_back(item.type == SMenuItem::kSeparator ? "-" : item.text);
        return texts;
    }
    // Chooses the item of that id in the menu or the sub-menus it opens.
    static void Choose(UIBaseControl& control, UIKWMenu& menu, int id) {
        ASSERT_TRUE(menu.findMenuItemWithId(id, true)) << id;
        UIKWMenu* holder = &menu;
        for (const SMenuItem* s = holder->selectedItem(); s != nullptr && s->type == SMenuItem::kSubMenu;
             s = holder->selectedItem()) {
            holder = holder->findSubMenu(s->text);
        }
        control.updateValueFromMenu(holder);
    }

    testsupport::TempFolder platformRoot;
    std::unique_ptr<CPresetManager> library;
};

}  // namespace uitest
