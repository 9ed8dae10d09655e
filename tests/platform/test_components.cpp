/*
 * Loads a real shared object through the component loader, from a temporary folder with a registry
 * written for each test. The fixture fills the folder and points MORVANE_COMPONENT_DIR at it, and
 * the tests then ask for components by name and look at the object or the error text. They cover
 * names that resolve, entries and folder modes that must be refused, and the folder used when the
 * variable is unset or useless. The variable belongs to the whole process, so every test leaves it
 * unset.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "component_fixture.h"
#include "platform/components.h"
#include "support/temp_dir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A component folder of our own: the test component, a registry, mode 0755, and
// MORVANE_COMPONENT_DIR pointing at it for the length of the test.
class ComponentFolder {
public:
    explicit ComponentFolder(const std::string& registry) : folder_(dir_ / "components") {
        fs::create_directory(folder_);
        fs::copy_file(TEST_COMPONENT_PATH, folder_ / "greeter.so");
        std::ofstream(folder_ / "registry.txt") << registry;
        // Set explicitly because the mode given by create_directory depends on the umask, and a
        // folder writable by group or others would be ignored by the loader.
        chmod(folder_.c_str(), 0755);
        setenv("MORVANE_COMPONENT_DIR", folder_.c_str(), 1);
    }
    ~ComponentFolder() { unsetenv("MORVANE_COMPONENT_DIR"); }
    const fs::path& path() const { return folder_; }

private:
    // Must stay declared before folder_, whose initialiser uses it; members are built in
    // declaration order.
    testsupport::TempDir dir_;
    fs::path folder_;
};

// The factory converts to ITestGreeter* before it returns void*, so casting back to that same type
// yields a valid pointer. The unique_ptr then deletes the object through the interface's virtual
// destructor.
std::unique_ptr<ITestGreeter> Create(const std::string& progId, std::string* error,
                                     const std::string& iid = TEST_GREETER_IID) {
    return std::unique_ptr<ITestGreeter>(static_cast<ITestGreeter*>(CreateComponent(progId, iid, error)));
}

}  // namespace

TEST(Components, ARegisteredComponentIsCreated) {
    ComponentFolder folder(
        "# components of the tests\n"
        "\n"
        "Morvane.TestGreeter=greeter.so\n"
        "  Other.Thing = greeter.so \r\n");
    EXPECT_EQ(fs::path(ComponentDirectory()), fs::canonical(folder.path()));
    // The comment and the blank line give no entry, and the spaces and the carriage return around
    // the second one are stripped.
    EXPECT_EQ(RegisteredProgIds(), (std::vector<std::string>{"Morvane.TestGreeter", "Other.Thing"}));

    std::string error;
    auto greeter = Create(TEST_GREETER_PROGID, &error);
    ASSERT_TRUE(greeter) << error;
    EXPECT_EQ(greeter->Answer(), 42);
    EXPECT_STREQ(greeter->ProgId(), TEST_GREETER_PROGID);
    // A second instance from the object already loaded; names match without regard to case.
    auto other = Create("other.thing", &error);
    ASSERT_TRUE(other) << error;
    EXPECT_EQ(other->Answer(), 42);
}

TEST(Components, RefusesWhatIsNotPlainlyRegisteredInATrustedFolder) {
    ComponentFolder folder(
        "Morvane.TestGreeter=greeter.so\n"
        "Up.Folder=../greeter.so\n"
        "Absolute=" + (fs::path(TEST_COMPONENT_PATH)).string() + "\n"
        "Back.Slash=..\\greeter.so\n"
        "Missing=absent.so\n"
        "Not.Elf=registry.txt\n"
        "Empty=\n");
    // Puts a loadable object exactly where "../greeter.so" leads, so that entry can only be
    // refused for its form and not because the file is absent.
    fs::copy_file(TEST_COMPONENT_PATH, folder.path().parent_path() / "greeter.so");
    // The reason is a fragment looked for in the error text, which ties each refusal to its own
    // cause.
    struct Case { const char* progId; const char* iid; const char* reason; };
    const Case kCases[] = {
        {"Not.Registered", TEST_GREETER_IID, "not registered"},
        {"Up.Folder", TEST_GREETER_IID, "bare file name"},
        {"Absolute", TEST_GREETER_IID, "bare file name"},
        {"Back.Slash", TEST_GREETER_IID, "bare file name"},
        {"Empty", TEST_GREETER_IID, "bare file name"},
        {"Missing", TEST_GREETER_IID, "no file"},
        {"Not.Elf", TEST_GREETER_IID, "cannot load"},
        {"Morvane.TestGreeter", "IUnknownToIt", "refused"},
    };
    for (const auto& c : kCases) {
        std::string error;
        EXPECT_FALSE(Create(c.progId, &error, c.iid)) << c.progId;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.progId << ": " << error;
    }
    EXPECT_FALSE(CreateComponent("Not.Registered", TEST_GREETER_IID));  // no error text wanted

    // A folder others may write to is not trusted: the variable is ignored, with the reason.
    chmod(folder.path().c_str(), 0775);
    EXPECT_NE(fs::path(ComponentDirectory()), fs::canonical(folder.path()));
    std::string error;
    EXPECT_FALSE(Create(TEST_GREETER_PROGID, &error));
    EXPECT_NE(error.find("writable by others"), std::string::npos) << error;
    // 0775 gave write permission to the group; 0757 gives it to everyone else instead, and either
    // bit alone is enough for a refusal.
    chmod(folder.path().c_str(), 0757);
    EXPECT_FALSE(Create(TEST_GREETER_PROGID, &error));
    chmod(folder.path().c_str(), 0755);
    // With the mode back at 0755 the same call succeeds, so the earlier refusal was not
    // remembered.
    EXPECT_TRUE(Create(TEST_GREETER_PROGID, &error)) << error;
}

TEST(Components, TheDefaultFolderIsBesideTheLibrary) {
    unsetenv("MORVANE_COMPONENT_DIR");
    // Only the library folder goes through canonical(), which throws for a path that does not
    // exist; "components" need not be there.
    EXPECT_EQ(fs::path(ComponentDirectory()), fs::canonical(MORVANE_LIB_DIR) / "components");
    setenv("MORVANE_COMPONENT_DIR", "/nonexistent/components", 1);
    EXPECT_EQ(fs::path(ComponentDirectory()), fs::canonical(MORVANE_LIB_DIR) / "components");
    std::string error;
    EXPECT_EQ(CreateComponent("Nothing.Here", "I", &error), nullptr);
    EXPECT_NE(error.find("MORVANE_COMPONENT_DIR"), std::string::npos) << error;
    unsetenv("MORVANE_COMPONENT_DIR");
}
