/*
 * Fetches a catalogue and gives its text to the caller's handler, from the server or from the
 * stored copy. Get builds a task that the callbacks share; each round sends the stored checksum,
 * and CheckResult then serves the copy, stores a new answer or calls Retry. Retry drops the entry
 * and either starts the next round or ends the fetch. Init must have run before the storage is
 * used, which Get ensures.
 */
#include "game/net/data_cache_manager.h"

#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/json/json_read.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/net/ajax.h"
#include "game/net/data_prefs_cache_io.h"
#include "game/net/request_keys.h"
#include "game/net/web_urls.h"

using DataCache::CacheType;

std::string DataCacheManager::ServerResponse::ToString() const {
    return game::FormatComposite("[ServerResponse] result={0}, crc={1}", result, crc);
}

std::optional<DataCacheManager::ServerResponse> DataCacheManager::ServerResponse::FromText(
    std::string_view text) {
    namespace json = engine::json;
    auto answer = json::TryParseObject(text);
    if (!answer)
        return std::nullopt;
    const json::Context ctx("the catalogue answer");
    ServerResponse r;
    // A missing "result" counts as false, which CheckResult treats as a failed round.
    r.result = json::ReadOr(*answer, "result", false, ctx);
    r.crc = json::ReadOr(*answer, "crc", "", ctx);
    return r;
}

DataCacheManager* DataCacheManager::Instance() {
    return engine::LazyPersistentComponent<DataCacheManager>("DataCacheManager");
}

void DataCacheManager::Init() {
    if (_initialized)
        return;
    _initialized = true;
    // A storage given through SetStorage is kept; the key-value one is only the default.
    if (!_dataCacheIO)
        _dataCacheIO = std::make_unique<DataCache::DataPrefsCacheIO>();
    _dataCacheIO->LoadCRCCache();
}

void DataCacheManager::SetStorage(std::unique_ptr<DataCache::IDataCacheIO> storage) {
    _dataCacheIO = std::move(storage);
    // Clearing the flag makes the next Init load the checksums of the new storage.
    _initialized = false;
}

std::string DataCacheManager::GetURLByType(CacheType type) {
    switch (type) {
        case CacheType::Shop:
            return WebUrls::SHOP_ITEMS_URL();
        case CacheType::Assemblage:
            return WebUrls::ASSEMBLAGE_URL();
        case CacheType::Bank:
            return WebUrls::BANK_ITEMS_URL();
        case CacheType::Base:
            return WebUrls::BASE_LISTS_URL();
        case CacheType::None:
            break;
    }
    return {};
}

void DataCacheManager::Get(CacheType type, GetAndProcessCacheData handler, FetchFailed onFailed) {
    // GetRoutine uses the storage without a null check, so this has to come first.
    Init();
    auto task = std::make_shared<GetTaskData>();
    task->Url = GetURLByType(type);
    task->CacheType = type;
    task->GotAndProcessedCachedDataHandler = std::move(handler);
    task->OnFailed = std::move(onFailed);
    // The throw happens before any request starts, so neither handler is called for such a kind.
    if (task->Url.empty()) {
        throw std::invalid_argument(game::FormatComposite(
            "[DataCacheManager.Get(CacheType={0}, AjaxRequest.AjaxHandler)] url is null or empty",
            DataCache::CacheTypeName(type)));
    }
    GetRoutine(task);
}

void DataCacheManager::GetRoutine(const std::shared_ptr<GetTaskData>& task) {
    // The checksum is read anew in each round: after Retry has removed the entry this gives "0",
    // which no longer refers to a stored copy.
    GetDataFromServer(task, _dataCacheIO->GetCRC(task->CacheType));
}

void DataCacheManager::GetDataFromServer(const std::shared_ptr<GetTaskData>& task,
                                         const std::string& crc) {
    // The parameter is appended with "&", so Url must already have a query part. The checksum is
    // server text and is escaped for that reason.
    auto request = std::make_shared<AjaxRequest>(task->Url + "&crc=" + RequestKeys::Escape(crc));
    // The answer comes later, when the component may be gone; the reference is checked then and
    // the answer is dropped if so. The callbacks also hold the task, which keeps it alive between
    // rounds.
    engine::Ref<DataCacheManager> self(this);
    request->OnComplete += [self, task, crc](const AjaxResult& answer, AjaxRequest&) {
        if (DataCacheManager* m = self.Get())
            m->CheckResult(answer, false, crc, task);
    };
    // Both callbacks lead to CheckResult; only the flag tells it that the request itself failed.
    request->OnFail += [self, task, crc](const AjaxResult& answer, AjaxRequest&) {
        if (DataCacheManager* m = self.Get())
            m->CheckResult(answer, true, crc, task);
    };
    Ajax::Request(request);
}

