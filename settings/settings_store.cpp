#include "settings/settings_store.h"

namespace tervanta {
namespace {

QString Address(const QString& section, const QString& key) { return section + '/' + key; }

}  // namespace

SettingsStore::SettingsStore()
    : settings_(
          std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tervanta"))) {}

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
