#pragma once
// The catalogue cache: the client keeps the last answer of each large
// catalogue with the checksum the server sent with it. Every fetch carries
// the stored checksum; an equal one from the server serves the stored copy,
// any other stores the new answer and serves that.
//
// A failed or unusable fetch drops only that catalogue's entry and asks
// again ERROR_WAIT_SEC later with "0"; after MAX_FETCH_ROUNDS rounds the
// fetch ends in the caller's failure handler, so a loader reaches its error
// path instead of waiting for ever.
//
//   DataCacheManager::Instance()->Get(DataCache::CacheType::Shop,
//       [](const std::string& text) { return ParseShop(text); },
//       [](DataCache::CacheType, const std::string& why) { ReportLoadError(why); });

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "game/net/cache_type.h"
#include "game/net/i_data_cache_io.h"

class AjaxResult;

class DataCacheManager final : public engine::Component {
public:
    static constexpr int32_t MAX_FETCH_ROUNDS = 3;

    // The caller's handler: true when it can use the catalogue text.
    using GetAndProcessCacheData = std::function<bool(const std::string& text)>;
    using FetchFailed = std::function<void(DataCache::CacheType type, const std::string& reason)>;

    // The checksum members of a catalogue answer.
    struct ServerResponse {
        bool result = false;
        std::string crc;
        // "[ServerResponse] result={0}, crc={1}"
        std::string ToString() const;
        // Nothing for a text that is not a JSON object; an
        // engine::json::Error for a mistyped member.
        static std::optional<ServerResponse> FromText(std::string_view text);
    };

    // One pending fetch.
    struct GetTaskData {
        std::string Url;
        DataCache::CacheType CacheType = DataCache::CacheType::None;
        GetAndProcessCacheData GotAndProcessedCachedDataHandler;
        FetchFailed OnFailed;
        int32_t Round = 1;
    };

    // The component on a persistent object "DataCacheManager", created on
    // first use.
    static DataCacheManager* Instance();

    // Creates the key-value storage (unless one was set) and loads its
    // checksums; later calls do nothing. The runner calls it when it starts,
    // and Get makes sure of it.
    void Init();
    // Uses another storage (the file kind); before Init.
    void SetStorage(std::unique_ptr<DataCache::IDataCacheIO> storage);
    DataCache::IDataCacheIO* Storage() const { return _dataCacheIO.get(); }

    // Fetches the kind; the handler is called once with the text when the
    // fetch succeeds, `onFailed` once when it cannot (without it the failure
    // goes to the problem reporter). A kind without URL throws
    // std::invalid_argument.
    void Get(DataCache::CacheType type, GetAndProcessCacheData handler, FetchFailed onFailed = {});

    // The kind's endpoint; empty for None.
    static std::string GetURLByType(DataCache::CacheType type);

    // Empties the storage's memory and deletes every stored entry.
    void ClearCacheFully();

private:
    void GetRoutine(const std::shared_ptr<GetTaskData>& task);
    void GetDataFromServer(const std::shared_ptr<GetTaskData>& task, const std::string& crc);
    void CheckResult(const AjaxResult& answer, bool finalFailure, const std::string& sentCrc,
                     const std::shared_ptr<GetTaskData>& task);
    void GetCache(const std::shared_ptr<GetTaskData>& task);
    void ParsedServerResponseEqualLocalCRC(const std::string& text,
                                           const std::shared_ptr<GetTaskData>& task);
    bool Write(DataCache::CacheType type, const std::string& text, const std::string& crc);
    // Drops the kind's entry and starts the next round, or ends the fetch.
    void Retry(const std::shared_ptr<GetTaskData>& task, const std::string& reason, bool wait);
    static engine::Task RetryAfterWait(engine::Ref<DataCacheManager> self,
                                       std::shared_ptr<GetTaskData> task);

    std::unique_ptr<DataCache::IDataCacheIO> _dataCacheIO;
    bool _initialized = false;
};
