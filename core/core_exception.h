#pragma once

#include <QException>
#include <QString>

namespace ZolvaInstaller::Core {

// Base of every error the system reports by exception. It carries one reason
// text; the class tells the kind of failure. Deriving from QException lets an
// exception thrown in a thread-pool task reach the thread that reads the
// task's future with its own class and text (clone() stores it, raise()
// throws it again).
class CoreException : public QException {
public:
    explicit CoreException(const QString& reason) : reason(reason) {}

    void raise() const override { throw *this; }
    CoreException* clone() const override { return new CoreException(*this); }

    QString GetReason() const { return reason; }
    // For a reader that puts the failure into the words of its caller.
    void SetReason(const QString& text) { reason = text; }

    // Where in a document the failure lies, as the readers of documents tell
    // it on the way out: the path of the member ("packages[1].installDir"),
    // what the member held (in short) and what it may hold. Empty where no
    // reader told it.
    QString GetMemberPath() const { return memberPath; }
    QString GetFound() const { return found; }
    QString GetAllowed() const { return allowed; }
    // Puts a member's key, or an array element's "[index]", in front of the
    // path told so far.
    void PrependMember(const QString& key);
    void PrependIndex(qsizetype index);
    // Only the innermost reader's values count: later calls change nothing.
    void SetFound(const QString& text);
    void SetAllowed(const QString& text);
    // Forgets the path, the found and the allowed text (once a reason tells
    // them).
    void ClearLocation();

private:
    QString reason;
    QString memberPath;
    QString found;
    QString allowed;
};

// Gives a class of the family its own raise() and clone(), so both keep the
// dynamic class when an exception crosses threads.
template <class Derived, class Base> class ExceptionOf : public Base {
public:
    using Base::Base;

    void raise() const override { throw static_cast<const Derived&>(*this); }
    Base* clone() const override { return new Derived(static_cast<const Derived&>(*this)); }
};

#define ZOLVA_DECLARE_EXCEPTION(Name, Base)                                                                            \
    class Name : public ::ZolvaInstaller::Core::ExceptionOf<Name, Base> {                                              \
    public:                                                                                                            \
        using ExceptionOf<Name, Base>::ExceptionOf;                                                                    \
    }

ZOLVA_DECLARE_EXCEPTION(ArgumentException, CoreException);
ZOLVA_DECLARE_EXCEPTION(InvalidOperationException, CoreException);
ZOLVA_DECLARE_EXCEPTION(RebootRequiredException, CoreException);
ZOLVA_DECLARE_EXCEPTION(LogicErrorException, CoreException);
ZOLVA_DECLARE_EXCEPTION(IndexOutOfRangeException, CoreException);
ZOLVA_DECLARE_EXCEPTION(IDEIntegrationErrorException, CoreException);
ZOLVA_DECLARE_EXCEPTION(MalformedPackageException, CoreException);
ZOLVA_DECLARE_EXCEPTION(UnsatisfiedDependencyException, CoreException);
ZOLVA_DECLARE_EXCEPTION(DataIntegrityViolationException, CoreException);
ZOLVA_DECLARE_EXCEPTION(SignatureException, DataIntegrityViolationException);
ZOLVA_DECLARE_EXCEPTION(ChecksumException, DataIntegrityViolationException);
// A command line that cannot be parsed or checked, or that asks for a mode
// the machine cannot run; programs end with the invalid-command-line code.
ZOLVA_DECLARE_EXCEPTION(CommandLineException, CoreException);

namespace Json {
ZOLVA_DECLARE_EXCEPTION(JsonParseException, CoreException);
} // namespace Json

} // namespace ZolvaInstaller::Core
