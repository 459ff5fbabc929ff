#include <QApplication>

#include "settings/settings_store.h"
#include "ui/desktop_services.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    tervanta::SettingsStore store;
    tervanta::QtDesktopServices desktop;
    tervanta::Form1 window(store, desktop);
    window.show();
    return QApplication::exec();
}
