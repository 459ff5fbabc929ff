#include "runner/tool_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include "batch/batch_job.h"
#include "runner/environment_script.h"

namespace tervanta {
namespace {

constexpr char kPathVariable[] = "PATH";
#ifdef _WIN32
constexpr char kPythonHint[] = "install Python with GDAL's modules in the GDAL folder or on the PATH";
#else
constexpr char kPythonHint[] = "install it, or name the interpreter that has GDAL's modules in the PYTHON variable";
#endif

}  // namespace

QString PythonCommand(const QProcessEnvironment& environment) {
#ifdef _WIN32
    Q_UNUSED(environment);
    return QStringLiteral("python");
#else
    const QString chosen = environment.value(QStringLiteral("PYTHON"));
    return chosen.isEmpty() ? QStringLiteral("python3") : chosen;
#endif
}

ToolLauncher::ToolLauncher(const BatchJob& job, const ScriptEnvironment& start)
    : environment_(start.environment), environmentError_(start.error) {
    for (const EnvironmentSetting& setting : RunEnvironment(job)) {
        const QString name = QString::fromStdString(setting.name);
        QString value = QString::fromStdString(setting.value);
        const QString inherited = environment_.value(name);
        if (setting.prependsToPath && !inherited.isEmpty()) value += QDir::listSeparator() + inherited;
        environment_.insert(name, value);
    }
    searchPath_ = environment_.value(kPathVariable).split(QDir::listSeparator(), Qt::SkipEmptyParts);
}

// A name alone is looked up on the PATH the run sets, as the script's shell would; a path names
// its own folder. QStandardPaths adds the extensions Windows would try.
QString ToolLauncher::Resolve(const QString& program) const {
    const QString native = QDir::fromNativeSeparators(program);
    if (!native.contains(QLatin1Char('/'))) return QStandardPaths::findExecutable(native, searchPath_);
    const QFileInfo file(native);
    return QStandardPaths::findExecutable(file.fileName(), {file.absolutePath()});
}

LaunchCommand ToolLauncher::CommandFor(const ToolCall& call) const {
    LaunchCommand command;
    const bool python = call.launcher == Launcher::Python;
    const QString script = QString::fromStdString(call.program);
    const QString program = !python            ? script
                            : call.interpreter ? QString::fromStdString(*call.interpreter)
                                               : PythonCommand(environment_);
    if (python) command.arguments.append(QDir::toNativeSeparators(script));
    for (const CallArgument& argument : call.arguments)
        command.arguments.append(QString::fromStdString(argument.Text()));
    if (call.sharesCores) {
        // Granules at once times threads each never exceeds the cores.
        const int threads = std::max(1, QThread::idealThreadCount() / static_cast<int>(callsAtOnce_));
        command.arguments.append(QStringLiteral("-threads=%1").arg(threads));
    }

    command.program = Resolve(program);
    if (python && !environmentError_.isEmpty()) {
        // Started outside its installation's environment, GDAL's Python would not find its modules.
        command.error = environmentError_;
    } else if (command.program.isEmpty()) {
        command.error = NotFound(call, program);
    }
    return command;
}

QString ToolLauncher::NotFound(const ToolCall& call, const QString& program) const {
    const QString named = QDir::toNativeSeparators(program);
    if (call.launcher == Launcher::Program) {
        return QStringLiteral("\"%1\" was not found or cannot be run: check the MRTSwath folder.").arg(named);
    }
    if (call.interpreter) {
        return QStringLiteral(
                   "Python \"%1\" was not found or cannot be run: repair the QGIS or OSGeo4W installation, "
                   "or choose the gdal_merge.py folder of another.")
            .arg(named);
    }
    return QStringLiteral("Python \"%1\" was not found on the PATH the run sets (%2): %3.")
        .arg(program, environment_.value(kPathVariable), kPythonHint);
}

}  // namespace tervanta
