#include "stowkeeper/sequence/deferred_record_check.h"

#include "datamodel/actions/custom_action.h"
#include "datamodel/actions/deferred_custom_action.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace ZolvaInstaller::Stowkeeper::Sequence {

namespace {

QString CleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The pattern of the texts a parameter template can resolve to. References
// are found as the variables manager finds them: an opening bracket, a
// character other than a closing bracket, up to the next closing bracket.
QRegularExpression TemplatePattern(const QString& parameter, MetaVariables::MetaVariablesManager& variables)
{
    QString pattern;
    qsizetype copied = 0;
    for (qsizetype at = parameter.indexOf(u'['); at >= 0; at = parameter.indexOf(u'[', at + 1)) {
        if (at + 1 >= parameter.size() || parameter.at(at + 1) == u']') {
            continue;
        }
        const qsizetype end = parameter.indexOf(u']', at + 2);
        if (end < 0) {
            break;
        }
        pattern += QRegularExpression::escape(parameter.mid(copied, at - copied));
        bool ok = false;
        const QString value = variables.ResolveAllNames(parameter.mid(at, end - at + 1), ok);
        // A reference the run cannot resolve must stand as it is: it is what
        // the deferring run could not resolve either.
        pattern += QRegularExpression::escape(ok ? value : parameter.mid(at, end - at + 1));
        copied = end + 1;
        at = end;
    }
    pattern += QRegularExpression::escape(parameter.mid(copied));
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

QString DeferredRecordMismatch(const DataModel::DeferredCustomAction& record, const DataModel::CustomAction& action,
                               MetaVariables::MetaVariablesManager& variables)
{
    if (record.GetFunction() != action.GetFunction()) {
        return "its function is not the manifest's";
    }
    if (record.GetIgnoreFailure() != action.GetIgnoreFailure()) {
        return "its ignore-failure flag is not the manifest's";
    }
    if (!record.GetWorkingDirectory().isEmpty()) {
        return "it names a working directory";
    }
    bool ok = false;
    const QString fileName = variables.ResolveAllNames(action.GetFileName(), ok);
    if (!ok || record.GetFileName().isEmpty() || CleanAbsolute(fileName) != CleanAbsolute(record.GetFileName())) {
        return "its file is not the manifest's";
    }
    const QList<QString> parameters = record.GetParameters();
    const QList<QString> templates = action.GetParameters();
    if (parameters.size() != templates.size()) {
        return "its parameters are not the manifest's";
    }
    for (qsizetype index = 0; index < parameters.size(); ++index) {
        if (!TemplatePattern(templates.at(index), variables).match(parameters.at(index)).hasMatch()) {
            return "its parameters are not the manifest's";
        }
    }
    return {};
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
