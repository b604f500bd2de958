// The platform's environment: the resource bundle, the user's folders by the desktop's rules, the program, messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

using testsupport::PlatformTest;

// Checks how the platform answers for folders, resources, device model and message boxes when its
// settings change. Each test sets an override or an environment variable, asks again through
// platform or CUIHelpers, and compares the path or text that comes back. These settings belong to
// the whole process, so a test first sets or clears what its answer depends on. Paths are built
// below m_root, and failing calls are given pre-filled buffers so that a stray write shows.
class PlatformEnvironmentTest : public PlatformTest {};

TEST_F(PlatformEnvironmentTest, ResourceBundleIsFoundOnlyWhenItsFolderExists) {
    char buffer[512];
    ASSERT_TRUE(CUIHelpers::GetDllPath(buffer, sizeof buffer));
    EXPECT_GT(std::strlen(buffer), 0u);

    platform::SetResourceBundleFolder(m_root.File("missing"));
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(CUIHelpers::GetDllPath(buffer, sizeof buffer));
    EXPECT_EQ(buffer[0], 'x') << "nothing is written when the bundle is missing";

    // The bundle folder is given with a trailing slash and comes back without it.
    platform::SetResourceBundleFolder(m_root.Path() + "/");
    ASSERT_TRUE(CUIHelpers::GetDllPath(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), m_root.Path());

    // A buffer too short for the path still counts as success: 8 bytes hold the first 7 characters
    // and the closing null.
    char small[8];
    ASSERT_TRUE(CUIHelpers::GetDllPath(small, sizeof small));
    EXPECT_EQ(std::strlen(small), 7u);
}

TEST_F(PlatformEnvironmentTest, FoldersAreCreatedUnderTheirRoots) {
    std::string group = platform::GetFolder(platform::FolderKind::AppGroupContainer);
    EXPECT_EQ(group, m_root.File("AppGroup"));
    EXPECT_TRUE(std::filesystem::is_directory(group));
    EXPECT_EQ(platform::GetFolder(platform::FolderKind::Temporary), m_root.File("tmp"));
}

