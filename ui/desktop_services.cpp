/*
 * Carries out the windows' requests to the person and the desktop with Qt's own dialogs, which
 * hold the caller until they are answered while events go on being handled, so a caller's state
 * may have changed on return.
 */
#include "ui/desktop_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace tervanta {

// Returns an empty string when the person cancels, as ChooseFolder does.
QString QtDesktopServices::ChooseFile(QWidget* parent, const QString& filter) {
    // The read-only check box has no use here: the file is only pointed at.
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter, nullptr, QFileDialog::ReadOnly);
}

QString QtDesktopServices::ChooseFolder(QWidget* parent, const QString& title, const QString& initialFolder) {
    return QFileDialog::getExistingDirectory(parent, title, initialFolder);
}

void QtDesktopServices::ShowMessage(QWidget* parent, MessageKind kind, const QString& text, const QString& detail) {
    const QMessageBox::Icon icon = kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Information;
    QMessageBox box(icon, QStringLiteral("Tervanta"), text, QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    box.exec();
}

bool QtDesktopServices::Ask(QWidget* parent, const QString& question) {
    // Anything but Yes counts as no, closing the box included.
    return QMessageBox::question(parent, QStringLiteral("Tervanta"), question) == QMessageBox::Yes;
}

void QtDesktopServices::OpenWebAddress(const QString& address) { QDesktopServices::openUrl(QUrl(address)); }

FoundTools QtDesktopServices::FindInstalledTools() { return FindTools(UsualToolPlaces()); }

}  // namespace tervanta
