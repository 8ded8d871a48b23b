/*
 * Turns an enhancer's JSON record into an item: Read fills a plain record key by key, and the
 * constructor copies it and derives the text keys, icon path and duration.
 */
#include "game/profile/enhancer.h"

#include <fmt/format.h>

namespace GameLogic::JSON {

JSON_Enhancer JSON_Enhancer::Read(catalogue::Value value, const catalogue::KeyPath& at) {
    JSON_Enhancer r;
    catalogue::ForEachMember(
        value, at, [&](std::string_view key, catalogue::Value v, const catalogue::KeyPath& p) {
            // The base record gets each key first. Keys matched by neither are skipped, and absent
            // ones keep their default of 0.
            if (r.ReadBaseMember(key, v, p))
                return;
            if (key == "e_id")
                catalogue::Read(v, r.e_id, p);
            else if (key == "iC")
                catalogue::Read(v, r.iC, p);
            else if (key == "ord")
                catalogue::Read(v, r.ord, p);
            else if (key == "eD")
                catalogue::Read(v, r.eD, p);
        });
    return r;
}

}  // namespace GameLogic::JSON

Enhancer::Enhancer(const GameLogic::JSON::JSON_Enhancer& r) : KXItemWithDuration(r) {
    itemID = r.e_id;
    isClan = r.iC != 0;
    // Needs itemID set already, since the keys are built from it.
    SetLocalization();
    // At least three digits, zero-padded: 7 is "007", 1234 stays "1234".
    icoFileName = fmt::format("GUI/Icons/Enhancer/{:03d}", itemID);
    SetDurationFromEnd(r.eD);
    order = r.ord;
}

void Enhancer::SetLocalization() {
    // The id is not padded here, unlike in the icon path: 7 gives "Enhancers/enhancer_7_name".
    const std::string prefix = "Enhancers/enhancer_" + std::to_string(itemID);
    name = prefix + "_name";
    desc = prefix + "_desc";
    descAdditional = prefix + "_desca";
}
