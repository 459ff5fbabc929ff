#pragma once

// The per-user store of folders, choices and the area of interest, under the application "Tervanta".

#include <QSettings>
#include <QString>
#include <memory>

#include "settings/setting_keys.h"

namespace tervanta {

class SettingsStore {
public:
    // The user's own store: on Windows the registry key
    // HKEY_CURRENT_USER\Software\VB and VBA Program Settings\Tervanta, elsewhere Qt's native
    // per-user store (~/.config/Tervanta.conf on Linux).
    SettingsStore();
    // An INI file at filePath, so that tests never touch the user's store.
    explicit SettingsStore(const QString& filePath);

    // The stored text, or the empty text when none is stored.
    QString ReadSetting(const QString& section, const QString& key) const;
    void StoreSetting(const QString& section, const QString& key, const QString& value);
    QString ReadSetting(const SettingKey& setting) const { return ReadSetting(setting.section, setting.key); }
    void StoreSetting(const SettingKey& setting, const QString& value) {
        StoreSetting(setting.section, setting.key, value);
    }

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace tervanta
