/*
 * Builds gates, slider panels, sockets and buttons directly in code and hands back plain structs
 * of pointers, so that a test can read or change each part. MakeGate is the top of the chain: it
 * creates the objects through Child, TextOn and MakeSocket, adds MakeSlider's panel when stages
 * are given, and then wires the pointers into Gate and GateSockets. Nothing here steps the host. A
 * test can therefore still adjust fields after building, and must step once before it expects the
 * set-up results. The structs own nothing; the scene does.
 */
#pragma once
// Small gates, sockets and buttons built in code for the gate, slider and trigger tests.
#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"
#include "player/Socket.h"
#include "targets/ButtonBullet.h"
#include "targets/ButtonCustomize.h"
#include "targets/Gate.h"
#include "targets/GateSlider.h"
#include "targets/GateSockets.h"
#include "targets/NumberPowerSO.h"

namespace gametest {

using namespace Project::Zarnick;

// A null parent makes a root object. The object is created first and switched off afterwards, so
// an inactive child is still fully placed under its parent.
inline engine::GameObject* Child(engine::GameObject* parent, const std::string& name, bool active = true) {
  auto* go = engine::GameObject::Create(name, parent ? parent->transform() : nullptr);
  go->SetActive(active);
  return go;
}

// The serial number gives each material a name of its own, even when two gates use the same base.
// "_Float1" starts at 1 because closing a gate sets it to 0, and the tests need to see that
// change.
inline engine::Material* NewMaterial(const std::string& base) {
  static int serial = 0;
  auto* m = engine::Assets::Create<engine::Material>(base + "Mat" + std::to_string(++serial));
  m->SetFloat("_Float1", 1.0f);
  return m;
}

inline engine::Text* TextOn(engine::GameObject* parent, const std::string& name) {
  return Child(parent, name)->AddComponent<engine::Text>();
}

// A button as the pool hands it out: the bullet and its value, linked.
inline ButtonBullet* MakeButton(int value, engine::Transform* parent = nullptr) {
  auto* go = engine::GameObject::Create("Button", parent);
  auto* bullet = go->AddComponent<ButtonBullet>();
  auto* custom = go->AddComponent<ButtonCustomize>();
  custom->ButtonValue = value;
  bullet->ButtonBulletCustomize = custom;
  return bullet;
}

// Pass false for a reserve socket, so that a test can see it being switched on when the row takes
// it in.
inline Socket* MakeSocket(engine::GameObject* parent, const std::string& name, bool active = true) {
  return Child(parent, name, active)->AddComponent<Socket>();
}

// Each stage is a pair of target number and amount needed: {2, 10.0f} shows the target "2" and the
// count "0/10".
inline NumberPowerSO* MakeStages(const std::string& name, std::vector<NumberPowerSliderData> stages) {
  auto* so = engine::Assets::Create<NumberPowerSO>(name);
  so->NumberPowerSliderDataList = std::move(stages);
  return so;
}

// Every pointer stays null in a gate built without stages, so check how the gate was made before
// using them.
struct SliderRig {
  GateSlider* slider = nullptr;
  engine::Text* first = nullptr;
  engine::Text* target = nullptr;
  engine::Text* amount = nullptr;
  engine::Image* fill = nullptr;
  engine::GameObject* panel = nullptr;
};

// The slider component sits on the owner while the panel is a child, so the panel can be hidden
// without switching off the object that runs the slider.
inline SliderRig MakeSlider(engine::GameObject* owner, NumberPowerSO* stages) {
  SliderRig r;
  r.slider = owner->AddComponent<GateSlider>();
  r.panel = Child(owner, "SliderPanel");
  r.first = TextOn(r.panel, "First");
  r.target = TextOn(r.panel, "Target");
  r.amount = TextOn(r.panel, "Amount");
  r.fill = Child(r.panel, "Fill")->AddComponent<engine::Image>();
  r.fill->type = engine::ImageType::Filled;
  r.slider->_numberPowerSliderSO = stages;
  r.slider->FirstNumberText = r.first;
  r.slider->TargetNumberText = r.target;
  r.slider->AmountText = r.amount;
  r.slider->SliderFilledImage = r.fill;
  r.slider->SliderPanel = r.panel;
  return r;
}

// A gate under its own holder, laid out like the templates: three looks, a text canvas, a
// button model and a socket row from x -1 to 1.
struct GateRig {
  engine::GameObject* holder = nullptr;
  engine::GameObject* go = nullptr;
  Gate* gate = nullptr;
  GateSockets* row = nullptr;
  engine::BoxCollider* collider = nullptr;
  engine::GameObject *green = nullptr, *red = nullptr, *blue = nullptr;
  engine::GameObject *canvas = nullptr, *buttonModel = nullptr, *sockets = nullptr;
  engine::Text *dec = nullptr, *amount = nullptr;
  SliderRig slider;
  // The sockets as first built, in row order. Reserve sockets taken in later appear in
  // row->Sockets but not here.
  std::vector<Socket*> socketList;
};

// The amount is given without its sign, which comes separately: Negative with 2.5 shows "-2.5".
// The position is local to the holder, and passing an existing holder puts several gates under the
// same one.
inline GateRig MakeGate(GateType type, GatePositiveOrNegative sign, float amount, int socketCount = 3,
                        glm::vec3 position = glm::vec3(0.0f), engine::GameObject* holder = nullptr,
                        NumberPowerSO* stages = nullptr) {
  GateRig r;
  r.holder = holder ? holder : Child(nullptr, "GateHolder");
  r.go = Child(r.holder, "Gate");
  r.go->tag = "Gate";
  r.go->transform()->SetLocalPosition(position);
  r.collider = r.go->AddComponent<engine::BoxCollider>();
  r.collider->isTrigger = true;
  r.collider->size = glm::vec3(1.8f, 2.0f, 0.2f);
  r.gate = r.go->AddComponent<Gate>();
  r.row = r.go->AddComponent<GateSockets>();
  // Each look gets its own material, so a change to one gate's look cannot show up on another
  // gate.
  auto look = [&](const char* name, bool active) {
    auto* go = Child(r.go, name, active);
    go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(NewMaterial(name));
    return go;
  };
  r.green = look("Green", true);
  r.red = look("Red", false);  // the templates start the red look hidden
  r.blue = look("Blue", true);
  r.canvas = Child(r.go, "Canvas");
  r.dec = TextOn(r.canvas, "Dec");
  r.amount = TextOn(r.canvas, "Amount");
  r.buttonModel = Child(r.go, "ButtonModel");
  r.sockets = Child(r.go, "Sockets");
  auto* start = Child(r.sockets, "Start")->transform();
  auto* end = Child(r.sockets, "End")->transform();
  // The row is laid out between these two points, so three sockets land at x -1, 0 and 1.
  start->SetLocalPosition({-1, 0, 0});
  end->SetLocalPosition({1, 0, 0});
  for (int i = 0; i < socketCount; ++i) {
    Socket* s = MakeSocket(r.sockets, "Socket" + std::to_string(i));
    s->OnGate = true;
    r.socketList.push_back(s);
    r.row->Sockets.push_back(s);
  }
  r.row->startPoint = start;
  r.row->endPoint = end;
  // The slider goes on the canvas, so switching the canvas off when the gate closes hides the
  // slider along with the texts.
  if (stages) r.slider = MakeSlider(r.canvas, stages);
  Gate* g = r.gate;
  g->_gateSlider = r.slider.slider;
  g->type = type;
  g->gatePositiveOrNegativeType = sign;
  g->Amount = amount;
  g->GreenGateObj = r.green;
  g->RedGateObj = r.red;
  g->BlueGateObj = r.blue;
  g->DecText = r.dec;
  g->AmountText = r.amount;
  g->Canvas = r.canvas;
  g->ButtonModelObj = r.buttonModel;
  g->Sockets = r.sockets;
  return r;
}

}  // namespace gametest
