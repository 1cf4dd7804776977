#pragma once
// Shared fixture: a clean scene, clocks, asset errors and log for every engine test.
#include <gtest/gtest.h>

#include "engine/Assets.h"
#include "engine/HeadlessHost.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"

namespace enginetest {

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SceneManager::ResetAll();
    engine::Time::Reset();
    engine::Assets::ClearErrors();
  }
  void TearDown() override {
    engine::SceneManager::ResetAll();
    engine::Assets::UnloadAll();
  }
  engine::HeadlessHost host{1.0f / 60.0f};
};

}  // namespace enginetest
