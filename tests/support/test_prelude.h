#pragma once

// Compiled once and put in front of every test source of every suite: the
// GoogleTest, Qt and standard headers that nearly all tests parse, and the
// readable printing of Qt values. Test sources still include what they use;
// this only saves parsing the same headers two hundred times.
//
// Only headers from outside the repository (and qt_printers.h) belong here,
// so that changing a project header never rebuilds every test.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QException>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/qt_printers.h"
