#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace ZolvaInstaller::Core::CommandLine {

// What a parsed command line must satisfy for one option: that it is given
// (or stands in for by one of its aliases), which options must come with it,
// which values it may take and what each value demands, and a check of the
// value. The aliases, companions and per-value demands are validators again,
// so one validator describes a tree of conditions.
//
// All checks take the parsed options (long name -> value) and change nothing.
class CommandLineParameterValidator {
public:
    // Checks a value; fills the text with the user-visible reason when it
    // refuses, or leaves it empty for the general invalid-value text.
    using Callback = std::function<bool(QString, QString&)>;
    using ParsedOptions = QMap<QString, QString>;

    // Throws ArgumentException for an empty name.
    CommandLineParameterValidator(const QString& name, QList<CommandLineParameterValidator> aliases,
                                  QList<CommandLineParameterValidator> required, Callback callback);

    const QString& Name() const { return name; }

    Callback GetCallback() const { return callback; }
    void SetCallback(Callback check) { callback = std::move(check); }

    const QList<CommandLineParameterValidator>& GetAlias() const { return alias; }
    void SetAlias(const QList<CommandLineParameterValidator>& aliases) { alias = aliases; }

    const QList<CommandLineParameterValidator>& GetRequired() const { return required; }
    void SetRequired(const QList<CommandLineParameterValidator>& companions) { required = companions; }

    // The validators that `value` demands; empty when the value is not allowed.
    QList<CommandLineParameterValidator> GetRequired(const QString& value) const;
    // The allowed values in order; empty when any value is allowed.
    QList<QString> GetValuesRestriction() const;
    // Allows `value`, replacing what it demanded before.
    void SetValuesRestriction(const QString& value, const QList<CommandLineParameterValidator>& validators);

    bool IsOptional() const { return optional; }
    void SetOptional(bool isOptional) { optional = isOptional; }

    // The whole check. On failure `error` holds the user-visible text of the
    // check that failed; on success it is empty.
    bool Validate(const ParsedOptions& options, QString& error) const;

    bool IsSet(const ParsedOptions& options) const;
    // Checks the given value against the allowed values and the callback.
    // Throws LogicErrorException when the option is not given.
    bool ValidateValues(const ParsedOptions& options, QString& error) const;
    // The first alias that is given (directly or through its own aliases) and
    // has its companions; null when none is.
    const CommandLineParameterValidator* FindAlias(const ParsedOptions& options) const;
    // Validates the companions and what the given value demands.
    bool ValidateRequired(const ParsedOptions& options, QString& error) const;
    bool IsSetAlias(const ParsedOptions& options) const { return FindAlias(options) != nullptr; }
    // Whether every companion is given (or stood in for) with its own companions.
    bool IsSetRequired(const ParsedOptions& options) const;

private:
    static bool ValidateAll(const QList<CommandLineParameterValidator>& validators, const ParsedOptions& options,
                            QString& error);

    bool optional = false;
    QString name;
    Callback callback;
    QList<CommandLineParameterValidator> alias;
    QList<CommandLineParameterValidator> required;
    QMap<QString, QList<CommandLineParameterValidator>> valuesRestriction;
};

} // namespace ZolvaInstaller::Core::CommandLine
