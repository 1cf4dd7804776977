/*
 * Checks that the type registry finds a type named "Transform".
 */
#include "TestScene.h"

TEST(Smoke, TransformRegisteredByName) { EXPECT_NE(engine::TypeRegistry::Find("Transform"), nullptr); }
