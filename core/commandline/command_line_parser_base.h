#pragma once

#include "core/commandline/command_line_parameter_validator.h"
#include "core/commandline/handed_over_options.h"

#include <QChar>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace ZolvaInstaller::Core::CommandLine {

// The command-line parser of both programs. A program's parser derives from
// it and, in its constructor, registers its options, the order of the help
// text and its validators; start-up code then calls Parse, Validate and the
// queries.
//
// Accepted forms: "--name value", "--name=value", "-x value", "-x=value" and
// "--name" or "-x" for flags; option names are matched lower-cased, values
// keep their case, and a value starting with "-" must be given with "=".
// "--property NAME=VALUE" adds a free pair when the parser enables it, and
// the value of "--config" names a file of further options ("name=value"
// lines, option_file.h), applied after the whole command line. Unknown
// options on the command line never stop parsing: they are logged and listed
// by GetIncorrectOptionsList; in an option file they are refused. The hidden
// "--elevation-handover" names what a run handed to its elevated copy
// (HandedOverOptions): its arguments are applied after the command line, and
// its option files are taken as that run read them instead of being read by
// name. The hidden "--update-handover" names the same for a product update
// a run started; the update removes that file once it has read it.
class CommandLineParserBase {
public:
    struct PropertyDefinition {
        // Translation key of the help line; null hides the option from the help.
        const char* helpKey = nullptr;
        // true: the option needs a value; false: a flag that must not get one.
        bool takesValue = false;
        // One-letter form "-x"; the null character for none.
        QChar shortName;
        // The option's name, "--name", registered in lower case.
        QString longName;
    };

    static const QString Help;
    static const QString LogDir;
    static const QString Config;
    static const QString Admin;
    static const QString ElevationHandover;
    static const QString UpdateHandover;
    static const QString IgnoreErrors;
    static const QString AdditionalProperty;

    // The action words of every program; derived parsers map their action
    // option's value through them.
    const QString actionInstall;
    const QString actionModify;
    const QString actionRepair;
    const QString actionRemove;
    const QString actionUnregister;
    const QString actionDownloadOnly;
    const QString actionUpdate;
    const QString actionCompleteSession;

    CommandLineParserBase();
    virtual ~CommandLineParserBase();

    CommandLineParserBase(const CommandLineParserBase&) = delete;
    CommandLineParserBase& operator=(const CommandLineParserBase&) = delete;

    // Reads the arguments (the first is the program) and then the option
    // files. Returns false when a known option is used the wrong way (a flag
    // given a value, a value option without one, a malformed property), or
    // an option file cannot be read or holds a line that is no option; what
    // was applied before stays.
    bool Parse(QList<QString> arguments);
    // The same for the arguments of main: an argument that is not valid
    // UTF-8 refuses the command line, naming its option.
    bool Parse(int argc, const char* const* argv);
    // Why the last Parse returned false, as the user reads it, naming the
    // option as it was written; empty after a successful parse.
    const QString& GetParseError() const { return parseError; }
    // Runs the validators in order; on failure `error` holds the user-visible
    // text of the first that failed.
    bool Validate(QString& error) const;
    QString GetHelpString(const QString& applicationName, bool sorted) const;

    // For "property": whether any pair was given.
    bool IsSet(const QString& longName) const;
    // The option's value; empty when it is absent or a flag.
    QString GetValue(const QString& longName) const;
    const QMap<QString, QString>& GetParameters() const { return parameters; }
    const QMultiMap<QString, QString>& GetAdditionalParameters() const { return additionalParameters; }
    // The options that were not applied, as written (the name part), each once.
    QList<QString> GetIncorrectOptionsList() const { return incorrectOptionsList; }
    const QSet<QString>& GetPropertiesExtendedByFile() const { return propertiesExtendedByFile; }
    // The option files the last Parse read (or was handed), as read.
    const QList<OptionFileRead>& GetOptionFilesRead() const { return optionFilesRead; }
    // The arguments the last Parse was handed in a handover file, in the
    // order applied: a run that starts its own copy hands them on.
    const QStringList& GetHandedOverArguments() const { return handedArguments; }

