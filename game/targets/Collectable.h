#pragma once
// A small platform with two or three sockets that buttons shot by the runner settle in. Full,
// it leaves for the band; at the band stop it sends its buttons one by one into the middle
// gate and shrinks away. A button that flies into it instead of claiming a socket is lost.
#include <vector>

#include "engine/Component.h"
#include "engine/physics/Collider.h"

namespace Project::Zarnick {

class CollectableParent;
class CollectableSocket;
class MiddleAreaGate;

class Collectable : public engine::MonoBehaviour {
  ENGINE_COMPONENT(Collectable, engine::MonoBehaviour, CollectableSockets)

  engine::Ref<Project::Zarnick::CollectableParent> CollectableParent;
  std::vector<engine::Ref<CollectableSocket>> CollectableSockets;  // in order
  engine::Ref<engine::Collider> _collider;
  bool OnBandStop = false;
  bool OnBand = false;
  engine::Ref<MiddleAreaGate> _middleAreaGate;  // above the band stop it touched

  // Between two buttons leaving for the middle gate, game time.
  static constexpr float kUnloadInterval = 0.15f;
  static constexpr float kShrinkTime = 0.1f;

  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;

  CollectableSocket* GetEmptyCollectableSocket() const;
  void CollectableIsFull();
  void ColliderIsActive(bool isActive);
  void CollectableButtonBulletsLoop();
  void ToPool();

 private:
  void UnloadFrom(size_t socketIndex);
};

}  // namespace Project::Zarnick

#include "targets/CollectableParent.h"
#include "targets/CollectableSocket.h"
