#pragma once

// The environment a cmd script leaves behind, as the batch script's "call" line leaves it for
// the lines after it: QGIS's and OSGeo4W's o4w_env.bat, run once for a whole run.

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>
#include <chrono>

#include "runner/tool_process.h"

namespace tervanta {

struct ScriptEnvironment {
    QProcessEnvironment environment;  // the one the script started from when it could not run
    QString error;                    // why, naming the script; empty when it ran
};

// Runs a script through cmd in a start environment, then reads every variable cmd holds after it,
// while the caller's event loop goes on. A script that runs past its time limit, or a reader
// destroyed before the end, ends cmd with everything it started.
class EnvironmentScriptRun : public QObject {
    Q_OBJECT

public:
    EnvironmentScriptRun(QString script, QProcessEnvironment start, std::chrono::milliseconds timeLimit,
                         QObject* parent = nullptr);
    ~EnvironmentScriptRun() override;

    // Ended follows, possibly before Start returns.
    void Start();

signals:
    void Ended(const tervanta::ScriptEnvironment& left);

private:
    void CmdEnded();
    void End(const QString& error, const QProcessEnvironment& environment = {});

    QString script_;
    QProcessEnvironment start_;
    std::chrono::milliseconds timeLimit_;
    ToolProcess cmd_;
    QTimer timer_;
    bool timedOut_ = false;
    bool ended_ = false;
};

}  // namespace tervanta
