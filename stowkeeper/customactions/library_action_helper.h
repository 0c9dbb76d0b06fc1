#pragma once

#include <QByteArray>
#include <QString>

namespace ZolvaInstaller::Core::Utils {

// Calls a library custom action's function in a process of its own: this
// program started again in a helper mode. A function that ends its process
// (exit, abort, a crash) ends the helper, never the back end: the step fails
// and the run rolls back. The helper gets the library, the function's name
// and a private folder; the function's text is read from the file "input"
// there (never an argument, which every local user could read) and the
// outcome is written to "result".
class LibraryActionHelper {
public:
    static constexpr char Mode[] = "--run-library-action";

    // What the child reports.
    struct Outcome {
        enum class Kind {
            Returned,        // the function returned `value`
            NotLoaded,       // the library could not be loaded: `reason`
            NoFunction,      // the library has no such function
            EndedWithoutResult, // the process ended before the function returned: `reason`
        };
        Kind kind = Kind::EndedWithoutResult;
        int value = 0;
        QString reason;
        QString output; // what the library wrote to its standard streams
    };

    // Whether the command line asks for the helper mode.
    static bool IsRequested(int argc, char* argv[]);
    // The helper mode itself; its exit code.
    static int Run(int argc, char* argv[]);

    // Calls `function` of `library` with `text` in a helper started from
    // Program(); `folder` is a folder only this user can reach, and the
    // function works in its empty sub-folder "work".
    static Outcome Call(const QString& library, const QString& function, const QByteArray& text,
                        const QString& folder, int waitLimitMs);

    // The program started for the helper: this program unless set (tests,
    // whose program is not the back end).
    static QString Program();
    static void SetProgram(const QString& program);
};

} // namespace ZolvaInstaller::Core::Utils
