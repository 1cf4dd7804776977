#pragma once
// Visible interface elements. Each draws inside its object's RectTransform, in its `color`
// (whose alpha multiplies with the groups above), and takes part in the hit test while
// `raycastTarget` is set.
#include <string>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/render/Sprite.h"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Behaviour {
 public:
  ENGINE_COMPONENT(Graphic, Behaviour, color, raycastTarget)

  Color color = Color::white();
  bool raycastTarget = true;

  RectTransform* rectTransform() const;
  Canvas* canvas() const;  // the nearest canvas above (or on) this object
  // color.a times the groups' alpha: what a renderer draws with.
  float EffectiveAlpha() const;

 private:
  // Found once and kept: every draw list and hit test asks each graphic for it.
  mutable Ref<RectTransform> rect_;
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

}  // namespace engine

ENGINE_ENUM_NAMES(engine::TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
                  LowerCenter, LowerRight)
ENGINE_ENUM_NAMES(engine::ImageType, Simple, Sliced, Tiled, Filled)
ENGINE_ENUM_NAMES(engine::FillMethod, Horizontal, Vertical, Radial90, Radial180, Radial360)

namespace engine {

class Text : public Graphic {
 public:
  ENGINE_COMPONENT(Text, Graphic, text, fontSize, alignment, bestFit)

  std::string text;
  int fontSize = 14;  // in canvas units: pixels on an unscaled overlay canvas
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool bestFit = false;  // shrink to fit the rectangle
};

class Image : public Graphic {
 public:
  ENGINE_COMPONENT(Image, Graphic, sprite, type, fillMethod, fillOrigin, fillAmount, fillClockwise, preserveAspect)

  Ref<Sprite> sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;        // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top
  float fillAmount = 1.0f;   // shown part of a Filled image, read clamped to 0..1
  bool fillClockwise = true;
  bool preserveAspect = false;

  float clampedFillAmount() const;
  // The shown part of the local rectangle for Simple, Sliced, Tiled and straight fills;
  // radial fills are left to the renderer (it reads fillAmount, fillOrigin and fillClockwise).
  Rect FilledLocalRect() const;
};

// An image of a whole texture file, without a sprite.
class RawImage : public Graphic {
 public:
  ENGINE_COMPONENT(RawImage, Graphic, texture)

  std::string texture;
};

}  // namespace engine
