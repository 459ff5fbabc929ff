#include "ui/map/footprint_loader.h"

#include <QThread>

#include "footprint/footprint_cache.h"

namespace tervanta {
namespace {

// Progress reports a window can follow without being flooded: one per this many granules.
constexpr int kGranulesPerReport = 25;

}  // namespace

FootprintLoader::FootprintLoader(FootprintCache& cache, QObject* parent) : QObject(parent), cache_(cache) {}

FootprintLoader::~FootprintLoader() { Stop(); }

void FootprintLoader::Stop() {
    ++generation_;
    if (!thread_) return;
    cancelled_->store(true);
    thread_->wait();
    thread_.reset();
    loading_ = false;
}

void FootprintLoader::Load(std::vector<GranuleFiles> granules) {
    Stop();
    const int generation = ++generation_;
    if (granules.empty()) {
        emit loaded({});
        return;
    }
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    loading_ = true;
    // On the window's thread: reports of a reading given up are dropped.
    const auto report = [this, generation](auto&& action) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, action = std::move(action)] {
                if (generation == generation_) action();
            },
            Qt::QueuedConnection);
    };
    thread_.reset(QThread::create([this, granules = std::move(granules), cancelled = cancelled_, report] {
        std::vector<GranuleFootprint> footprints;
        const int total = static_cast<int>(granules.size());
        for (const GranuleFiles& files : granules) {
            if (cancelled->load()) return;
            footprints.push_back({files.fileName, cache_.GranuleFootprint(files.granule, files.geolocation)});
            const int done = static_cast<int>(footprints.size());
            if (done % kGranulesPerReport == 0 && done < total)
                report([this, done, total] { emit progress(done, total); });
        }
        report([this, footprints = std::move(footprints)] {
            loading_ = false;
            emit loaded(footprints);
        });
    }));
    thread_->start();
}

}  // namespace tervanta
