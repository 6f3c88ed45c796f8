#pragma once
// The registry hive suite: what the copy of the newer voices needs of a registry, and the copy
// itself, run against every hive (the in-memory one on every platform, the system registry on
// Windows). Include it in one source file of a test program, define a bench for the hive and
// instantiate the suite with it:
//   INSTANTIATE_TEST_SUITE_P(Memory, RegistryHiveSuite, ::testing::Values(HiveBenchFactory{...}));
#include "speech/core/OneCoreVoices.h"
#include "speech/core/RegistryHiveMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace voxmira::test {

// A hive under test with what the tests set up and look at past its interface. Paths are the
// hive's own (from its root); string data is UTF-8 and may hold null characters.
class HiveBench {
public:
    using Type = RegistryHiveMemory::ValueType;
    using Value = RegistryHiveMemory::Value;
    virtual ~HiveBench() = default;
    virtual RegistryHive& hive() = 0;
    virtual void setValue(const std::string& path, const std::string& name, Type type, const std::string& data) = 0;
    virtual bool keyExists(const std::string& path) = 0;
    virtual std::optional<Value> value(const std::string& path, const std::string& name) = 0;
    // openOrCreate of this key (made when missing), or of a key below it, fails; writes into it
    // are refused.
    virtual void denyWrite(const std::string& path) = 0;
    // Every key and value below the root, in a fixed order: equal dumps mean equal hives.
    virtual std::string dump() = 0;
};

struct HiveBenchFactory {
    const char* name;
    std::function<std::unique_ptr<HiveBench>()> make;
};

inline std::string hiveBenchName(const ::testing::TestParamInfo<HiveBenchFactory>& info)
{
    return info.param.name;
}

class RegistryHiveSuite : public ::testing::TestWithParam<HiveBenchFactory> {
protected:
    using Type = HiveBench::Type;
    const std::string Source = "\\SOFTWARE\\Microsoft\\Speech_OneCore\\Voices\\Tokens\\";
    const std::string Target = "\\SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens\\";

    void SetUp() override { bench = GetParam().make(); }

    // Three OneCore tokens: a complete one, one without "Attributes", one with odd values.
    void setUpTokens()
    {
        const std::string eva = Source + "MSTTS_V110_enUS_EvaM";
        bench->setValue(eva, "", Type::String, "Microsoft Eva - English (United States)");
        bench->setValue(eva, "CLSID", Type::String, "{179F3D56-1B0B-42B2-A962-59B7EF59FE1B}");
        bench->setValue(eva, "LangDataPath", Type::ExpandString, "%windir%\\Speech_OneCore\\en-US\\MSTTSLocenUS.dat");
        bench->setValue(eva + "\\Attributes", "Gender", Type::String, "Female");
        bench->setValue(eva + "\\Attributes", "Language", Type::String, "409");
        bench->setValue(eva + "\\Attributes", "Name", Type::String, std::string("Microsoft Eva\0junk", 18));
        bench->setValue(eva + "\\Extra", "NotCopied", Type::String, "x");  // only "Attributes" goes along

        bench->setValue(Source + "NoAttributes", "", Type::String, "A token without attributes");

        const std::string odd = Source + "Odd";
        bench->setValue(odd, "Flags", Type::DWord, std::string("\x01\x00\x00\x00", 4));  // not text: skipped
        bench->setValue(odd, "Empty", Type::None, "");                                     // no data: empty text
        bench->setValue(odd + "\\Attributes", "Vendor", Type::String, "");
    }

    std::unique_ptr<HiveBench> bench;
};

TEST_P(RegistryHiveSuite, CopiesTokenValuesAndAttributesAsPlainStrings)
{
    setUpTokens();
    copyOneCoreVoices(bench->hive());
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
        const auto v = bench->value(r.key, r.name);
        ASSERT_EQ(v.has_value(), r.text.has_value()) << r.key << " " << r.name;
        if (v) {
            EXPECT_EQ(v->data, *r.text) << r.key << " " << r.name;
            EXPECT_EQ(v->type, Type::String) << r.key << " " << r.name;
        }
    }
    EXPECT_FALSE(bench->keyExists(eva + "\\Extra"));
    EXPECT_FALSE(bench->keyExists(Target + "NoAttributes"));  // leaves no trace at all
}

