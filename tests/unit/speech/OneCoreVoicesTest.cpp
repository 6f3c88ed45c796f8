// The registry hive suite (the copy of the newer voices and what it needs of a registry) on the
// in-memory hive.
#include "support/RegistryHiveSuite.h"

namespace voxmira::test {
namespace {

class MemoryBench : public HiveBench {
public:
    RegistryHive& hive() override { return m_hive; }
    void setValue(const std::string& path, const std::string& name, Type type, const std::string& data) override
    {
        m_hive.setValue(path, name, type, data);
    }
    bool keyExists(const std::string& path) override { return m_hive.keyExists(path); }
    std::optional<Value> value(const std::string& path, const std::string& name) override { return m_hive.value(path, name); }
    void denyWrite(const std::string& path) override { m_hive.denyWrite(path); }
    std::string dump() override { return m_hive.dump(); }

private:
    RegistryHiveMemory m_hive;
};

INSTANTIATE_TEST_SUITE_P(Hives, RegistryHiveSuite,
                         ::testing::Values(HiveBenchFactory{"memory", [] { return std::make_unique<MemoryBench>(); }}),
                         hiveBenchName);

} // namespace
} // namespace voxmira::test
