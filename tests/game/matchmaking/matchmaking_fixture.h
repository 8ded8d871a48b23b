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
#include "game/matchmaking/map_list.h"
#include "game/profile/local_user.h"
#include "tests/support/fresh_engine.h"

namespace test {

class MatchmakingTest : public ::testing::Test {
protected:
    FreshEngine fresh;
    engine::LogCapture log;

    // German is language 2 of the interface languages.
    static constexpr int32_t kGerman = 2;

    MatchmakingTest() {
        SetLevel(1);
        engine::Localization::SetText("German", "Maps/map_words1",
                                      "Rot;Blau;Still;Eisen;Golden;Gefroren");
        engine::Localization::SetText("German", "Maps/map_words2", "Wolf;Adler;Tiger;Falke");
        engine::Localization::SetText("German", "Maps/map_words3", "Tal;Hafen;Festung;Schlucht");
    }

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

    // The signed-in player's level and rights, as the profile holds them.
    void SetLevel(int16_t level) { LocalUser::SetLevel(level); }
    void SetTester(bool on) {
        tester_ = on;
        SetRights();
    }
    void SetAdmin(bool on) {
        admin_ = on;
        SetRights();
    }

private:
    void SetRights() {
        const nlohmann::json rights = {{"t", tester_ ? 1 : 0}, {"a", admin_ ? 1 : 0}};
        LocalUser::MutablePermission().Update(&rights);
    }
    bool tester_ = false;
    bool admin_ = false;

public:
};

}  // namespace test
