#pragma once

#include "datamodel/datamodel_enums.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// The identity and severity of one prerequisite check's outcome. Two ids
// are equal when their id texts are; the severity takes no part.
class PreRequisiteId {
public:
    PreRequisiteId() = default;
    PreRequisiteId(const QString& id, PreRequisiteType type) : id(id), type(type) {}

    void SetId(const QString& id) { this->id = id; }
    void SetType(const PreRequisiteType& type) { this->type = type; }

    QString GetId() const { return id; }
    PreRequisiteType GetType() const { return type; }

    friend bool operator==(const PreRequisiteId& a, const PreRequisiteId& b) { return a.id == b.id; }

private:
    QString id;
    PreRequisiteType type = PreRequisiteType::warning;
};

} // namespace ZolvaInstaller::DataModel