// Sets environment variables for a test's span and puts the old values back (none: unset).
class ScopedEnvironment {
public:
    void set(const char* name, const std::optional<std::string>& value) {
        // Only the first set of a name saves its value. XDG_DATA_HOME is set five times in one
        // test below; saving each time would put back the test's own value instead of the one from
        // before.
        if (m_Saved.find(name) == m_Saved.end()) {
            const char* old = std::getenv(name);
            // An unset variable is kept apart from one set to an empty text, so each is put back
            // as it was.
            m_Saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // As a destructor this also runs when a failed ASSERT leaves the test early, so later tests in
    // the process don't inherit the variables.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : m_Saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_Saved;
};

// Without a folder of its own named, the user's folders follow the desktop's base folders: the
// data and cache folders the variables name when they are absolute, ~/.local/share and ~/.cache
// otherwise.
TEST_F(PlatformEnvironmentTest, UserFoldersFollowTheDesktopsBaseFolders) {
    // The folders set below m_root, which the test above reads back, have to go first, or they
    // would answer in place of the variables.
    platform::ResetEnvironmentOverrides();
    ScopedEnvironment environment;
    const std::string home = m_root.File("home");
    // The lookups create the folders they name, so the home folder must lie in the test's root and
    // not be the real one.
    environment.set("HOME", home);
    // These variables win over the base folders, so a value left in the developer's shell would
    // decide the result.
    for (const char* own :
         {"MIROVEL_APP_GROUP_DIR", "MIROVEL_LIBRARY_DIR", "MIROVEL_CACHES_DIR", "MIROVEL_DOCUMENTS_DIR"})
        environment.set(own, std::nullopt);
    struct SCase {
        std::optional<std::string> data, cache;
        std::string dataFolder, cacheFolder;
    };
    // The first case ends the data folder with a slash and expects "data/mirovel" with a single
    // one.
    const SCase cases[] = {
        {m_root.File("data") + "/", m_root.File("cache"), m_root.File("data/mirovel"), m_root.File("cache/mirovel")},
        {std::nullopt, std::nullopt, home + "/.local/share/mirovel", home + "/.cache/mirovel"},
        {std::string(""), std::string(""), home + "/.local/share/mirovel", home + "/.cache/mirovel"},
        // A relative base folder is ignored, as the desktop's rules ask.
        {std::string("data"), std::string("cache"), home + "/.local/share/mirovel", home + "/.cache/mirovel"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.dataFolder);
        environment.set("XDG_DATA_HOME", c.data);
        environment.set("XDG_CACHE_HOME", c.cache);
        EXPECT_EQ(platform::GetFolder(platform::FolderKind::AppGroupContainer), c.dataFolder + "/AppGroup");
        EXPECT_EQ(platform::GetFolder(platform::FolderKind::Library), c.dataFolder + "/Library");
        EXPECT_EQ(platform::GetFolder(platform::FolderKind::Documents), c.dataFolder + "/Documents");
        // The caches lie directly in the cache base's mirovel folder, while the three kinds above
        // each get a folder of their own below the data base's.
        EXPECT_EQ(platform::GetFolder(platform::FolderKind::Caches), c.cacheFolder);
        EXPECT_TRUE(std::filesystem::is_directory(c.cacheFolder));
    }
    // The app's own variables still win.
    environment.set("XDG_DATA_HOME", m_root.File("data"));
    // The named folder is taken as it stands, with neither "mirovel" nor "Library" added.
    environment.set("MIROVEL_LIBRARY_DIR", m_root.File("library"));
    EXPECT_EQ(platform::GetFolder(platform::FolderKind::Library), m_root.File("library"));
}

// With no folder named, the resources are the ones beside the running program: this build's.
TEST_F(PlatformEnvironmentTest, TheResourcesAreFoundFromTheProgramsOwnPlace) {
    ScopedEnvironment environment;
    environment.set("MIROVEL_RESOURCE_ROOT", std::nullopt);
    platform::SetResourceBundleFolder("");
    const std::string found = platform::FindBundleFolder(platform::ResourceBundleIdentifier());
    ASSERT_FALSE(found.empty());
    // Compares the folders themselves and not their spelling, so a link or ".." in either path
    // does no harm.
    EXPECT_TRUE(std::filesystem::equivalent(found, testpaths::BuildDir() + "/share/mirovel")) << found;
    environment.set("MIROVEL_RESOURCE_ROOT", m_root.File("missing"));
    EXPECT_EQ(platform::FindBundleFolder(platform::ResourceBundleIdentifier()), "")
        << "a folder named but missing is not replaced by another";
}

TEST_F(PlatformEnvironmentTest, DeviceModelIsSettable) {
    platform::SetDeviceModel("iPhone10,4");
    EXPECT_EQ(platform::GetDeviceModel(), "iPhone10,4");
    platform::SetDeviceModel("");
    EXPECT_FALSE(platform::GetDeviceModel().empty());
}

TEST_F(PlatformEnvironmentTest, DisplayMessageAnswersOneAndRecordsTheMessage) {
    EXPECT_EQ(CUIHelpers::DisplayMessage(nullptr, "Mirovel iOS", "text", eMessageBoxButtonsOK, eMessageBoxTypeError),
              1);
    EXPECT_EQ(CUIHelpers::GetLastMessageTitle(), "Mirovel iOS");
    EXPECT_EQ(CUIHelpers::GetLastMessageText(), "text");
    // The exact count holds only if no message was counted before this test's call.
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 1);
}

TEST_F(PlatformEnvironmentTest, PluginDetailsNameTheProgramAndTheBundleWithinTheLength) {
    const std::string bundle = m_root.File(std::string(40, 'b'));
    std::filesystem::create_directories(bundle);
    platform::SetResourceBundleFolder(bundle);
    char path[512];
    ASSERT_TRUE(CUIHelpers::GetDllBinaryFile(path, sizeof path));
    EXPECT_EQ(std::string(path), bundle);
    ASSERT_TRUE(CUIHelpers::GetApplicationPath(path, sizeof path));
    const std::string program = std::filesystem::path(path).filename().string();
    EXPECT_EQ(program, "mirovel_tests_platform");

    // Each buffer has 32 bytes but the length passed is 31, so the zeroed last byte ends even a
    // name that fills the rest.
    char platformName[32] = {0}, application[32] = {0}, plugin[32] = {0}, version[32] = {0};
    char untouched[32];
    std::memset(untouched, 'u', sizeof untouched);
    CUIHelpers::GetPluginDetails(platformName, application, plugin, untouched, version, 31);
    EXPECT_STREQ(platformName, "MacOSX");
    // The program's name has 22 characters, so it arrives whole; only the bundle's 40 are cut.
    EXPECT_EQ(std::string(application), program.substr(0, 31));
    EXPECT_EQ(std::string(plugin), std::string(31, 'b')) << "31 of the folder's 40 characters";
    EXPECT_EQ(plugin[31], 0) << "the caller's last byte stays";
    EXPECT_STREQ(version, "1.5.4,64bit");
    EXPECT_EQ(untouched[0], 'u');

    platform::SetResourceBundleFolder(m_root.File("missing"));
    std::memset(path, 'x', sizeof path);
    EXPECT_FALSE(CUIHelpers::GetApplicationPath(path, sizeof path));
    EXPECT_EQ(path[0], 'x');
    // The buffers still hold the names from the first call, so empty texts here prove that the
    // call clears them.
    CUIHelpers::GetPluginDetails(platformName, application, plugin, untouched, version, 31);
    EXPECT_STREQ(application, "");
    EXPECT_STREQ(plugin, "");
    EXPECT_STREQ(version, "1.5.4,64bit");
}
