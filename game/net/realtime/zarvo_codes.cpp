/*
 * Turns an event code into its listed name, or into decimal text when the list has none.
 */
#include "game/net/realtime/zarvo_codes.h"

std::string ZarvoEventCodeName(ZarvoEventCode code) {
    switch (code) {
#define ZARVO_EVENT_NAME(name, number) \
    case ZarvoEventCode::name:         \
        return #name;
        ZARVO_EVENT_CODES(ZARVO_EVENT_NAME)
#undef ZARVO_EVENT_NAME
    }
    return std::to_string(static_cast<int>(code));
}
