#pragma once
#include "app/AutoRunEntry.h"

namespace voxmira {

class FakeAutoRunEntry : public AutoRunEntry {
public:
    QString entryCommand;
    QString entryName;
    bool failCreate = false;
    QString command() const override { return entryCommand; }
    void create(const QString& name, const QString& executablePath) override
    {
        if (failCreate)
            throw std::runtime_error("Failed to set data for '" + name.toStdString() + "'");
        entryName = name;
        entryCommand = u'"' + executablePath + QStringLiteral("\" /auto");
    }
    void remove() override { entryCommand.clear(); }
};

} // namespace voxmira
