// Feeds arbitrary bytes to the backend's save applier: the bytes before the
// first NUL are the account's stored statistics record (a stored file may
// hold anything), the rest an encoded save table. Besides the sanitizers'
// checks the applier keeps its contracts: the record it stores is a JSON
// object, no grenade count goes below none and what it says it took of a
// grenade is what the inventory lost.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "backend/game_logic/battle_save.h"
#include "backend/store/store.h"
#include "engine/core/log.h"
#include "engine/realtime/codec.h"
#include "fuzz/fuzz_check.h"

namespace rt = engine::realtime;

namespace {

constexpr uint32_t kUser = 7;

backend::Store& Accounts() {
    static backend::Store* store = [] {
        auto* s = new backend::Store;
        s->Open({});
        return s;
    }();
    return *store;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t recordSize = nul ? static_cast<size_t>(nul - data) : 0;
    const std::string recordText(reinterpret_cast<const char*>(data), recordSize);
    const std::span<const uint8_t> saveBytes(data + (nul ? recordSize + 1 : 0),
                                             size - (nul ? recordSize + 1 : 0));
    rt::Value value;
    if (!rt::DecodeValue(saveBytes, value))
        return 0;
    const rt::Table* save = value.If<rt::Table>();
    if (!save)
        return 0;

    backend::Json record = backend::Json::parse(recordText, nullptr, false);
    backend::AddBattleStatistics(record, *save);
    FUZZ_CHECK(record.is_object());
    // What is stored reads back as a record, whatever bytes the names held.
    const std::string stored = backend::StatisticsText(record);
    FUZZ_CHECK(backend::Json::parse(stored, nullptr, false).is_object());

    backend::Store& store = Accounts();
    for (int16_t id : {int16_t{1}, int16_t{2}})
        store.PutOwnedItem(kUser, backend::OwnedItem{.kind = "gr", .itemId = id, .count = 3});
    if (const rt::Table* used = save->GetIf<rt::Table>(uint8_t{81})) {
        const rt::Table taken = backend::TakeUsedGrenades(store, kUser, *used);
        for (int16_t id : {int16_t{1}, int16_t{2}}) {
            const auto item = store.FindOwnedItem(kUser, "gr", id);
            const int32_t left = item ? item->count : 0;
            FUZZ_CHECK(left >= 0 && left <= 3);
            const int16_t* took = taken.GetIf<int16_t>(id);
            FUZZ_CHECK((took ? *took : 0) == 3 - left);
        }
    }
    return 0;
}
