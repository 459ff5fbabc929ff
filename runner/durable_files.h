#pragma once

// What makes a file under its final name whole even after a crash: its bytes on the disk before
// it gets that name, and the name given in one step that replaces any file of that name.

#include <QString>

namespace tervanta {

// Empty on success, else why the file's bytes could not be written through to the disk.
QString SyncToDisk(const QString& path);

// Bytes this user may still write to the file system that holds the folder; -1 when unknown.
qint64 FreeSpaceIn(const QString& folder);

// Puts from in place of to, replacing it in one step. Empty on success, else why.
QString MoveIntoPlace(const QString& from, const QString& to);

}  // namespace tervanta
