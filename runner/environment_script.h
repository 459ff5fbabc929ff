#pragma once

// The environment a cmd script leaves behind, as the batch script's "call" line leaves it for
// the lines after it: QGIS's and OSGeo4W's o4w_env.bat, run once for a whole run.

#include <QProcessEnvironment>
#include <QString>

namespace tervanta {

struct ScriptEnvironment {
    QProcessEnvironment environment;  // the one the script started from when it could not run
    QString error;                    // why, naming the script; empty when it ran
};

// Runs script through cmd in the environment start, then reads every variable cmd holds after it.
ScriptEnvironment EnvironmentLeftBy(const QString& script, const QProcessEnvironment& start);

}  // namespace tervanta
