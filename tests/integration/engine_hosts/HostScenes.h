#pragma once

#include <memory>

#include "engine/core/Scene.h"

// One scene with the node kinds whose blending matters, built the same way
// in both hosts so their frames can be compared.
std::shared_ptr<engine::Scene> makeComparisonScene();
