#pragma once
// The gate in the middle of a level. Buttons from the band's collectables and buttons the
// runner shoots take its sockets and are pressed there; every press (and every press of a
// collectable's button, which arrives by channel) fills its slider. When the runner arrives
// the slider's current number sizes the runner's second row; when it leaves, the gate closes.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace Project::Zarnick {

class GateSlider;
class GateSockets;

class MiddleAreaGate : public engine::MonoBehaviour {
  ENGINE_COMPONENT(MiddleAreaGate, engine::MonoBehaviour, GateSlider, GateSockets, _collider, Canvas, GateMeshRenderer, Sockets)

  engine::Ref<Project::Zarnick::GateSlider> GateSlider;
  engine::Ref<Project::Zarnick::GateSockets> GateSockets;  // with its reserve sockets
  engine::Ref<engine::Collider> _collider;
  engine::Ref<engine::GameObject> Canvas;
  engine::Ref<engine::MeshRenderer> GateMeshRenderer;
  engine::Ref<engine::GameObject> Sockets;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void AddAmount(int amountValue);
  void ColliderDeactive();
  void CloseGate();
};

}  // namespace Project::Zarnick

// The gate and its slider hold each other.
#include "targets/GateSlider.h"
#include "targets/GateSockets.h"