    // Registration, done by a derived parser's constructor; definitions stay
    // registered for the parser's lifetime. Registering a long or a short
    // name that is taken throws ArgumentException.
    void addPropertyDefinition(const PropertyDefinition& definition);
    void addPropertyDefinitions(const QList<PropertyDefinition>& definitions);
    // Appends to the help order; registers and checks nothing.
    void addSortedPropertyDefinitions(const QList<PropertyDefinition>& definitions);
    void AddPropertiesExtendedByFile(const QSet<QString>& names);
    void enableAdditionalProperties();
    void addParameterValidators(const QList<CommandLineParameterValidator>& validators);
    void removeAllParameterValidators();
    // The words the option's value may be, joined for the user ("accept,
    // decline"): the refusal of the option without a value names them.
    void setAcceptedWords(const QString& longName, const QString& words) { acceptedWords.insert(longName, words); }

protected:
    // The base's own definitions, for a derived parser's help order.
    static const PropertyDefinition& HelpDefinition();
    static const PropertyDefinition& LogDirDefinition();
    static const PropertyDefinition& ConfigDefinition();
    static const PropertyDefinition& AdminDefinition();
    static const PropertyDefinition& ElevationHandoverDefinition();
    static const PropertyDefinition& UpdateHandoverDefinition();
    static const PropertyDefinition& IgnoreErrorsDefinition();
    static const PropertyDefinition& AdditionalPropertyDefinition();

    const PropertyDefinition* findPropertyDefinition(const QString& longName) const;
    // From now on an option that takes a value and is given an empty one
    // fails the parse like one given none.
    void RefuseEmptyValues() { refuseEmptyValues = true; }

private:
    bool applyValue(const QString& name, const QString& value, bool withDash);
    bool applyValue(const QString& name, bool withDash);
    bool applyAdditionalProperty(const QString& name, const QString& text);
    // Records the user-visible reason of a failed parse; returns false.
    bool refuse(const char* key, const QString& name);
    // The long name of an option-file key (withDash false) or of a
    // command-line name; false (logged) when a command-line name has no
    // valid form.
    bool resolveLongName(const QString& name, bool withDash, QString& longName) const;
    bool getLongNameFromOptionWithDash(const QString& option, QString& longName) const;
    void getPropertyLongNameFromAlias(const QString& text, QString& longName) const;
    void noteIncorrectOption(const QString& name);
    bool applyArguments(const QList<QString>& arguments);
    // Applies the handover named by `option` (ElevationHandover or
    // UpdateHandover).
    bool TakeHandedOver(const QString& option);
    bool ReadPropertiesFromFiles();
    bool ReadPropertiesFromFile(const QString& name);
    // Applies the text of an option file, read or handed over.
    bool ApplyOptionFile(const OptionFileRead& file);
    QString listedOptions(bool sorted, bool& propertyListed) const;

    QMap<QString, QString> parameters;
    QString parseError;
    QMultiMap<QString, QString> additionalParameters;
    QMap<QString, PropertyDefinition> propertyDefinitions;
    QMap<QString, QString> acceptedWords;
    QMap<QChar, QString> propertyAliases;
    QList<CommandLineParameterValidator> parameterValidators;
    QSet<QString> propertiesExtendedByFile;
    QList<QString> incorrectOptionsList;
    // The same names, for the look-up before each addition.
    QSet<QString> incorrectOptions;
    QList<PropertyDefinition> sortedPropertyDefinitions;
    bool refuseEmptyValues = false;
    QList<OptionFileRead> optionFilesRead;
    QList<OptionFileRead> handedOptionFiles;
    QStringList handedArguments;
};

} // namespace ZolvaInstaller::Core::CommandLine
