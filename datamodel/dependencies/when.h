#pragma once

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// The product tags a dependency is attached to.
class When {
public:
    // Letters, digits, ".", "_" and "-"; throws Core::LogicErrorException
    // "Incorrect productTag format: " plus the tag. Repeated tags are kept.
    void PushBackProductTag(const QString& tag);
    QList<QString> GetProductTags() const { return productTags; }

private:
    QList<QString> productTags;
};

} // namespace ZolvaInstaller::DataModel
