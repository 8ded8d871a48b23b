#pragma once
// Matchmaking tests: a fresh engine, a player whose level and rights the
// test sets, the English word lists of the data folder plus German ones,
// and the base lists the local backend serves.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/web_api/catalogues.h"
#include "engine/core/log.h"
#include "engine/localization/localization.h"
#include "engine/resources/resources.h"
#include "game/foundation/exception_analytic.h"
#include "game/matchmaking/local_user_access.h"
#include "game/matchmaking/map_list.h"
#include "tests/support/fresh_engine.h"

namespace test {

class MatchmakingTest : public ::testing::Test {
protected:
    FreshEngine fresh;
    engine::LogCapture log;

    // German is language 2 of the interface languages.
    static constexpr int32_t kGerman = 2;

    MatchmakingTest() {
        LocalUserAccess::SetSource(
            {[this] { return level; }, [this] { return tester; }, [this] { return admin; }});
        engine::Localization::SetText("German", "Maps/map_words1",
                                      "Rot;Blau;Still;Eisen;Golden;Gefroren");
        engine::Localization::SetText("German", "Maps/map_words2", "Wolf;Adler;Tiger;Falke");
        engine::Localization::SetText("German", "Maps/map_words3", "Tal;Hafen;Festung;Schlucht");
    }
    ~MatchmakingTest() override { LocalUserAccess::SetSource({}); }

    // The "maps" array of the base lists as the local backend answers them.
    static nlohmann::json BackendMaps() {
        backend::Catalogues catalogues;
        std::string error;
        if (!catalogues.Load(engine::Resources::DataFolder() / "backend" / "catalogues", &error))
            ADD_FAILURE() << error;
        const auto answer = catalogues.Answer(backend::CatalogueKind::Base, "shop", "0");
        return nlohmann::json::parse(answer.at("maps").dump());
    }

    static MapList& Catalogue() { return *MapList::Instance(); }
    static size_t Reports() { return ExceptionAnalytic::Instance()->PendingCount(); }

    int16_t level = 1;
    bool tester = false;
    bool admin = false;
};

}  // namespace test
