/*
 * Normalises folder paths for plain concatenation with a file name; an empty path would become a
 * lone separator.
 */
#include "ui/folder_text.h"

#include <QDir>
#include <QFileInfo>

namespace tervanta {

QString FolderText(const QString& folder) {
    QString text = QDir::toNativeSeparators(folder);
    if (!text.endsWith(QDir::separator())) text += QDir::separator();
    return text;
}

QString FolderOfFile(const QString& filePath) { return FolderText(QFileInfo(filePath).absolutePath()); }

}  // namespace tervanta
