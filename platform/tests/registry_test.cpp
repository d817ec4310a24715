#include "platform/core/files.h"
#include "platform/core/registry.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/testsupport.h"

namespace fs = std::filesystem;
using plat::RegistryKey;

namespace {

// Points the per-user store at a private folder for one test.
class RegistryTest : public ::testing::Test {
protected:
    fs::path storeDir() const { return dir_.path() / "quake-suite" / "registry"; }
    testsupport::TempDir dir_;
    testsupport::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().string()};
};

} // namespace

TEST_F(RegistryTest, TypedValuesRoundTripAndOtherTypesReadAsAbsent)
{
    RegistryKey key("Software\\Ondrel\\Mirel\\3.10");
    EXPECT_FALSE(key.exists());
    EXPECT_FALSE(key.readString("Folder").has_value());
    EXPECT_EQ(key.readString("Folder", "def"), "def");

    std::vector<std::uint8_t> blob{0, 1, 0xFF, 0x80, 0};
    key.writeString("Folder", std::string("c:\\models\\x\xe9"));
    key.writeInteger("Width", -2147483647 - 1);
    key.writeBool("Maximized", true);
    key.writeBinary("Placement", blob);
    key.writeBinary("Empty", {});
    key.writeString("", "default value");
    EXPECT_TRUE(key.exists());
    EXPECT_EQ(key.readString("folder"), std::string("c:\\models\\x\xe9"));
    EXPECT_EQ(key.readInteger("WIDTH"), -2147483647 - 1);
    EXPECT_TRUE(key.readBool("maximized", false));
    EXPECT_EQ(key.readBinary("placement"), blob);
    EXPECT_EQ(key.readBinary("Empty"), std::vector<std::uint8_t>{});
    EXPECT_EQ(key.readString(""), "default value");

    // A value of another type than asked reads as absent, and the typed default applies.
    EXPECT_FALSE(key.readInteger("Folder").has_value());
    EXPECT_FALSE(key.readString("Width").has_value());
    EXPECT_FALSE(key.readBinary("Width").has_value());
    EXPECT_FALSE(key.readString("Placement").has_value());
    EXPECT_EQ(key.readInteger("Folder", 7), 7);
    EXPECT_TRUE(key.readBool("Folder", true));
    EXPECT_TRUE(key.valueExists("FOLDER"));

    // Rewriting a value may change its type; its first spelling stays.
    key.writeInteger("FOLDER", 3);
    EXPECT_EQ(key.readInteger("Folder"), 3);
    EXPECT_FALSE(key.readString("Folder").has_value());
    EXPECT_EQ(key.valueNames(), (std::vector<std::string>{"Folder", "Width", "Maximized", "Placement", "Empty", ""}));

    // Another object on the same key (another program) sees every write.
    RegistryKey other("software\\ONDREL\\mirel\\3.10\\");
    EXPECT_EQ(other.readInteger("width", 0), -2147483647 - 1);
    other.deleteValue("width");
    other.deleteValue("never there");
    EXPECT_FALSE(key.valueExists("Width"));
}

TEST_F(RegistryTest, SubKeysAreListedAndDeletedWithEverythingBelow)
{
    RegistryKey soft("Software\\Halvern");
    RegistryKey("Software\\Halvern\\Dappen\\Recent").writeString("File0", "a.mdl");
    RegistryKey("Software\\halvern\\DAPPEN\\Options").writeInteger("Grid", 8);
    RegistryKey("Software\\Halvern\\TolvH2").writeString("Tool", "qbsp");
    EXPECT_TRUE(soft.exists());
    EXPECT_EQ(soft.subKeyNames(), (std::vector<std::string>{"Dappen", "TolvH2"}));
    EXPECT_EQ(soft.subKey("dappen").subKeyNames(), (std::vector<std::string>{"Recent", "Options"}));
    EXPECT_EQ(soft.subKey("Dappen").subKey("options").readInteger("grid", 0), 8);

    soft.deleteSubKey("DAPPEN");
    EXPECT_FALSE(RegistryKey("Software\\Halvern\\Dappen\\Recent").exists());
    EXPECT_FALSE(RegistryKey("Software\\Halvern\\Dappen").exists());
    EXPECT_EQ(RegistryKey("Software\\Halvern\\TolvH2").readString("Tool", ""), "qbsp");
    EXPECT_EQ(soft.subKeyNames(), (std::vector<std::string>{"TolvH2"}));
}

TEST_F(RegistryTest, StoreIsWrittenAtomicallyAndADamagedOneIsSetAside)
{
    RegistryKey key("Software\\Test");
    key.writeString("a", "1");
    // Only the store and its lock live in the folder: no temporary file is left behind.
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(storeDir()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"store.lock", "store.reg"}));

    // A truncated store reads as empty and is kept aside on the next write.
    auto bytes = testsupport::readBytes(storeDir() / "store.reg");
    bytes.resize(bytes.size() - 3);
    testsupport::writeBytes(storeDir() / "store.reg", bytes);
    EXPECT_FALSE(key.readString("a").has_value());
    testing::internal::CaptureStderr();
    key.writeString("b", "2");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("store.reg.damaged"), std::string::npos) << err;
    EXPECT_EQ(testsupport::readBytes(storeDir() / "store.reg.damaged"), bytes);
    EXPECT_EQ(key.readString("b", ""), "2");

    // A huge count in a damaged file is refused, not trusted.
    std::vector<std::uint8_t> bogus{'Q', 'S', 'R', 'E', 'G', '0', '0', '1', 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF};
    testsupport::writeBytes(storeDir() / "store.reg", bogus);
    EXPECT_FALSE(key.readString("b").has_value());
    EXPECT_FALSE(key.exists());

    // A store that cannot be read is not replaced by a new one.
    fs::remove(storeDir() / "store.reg");
    fs::create_directories(storeDir() / "store.reg");
    EXPECT_THROW(key.writeString("d", "1"), plat::FileError);
    EXPECT_TRUE(fs::is_directory(storeDir() / "store.reg"));
    fs::remove(storeDir() / "store.reg");

    if (::geteuid() != 0) {
        key.writeString("c", "3");
        ::chmod(storeDir().c_str(), 0555);
        EXPECT_THROW(key.writeString("c", "4"), plat::FileError);
        ::chmod(storeDir().c_str(), 0755);
        EXPECT_EQ(key.readString("c", ""), "3");
    }
}
