// A save that fails part-way, as on a full disk.
//
// A test runs itself again as a child whose files may grow to a few bytes
// only (through prlimit, so no test includes a system header). SIGXFSZ is
// ignored there, so a write past the limit fails with EFBIG just as a write
// to a full disk fails with ENOSPC: part of the new bytes reach the file, the
// rest do not. The child does the save the way a user
// does it and prints what the program reported; the parent then checks the
// old file and that report.
#pragma once

#include "filebytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <string>

namespace kesta::testsupport {

inline constexpr const char *kLimitedSaveVariable = "KESTA_LIMITED_SAVE";
inline constexpr const char *kReportMarker = "REPORTED:";

// In the child: the file to save (empty in an ordinary run).
inline QString LimitedSaveTarget() { return qEnvironmentVariable(kLimitedSaveVariable); }

// In the child: hands what the program reported to the parent.
inline void ReportFromChild(const QString &text)
{
    std::printf("%s%s\n", kReportMarker, qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::fflush(stdout);
}

struct LimitedSaveRun {
    bool finished = false;
    int exitCode = -1;
    QString output;   // everything the child printed
    QString reported; // what it reported (empty when it reported nothing)
};

// Runs this test program again with `arguments` (which select the test) as a
// child that saves to `target` with files limited to `limitBytes`.
inline LimitedSaveRun RunLimitedSave(const QStringList &arguments, const QString &target, long limitBytes = 20)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kLimitedSaveVariable), target);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // An ignored signal stays ignored through both program starts.
    child.setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_IGN); });
    const QString limit = QString::number(limitBytes);
    child.start(QStringLiteral("prlimit"), QStringList{QStringLiteral("--fsize=%1:%1").arg(limit), QStringLiteral("--"),
                                                       QCoreApplication::applicationFilePath()}
                                               + arguments);
    LimitedSaveRun run;
    run.finished = child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit;
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    run.exitCode = child.exitCode();
    run.output = QString::fromLocal8Bit(child.readAll());
    for (const QString &line : run.output.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String(kReportMarker)))
            run.reported += line.mid(static_cast<int>(std::char_traits<char>::length(kReportMarker)));
    return run;
}

} // namespace kesta::testsupport
