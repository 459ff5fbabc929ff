#pragma once

// Folder texts as the run uses them: the platform's separators, ending with one.

#include <QString>

namespace tervanta {

// Qt's dialogs answer with forward slashes on Windows too.
QString FolderText(const QString& folder);

// The folder of a chosen file, whatever the file is called.
QString FolderOfFile(const QString& filePath);

}  // namespace tervanta
