#pragma once
// A machine-wide registry of keys and named values, as far as the voice registration needs
// it. Paths are separated by backslashes and taken from the hive's root.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voxmira {

// An open key; closed when destroyed.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    virtual std::vector<std::string> subkeyNames() const = 0;
    // Includes the unnamed default value ("") when it is set.
    virtual std::vector<std::string> valueNames() const = 0;
    // A string or expandable string value up to its first null character, with environment
    // references left as they are; a value without data is the empty text. nullopt: no such
    // value, or one that is not text.
    virtual std::optional<std::string> readText(std::string_view name) const = 0;
    // Writes a plain string value; false when refused (for example on a key opened for reading).
    virtual bool writeString(std::string_view name, std::string_view value) = 0;
};

class RegistryHive {
public:
    virtual ~RegistryHive() = default;
    // nullptr when the key is missing or cannot be read.
    virtual std::unique_ptr<RegistryKey> openForReading(std::string_view path) = 0;
    // With full access, creating the key and any missing keys on its path; nullptr on failure.
    virtual std::unique_ptr<RegistryKey> openOrCreate(std::string_view path) = 0;
};

} // namespace voxmira
