#include "speech/core/OneCoreVoices.h"
#include "speech/core/RegistryHiveMemory.h"

#include <gtest/gtest.h>

namespace voxmira {
namespace {

using Type = RegistryHiveMemory::ValueType;

const std::string Source = "\\SOFTWARE\\Microsoft\\Speech_OneCore\\Voices\\Tokens\\";
const std::string Target = "\\SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens\\";

// Three OneCore tokens: a complete one, one without "Attributes", one with odd values.
class OneCoreVoicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string eva = Source + "MSTTS_V110_enUS_EvaM";
        hive.setValue(eva, "", Type::String, "Microsoft Eva - English (United States)");
        hive.setValue(eva, "CLSID", Type::String, "{179F3D56-1B0B-42B2-A962-59B7EF59FE1B}");
        hive.setValue(eva, "LangDataPath", Type::ExpandString, "%windir%\\Speech_OneCore\\en-US\\MSTTSLocenUS.dat");
        hive.setValue(eva + "\\Attributes", "Gender", Type::String, "Female");
        hive.setValue(eva + "\\Attributes", "Language", Type::String, "409");
        hive.setValue(eva + "\\Attributes", "Name", Type::String, std::string("Microsoft Eva\0junk", 18));
        hive.setValue(eva + "\\Extra", "NotCopied", Type::String, "x");  // only "Attributes" goes along

        hive.setValue(Source + "NoAttributes", "", Type::String, "A token without attributes");

        const std::string odd = Source + "Odd";
        hive.setValue(odd, "Flags", Type::DWord, std::string("\x01\x00\x00\x00", 4));  // not text: skipped
        hive.setValue(odd, "Empty", Type::None, "");                                     // no data: empty text
        hive.setValue(odd + "\\Attributes", "Vendor", Type::String, "");
    }

    RegistryHiveMemory hive;
};

TEST_F(OneCoreVoicesTest, CopiesTokenValuesAndAttributesAsPlainStrings)
{
    copyOneCoreVoices(hive);
    const std::string eva = Target + "MSTTS_V110_enUS_EvaM";
    struct Row {
        std::string key;
        const char* name;
        std::optional<std::string> text;  // nullopt: not there
    };
    const Row rows[] = {
        {eva, "", "Microsoft Eva - English (United States)"},
        {eva, "CLSID", "{179F3D56-1B0B-42B2-A962-59B7EF59FE1B}"},
        {eva, "LangDataPath", "%windir%\\Speech_OneCore\\en-US\\MSTTSLocenUS.dat"},  // unexpanded
        {eva + "\\Attributes", "Gender", "Female"},
        {eva + "\\Attributes", "Name", "Microsoft Eva"},  // up to the first null character
        {Target + "Odd", "Empty", ""},
        {Target + "Odd", "Flags", std::nullopt},
        {Target + "Odd\\Attributes", "Vendor", ""},
    };
    for (const Row& r : rows) {
        const auto v = hive.value(r.key, r.name);
        ASSERT_EQ(v.has_value(), r.text.has_value()) << r.key << " " << r.name;
        if (v) {
            EXPECT_EQ(v->data, *r.text) << r.key << " " << r.name;
            EXPECT_EQ(v->type, Type::String) << r.key << " " << r.name;
        }
    }
    EXPECT_FALSE(hive.keyExists(eva + "\\Extra"));
    EXPECT_FALSE(hive.keyExists(Target + "NoAttributes"));  // leaves no trace at all
}

TEST_F(OneCoreVoicesTest, TwiceIsTheSameAsOnce)
{
    copyOneCoreVoices(hive);
    const std::string once = hive.dump();
    copyOneCoreVoices(hive);
    EXPECT_EQ(hive.dump(), once);
}

TEST_F(OneCoreVoicesTest, MergesIntoExistingTargets)
{
    const std::string eva = Target + "MSTTS_V110_enUS_EvaM";
    hive.setValue(eva, "CLSID", Type::String, "old");
    hive.setValue(eva, "Foreign", Type::String, "someone else's");
    hive.setValue(eva + "\\Attributes", "Age", Type::String, "Adult");
    hive.setValue(Target + "OtherVoice", "", Type::String, "a voice of its own");
    copyOneCoreVoices(hive);
    EXPECT_EQ(hive.value(eva, "CLSID")->data, "{179F3D56-1B0B-42B2-A962-59B7EF59FE1B}");
    EXPECT_EQ(hive.value(eva, "Foreign")->data, "someone else's");
    EXPECT_EQ(hive.value(eva + "\\Attributes", "Age")->data, "Adult");
    EXPECT_EQ(hive.value(Target + "OtherVoice", "")->data, "a voice of its own");
}

TEST_F(OneCoreVoicesTest, KeyThatCannotBeCreatedSkipsOnlyItsToken)
{
    hive.denyWrite(Target + "MSTTS_V110_enUS_EvaM");
    hive.denyWrite(Target + "Odd\\Attributes");
    copyOneCoreVoices(hive);
    EXPECT_FALSE(hive.value(Target + "MSTTS_V110_enUS_EvaM", "CLSID"));
    EXPECT_TRUE(hive.value(Target + "Odd", "Empty"));  // the token's values stay
    EXPECT_FALSE(hive.value(Target + "Odd\\Attributes", "Vendor"));
}

TEST(OneCoreVoices, WithoutOneCoreVoicesNothingHappens)
{
    RegistryHiveMemory hive;
    hive.setValue("\\SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens\\A", "", Type::String, "a");
    const std::string before = hive.dump();
    copyOneCoreVoices(hive);
    EXPECT_EQ(hive.dump(), before);
}

TEST(RegistryHiveMemory, NamesIgnoreCaseAndReadOnlyKeysRefuseWrites)
{
    RegistryHiveMemory hive;
    hive.setValue("\\Software\\A", "Name", Type::String, "1");
    EXPECT_EQ(hive.openForReading("\\SOFTWARE\\a")->readText("NAME"), "1");
    EXPECT_FALSE(hive.openForReading("\\SOFTWARE\\a")->writeString("Name", "2"));
    EXPECT_TRUE(hive.openOrCreate("SOFTWARE\\A")->writeString("name", "2"));
    EXPECT_EQ(hive.value("\\Software\\A", "Name")->data, "2");
    EXPECT_EQ(hive.openForReading("\\Software\\Missing"), nullptr);
    EXPECT_EQ(hive.openOrCreate("\\Software\\\\Empty"), nullptr);
}

} // namespace
} // namespace voxmira
