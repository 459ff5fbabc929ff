#include "runner/environment_script.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace tervanta {
namespace {

// o4w_env.bat and the etc\ini scripts it calls only set variables: one that waits for a key or
// hangs must not hold up the run for ever.
constexpr int kTimeLimitSeconds = 60;

// What cmd prints between whatever the script printed and its list of variables.
const QString kListFollows = QStringLiteral("tervanta-environment-follows");

// cmd's /u output is UTF-16 in the byte order of the machine, little-endian on Windows' processors.
QByteArray Utf16Bytes(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QString Named(const QString& script) {
    return QStringLiteral("GDAL's environment script \"%1\"").arg(QDir::toNativeSeparators(script));
}

}  // namespace

ScriptEnvironment EnvironmentLeftBy(const QString& script, const QProcessEnvironment& start) {
    ScriptEnvironment left{start, {}};
    if (!QFileInfo(script).isFile()) {
        left.error = Named(script) + QStringLiteral(
                                         " does not exist: repair the QGIS or OSGeo4W installation, or choose the "
                                         "gdal_merge.py folder of another.");
        return left;
    }
    QProcess cmd;
    cmd.setProcessEnvironment(start);
    cmd.setProgram(start.value(QStringLiteral("ComSpec"), QStringLiteral("cmd.exe")));
#ifdef Q_OS_WIN
    // cmd reads its command line by rules of its own, so the line goes to it as it stands. With
    // /u its own commands write UTF-16, so no value is narrowed to a code page. "&" rather than
    // "&&": the script's last exit status says nothing of the environment, and the batch script
    // goes on after its call line as well.
    cmd.setNativeArguments(
        QStringLiteral("/d /u /c call \"%1\" & echo %2& set").arg(QDir::toNativeSeparators(script), kListFollows));
#endif
    cmd.start();
    cmd.closeWriteChannel();
    if (!cmd.waitForFinished(kTimeLimitSeconds * 1000)) {
        const bool started = cmd.error() != QProcess::FailedToStart;
        left.error = started
                         ? Named(script) + QStringLiteral(
                                               " did not finish within %1 seconds: run it in a "
                                               "console to see what it waits for.")
                                               .arg(kTimeLimitSeconds)
                         : Named(script) +
                               QStringLiteral(" could not be run by \"%1\": %2.").arg(cmd.program(), cmd.errorString());
        cmd.kill();
        cmd.waitForFinished();
        return left;
    }

    const QByteArray output = cmd.readAllStandardOutput();
    const QByteArray listFollows = Utf16Bytes(kListFollows + QStringLiteral("\r\n"));
    const qsizetype at = output.indexOf(listFollows);
    if (at < 0) {
        left.error = Named(script) + QStringLiteral(" left cmd before its variables were listed: ") +
                     QString::fromLocal8Bit(cmd.readAllStandardError()).trimmed();
        return left;
    }
    const qsizetype listStart = at + listFollows.size();
    const QString listing = QString::fromUtf16(reinterpret_cast<const char16_t*>(output.constData() + listStart),
                                               (output.size() - listStart) / 2);
    QProcessEnvironment environment;
    for (const QString& line : listing.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0) environment.insert(line.left(equals), line.mid(equals + 1));
    }
    left.environment = environment;
    return left;
}

}  // namespace tervanta
