#pragma once
// The scene's single managers, looked up once and held by weak link: a look-up walks every
// object, and the bot and its watch ask each frame.
#include "engine/Ref.h"
#include "engine/SceneManager.h"

namespace zarnick::app {

template <class T>
T* FindOnce(engine::Ref<T>& cache) {
  if (!cache) cache = engine::FindObjectOfType<T>(true);
  return cache.get();
}

}  // namespace zarnick::app