void DataCacheManager::CheckResult(const AjaxResult& answer, bool finalFailure,
                                   const std::string& sentCrc,
                                   const std::shared_ptr<GetTaskData>& task) {
    if (finalFailure) {
        Retry(task, "the catalogue request failed: " + answer.ToString(), true);
        return;
    }
    const std::string text = answer.ToString();
    if (text.empty()) {
        Retry(task, "empty answer", true);
        return;
    }
    std::optional<ServerResponse> response;
    std::string unreadable;
    // An answer can be unreadable in two ways: no JSON object gives an empty optional, a mistyped
    // member throws. Both end up as a text in `unreadable`, with `response` still empty.
    try {
        response = ServerResponse::FromText(text);
        if (!response)
            unreadable =
                "the answer is not a JSON object (" + std::to_string(text.size()) + " bytes)";
    } catch (const engine::json::Error& e) {
        unreadable = e.what();
    }
    if (!response) {
        ExceptionAnalytic::Instance()->AddException("[DCM] Parse:{0} ", unreadable);
        Retry(task, "unreadable answer", true);
        return;
    }
    if (!response->result) {
        Retry(task, response->ToString(), true);
        return;
    }
    // The comparison uses the checksum this request carried, not the stored one, which another
    // fetch of the same kind may have changed meanwhile. Sent "a1" and received "a1" means the
    // stored copy is current; received "b2" means this answer holds the new text.
    if (response->crc == sentCrc) {
        GetCache(task);
        return;
    }
    // The result isn't needed to go on: if storing fails, the handler still gets the fresh text.
    // Storing comes before the handler, so that a refusal below wipes this entry too.
    Write(task->CacheType, text, response->crc);
    // A refusal clears the entries of all kinds, not just this one, and starts no further round.
    if (!task->GotAndProcessedCachedDataHandler(text))
        ClearCacheFully();
}

void DataCacheManager::GetCache(const std::shared_ptr<GetTaskData>& task) {
    const std::string text = _dataCacheIO->Read(task->CacheType);
    if (text.empty()) {
        // The server thinks the copy current, but it is gone: fetch it whole.
        Retry(task, "the stored copy is missing", false);
        return;
    }
    ParsedServerResponseEqualLocalCRC(text, task);
}

void DataCacheManager::ParsedServerResponseEqualLocalCRC(const std::string& text,
                                                         const std::shared_ptr<GetTaskData>& task) {
    if (!task->GotAndProcessedCachedDataHandler(text))
        ClearCacheFully();
}

bool DataCacheManager::Write(CacheType type, const std::string& text, const std::string& crc) {
    return _dataCacheIO->Write(type, text, crc);
}

void DataCacheManager::ClearCacheFully() {
    // Both steps are needed: with the memory left filled, Read would go on serving the old texts
    // and GetCRC the old checksums. The storage must exist by now.
    _dataCacheIO->Clear();
    _dataCacheIO->DeleteStored();
}

void DataCacheManager::Retry(const std::shared_ptr<GetTaskData>& task, const std::string& reason,
                             bool wait) {
    // This runs on the last round too, so a fetch that ends in failure leaves no entry for its
    // kind.
    _dataCacheIO->RemoveCache(task->CacheType);
    const std::string_view kind = DataCache::CacheTypeName(task->CacheType);
    // Round starts at 1. With a limit of 3, failures in rounds 1 and 2 start rounds 2 and 3, and a
    // failure in round 3 ends the fetch.
    if (task->Round >= MAX_FETCH_ROUNDS) {
        const std::string why = game::FormatComposite(
            "[DataCacheManager] {0} not fetched after {1} rounds: {2}", kind, task->Round, reason);
        engine::Log::Error(why);
        // The failure goes to one place only: the problem reporter is used just when the caller
        // gave no handler.
        if (task->OnFailed)
            task->OnFailed(task->CacheType, why);
        else
            ExceptionAnalytic::Instance()->AddException(why);
        return;
    }
    engine::Log::Warning("[DataCacheManager] {} round {} failed: {}", kind, task->Round, reason);
    ++task->Round;
    if (wait)
        StartTask(RetryAfterWait(engine::Ref<DataCacheManager>(this), task));
    else
        GetRoutine(task);
}

// A static coroutine that takes its arguments by value: they are copied into its frame and stay
// valid across the wait, where references to the caller's variables would not.
engine::Task DataCacheManager::RetryAfterWait(engine::Ref<DataCacheManager> self,
                                              std::shared_ptr<GetTaskData> task) {
    co_await engine::Seconds(Ajax::ERROR_WAIT_SEC);
    if (DataCacheManager* m = self.Get())
        m->GetRoutine(task);
}
