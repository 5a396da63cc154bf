#pragma once
// Runs one of the programs to its end, as the tool tests do, and keeps what it said.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>

struct ToolResult {
    int status = -1; // -1 when the program did not end normally
    std::string out, err;
};

// Starts path with args in p (whose environment, folder and output the caller may have set
// already), waits up to a minute for it to end and returns its status and output.
inline ToolResult RunTool(QProcess& p, const QString& path, const QStringList& args)
{
    p.start(path, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    ToolResult r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// corvelle-render with args, in the test's own environment.
inline ToolResult Render(const QStringList& args)
{
    QProcess p;
    return RunTool(p, CORVELLE_RENDER, args);
}
