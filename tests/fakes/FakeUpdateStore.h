/*
 * Keeps update settings as strings in a map that tests can fill and inspect directly. Integers go
 * in as text through writeString() and are parsed again on reading. The two failure flags make
 * open() or the writes throw.
 */
#pragma once
#include "common/IniFile.h"
#include "web/core/UpdateStore.h"

#include <map>
#include <stdexcept>
#include <string>

namespace voxmira {

// An update store in memory; names match exactly, as the program spells them.
class FakeUpdateStore : public UpdateStore {
public:
    std::map<std::string, std::string> values;
    bool failOpen = false;
    bool failWrites = false;
    bool opened = false;

    void open() override
    {
        if (failOpen)
            throw std::runtime_error("Cannot create the store");
        opened = true;
    }
    std::string readString(std::string_view name, std::string_view def) const override
    {
        const auto it = values.find(std::string(name));
        return it == values.end() ? std::string(def) : it->second;
    }
    int readInteger(std::string_view name, int def) const override
    {
        const auto it = values.find(std::string(name));
        // Text that does not parse as an integer gives def, just as a missing name does.
        return it == values.end() ? def : parseIniInteger(it->second).value_or(def);
    }
    void writeString(std::string_view name, std::string_view value) override
    {
        // failOpen blocks writes too, and a refused write leaves values as it was.
        if (failWrites || failOpen)
            throw std::runtime_error("Failed to set data for '" + std::string(name) + "'");
        values[std::string(name)] = std::string(value);
    }
    void writeInteger(std::string_view name, int value) override { writeString(name, std::to_string(value)); }
};

} // namespace voxmira
