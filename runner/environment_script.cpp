#include "runner/environment_script.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

namespace tervanta {
namespace {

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

EnvironmentScriptRun::EnvironmentScriptRun(QString script, QProcessEnvironment start,
                                           std::chrono::milliseconds timeLimit, QObject* parent)
    : QObject(parent), script_(std::move(script)), start_(std::move(start)), timeLimit_(timeLimit) {
    cmd_.setProcessEnvironment(start_);
    cmd_.setProgram(start_.value(QStringLiteral("ComSpec"), QStringLiteral("cmd.exe")));
#ifdef Q_OS_WIN
    // cmd reads its command line by rules of its own, so the line goes to it as it stands. With
    // /u its own commands write UTF-16, so no value is narrowed to a code page. "&" rather than
    // "&&": the script's last exit status says nothing of the environment, and the batch script
    // goes on after its call line as well.
    cmd_.setNativeArguments(
        QStringLiteral("/d /u /c call \"%1\" & echo %2& set").arg(QDir::toNativeSeparators(script_), kListFollows));
#endif
    connect(&cmd_, &QProcess::finished, this, &EnvironmentScriptRun::CmdEnded);
    connect(&cmd_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        End(Named(script_) +
            QStringLiteral(" could not be run by \"%1\": %2.").arg(cmd_.program(), cmd_.errorString()));
    });
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        cmd_.EndAll();
    });
}

// cmd, still running, is ended and reports its end as this object goes: that report goes nowhere.
EnvironmentScriptRun::~EnvironmentScriptRun() { disconnect(&cmd_, nullptr, this, nullptr); }

void EnvironmentScriptRun::Start() {
    if (!QFileInfo(script_).isFile()) {
        End(Named(script_) + QStringLiteral(" does not exist: repair the QGIS or OSGeo4W installation, or choose the "
                                            "gdal_merge.py folder of another."));
        return;
    }
    timer_.start(timeLimit_);
    cmd_.start();
    cmd_.closeWriteChannel();
}

void EnvironmentScriptRun::CmdEnded() {
    if (timedOut_) {
        End(Named(script_) +
            QStringLiteral(" did not finish within %1 seconds: run it in a console to see what it waits for.")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(timeLimit_).count()));
        return;
    }
    const QByteArray output = cmd_.readAllStandardOutput();
    const QByteArray listFollows = Utf16Bytes(kListFollows + QStringLiteral("\r\n"));
    const qsizetype at = output.indexOf(listFollows);
    if (at < 0) {
        End(Named(script_) + QStringLiteral(" left cmd before its variables were listed: ") +
            QString::fromLocal8Bit(cmd_.readAllStandardError()).trimmed());
        return;
    }
    const qsizetype listStart = at + listFollows.size();
    const QString listing = QString::fromUtf16(reinterpret_cast<const char16_t*>(output.constData() + listStart),
                                               (output.size() - listStart) / 2);
    QProcessEnvironment environment;
    for (const QString& line : listing.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0) environment.insert(line.left(equals), line.mid(equals + 1));
    }
    End({}, environment);
}

void EnvironmentScriptRun::End(const QString& error, const QProcessEnvironment& environment) {
    if (ended_) return;
    ended_ = true;
    timer_.stop();
    emit Ended({error.isEmpty() ? environment : start_, error});
}

}  // namespace tervanta
