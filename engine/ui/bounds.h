#pragma once
// Widget bounds are measured in the engine's box type.

#include "engine/core/bounds.h"

namespace engine::ui {
using Bounds = engine::Bounds;
}  // namespace engine::ui
