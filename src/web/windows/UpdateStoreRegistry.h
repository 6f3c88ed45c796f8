#pragma once
#include "common/Backend.h"
// The update store as Windows keeps it: plain string values in the subkey "Settings" of the
// program's key under HKEY_CURRENT_USER (Software\<company>\<product>), integers as decimal text.
#include "web/core/UpdateStore.h"

#include <windows.h>

namespace voxmira {

class UpdateStoreRegistry : public UpdateStore {
public:
    // keyPath: below HKEY_CURRENT_USER, for example defaultKey("MIRTANE", "Voxmira").
    explicit UpdateStoreRegistry(std::wstring keyPath);
    ~UpdateStoreRegistry() override;
    UpdateStoreRegistry(const UpdateStoreRegistry&) = delete;
    UpdateStoreRegistry& operator=(const UpdateStoreRegistry&) = delete;

    static std::wstring defaultKey(const std::string& company, const std::string& product);

    // Opens the program's key for the rest of the run, creating it when missing; throws when
    // that fails. Writes open it first when that has not been done.
    void open() override;
    std::string readString(std::string_view name, std::string_view def) const override;
    // Decimal, with an optional sign, within the range of int; anything else gives def.
    int readInteger(std::string_view name, int def) const override;
    void writeString(std::string_view name, std::string_view value) override;
    void writeInteger(std::string_view name, int value) override;

private:
    std::wstring m_keyPath;
    HKEY m_key = nullptr;
};

} // namespace voxmira
