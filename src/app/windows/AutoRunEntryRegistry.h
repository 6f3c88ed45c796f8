#pragma once
#include "common/Backend.h"
// The auto-run entry as Windows keeps it: a string value in the user's
// Software\Microsoft\Windows\CurrentVersion\Run key, named after the program's title, holding
// the quoted executable path and "/auto".
#include "app/AutoRunEntry.h"

namespace voxmira {

class AutoRunEntryRegistry : public AutoRunEntry {
public:
    static constexpr const wchar_t* RunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

    // valueName: the program's title (UTF-8). The value is found by it at every start, before
    // any create, so it is fixed here; create must be given the same name.
    explicit AutoRunEntryRegistry(std::string valueName);

    std::string command() const override;  // the value's text; empty when missing or not text
    // Throws "Failed to create key %s" or "Failed to set data for '%s'", and std::invalid_argument
    // for a name other than the value's.
    void create(const std::string& name, const std::filesystem::path& executablePath) override;
    void remove() override;

    // The value's data for an executable: "<path>" /auto.
    static std::wstring data(const std::filesystem::path& executablePath);

private:
    std::string m_valueName;
};

} // namespace voxmira
