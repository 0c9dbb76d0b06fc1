#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace ZolvaInstaller::Testing {

// Sets or unsets environment variables for the life of the object and puts
// back what was there before.
class EnvironmentGuard {
public:
    EnvironmentGuard() = default;
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
    ~EnvironmentGuard()
    {
        for (auto saved = previous.crbegin(); saved != previous.crend(); ++saved) {
            if (saved->second.isNull()) {
                qunsetenv(saved->first.constData());
            } else {
                qputenv(saved->first.constData(), saved->second);
            }
        }
    }

    EnvironmentGuard& Set(const QByteArray& name, const QByteArray& value)
    {
        Remember(name);
        qputenv(name.constData(), value);
        return *this;
    }
    EnvironmentGuard& Unset(const QByteArray& name)
    {
        Remember(name);
        qunsetenv(name.constData());
        return *this;
    }

private:
    void Remember(const QByteArray& name)
    {
        // A null array stands for "was not set"; a set but empty variable
        // is kept as an empty, non-null array.
        QByteArray value;
        if (qEnvironmentVariableIsSet(name.constData())) {
            value = qgetenv(name.constData());
            if (value.isNull()) {
                value = QByteArray("");
            }
        }
        previous.append({name, value});
    }

    QList<QPair<QByteArray, QByteArray>> previous;
};

} // namespace ZolvaInstaller::Testing
