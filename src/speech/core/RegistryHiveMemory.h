#pragma once
// A registry hive held in memory: names match without regard to (ASCII) case and keep the
// spelling they were created with, as the system registry does. For tests and for platforms
// without a registry.
#include "speech/core/RegistryHive.h"

namespace voxmira {

class RegistryHiveMemory : public RegistryHive {
public:
    enum class ValueType { None, String, ExpandString, MultiString, DWord, Binary };
    struct Value {
        std::string name;
        ValueType type = ValueType::String;
        std::string data;  // the raw bytes; string types may hold null characters
    };
    struct Node;

    RegistryHiveMemory();
    ~RegistryHiveMemory() override;

    std::unique_ptr<RegistryKey> openForReading(std::string_view path) override;
    std::unique_ptr<RegistryKey> openOrCreate(std::string_view path) override;

    // Setting up and inspecting (creates the keys on the path).
    void setValue(std::string_view path, std::string_view name, ValueType type, std::string_view data);
    void createKey(std::string_view path);
    bool keyExists(std::string_view path) const;
    std::optional<Value> value(std::string_view path, std::string_view name) const;
    // openOrCreate of this key, or a key below it, fails; writes into it are refused.
    void denyWrite(std::string_view path);
    // Every key and value, one a line, in a fixed order: equal dumps mean equal hives.
    std::string dump() const;

private:
    Node* find(std::string_view path) const;
    Node* create(std::string_view path);

    std::unique_ptr<Node> m_root;
};

} // namespace voxmira
