#pragma once
// AssetLoader: one asset bundle from one location, with listeners, progress
// and retries. A failed transfer is tried again 2 s later as a plain
// download, seven transfers in all, before the listeners hear of the
// failure. Its waiting task runs on the loader driver (LoadManager), which
// outlives scene changes, so a load is always answered.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/resources/asset_bundle.h"

// A table of values keyed by one-byte codes, handed back to the finish
// listener unchanged.
using AssetLoaderParameters = std::map<uint8_t, std::any>;

class AssetLoaderCallback {
public:
    using FinishListener = std::function<void(bool success, std::shared_ptr<engine::AssetBundle>,
                                              AssetLoaderParameters&)>;
    using ProgressListener = std::function<void(float)>;

    AssetLoaderCallback(AssetLoaderParameters parameters, FinishListener finish,
                        ProgressListener progress = {})
        : parameters_(std::move(parameters)),
          assetLoaderFinishListener(std::move(finish)),
          assetLoaderProgressListener(std::move(progress)) {}

    void CallFinish(bool success, std::shared_ptr<engine::AssetBundle> bundle);
    void CallProgress(float progress);
    bool HasProgressListener() const { return static_cast<bool>(assetLoaderProgressListener); }
    AssetLoaderParameters& Parameters() { return parameters_; }

private:
    AssetLoaderParameters parameters_;
    FinishListener assetLoaderFinishListener;
    ProgressListener assetLoaderProgressListener;
};

class AssetLoader : public std::enable_shared_from_this<AssetLoader> {
public:
    // The retry rule of the web request runner: a retry 2 s after a failed
    // transfer, and the listeners told after the sixth retry fails.
    static constexpr int16_t ERROR_ATTEMPT = 5;
    static constexpr double ERROR_WAIT_SEC = 2.0;

    explicit AssetLoader(std::string url) : url_(std::move(url)) {}

    // Adds the callback and starts the transfer: through the disk cache by
    // `version` when `cached`, else a plain download.
    void LoadAssetBundle(std::shared_ptr<AssetLoaderCallback> assetLoaderCallback, bool cached,
                         int32_t version);
    void AddCallback(std::shared_ptr<AssetLoaderCallback> callback);
    // Puts the callback in place of the first one.
    void ReplaceCallback(std::shared_ptr<AssetLoaderCallback> callback);

    const std::shared_ptr<engine::AssetBundle>& AssetBundle() const { return assetBundle_; }
    bool IsDone() const { return isDone_; }
    // Every transfer of this location has failed and the listeners were told.
    bool HasFailed() const { return failed_; }
    const std::string& url() const { return url_; }
    int16_t attempt() const { return attempt_; }
    size_t ListenerCount() const { return listeners_.size(); }

    // Unloads a loaded bundle with every object taken from it.
    void Dispose();
    // The driver's step: the transfer's progress to every progress listener.
    void Update();

private:
    engine::Task Wait();
    void Finish();
    void ReleaseTransfer();

    int16_t attempt_ = 0;
    std::shared_ptr<engine::AssetBundle> assetBundle_;
    std::shared_ptr<engine::AssetBundleRequest> downloader_;
    bool everStarted_ = false;
    bool isDone_ = false;
    bool failed_ = false;
    std::string url_;
    std::vector<std::shared_ptr<AssetLoaderCallback>> listeners_;
};
