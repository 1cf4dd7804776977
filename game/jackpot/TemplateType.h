#pragma once
// Which visual component a pop copy's templateObject refers to.
#include <cstdint>

#include "engine/Reflection.h"

namespace Project::Zarnick {

enum class TemplateType : int32_t {
  TextLabel = 0,    // a text element
  SpriteImage = 1,  // a sprite image element
  TextureImage = 2, // a raw texture image element
};

}  // namespace Project::Zarnick

ENGINE_ENUM_NAMES(Project::Zarnick::TemplateType, TextLabel, SpriteImage, TextureImage)
