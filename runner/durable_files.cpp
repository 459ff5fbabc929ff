#include "runner/durable_files.h"

#include <QDir>
#include <QFile>

#ifdef _WIN32
#include <windows.h>

#include <system_error>
#else
#include <fcntl.h>
#include <sys/statvfs.h>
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

// Asked after every call: the file system's own figure, without QStorageInfo's reading of the
// whole mount table each time.
qint64 FreeSpaceIn(const QString& folder) {
#ifdef _WIN32
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(NativePath(folder).c_str(), &available, nullptr, nullptr)) return -1;
    return static_cast<qint64>(available.QuadPart);
#else
    struct statvfs storage;
    if (::statvfs(QFile::encodeName(folder).constData(), &storage) != 0) return -1;
    return static_cast<qint64>(storage.f_bavail) * static_cast<qint64>(storage.f_frsize);
#endif
}

QString MoveIntoPlace(const QString& from, const QString& to) {
#ifdef _WIN32
    if (!MoveFileExW(NativePath(from).c_str(), NativePath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return LastError();
    }
    return {};
#else
    // The folder's entry is not synced: a name lost in a crash leaves the stack missing, which a
    // rerun sees and redoes, never a broken file under the name.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) return LastError();
    return {};
#endif
}

}  // namespace tervanta
