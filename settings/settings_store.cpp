#include "settings/settings_store.h"

namespace tervanta {
namespace {

QString Address(const QString& section, const QString& key) { return section + '/' + key; }

std::unique_ptr<QSettings> UserStore() {
#ifdef Q_OS_WIN
    // Where earlier Windows versions of the tool kept these values (one string value per key under
    // a subkey per section), so that an analyst who upgrades keeps the stored folders and AOI.
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Tervanta"), QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tervanta"));
#endif
}

}  // namespace

SettingsStore::SettingsStore() : settings_(UserStore()) {}

SettingsStore::SettingsStore(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

QString SettingsStore::ReadSetting(const QString& section, const QString& key) const {
    return settings_->value(Address(section, key)).toString();
}

void SettingsStore::StoreSetting(const QString& section, const QString& key, const QString& value) {
    settings_->setValue(Address(section, key), value);
    settings_->sync();
}

}  // namespace tervanta
