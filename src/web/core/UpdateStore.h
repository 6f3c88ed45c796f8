#pragma once
// The per-user store of the update check: a few named text and integer values that the check
// reads and writes, and that the "Update Notifications" menu item writes.
#include <stdexcept>
#include <string>
#include <string_view>

namespace voxmira {

class UpdateStore {
public:
    virtual ~UpdateStore() = default;
    // Makes the store ready for writing, creating it when missing; throws when that fails.
    virtual void open() = 0;
    // A value that is missing or cannot be read gives def.
    virtual std::string readString(std::string_view name, std::string_view def) const = 0;
    // A value that is missing, unreadable or not a number gives def.
    virtual int readInteger(std::string_view name, int def) const = 0;
    // Throw when the value cannot be written.
    virtual void writeString(std::string_view name, std::string_view value) = 0;
    virtual void writeInteger(std::string_view name, int value) = 0;
};

// Where the platform keeps no update store: reads give the defaults, opening and writing fail.
class UpdateStoreNone : public UpdateStore {
public:
    void open() override { throw std::runtime_error("The update settings are not available"); }
    std::string readString(std::string_view, std::string_view def) const override { return std::string(def); }
    int readInteger(std::string_view, int def) const override { return def; }
    void writeString(std::string_view, std::string_view) override { open(); }
    void writeInteger(std::string_view, int) override { open(); }
};

} // namespace voxmira
