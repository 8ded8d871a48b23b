/*
 * Carries one bundle transfer from its start to its answer. LoadAssetBundle queues the listener,
 * starts the transfer and hands the Wait coroutine to LoadManager; Wait then ends in Finish or
 * goes through timed retries until it reports failure. Progress takes a separate path: while the
 * loader is registered with LoadManager, Update passes the transfer's progress to the listeners.
 */
#include "game/foundation/asset_loader.h"

#include "engine/core/log.h"
#include "game/foundation/configuration.h"
#include "game/foundation/load_manager.h"

void AssetLoaderCallback::CallFinish(bool success, std::shared_ptr<engine::AssetBundle> bundle) {
    if (!assetLoaderFinishListener) {
        engine::Log::Error("assetLoaderFinishLisener is NULL!!!");
        return;
    }
    assetLoaderFinishListener(success, std::move(bundle), parameters_);
}

void AssetLoaderCallback::CallProgress(float progress) {
    if (assetLoaderProgressListener)
        assetLoaderProgressListener(progress);
}

void AssetLoader::LoadAssetBundle(std::shared_ptr<AssetLoaderCallback> assetLoaderCallback,
                                  bool cached, int32_t version) {
    listeners_.push_back(std::move(assetLoaderCallback));
    if (Configuration::DebugLoadManager())
        engine::Log::Info("[LoadManager] LoadAssetBundle url: {}", url_);
    downloader_ = cached ? engine::AssetBundles::LoadFromCacheOrDownload(url_, version)
                         : engine::AssetBundles::LoadAsync(url_);
    everStarted_ = true;
    LoadManager::Instance()->StartTask(Wait());
}

void AssetLoader::AddCallback(std::shared_ptr<AssetLoaderCallback> callback) {
    listeners_.push_back(std::move(callback));
}

void AssetLoader::ReplaceCallback(std::shared_ptr<AssetLoaderCallback> callback) {
    if (listeners_.empty())
        listeners_.push_back(std::move(callback));
    else
        listeners_.front() = std::move(callback);
}

void AssetLoader::Update() {
    // Nothing is in flight before the start, after Dispose or during the pause before a retry,
    // since ReleaseTransfer clears downloader_.
    if (!downloader_)
        return;
    const float progress = downloader_->progress();
    for (const auto& listener : listeners_)
        listener->CallProgress(progress);
}

void AssetLoader::ReleaseTransfer() {
    downloader_.reset();
}

engine::Task AssetLoader::Wait() {
    // Kept alive by its own task while the transfers run.
    std::shared_ptr<AssetLoader> self = shared_from_this();
    while (true) {
        bool registered = false;
        if (!downloader_->Failed()) {
            // Only the first listener decides whether the transfer is registered for progress, and
            // the choice is made anew for each attempt.
            if (!listeners_.empty() && listeners_.front()->HasProgressListener()) {
                LoadManager::AddAssetLoader(self);
                registered = true;
            }
            co_await downloader_;
            if (!downloader_->Failed()) {
                Finish();
                co_return;
            }
        }
        engine::Log::Error("{}", downloader_->error());
        ReleaseTransfer();
        if (registered)
            LoadManager::RemoveAssetLoader(self);
        // attempt_ is 0 for the first transfer and grows by one per retry, so failures at 0 to 5
        // lead to another try and the failure at 6, the seventh transfer, ends the load.
        if (attempt_ > ERROR_ATTEMPT) {
            failed_ = true;
            // Loops over a copy because a listener may call AddCallback on this loader, which
            // would change the vector under the loop.
            const auto listeners = listeners_;
            for (const auto& listener : listeners)
                listener->CallFinish(false, nullptr);
            co_return;
        }
        co_await engine::Seconds(ERROR_WAIT_SEC);
        ++attempt_;
        downloader_ = engine::AssetBundles::LoadAsync(url_);
    }
}

void AssetLoader::Finish() {
    if (Configuration::DebugLoadManager())
        engine::Log::Info("[LoadManager] Finish url: {}", url_);
    // The result is stored before the listeners run, so one that asks IsDone or AssetBundle from
    // its callback sees the finished state.
    assetBundle_ = downloader_->bundle();
    isDone_ = true;
    LoadManager::RemoveAssetLoader(shared_from_this());
    const auto listeners = listeners_;
    for (const auto& listener : listeners)
        listener->CallFinish(true, assetBundle_);
}

void AssetLoader::Dispose() {
    if (!everStarted_)
        return;
    engine::Log::Info("DISPOSE!!!");
    if (assetBundle_) {
        engine::Log::Info("UNLOAD ASSET BUNDLE!!!");
        assetBundle_->Unload(true);
    }
    ReleaseTransfer();
}
