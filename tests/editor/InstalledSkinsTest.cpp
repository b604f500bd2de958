// The installed skins agree: the editor's lists are the skin table's, every row is offered on some device, and every skin folder the engine lists is a row of the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor/AppGroupSuite.h"
#include "editor/EditorController.h"
#include "library/CSkinDefinition.h"
#include "library/CSkinTable.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "tests/support/TestSupport.h"
#include "ui/framework/UISkin.h"

namespace {

// The table is loaded before each test body; a failed load is a fatal failure, and GoogleTest then
// skips the body, so the tests read m_table without checking it.
class InstalledSkinsTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_table.Load(CSkinTable::GetInstalledPath(), error)) << error;
    }
    CSkinTable m_table;
};

// Compares by position, so the same skins in another order count as different. The size check
// comes first because the loop indexes b with a's length.
bool SameSkins(const std::vector<std::unique_ptr<UISkin>>& a, const std::vector<SSkinEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i]->name() != b[i].name || a[i]->width() != b[i].width || a[i]->height() != b[i].height) return false;
    return true;
}

TEST_F(InstalledSkinsTest, TheEditorsListsAreTheTablesAndOfferEveryRow) {
    struct Device {
        const char* model;
        int64_t skinIndex;
        const char* device;
        const char* list;
        bool app;
    };
    // The stored index picks a list for the plug-in controller: with 1 the model "iPad Pro" gets
    // the "Metallic" list of the device "iPad". The fourth row stores 1 as well but expects "App",
    // so there the index must not matter.
    const Device devices[] = {{"iPad", 0, "iPad", "Blue", false},
                              {"iPad Pro", 1, "iPad", "Metallic", false},
                              {"iPhone", 0, "iPhone", "Default", false},
                              {"iPad", 1, "iPad", "App", true},
                              {"iPhone", 0, "iPhone", "App", true}};
    // The app's controller: its lists come with its build, whatever host it then gets.
    const StandaloneHostFactory noHost = [](IEditorController&) { return std::unique_ptr<CStandaloneHost>(); };
    // The union over the five setups; a skin needs to turn up in one of them to count as offered.
    std::set<std::string> offered;
    for (const Device& d : devices) {
        platform::SetDeviceModel(d.model);
        NSUserDefaults defaults(kAppGroupSuiteName);
        // The index is written and synchronised before the controller is made, since the lists are
        // read from the controller right after it is made.
        defaults.setInteger(d.skinIndex, "SkinIndex");
        ASSERT_TRUE(defaults.synchronize());
        // An empty factory stands for the plug-in, a filled one for the app, even though the host
        // it returns is null.
        const std::unique_ptr<IEditorController> controller =
            MakeEditorController(d.app ? noHost : StandaloneHostFactory());
        const std::vector<SSkinEntry> expected = m_table.GetList(d.device, d.list);
        // Two empty lists would compare as equal, so a misspelt device or list name has to fail
        // here.
        EXPECT_FALSE(expected.empty()) << d.model;
        EXPECT_TRUE(SameSkins(controller->skins(), expected)) << d.model;
        for (const auto& skin : controller->skins()) offered.insert(skin->name());
    }
    for (const SSkinTableRow& row : m_table.GetRows())
        EXPECT_EQ(offered.count(row.skin.name), 1u) << row.skin.name << " is offered on no device";
}

TEST_F(InstalledSkinsTest, EverySkinFolderIsARowOfTheTable) {
    std::set<std::string> names;
    for (const SSkinTableRow& row : m_table.GetRows()) names.insert(row.skin.name);
    // The skin folders lie beside the table file, so its parent is the folder to walk.
    const std::filesystem::path folder = std::filesystem::path(CSkinTable::GetInstalledPath()).parent_path();
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Besides folders, the table itself and a README.txt may lie here; another loose file
        // fails the test but does not stop the walk.
        if (!entry.is_directory()) {
            EXPECT_TRUE(name == CSkinTable::kFileName || name == "README.txt") << name << " does not belong here";
            continue;
        }
        // What the engine's list reads of the folder.
        const std::string xml = (entry.path() / "interface.xml").string();
        ASSERT_TRUE(std::filesystem::exists(xml)) << name;
        const CSkinDefinition skin(xml.c_str());
        // The name inside the definition must equal the folder's, because the next check looks the
        // folder name up among the table's skin names.
        EXPECT_EQ(std::string(skin.GetSkinName()), name);
        EXPECT_EQ(names.count(name), 1u) << name << " is not in the skin table";
    }
}

}  // namespace
