#pragma once
// Runs tabulon-cli (its path comes from the build as TABULON_CLI) and keeps what it printed.
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace tabulon::test {

struct CliRun
{
    int code = -1;
    QString out, err;
};

inline CliRun cli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TABULON_CLI), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return CliRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace tabulon::test
