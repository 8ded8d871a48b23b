/*
 * Gives an ad outcome its text name; a value outside the enum also reads as "Failed".
 */
#include "engine/platform/rewarded_ads.h"

namespace engine::platform {

std::string_view AdShowResultName(AdShowResult result) {
    switch (result) {
        case AdShowResult::Failed:
            return "Failed";
        case AdShowResult::Skipped:
            return "Skipped";
        case AdShowResult::Finished:
            return "Finished";
    }
    return "Failed";
}

}  // namespace engine::platform
