#pragma once

// The tool's registry key as reg.exe reads and writes it: the program `wine reg` runs, so what these
// helpers put there or read back never passes through QSettings.

#include <windows.h>

#include <QProcess>
#include <QStringList>
#include <QTest>

namespace tervanta::testing {

inline const QString kStoreKey = QStringLiteral(R"(HKCU\Software\VB and VBA Program Settings\Tervanta)");

struct RegistryValue {
    QString section;
    QString key;
    QString value;
};

// The tests replace the whole key, which must never happen to a person's own settings on Windows.
inline bool RunsUnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// reg's output, or a test failure that shows what reg said.
inline QString RunReg(const QStringList& arguments, bool mustSucceed = true) {
    QProcess reg;
    reg.start(QStringLiteral("reg"), arguments);
    if (!reg.waitForFinished(-1)) qFatal("reg could not run: %s", qPrintable(reg.errorString()));
    const QString output = QString::fromLocal8Bit(reg.readAllStandardOutput());
    if (mustSucceed && reg.exitCode() != 0) {
        qFatal("reg %s failed: %s%s", qPrintable(arguments.join(' ')), qPrintable(output),
               reg.readAllStandardError().constData());
    }
    return output;
}

inline void DeleteStoreKey() { RunReg({"delete", kStoreKey, "/f"}, false); }

inline void RegAdd(const RegistryValue& entry) {
    RunReg({"add", kStoreKey + '\\' + entry.section, "/v", entry.key, "/t", "REG_SZ", "/d", entry.value, "/f"});
}

// Every value under the key, one "section|key|type|value" per value, in reg's order.
inline QStringList RegQueryAll() {
    QStringList values;
    QString section;
    const QString output = RunReg({"query", kStoreKey, "/s"}, false);
    for (const QString& line : output.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QStringLiteral("HKEY_"))) {
            section = line.section('\\', 4);  // HKEY_CURRENT_USER\Software\VB and VBA Program Settings\Tervanta\...
        } else if (line.startsWith(QStringLiteral("    "))) {
            // reg separates name, type and data by four spaces; names hold single spaces.
            const QStringList fields = line.mid(4).split(QStringLiteral("    "));
            values << QStringList{section, fields.value(0), fields.value(1), fields.mid(2).join("    ")}.join('|');
        }
    }
    return values;
}

}  // namespace tervanta::testing
