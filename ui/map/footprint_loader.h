#pragma once

// Reads the footprints of a folder's granules on a thread of its own, so that the AOI window
// stays responsive over a large folder, and reports its progress on the window's thread.

#include <QObject>
#include <QString>
#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

#include "ui/map/footprint_overlay.h"

class QThread;

namespace tervanta {

class FootprintCache;

struct GranuleFiles {
    QString fileName;
    std::filesystem::path granule;
    std::filesystem::path geolocation;  // empty for a product without geolocation files
};

class FootprintLoader : public QObject {
    Q_OBJECT

public:
    explicit FootprintLoader(FootprintCache& cache, QObject* parent = nullptr);
    ~FootprintLoader() override;

    // Starts reading these granules, in their order; a reading under way is given up.
    void Load(std::vector<GranuleFiles> granules);
    bool IsLoading() const { return loading_; }
    // Gives up a reading under way, waiting for the file being read; nothing more is reported.
    void Stop();

signals:
    void progress(int done, int total);
    void loaded(const std::vector<tervanta::GranuleFootprint>& footprints);

private:
    FootprintCache& cache_;
    std::unique_ptr<QThread> thread_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    // Which Load the reports on the queue belong to: those of an earlier one are dropped.
    int generation_ = 0;
    bool loading_ = false;
};

}  // namespace tervanta
