/*
 * Builds the scene objects in code, so a test can set up a shooting case without loading a scene.
 * The fixture's set-up makes the pool, the audio and the two inactive templates, then each test
 * adds targets with MakeGate and launch-ready buttons with Loaded. Sockets spawn from the shared
 * button template, and that template carries the text template, so both must exist before a socket
 * or gate is made. Results are read back from the objects themselves, from the recorded audio
 * events and from the haptic counter.
 */
#pragma once
// A small shooting range built in code: a pool, a button template like the game's (trigger
// collider, trail, value text, one coloured model per value), a floating text template, rows
// of runner sockets, and targets made of a gate with a socket row. Sounds are recorded by the
// headless audio backend, haptic pulses counted on their channel.
#include <string>
#include <vector>

#include "GameTestScene.h"
#include "ManagerPool.h"
#include "engine/audio/AudioBackend.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "flow/InputManager.h"
#include "flow/Signals.h"
#include "player/Hand.h"
#include "player/PlayerSocketParent.h"
#include "player/PlayerSpawner.h"
#include "player/Socket.h"
#include "targets/ButtonBullet.h"
#include "targets/ButtonBulletOnGateSocket.h"
#include "targets/ButtonBulletTrigger.h"
#include "targets/ButtonCustomize.h"
#include "targets/Gate.h"
#include "targets/GateSockets.h"
#include "targets/MoveUpText.h"
#include "ui/AudioManager.h"
#include "ui/SettingController.h"

namespace shoottest {

using namespace Project::Zarnick;
using engine::GameObject;
using Stellkit::ManagerPool;

// The target layer is the only one in the button template's ray mask. Buttons sit on their own
// layer, so the mask leaves other buttons out.
constexpr int kTargetLayer = 8;
constexpr int kButtonLayer = 9;

// The fixture holds this by value and registers its address as a listener, so it has to be
// unregistered before the fixture goes away.
struct HapticCount {
  int medium = 0;
  void Medium() { ++medium; }
};

class ShootTest : public gametest::GameTest {
 protected:
  // The text template must come before the button template, which stores the moveUpText pointer as
  // it is built; swapped, every button would carry a null text template.
  void SetUp() override {
    GameTest::SetUp();
    engine::Audio::SetBackend(nullptr);
    GameObject::Create("Input")->AddComponent<InputManager>();  // raises the tick
    MakePool();
    MakeAudio();
    moveUpText = MakeTextTemplate();
    button = MakeButtonTemplate();
    Signals::HapticSignals::OnMediumHaptic().AddListener(&haptics, &HapticCount::Medium);
  }
  void TearDown() override {
    // Tests may raise this global step limit, as the cadence test does with 0.2, so it is put back
    // here to keep the next test's frames at their usual length.
    engine::Time::maximumDeltaTime = 0.1f;
    // Object and method must match the pair given to AddListener. The signal outlives the fixture,
    // so a listener left behind would point at a destroyed counter.
    Signals::HapticSignals::OnMediumHaptic().RemoveListener(&haptics, &HapticCount::Medium);
    engine::Tweens::KillAll();
    engine::Audio::SetBackend(nullptr);
    GameTest::TearDown();
  }

  void MakePool() {
    auto* go = GameObject::Create("Pool");
    // Kept inactive until the container is assigned, so the pool finds it in place when it wakes.
    // The audio object below is built in the same order.
    go->SetActive(false);
    auto* container = GameObject::Create("Container", go->transform());
    pool = go->AddComponent<ManagerPool>();
    pool->container = container->transform();
    go->SetActive(true);
  }

  void MakeAudio() {
    // The switch object never wakes, so sound stays on without a save file.
    auto* settingsGo = GameObject::Create("Settings");
    settingsGo->SetActive(false);
    auto* settings = settingsGo->AddComponent<SettingController>();
    auto* go = GameObject::Create("Audio");
    go->SetActive(false);
    audio = go->AddComponent<AudioManager>();
    audio->SettingController = settings;
    audio->AudioSource = go->AddComponent<engine::AudioSource>();
    audio->PlayerPressButtonAudioClip = engine::Assets::Get<engine::AudioClip>("PressClip");
    audio->ButtonJumpCollectableSocketAudioClip = engine::Assets::Get<engine::AudioClip>("JumpClip");
    audio->ButtonBulletToPoolAudioClip = engine::Assets::Get<engine::AudioClip>("PoolClip");
    go->SetActive(true);
  }

  // Unscaled times at which a clip was asked for.
  static std::vector<double> Plays(const std::string& clip) {
    std::vector<double> out;
    for (const auto& e : engine::Audio::headless()->events())
      if (e.kind == engine::HeadlessAudioBackend::Event::Kind::Play && e.clip == clip) out.push_back(e.time);
    return out;
  }

  // The object stays inactive, so the template itself takes no part in the scene; what gets used
  // is made from it.
  static GameObject* Template(const char* name) {
    auto* go = GameObject::Create(name);
    go->SetActive(false);
    return go;
  }

  MoveUpText* MakeTextTemplate() {
    auto* go = Template("MoveUpText");
    go->AddComponent<engine::Canvas>()->renderMode = engine::RenderMode::WorldSpace;
    auto* text = GameObject::Create("Text", go->transform())->AddComponent<engine::Text>();
    text->raycastTarget = false;
    auto* t = go->AddComponent<MoveUpText>();
    t->TargetText = text;
    return t;
  }

