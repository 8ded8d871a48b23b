// Asset-bundle packs come from the asset host and from the disk cache. The
// input is read twice: as a whole pack (its header checks, then the
// manifest), and as a manifest body wrapped in a valid header, so that the
// manifest reader sees every input and not only those with a right checksum.
// A reader may refuse an input, never crash on it; a bundle it accepts must
// hold what it says.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/resources/asset_bundle.h"
#include "engine/resources/bundle_pack.h"
#include "fuzz/fuzz_check.h"

namespace {

void Check(const std::shared_ptr<engine::AssetBundle>& bundle) {
    if (!bundle)
        return;
    const auto assets = bundle->LoadAllAssets();
    FUZZ_CHECK(assets.size() == bundle->GetAllAssetNames().size());
    for (const auto& asset : assets)
        FUZZ_CHECK(asset && bundle->Contains(asset->name()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetEnabled(false);
        return true;
    }();
    (void)quiet;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Check(engine::AssetBundles::ReadPack(input, "fuzz"));
    Check(engine::AssetBundles::ReadPack(engine::PackBundleBody(input), "fuzz"));
    return 0;
}
