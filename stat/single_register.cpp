/*
 * Keeps one table of named texts for the whole process, created on first use.
 */
#include "stat/single_register.h"

namespace ZolvaInstaller::Core::Stat {

SingleRegister& SingleRegister::Get()
{
    static SingleRegister reg;
    return reg;
}

void SingleRegister::RegField(const QString& name, const QString& value)
{
    fields.insert(name, value);
}

} // namespace ZolvaInstaller::Core::Stat