  ButtonBullet* MakeButtonTemplate() {
    auto* go = Template("Button");
    go->layer = kButtonLayer;
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = glm::vec3(0.5f);
    auto* bullet = go->AddComponent<ButtonBullet>();
    auto* customize = go->AddComponent<ButtonCustomize>();
    auto* seat = go->AddComponent<ButtonBulletOnGateSocket>();
    go->AddComponent<ButtonBulletTrigger>();
    bullet->ButtonBulletOnGateSocket = seat;
    bullet->ButtonBulletCustomize = customize;
    bullet->_collider = box;
    bullet->RaycastLayerMask = engine::LayerMask::Of({kTargetLayer});
    bullet->TrailObj = GameObject::Create("Trail", go->transform());
    // Only the values 1 to 3 get a model. A button loaded with another value, such as 4, has no
    // entry in this list, though its value text can still be checked.
    for (int v : {1, 2, 3}) {
      ButtonColorData entry;
      entry.Value = v;
      entry.ButtonModel = GameObject::Create("Model" + std::to_string(v), go->transform());
      customize->ButtonColorDatas.push_back(entry);
    }
    auto* canvas = GameObject::Create("Label", go->transform());
    canvas->AddComponent<engine::Canvas>()->renderMode = engine::RenderMode::WorldSpace;
    customize->ButtonValueText = GameObject::Create("Value", canvas->transform())->AddComponent<engine::Text>();
    customize->ButtonValueText->raycastTarget = false;
    // Presses travel 0.1 down from the seat. The cadence tests derive their expected times from
    // the 0.5 and 0.05 below, so changing either one shifts those results.
    seat->StartPos = 0.0f;
    seat->EndPos = -0.1f;
    seat->timer = 0.5f;
    seat->HandClick_ButtonDownMoveTimer = 0.05f;
    seat->_moveUpText = moveUpText;
    return bullet;
  }

  Hand* MakeHand(engine::Transform* parent, bool y = true, bool z = false) {
    auto* hand = GameObject::Create("Hand", parent)->AddComponent<Hand>();
    hand->YMove = y;
    hand->ZMove = z;
    hand->startYPos = 0.5f;
    hand->endYPos = 0.2f;
    return hand;
  }

  Socket* MakeSocket(engine::Transform* parent, glm::vec3 localPos, SocketDirection dir = SocketDirection::Up) {
    auto* go = GameObject::Create("Socket", parent);
    go->transform()->SetLocalPosition(localPos);
    auto* s = go->AddComponent<Socket>();
    s->SocketDirection = dir;
    // Reads the fixture's template at call time, so a socket made before SetUp has finished would
    // have nothing to spawn.
    s->spawnButtonBullet = button;
    return s;
  }

  // A gate at `z` with `sockets` free sockets on its row, each with one hand.
  GateSockets* MakeGate(float z, int sockets, float amount = 0.0f) {
    auto* go = GameObject::Create("Gate");
    go->SetActive(false);  // woken once its sockets have their hands, as a template would be
    go->tag = "Gate";
    go->layer = kTargetLayer;
    go->transform()->SetPosition({0, 0.5f, z});
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = glm::vec3(3.0f, 2.0f, 0.2f);
    auto* gate = go->AddComponent<Gate>();
    gate->Amount = amount;
    gate->AmountText = GameObject::Create("Amount", go->transform())->AddComponent<engine::Text>();
    auto* row = go->AddComponent<GateSockets>();
    for (int i = 0; i < sockets; ++i) {
      // Centres the row on the gate one unit apart: three sockets land at x -1, 0 and 1, two at
      // -0.5 and 0.5, one at 0. With the gate at height 0.5 the sockets sit at height 1, the
      // height at which a button must fly to meet them.
      Socket* s = MakeSocket(go->transform(), {static_cast<float>(i) - 0.5f * static_cast<float>(sockets - 1), 0.5f, 0});
      s->OnGate = true;
      s->SocketHandList.push_back(MakeHand(s->transform(), false, true));
      row->Sockets.push_back(s);
    }
    go->SetActive(true);
    return row;
  }

  // A button seated at `pos` by a runner-style socket (seats are 0.3 above their socket),
  // detached and ready to be launched.
  ButtonBullet* Loaded(glm::vec3 pos, int value, float range = 20.0f, float speed = 10.0f) {
    auto* holder = GameObject::Create("Holder");
    // For a pos of height 2 the holder goes to 1.7, and the 0.3 seat offset brings the button back
    // to 2.
    holder->transform()->SetPosition(pos - glm::vec3(0, 0.3f, 0));
    Socket* s = MakeSocket(holder->transform(), glm::vec3(0.0f));
    s->SpawnButtonBulletWithButtonBulletValue(nullptr, value);
    // Taken while the socket still holds the button, since the socket is detached from it before
    // returning.
    ButtonBullet* b = s->buttonBullet;
    b->SetTargetDistanceAndSpeed(range, speed);
    // Steps the fixture's host, so everything else already in the scene also advances ten frames.
    // Build time-sensitive objects with that in mind.
    host.RunFrames(10);  // seated
    s->RemoveBulletOnTheSocket();
    return b;
  }

  // A button counts as idle once its own object is switched off, whatever the state of its
  // parents.
  static bool Idle(const ButtonBullet* b) { return !b->gameObject()->activeSelf(); }
  static int Value(const ButtonBullet* b) { return b->ButtonBulletCustomize->ButtonValue; }

  ManagerPool* pool = nullptr;
  AudioManager* audio = nullptr;
  MoveUpText* moveUpText = nullptr;
  ButtonBullet* button = nullptr;
  HapticCount haptics;
};

}  // namespace shoottest
