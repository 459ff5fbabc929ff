#include "runner/durable_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#ifdef _WIN32
#include <windows.h>

#include <system_error>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace tervanta {
namespace {

#ifdef _WIN32
std::wstring NativePath(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

QString LastError() { return QString::fromStdString(std::system_category().message(int(GetLastError()))); }
#else
QString LastError() { return QString::fromLocal8Bit(std::strerror(errno)); }
#endif

}  // namespace

QString SyncToDisk(const QString& path) {
#ifdef _WIN32
    const HANDLE file = CreateFileW(NativePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    const bool synced = FlushFileBuffers(file);
    const QString error = synced ? QString() : LastError();
    CloseHandle(file);
    return error;
#else
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return LastError();
    const bool synced = ::fsync(file) == 0;
    const QString error = synced ? QString() : LastError();
    ::close(file);
    return error;
#endif
}

qint64 FreeSpaceIn(const QString& folder) {
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

QString MoveIntoPlace(const QString& from, const QString& to) {
#ifdef _WIN32
    if (!MoveFileExW(NativePath(from).c_str(), NativePath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return LastError();
    }
    return {};
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) return LastError();
    // The new name lives in the folder's own entries.
    const int folder = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
#endif
}

}  // namespace tervanta
