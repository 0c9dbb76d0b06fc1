/*
 * Checks that JoinPath puts parts together with single slashes, ignores empty ones and resolves
 * dot segments as text, so that "a" and "../b" give "b", while a backslash stays an ordinary
 * character.
 */
#include "core/io/join_path.h"

#include <gtest/gtest.h>

using ZolvaInstaller::Core::IO::JoinPath;

TEST(JoinPath, JoinsCleansAndSkipsEmptyParts)
{
    const QString empty;
    struct Case {
        QString joined;
        const char* expected;
    };
    const Case cases[] = {
        {JoinPath(empty, QString("bin")), "bin"},
        {JoinPath(QString("/opt/app"), empty, QString("bin")), "/opt/app/bin"},
        {JoinPath(empty, empty), ""},
        {JoinPath(empty), ""},
        {JoinPath(QString("/")), "/"},
        {JoinPath(QString("/a/")), "/a"},
        {JoinPath(QString("/"), QString("x")), "/x"},
        {JoinPath(QString("a"), QString("/")), "a"},
        {JoinPath(QString("/a/"), QString("/b/")), "/a/b"},
        {JoinPath(QString("a"), QString("../b")), "b"},
        {JoinPath(QString("a"), QString("./b")), "a/b"},
        {JoinPath(QString(".."), QString("x")), "../x"},
        {JoinPath(QString("a//b"), QString("c\\d")), "a/b/c\\d"},
        {JoinPath(QString(" "), QString("x")), " /x"},
        {JoinPath("/opt", "app", QString("lib"), "x.so"), "/opt/app/lib/x.so"},
        {JoinPath("/opt/", QString("app")), "/opt/app"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.joined, QString(c.expected));
    }
    // QString's comparison treats null and empty as equal, so the table cannot tell them apart;
    // this line pins the result of joining only an empty part as null.
    EXPECT_TRUE(JoinPath(empty).isNull());
}
