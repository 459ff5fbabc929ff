#pragma once

// The per-user store of folders, choices and the area of interest, under the application "Tervanta".

#include <QSettings>
#include <QString>
#include <memory>

#include "settings/setting_keys.h"

namespace tervanta {

class SettingsStore {
public:
    // The platform's native per-user store: the registry on Windows, a .conf file elsewhere.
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
