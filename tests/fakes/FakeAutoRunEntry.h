/*
 * Keeps the auto-run command in memory, so a test can read back what create() registered or make
 * it throw.
 */
#pragma once
#include "app/AutoRunEntry.h"

#include <stdexcept>

namespace voxmira {

class FakeAutoRunEntry : public AutoRunEntry {
public:
    std::string entryCommand;
    std::string entryName;
    bool failCreate = false;
    std::string command() const override { return entryCommand; }
    void create(const std::string& name, const std::filesystem::path& executablePath) override
    {
        if (failCreate)
            throw std::runtime_error("Failed to set data for '" + name + "'");
        entryName = name;
        // For /opt/app the command becomes "/opt/app" /auto, the path alone in quotes.
        entryCommand = '"' + executablePath.string() + "\" /auto";
    }
    void remove() override { entryCommand.clear(); }
};

} // namespace voxmira
