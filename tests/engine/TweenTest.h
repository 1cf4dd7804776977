#pragma once
// Fixture for the tween tests: a clean scene and no tweens left over from another test.
#include <glm/gtc/epsilon.hpp>

#include "TestScene.h"
#include "engine/GameObject.h"
#include "engine/tween/Tweens.h"

namespace enginetest {

class TweenTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    engine::Tweens::KillAll();
  }
  void TearDown() override {
    engine::Tweens::KillAll();
    SceneTest::TearDown();
  }
  engine::Transform* MakeObject(const char* name = "t") { return engine::GameObject::Create(name)->transform(); }
  // Frames until `done` holds, or -1 if it never does within `maxFrames`.
  int FramesUntil(const std::function<bool()>& done, int maxFrames = 1000) {
    for (int i = 1; i <= maxFrames; ++i) {
      host.Step();
      if (done()) return i;
    }
    return -1;
  }
};

inline ::testing::AssertionResult Near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
  if (glm::all(glm::epsilonEqual(a, b, eps))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", "
                                       << b.z << ")";
}

}  // namespace enginetest
