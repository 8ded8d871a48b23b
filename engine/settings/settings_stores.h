#pragma once
// The two stores behind Settings and ProtectedSettings (internal to the
// settings library).

#include <memory>
#include <string>

#include "engine/settings/kv_store.h"

namespace engine::detail {

KvStore& PlainStore();
KvStore& ProtectedStore();
std::unique_ptr<KvCodec> MakeSecretBoxCodec(std::string tag);

}  // namespace engine::detail
