#pragma once
// Reads one catalogue record of type R from its JSON text, the way the
// catalogue reader does.

#include <string>

#include "game/foundation/catalogue_reader.h"

namespace test {

template <class R>
R ParseRecord(const std::string& json) {
    catalogue::Document doc("{\"r\":" + json + "}");
    R record;
    catalogue::ForEachMember(
        doc.Root(), {}, [&](std::string_view, catalogue::Value v, const catalogue::KeyPath& at) {
            record = R::Read(v, at);
        });
    return record;
}

}  // namespace test