TEST_P(RegistryHiveSuite, TwiceIsTheSameAsOnce)
{
    setUpTokens();
    copyOneCoreVoices(bench->hive());
    const std::string once = bench->dump();
    copyOneCoreVoices(bench->hive());
    EXPECT_EQ(bench->dump(), once);
}

TEST_P(RegistryHiveSuite, MergesIntoExistingTargets)
{
    setUpTokens();
    const std::string eva = Target + "MSTTS_V110_enUS_EvaM";
    bench->setValue(eva, "CLSID", Type::String, "old");
    bench->setValue(eva, "Foreign", Type::String, "someone else's");
    bench->setValue(eva + "\\Attributes", "Age", Type::String, "Adult");
    bench->setValue(Target + "OtherVoice", "", Type::String, "a voice of its own");
    copyOneCoreVoices(bench->hive());
    EXPECT_EQ(bench->value(eva, "CLSID")->data, "{179F3D56-1B0B-42B2-A962-59B7EF59FE1B}");
    EXPECT_EQ(bench->value(eva, "Foreign")->data, "someone else's");
    EXPECT_EQ(bench->value(eva + "\\Attributes", "Age")->data, "Adult");
    EXPECT_EQ(bench->value(Target + "OtherVoice", "")->data, "a voice of its own");
}

TEST_P(RegistryHiveSuite, KeyThatCannotBeCreatedSkipsOnlyItsToken)
{
    setUpTokens();
    bench->denyWrite(Target + "MSTTS_V110_enUS_EvaM");
    bench->denyWrite(Target + "Odd\\Attributes");
    copyOneCoreVoices(bench->hive());
    EXPECT_FALSE(bench->value(Target + "MSTTS_V110_enUS_EvaM", "CLSID"));
    EXPECT_TRUE(bench->value(Target + "Odd", "Empty"));  // the token's values stay
    EXPECT_FALSE(bench->value(Target + "Odd\\Attributes", "Vendor"));
}

TEST_P(RegistryHiveSuite, WithoutOneCoreVoicesNothingHappens)
{
    bench->setValue("\\SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens\\A", "", Type::String, "a");
    const std::string before = bench->dump();
    copyOneCoreVoices(bench->hive());
    EXPECT_EQ(bench->dump(), before);
}

TEST_P(RegistryHiveSuite, NamesIgnoreCaseAndReadOnlyKeysRefuseWrites)
{
    RegistryHive& hive = bench->hive();
    bench->setValue("\\Software\\A", "Name", Type::String, "1");
    EXPECT_EQ(hive.openForReading("\\SOFTWARE\\a")->readText("NAME"), "1");
    EXPECT_FALSE(hive.openForReading("\\SOFTWARE\\a")->writeString("Name", "2"));
    EXPECT_TRUE(hive.openOrCreate("SOFTWARE\\A")->writeString("name", "2"));
    EXPECT_EQ(bench->value("\\Software\\A", "Name")->data, "2");
    EXPECT_EQ(hive.openForReading("\\Software\\Missing"), nullptr);
    EXPECT_EQ(hive.openOrCreate("\\Software\\\\Empty"), nullptr);
}

TEST_P(RegistryHiveSuite, ListsSubkeysAndValuesWithTheDefaultValue)
{
    RegistryHive& hive = bench->hive();
    bench->setValue("\\Software\\L\\One", "", Type::String, "default");
    bench->setValue("\\Software\\L\\One", "Ünïcode", Type::String, "Grüße");
    bench->setValue("\\Software\\L\\Two", "x", Type::String, "");
    const std::unique_ptr<RegistryKey> list = hive.openForReading("\\Software\\L");
    ASSERT_TRUE(list);
    std::vector<std::string> subkeys = list->subkeyNames();
    std::sort(subkeys.begin(), subkeys.end());
    EXPECT_EQ(subkeys, (std::vector<std::string>{"One", "Two"}));
    EXPECT_TRUE(list->valueNames().empty());  // an unset default value is not listed
    const std::unique_ptr<RegistryKey> one = hive.openForReading("\\Software\\L\\One");
    std::vector<std::string> values = one->valueNames();
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"", "Ünïcode"}));
    EXPECT_EQ(one->readText(""), "default");
    EXPECT_EQ(one->readText("Ünïcode"), "Grüße");
    EXPECT_EQ(one->readText("Missing"), std::nullopt);
}

} // namespace voxmira::test
