/*
 * Checks game content (scenes, prefabs, data and resources in JSON) and returns the problems found
 * as lines of text. Files are grouped by the asset folder they lie in; for one folder at a time
 * the engine's loader is pointed there, the runner's values are read from the scenes into a shared
 * context, and a checker then goes over the object trees and data assets. The context has to be
 * filled before the first check, because several rules compare a level with it. The asset root and
 * the save path are global engine state, so both are replaced for the run and put back at the end.
 */
#include "flow/ContentValidator.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Format.h"
#include "engine/SceneManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Graphic.h"
#include "flow/GameData.h"
#include "flow/LevelData.h"
#include "flow/LevelEntity.h"
#include "jackpot/HighScoreSign.h"
#include "jackpot/Jackpot.h"
#include "jackpot/JackpotCube.h"
#include "jackpot/JackpotCubeSmallPiece.h"
#include "jackpot/Money.h"
#include "jackpot/ParticleEntity.h"
#include "player/Hand.h"
#include "player/PlayerData.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSocketButtonBulletValueData.h"
#include "player/PlayerSocketParent.h"
#include "player/PlayerSpawner.h"
#include "player/PlayerTrigger.h"
#include "player/PlayerUpgrade.h"
#include "player/Socket.h"
#include "player/UpgradesConfigData.h"
#include "targets/ButtonBullet.h"
#include "targets/ButtonBulletOnGateSocket.h"
#include "targets/Collectable.h"
#include "targets/CollectableParent.h"
#include "targets/CollectableSocket.h"
#include "targets/Gate.h"
#include "targets/GateSlider.h"
#include "targets/GateSockets.h"
#include "targets/HexObsFace.h"
#include "targets/HexagonObstacle.h"
#include "targets/MiddleAreaGate.h"
#include "targets/NumberPowerSO.h"
#include "targets/Obstacle.h"
#include "targets/ObstacleSaw.h"

namespace Project::Zarnick {

namespace fs = std::filesystem;
using engine::GameObject;

namespace {

// Locate and the folder walk in Validate both go by these names. A new category also needs a
// branch in ValidateRoot, or its files are collected and then passed over in silence.
constexpr std::string_view kCategories[] = {"scenes", "prefabs", "data", "resources"};
// The saved enumerations are stored as numbers; these name them in the messages.
const std::string kUpgradeNames[] = {"Range", "FireRate", "Income", "Power"};
// Like the table above, indexed by the enumeration's number, 0 to 3, so the order of the names
// matters. Checker::Data range-checks a value before counting it and loops to 3 for the messages.
const std::string kDirectionNames[] = {"Up", "Middle", "Middle2", "Down"};

// Second-row sockets jump in one after another (a grow, a short wait and a jump each); the
// runner stands still meanwhile and the middle gate goes on pressing.
constexpr float kSecondRowSocketSeconds = 0.3f;
// Time a bounce costs: the throw back, the real-time wait and the distance run again.
constexpr float kBounceSeconds = 1.0f;
// The runner's trigger box is one unit wide and deep.
constexpr float kRunnerHalfWidth = 0.5f;
// The full depth, not half of it: two walls with a smaller gap than this along z can touch the
// runner's box at the same moment, so Corridor takes them as standing side by side.
constexpr float kRunnerDepth = 1.0f;

std::string Num(float v) { return engine::FormatFloat(v); }
std::string Int(long long v) { return engine::FormatInt(v); }

// Gathers the report. seen_ holds the lines accepted so far, so an identical line met again is
// dropped, while lines_ keeps the order of finding until Take sorts it.
class Lines {
 public:
  // The file has to come first in the line, because Take groups by the text before the first ": ".
  // An empty `where` leaves out the middle part together with its separator.
  void Add(const std::string& file, const std::string& where, const std::string& what) {
    std::string line = file + ": ";
    if (!where.empty()) line += where + ": ";
    line += what;
    if (seen_.insert(line).second) lines_.push_back(std::move(line));
  }
  // A load error of the engine's: "file: member: message", the member path of a root node
  // starting with a dot.
  void AddRaw(std::string line) {
    // The dot goes only when the first ": " of the line is the one followed by it, so a ": ."
    // further on in a message stays. "a.json: .tag: bad" becomes "a.json: tag: bad".
    const size_t colon = line.find(": .");
    if (colon != std::string::npos && line.find(": ") == colon) line.erase(colon + 2, 1);
    if (seen_.insert(line).second) lines_.push_back(std::move(line));
  }
  // Grouped by file, each file's lines in the order they were found.
  std::vector<std::string> Take() {
    // The sort must be stable, since it compares nothing but the part before the first ": " and
    // the order within a file is the order of finding. A line without that separator is compared
    // whole.
    std::stable_sort(lines_.begin(), lines_.end(), [](const std::string& a, const std::string& b) {
      return a.substr(0, a.find(": ")) < b.substr(0, b.find(": "));
    });
    // The list is moved out but seen_ stays filled, so a line already taken would be dropped if it
    // were added again. Call this last.
    return std::move(lines_);
  }

 private:
  std::vector<std::string> lines_;
  std::set<std::string> seen_;
};

// Builds the path from the leaf upwards, putting each parent's name in front, for example
// "Level_1/Gate/Socket". The names are not made unique, so two siblings of one name give the same
// path.
std::string PathOf(const GameObject* go) {
  std::string path = go->name;
  for (const engine::Transform* t = go->transform()->parent(); t; t = t->parent()) path.insert(0, t->gameObject()->name + "/");
  return path;
}

// Depth first, an object before its children, with no test of activeSelf, so objects that start
// hidden are visited too. The callback is handed on as one object, so what it captures adds up
// over the walk. It must not add or remove children, as the child count is read again at each
// step.
template <class F>
void Walk(GameObject* go, F&& f) {
  f(go);
  engine::Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) Walk(t->GetChild(i)->gameObject(), f);
}

// The result is in Walk order, root included. An object carrying two components of the type
// appears through both of them.
template <class T>
std::vector<T*> AllIn(GameObject* root) {
  std::vector<T*> out;
  Walk(root, [&](GameObject* go) {
    for (T* c : go->GetComponents<T>()) out.push_back(c);
  });
  return out;
}

std::vector<GameObject*> Tagged(GameObject* root, std::string_view tag) {
  std::vector<GameObject*> out;
  Walk(root, [&](GameObject* go) {
    if (go->CompareTag(tag)) out.push_back(go);
  });
  return out;
}

// A number outside the name table is written as the number itself, so a message can still be made
// for an enumeration value that the content got wrong.
template <class E>
std::string NameOf(E e) {
  const auto& names = engine::EnumNames<E>::names();
  const int i = static_cast<int>(e);
  return i >= 0 && i < static_cast<int>(names.size()) ? names[static_cast<size_t>(i)] : engine::FormatInt(i);
}

// The search starts at the object itself and then climbs, so the nearest component wins and one on
// the object counts. The tag rule for drums and the band stop rule both rely on that.
template <class T>
T* Above(GameObject* go) {
  for (engine::Transform* t = go->transform(); t; t = t->parent())
    if (T* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

// What the checks of one file need from the rest of the content.
struct Context {
  // This and the values below are what the checks work with when no runner could be read from a
  // scene; readContext in ValidateRoot overwrites them otherwise.
  float runSpeed = 8.0f;
  float laneHalfWidth = 2.0f;
  // 0 means not known: the rule on second-row sockets is then skipped, and SliderStages adds no
  // standing time at a middle gate.
  int mainRowSockets = 0;
  float pressPeriod = 0.5f;
  int highestButtonValue = 1;  // from the first-run socket values and the power table
  // One entry for each different button name. While the list is empty, the layer rule in Tags has
  // nothing to compare with and reports nothing.
  std::vector<std::pair<std::string, int>> raycastMasks;  // button template name, mask
  // The height band the launch search sweeps: a pressed button of the main row, with the
  // cast box's half height.
  bool haveShot = false;
  // Meaningful only while haveShot is true; Level leaves out the height rule otherwise, rather
  // than measuring targets against a band at 0.
  float shotYMin = 0.0f, shotYMax = 0.0f;
};

// Checks the content of one file and reports under that file's label. It keeps references to the
// line collector and the context, so both must outlive it and the context must be complete before
// a check starts.
class Checker {
 public:
  Checker(Lines& out, const Context& ctx, std::string file) : out_(out), ctx_(ctx), file_(std::move(file)) {}

  void Tree(GameObject* root) {
    Walk(root, [&](GameObject* go) { Object(go); });
  }

  // Holds the rules that need the whole course at once: order along z, counts, reach. It does not
  // run the rules for single objects, so ValidateRoot calls Tree as well.
  void Level(GameObject* root);
  void Data(engine::DataAsset* asset);
  void MediaFile(engine::DataAsset* asset);

 private:
  void Err(GameObject* go, const std::string& member, const std::string& what) {
    Err(PathOf(go) + (member.empty() ? "" : ": " + member), what);
  }
  void Err(const std::string& where, const std::string& what) { out_.Add(file_, where, what); }

  void Object(GameObject* go);
  void Tags(GameObject* go);
  void TargetSocket(GameObject* go, const std::string& owner, Socket* s);
  void GateRow(GameObject* go, const std::string& member, GateSockets* row, bool reservesCount);
  void StageList(GameObject* go, const std::string& member, const NumberPowerSO* list);
  void SliderStages(GameObject* levelRoot, GameObject* go, GateSlider* slider);
  void Corridor(GameObject* root);
  float SecondsUntil(GameObject* root, float z) const;

  Lines& out_;
  const Context& ctx_;
  std::string file_;
};

// An empty entry is reported against the owner, since there is no socket to point at; missing
// hands are reported against the socket's own object. Gates, jackpot cubes and drum faces share
// this rule and add their own check of the socket's mark.
void Checker::TargetSocket(GameObject* go, const std::string& owner, Socket* s) {
  if (!s) {
    Err(go, owner, "an empty socket entry");
    return;
  }
  if (s->SocketHandList.empty())
    Err(s->gameObject(), "Socket.SocketHandList", "a socket on a target needs at least one hand to press its button");
  for (size_t i = 0; i < s->SocketHandList.size(); ++i)
    if (!s->SocketHandList[i]) Err(s->gameObject(), "Socket.SocketHandList[" + Int(static_cast<long long>(i)) + "]", "no hand");
}

// `reservesCount` is true for a middle gate, whose second list is brought into play as its slider
// fills; for an ordinary gate that list is not looked at.
void Checker::GateRow(GameObject* go, const std::string& member, GateSockets* row, bool reservesCount) {
  if (!row) {
    Err(go, member, "no socket row (GateSockets)");
    return;
  }
  // Counts the entries that are set, not the length of the list. A row of two empty entries
  // therefore gives three lines: one for having no usable socket and one for each empty entry.
  size_t usable = 0;
  for (const auto& s : row->Sockets) usable += s ? 1 : 0;
  if (usable == 0)
    Err(row->gameObject(), "GateSockets.Sockets",
        "a gate row needs at least one socket (its merge cursor is taken modulo their number)");
  for (size_t i = 0; i < row->Sockets.size(); ++i) {
    Socket* s = row->Sockets[i];
    TargetSocket(row->gameObject(), "GateSockets.Sockets[" + Int(static_cast<long long>(i)) + "]", s);
    // A null entry has just been reported by TargetSocket, so it is passed over here instead of
    // being followed.
    if (s && !s->OnGate)
      Err(s->gameObject(), "Socket.OnGate",
          "a socket of a gate row must be marked OnGate, or a button seating there never presses the gate");
  }
  if (reservesCount)
    for (size_t i = 0; i < row->SecondSocketList.size(); ++i)
      TargetSocket(row->gameObject(), "GateSockets.SecondSocketList[" + Int(static_cast<long long>(i)) + "]",
                   row->SecondSocketList[i]);
}

// Looks only at whether there is a list with something in it. The limits on the single stages are
// held in Data and SliderStages.
void Checker::StageList(GameObject* go, const std::string& member, const NumberPowerSO* list) {
  if (!list) {
    Err(go, member, "no stage list");
    return;
  }
  if (list->NumberPowerSliderDataList.empty()) Err(go, member, "the stage list \"" + list->name + "\" has no stages");
}

// Goes from the tag to what the tag requires; Object goes the other way, from a component to the
// tag it must have. Both directions are needed, as either half can be missing in the content.
void Checker::Tags(GameObject* go) {
  const std::string& tag = go->tag;
  auto needs = [&](bool ok, const std::string& what) {
    if (!ok) Err(go, "tag", "an object tagged \"" + tag + "\" " + what);
  };
  auto* collider = go->GetComponent<engine::Collider>();
  // Tags are read off the collider that was touched or hit; a drum may tag more than its collider.
  static const std::set<std::string> kTriggerTags{"Gate",
                                                  "Collectable",
                                                  "JackpotCube",
                                                  "MiddleAreaGate",
                                                  "MiddleAreaStarterObj",
                                                  "MiddleAreaEndObj",
                                                  "Money",
                                                  "JackpotStartCameraChangeTrigger",
                                                  "BandStopObj",
                                                  "Player"};
  if (kTriggerTags.count(tag)) needs(collider != nullptr, "is found by its collider, and it has none");
  if (tag == "Gate")
    needs(go->GetComponent<Gate>() && go->GetComponent<GateSockets>(), "needs a Gate and a GateSockets on the same object");
  if (tag == "Collectable") needs(go->GetComponent<Collectable>() != nullptr, "needs a Collectable on the same object");
  if (tag == "JackpotCube") needs(go->GetComponent<JackpotCube>() != nullptr, "needs a JackpotCube on the same object");
  // Looser than the other tags: the tag may sit on a child that holds a collider, as long as the
  // drum's component is found on the way up to the root.
  if (tag == "HexagonObstacle") needs(Above<HexagonObstacle>(go) != nullptr, "needs a HexagonObstacle on it or above it");
  if (tag == "MiddleAreaGate") needs(go->GetComponent<MiddleAreaGate>() != nullptr, "needs a MiddleAreaGate on the same object");
  if (tag == "Money") needs(go->GetComponent<Money>() != nullptr, "needs a Money on the same object");
  // The launch search only sees the layers in the button's mask.
  static const std::set<std::string> kSearched{"Gate", "Collectable", "JackpotCube", "HexagonObstacle"};
  // Bit n of a mask stands for layer n. With mask 9, layer 3 gives 9 >> 3 = 1, so the bit is set,
  // while layer 2 gives 9 >> 2 = 2, whose lowest bit is clear, and is reported. The unsigned cast
  // keeps a mask with its top bit set from being shifted as a negative number. A target without a
  // collider is skipped, as it has no shape to hit.
  if (kSearched.count(tag) && collider)
    for (const auto& [button, mask] : ctx_.raycastMasks)
      if (!(static_cast<unsigned>(mask) >> go->layer & 1u))
        Err(go, "layer",
            "layer " + Int(go->layer) + " is not in the RaycastLayerMask of the button \"" + button +
                "\": a shot never finds this target");
}

// Runs the tag rules once, then sends each component into the first branch whose type fits. If one
// of these types were derived from another, its branch would have to come first, or the base
// type's rules would be applied to it.
void Checker::Object(GameObject* go) {
  Tags(go);
  // Written as !(v > 0) rather than v <= 0 so that a NaN, which fails every comparison, is
  // reported as well. Infinity passes the comparison and is caught by isfinite.
  auto positive = [&](float v, const std::string& member, const char* what) {
    if (!(v > 0.0f) || !std::isfinite(v)) Err(go, member, std::string(what) + " must be positive, is " + Num(v));
  };
  // Zero is accepted here, unlike in `positive`; NaN and infinity are refused in the same way.
  auto notNegative = [&](float v, const std::string& member) {
    if (!(v >= 0.0f) || !std::isfinite(v)) Err(go, member, "must not be negative, is " + Num(v));
  };
  for (const auto& owned : go->components()) {
    engine::Component* c = owned.get();
    if (auto* g = dynamic_cast<Gate*>(c)) {
      // The reverse of the rule in Tags: a component whose object lacks the tag would be passed
      // over by searches that go by tag.
      if (go->tag != "Gate")
        Err(go, "tag",
            "a Gate's object must be tagged \"Gate\", is \"" + go->tag + "\": the runner and the shots find gates by it");
      notNegative(g->Amount, "Gate.Amount");
      if (g->IsLock && !g->LockEntity) Err(go, "Gate.LockEntity", "a locked gate needs its lock");
      if (g->type == GateType::SocketPower) {
        if (!g->_gateSlider) Err(go, "Gate._gateSlider", "a socket-power gate takes its number from its slider; not set");
        else StageList(go, "GateSlider._numberPowerSliderSO", g->_gateSlider->_numberPowerSliderSO.get());
      }
      if ((g->type == GateType::SocketPower || g->gatePositiveOrNegativeType == GatePositiveOrNegative::Positive) &&
          g->RedGateObj && g->RedGateObj->activeSelf())
        Err(g->RedGateObj.get(), "active",
            "the red look must start hidden on a positive or socket-power gate (set-up never hides it)");
      GateRow(go, "GateSockets", go->GetComponent<GateSockets>(), false);
    } else if (auto* m = dynamic_cast<MiddleAreaGate*>(c)) {
      if (go->tag != "MiddleAreaGate")
        Err(go, "tag", "a MiddleAreaGate's object must be tagged \"MiddleAreaGate\", is \"" + go->tag + "\"");
      if (!m->_collider) Err(go, "MiddleAreaGate._collider", "not set: the gate cannot switch off its trigger");
      if (!m->GateSlider) Err(go, "MiddleAreaGate.GateSlider", "not set");
      else {
        StageList(go, "GateSlider._numberPowerSliderSO", m->GateSlider->_numberPowerSliderSO.get());
        if (m->GateSlider->_middleAreaGate.get() != m)
          Err(m->GateSlider->gameObject(), "GateSlider._middleAreaGate",
              "must point to its middle area gate, or a filled stage adds no socket");
      }
      GateRow(go, "MiddleAreaGate.GateSockets", m->GateSockets.get(), true);
      // A stage with ButtonBulletValue v shows the number v - 1 and adds v - 2 sockets. With a
      // main row of 4, a stage of 6 adds 4 and fits, while a stage of 7 adds 5 and is reported.
      if (m->GateSlider && m->GateSlider->_numberPowerSliderSO && ctx_.mainRowSockets > 0)
        for (const auto& stage : m->GateSlider->_numberPowerSliderSO->NumberPowerSliderDataList)
          if (stage.ButtonBulletValue - 2 > ctx_.mainRowSockets) {
            Err(go, "GateSlider._numberPowerSliderSO",
                "the stage list \"" + m->GateSlider->_numberPowerSliderSO->name + "\" reaches the number " +
                    Int(stage.ButtonBulletValue - 1) + ", which adds " + Int(stage.ButtonBulletValue - 2) +
                    " second-row sockets, but the runner's main row has only " + Int(ctx_.mainRowSockets));
            // The first stage that goes too far is enough; the later ones of the same list would
            // repeat the message with other numbers.
            break;
          }
    } else if (auto* cube = dynamic_cast<JackpotCube*>(c)) {
      if (go->tag != "JackpotCube")
        Err(go, "tag", "a JackpotCube's object must be tagged \"JackpotCube\", is \"" + go->tag + "\"");
      if (cube->Health <= 0) Err(go, "JackpotCube.Health", "must be positive, is " + Int(cube->Health));
      if (cube->Index < 0) Err(go, "JackpotCube.Index", "must not be negative, is " + Int(cube->Index));
      if (!cube->MoneyObj) Err(go, "JackpotCube.MoneyObj", "not set: a broken cube drops no money");
      if (!cube->HealthText || !cube->Canvas) Err(go, "JackpotCube.HealthText/Canvas", "both must be set");
      if (!go->GetComponent<engine::Collider>()) Err(go, "JackpotCube._collider", "the cube's object has no collider");
      if (cube->Sockets.empty())
        Err(go, "JackpotCube.Sockets", "a cube needs at least one socket (a full cube's cursor is taken modulo their number)");
      for (size_t i = 0; i < cube->Sockets.size(); ++i) {
        Socket* s = cube->Sockets[i];
        TargetSocket(go, "JackpotCube.Sockets[" + Int(static_cast<long long>(i)) + "]", s);
        if (s && !s->OnJackpot) Err(s->gameObject(), "Socket.OnJackpot", "a socket of a jackpot cube must be marked OnJackpot");
      }
      // The tests for a fragment form one chain, so at most one problem is reported for it: a
      // fragment that is not hidden has to be corrected before its rigid body is looked at.
      for (size_t i = 0; i < cube->JackpotCubeSmallPieces.size(); ++i) {
        JackpotCubeSmallPiece* p = cube->JackpotCubeSmallPieces[i];
        const std::string member = "JackpotCube.JackpotCubeSmallPieces[" + Int(static_cast<long long>(i)) + "]";
        if (!p) Err(go, member, "no fragment");
        else if (p->gameObject()->activeSelf()) Err(p->gameObject(), "active", "a fragment must start hidden");
        else if (!p->_rb || p->_rb->isKinematic)
          Err(p->gameObject(), "JackpotCubeSmallPiece._rb", "a fragment needs a free (not kinematic) rigid body to fly");
      }
    } else if (auto* row = dynamic_cast<Jackpot*>(c)) {
      if (!row->GameData) Err(go, "Jackpot.GameData", "not set: the high score has nowhere to go");
      if (!row->HighScoreSign) Err(go, "Jackpot.HighScoreSign", "not set");
      else if (!row->HighScoreSign->ScoreText) Err(row->HighScoreSign->gameObject(), "HighScoreSign.ScoreText", "not set");
      // The row takes its cubes from its active children, in child order.
      std::map<int, std::string> byIndex;
      // Counts active children that carry a cube. The map alone would not do, because cubes
      // sharing an Index take a single entry there.
      size_t cubes = 0;
      for (int i = 0; i < go->transform()->childCount(); ++i) {
        GameObject* child = go->transform()->GetChild(i)->gameObject();
        auto* jc = child->GetComponent<JackpotCube>();
        // A hidden cube neither takes up an Index nor counts as something that ends the run.
        if (!jc || !child->activeSelf()) continue;
        ++cubes;
        // emplace leaves an existing entry alone and returns it, so `it` names the cube that had
        // the Index first. With children A (0), B (1) and C (1), the report is made on C and names
        // B.
        auto [it, fresh] = byIndex.emplace(jc->Index, child->name);
        if (!fresh)
          Err(child, "JackpotCube.Index",
              "the stage " + Int(jc->Index) + " is also the Index of \"" + it->second + "\"; every cube of a row needs its own");
      }
      if (cubes == 0) Err(go, "Jackpot.JackpotCubes", "the row has no active JackpotCube child: nothing ends the run");
    } else if (auto* drum = dynamic_cast<HexagonObstacle*>(c)) {
      if (drum->Health <= 0) Err(go, "HexagonObstacle.Health", "must be positive, is " + Int(drum->Health));
      notNegative(drum->MoneyValue, "HexagonObstacle.MoneyValue");
      if (!drum->MoneyObj) Err(go, "HexagonObstacle.MoneyObj", "not set: a burst drum drops no money");
      if (!drum->ExplosionParticle) Err(go, "HexagonObstacle.ExplosionParticle", "not set");
      if (!drum->_collider) Err(go, "HexagonObstacle._collider", "not set");
      bool tagged = false;
      // Looks through the whole drum, its own object included, for one object that has both the
      // tag and a collider. A tag on one object and a collider on another do not add up.
      Walk(go, [&](GameObject* o) { tagged = tagged || (o->tag == "HexagonObstacle" && o->GetComponent<engine::Collider>()); });
      if (!tagged) Err(go, "tag", "no collider of the drum is tagged \"HexagonObstacle\": shots never find it");
      if (drum->HexFaceList.empty()) Err(go, "HexagonObstacle.HexFaceList", "a drum needs at least one face");
      for (size_t f = 0; f < drum->HexFaceList.size(); ++f) {
        HexObsFace* face = drum->HexFaceList[f];
        const std::string member = "HexagonObstacle.HexFaceList[" + Int(static_cast<long long>(f)) + "]";
        if (!face) {
          Err(go, member, "no face");
          continue;
        }
        if (face->Sockets.empty())
          Err(face->gameObject(), "HexObsFace.Sockets",
              "a face needs at least one socket (the merge cursor is taken modulo their number)");
        if (!face->HealthText) Err(face->gameObject(), "HexObsFace.HealthText", "not set");
        for (size_t i = 0; i < face->Sockets.size(); ++i) {
          Socket* s = face->Sockets[i];
          TargetSocket(face->gameObject(), "HexObsFace.Sockets[" + Int(static_cast<long long>(i)) + "]", s);
          if (s && !s->OnHexagonObstacle)
            Err(s->gameObject(), "Socket.OnHexagonObstacle", "a socket of a drum must be marked OnHexagonObstacle");
        }
      }
    } else if (auto* ob = dynamic_cast<Obstacle*>(c)) {
      auto* col = go->GetComponent<engine::Collider>();
      if (!col || !col->isTrigger)
        Err(go, "Obstacle", "an obstacle acts through a trigger collider on its own object; it has none");
      // Multiplay matters for the two speed zones and Count for the remaining types, so each is
      // checked only where it is used. A factor of exactly 1 is refused, because the zone would
      // change nothing.
      if (ob->ObstacleType == ObstacleType::SlowDownObstacle || ob->ObstacleType == ObstacleType::FastObstacle) {
        if (!(ob->Multiplay > 1.0f))
          Err(go, "Obstacle.Multiplay",
              "a " + std::string(ob->ObstacleType == ObstacleType::SlowDownObstacle ? "slow-down" : "fast") +
                  " zone needs a factor above 1 (the speed is divided or multiplied by it), is " + Num(ob->Multiplay));
      } else if (ob->Count < 0) {
        Err(go, "Obstacle.Count", "must not be negative, is " + Int(ob->Count));
      }
    } else if (auto* saw = dynamic_cast<ObstacleSaw*>(c)) {
      positive(saw->rotateSpeed, "ObstacleSaw.rotateSpeed", "a speed");
      if (saw->dir != 1 && saw->dir != -1) Err(go, "ObstacleSaw.dir", "must be 1 or -1, is " + Int(saw->dir));
    } else if (auto* cp = dynamic_cast<CollectableParent*>(c)) {
      positive(cp->BandSpeed, "CollectableParent.BandSpeed", "a speed");
      bool found = false;
      // An entry counts towards `found` only when its collectable is set. If the entry for
      // CurrentType is the empty one, two lines result: one for the entry and one for the missing
      // size.
      for (size_t i = 0; i < cp->CollectableTypes.size(); ++i) {
        const auto& t = cp->CollectableTypes[i];
        if (!t.Collectable)
          Err(go, "CollectableParent.CollectableTypes[" + Int(static_cast<long long>(i)) + "].Collectable", "not set");
        else if (t.type == cp->CurrentType) found = true;
      }
      if (!found) Err(go, "CollectableParent.CurrentType", "no prepared collectable of the size " + NameOf(cp->CurrentType));
    } else if (auto* col = dynamic_cast<Collectable*>(c)) {
      if (go->tag != "Collectable")
        Err(go, "tag", "a Collectable's object must be tagged \"Collectable\", is \"" + go->tag + "\"");
      if (col->CollectableSockets.empty()) Err(go, "Collectable.CollectableSockets", "a collectable needs at least one socket");
      for (size_t i = 0; i < col->CollectableSockets.size(); ++i)
        if (!col->CollectableSockets[i])
          Err(go, "Collectable.CollectableSockets[" + Int(static_cast<long long>(i)) + "]", "no socket");
    } else if (auto* cs = dynamic_cast<CollectableSocket*>(c)) {
      positive(cs->Timer, "CollectableSocket.Timer", "a duration");
      if (cs->SocketHandList.empty()) Err(go, "CollectableSocket.SocketHandList", "a collectable socket needs at least one hand");
    } else if (auto* money = dynamic_cast<Money*>(c)) {
      if (go->tag != "Money")
        Err(go, "tag", "a Money's object must be tagged \"Money\", is \"" + go->tag + "\": the runner collects by the tag");
      if (!money->_collider) Err(go, "Money._collider", "not set");
    } else if (auto* bb = dynamic_cast<ButtonBullet*>(c)) {
      positive(bb->speed, "ButtonBullet.speed", "a speed");
      positive(bb->JumpToMiddleGateSpeed, "ButtonBullet.JumpToMiddleGateSpeed", "a duration");
      positive(bb->GoToMiddleGateSpeed, "ButtonBullet.GoToMiddleGateSpeed", "a duration");
      if (static_cast<int>(bb->RaycastLayerMask) == 0)
        Err(go, "ButtonBullet.RaycastLayerMask", "empty: the launch search finds nothing");
      if (!bb->ButtonBulletOnGateSocket || !bb->ButtonBulletCustomize)
        Err(go, "ButtonBullet.ButtonBulletOnGateSocket/ButtonBulletCustomize", "both must be set");
    } else if (auto* press = dynamic_cast<ButtonBulletOnGateSocket*>(c)) {
      positive(press->timer, "ButtonBulletOnGateSocket.timer", "a duration");
      notNegative(press->HandClick_ButtonDownMoveTimer, "ButtonBulletOnGateSocket.HandClick_ButtonDownMoveTimer");
    } else if (auto* pe = dynamic_cast<ParticleEntity*>(c)) {
      positive(pe->timer, "ParticleEntity.timer", "a duration");
    } else if (auto* pm = dynamic_cast<PlayerMovement*>(c)) {
      positive(pm->DefaultStartSpeed, "PlayerMovement.DefaultStartSpeed", "a speed");
      // The same value reaches Corridor as the lane's half-width, where the lane runs from minus
      // this value to plus this value.
      positive(pm->DefaultXMin, "PlayerMovement.DefaultXMin", "the lane's half-width");
      positive(pm->defaultSensivity, "PlayerMovement.defaultSensivity", "the steering sensitivity");
    } else if (auto* sp = dynamic_cast<PlayerSpawner*>(c)) {
      positive(sp->bulletSpeed, "PlayerSpawner.bulletSpeed", "a speed");
      positive(sp->shooterFreq, "PlayerSpawner.shooterFreq", "a duration");
      positive(sp->bulletTargetDistance, "PlayerSpawner.bulletTargetDistance", "a range");
      if (!sp->MainPlayerSocketParent || sp->MainPlayerSocketParent->Sockets.empty())
        Err(go, "PlayerSpawner.MainPlayerSocketParent", "the main row needs at least one socket");
      if (!sp->SecondPlayerSocketParent) Err(go, "PlayerSpawner.SecondPlayerSocketParent", "not set");
      if (!sp->SpawnableMiddleSocket_Up || !sp->SpawnableMiddleSocket_Middle || !sp->SpawnableMiddleSocket_Down)
        Err(go, "PlayerSpawner.SpawnableMiddleSocket_Up/Middle/Down", "all three socket templates must be set");
      if (!sp->PowerConfigData) Err(go, "PlayerSpawner.PowerConfigData", "not set");
      if (!sp->PlayerSocketButtonBulletValueData) Err(go, "PlayerSpawner.PlayerSocketButtonBulletValueData", "not set");
    } else if (auto* up = dynamic_cast<PlayerUpgrade*>(c)) {
      // The whole condition is negated, so a NaN on either side is refused too. Equal limits are
      // refused as well: a range without width leaves nothing to scale between.
      if (!(up->minRange > 0.0f && up->minRange < up->maxRange))
        Err(go, "PlayerUpgrade.minRange/maxRange",
            "need 0 < minRange < maxRange, are " + Num(up->minRange) + " and " + Num(up->maxRange));
      if (!(up->minRate > 0.0f && up->minRate < up->maxRate))
        Err(go, "PlayerUpgrade.minRate/maxRate",
            "need 0 < minRate < maxRate, are " + Num(up->minRate) + " and " + Num(up->maxRate));
      // Both ends count as inside here, so a default rate that equals minRate or maxRate passes.
      if (!(up->defaultRate >= up->minRate && up->defaultRate <= up->maxRate))
        Err(go, "PlayerUpgrade.defaultRate", "must lie within minRate and maxRate, is " + Num(up->defaultRate));
      positive(up->maxRangeGateValue, "PlayerUpgrade.maxRangeGateValue", "a gate amount");
      positive(up->maxFireRateGateValue, "PlayerUpgrade.maxFireRateGateValue", "a gate amount");
      if (!up->FireRateConfigData || !up->RangeConfigData || !up->IncomeConfigData)
        Err(go, "PlayerUpgrade.FireRateConfigData/RangeConfigData/IncomeConfigData", "all three tables must be set");
    } else if (dynamic_cast<PlayerTrigger*>(c)) {
      if (go->tag != "Player")
        Err(go, "tag", "the runner must be tagged \"Player\", is \"" + go->tag + "\": obstacles know it by the tag");
      auto* col2 = go->GetComponent<engine::Collider>();
      if (!col2 || !col2->isTrigger) Err(go, "PlayerTrigger", "the runner needs a trigger collider on its own object");
    }
  }
}

// Estimates the game time the runner needs to get from z 0 to `z`; SliderStages turns it into a
// number of presses. Fast zones are left out, which keeps the time, and so the presses, on the
// high side.
float Checker::SecondsUntil(GameObject* root, float z) const {
  // From the first touch to z at the normal speed, plus what the slow zones and bounces on the
  // way cost. The middle area's stop is added by the caller where it applies.
  const float speed = ctx_.runSpeed > 0.0f ? ctx_.runSpeed : 1.0f;
  // A target behind the start costs no time rather than a negative amount.
  float t = std::max(0.0f, z) / speed;
  for (Obstacle* ob : AllIn<Obstacle>(root)) {
    const ColliderExtent e = ColliderExtentOf(ob->gameObject());
    // A zone that begins at or beyond z does not delay the arrival there. One that begins before z
    // and ends after it is kept, and the slow-down below is cut off at z.
    if (e.zMin >= z) continue;
    // The plain running time already holds the zone's length once, so only the extra share is
    // added. At speed 8, a zone from z 10 to 18 with factor 2 adds 8 * (2 - 1) / 8 = 1 second. A
    // wall that disappears is taken to bounce the runner Count times, at least once; a wall that
    // stays counts for one bounce, since the runner is expected to steer past it next time.
    if (ob->ObstacleType == ObstacleType::SlowDownObstacle && ob->Multiplay > 1.0f)
      t += (std::min(e.zMax, z) - e.zMin) * (ob->Multiplay - 1.0f) / speed;
    else if (ob->ObstacleType == ObstacleType::BackBounceObstacle)
      t += kBounceSeconds * static_cast<float>(ob->WillItDisappear ? std::max(1, ob->Count) : 1);
  }
  return t;
}

// Compares what the remaining stages can take with the most that could be pressed into the slider
// before its gate closes, and reports the list if it might run out. The estimate leans high in
// time, sockets and button value, so a list that passes has room to spare within this model.
void Checker::SliderStages(GameObject* levelRoot, GameObject* go, GateSlider* slider) {
  const NumberPowerSO* list = slider->_numberPowerSliderSO.get();
  // A missing or empty list is StageList's to report; there is nothing to add up here.
  if (!list || list->NumberPowerSliderDataList.empty()) return;
  for (size_t i = 0; i < list->NumberPowerSliderDataList.size(); ++i) {
    const auto& s = list->NumberPowerSliderDataList[i];
    const std::string member =
        "GateSlider._numberPowerSliderSO (\"" + list->name + "\" stage " + Int(static_cast<long long>(i)) + ")";
    // Data holds the same limits for the list's own file. Here they are reported under the level
    // that uses the list, which also covers a run in which the list's file is not among the files
    // to check.
    if (!(s.SliderMaxValue > 0.0f) || !std::isfinite(s.SliderMaxValue))
      Err(go, member, "SliderMaxValue must be positive, is " + Num(s.SliderMaxValue));
    if (s.ButtonBulletValue < 2)
      Err(go, member, "ButtonBulletValue must be at least 2 (the slider's number is one less), is " + Int(s.ButtonBulletValue));
  }
  // The most that can be pressed into this slider before its gate closes: every socket of the
  // row (reserves included) pressed at the button's cadence by a button of the highest value
  // the data gives a runner's button. Merges into seated buttons are not counted.
  GateSockets* row = nullptr;
  // The z at which pressing stops. For an ordinary gate that is the gate itself; for a middle gate
  // it moves on to the end line below.
  float closeZ = go->transform()->position().z;
  float stop = 0.0f;
  int highest = ctx_.highestButtonValue;
  if (auto* mg = go->GetComponent<MiddleAreaGate>()) {
    row = mg->GateSockets;
    // The runner waits while the second row fills, and at most the whole main row jumps over: 4
    // sockets cost 4 * 0.3 = 1.2 seconds.
    stop = kSecondRowSocketSeconds * static_cast<float>(std::max(0, ctx_.mainRowSockets));
    // Finds the nearest end line beyond the gate; `end == closeZ` means that none has been taken
    // yet. With the gate at z 50 and lines at 40, 70 and 60, the first is skipped, 70 is taken and
    // 60 replaces it. Without a line beyond the gate, the gate's own z stays, and Level reports
    // the missing line.
    float end = closeZ;
    for (GameObject* o : Tagged(levelRoot, "MiddleAreaEndObj")) {
      const float z = o->transform()->position().z;
      if (z > closeZ && (end == closeZ || z < end)) end = z;
    }
    closeZ = end;
  } else {
    row = go->GetComponent<GateSockets>();
  }
  // Socket-power gates can raise a button above the values in the data, up to the highest number
  // on their sliders, which is ButtonBulletValue - 1. The gates of the whole level count, wherever
  // they stand relative to this slider.
  for (Gate* g : AllIn<Gate>(levelRoot))
    if (g->type == GateType::SocketPower && g->_gateSlider && g->_gateSlider->_numberPowerSliderSO)
      for (const auto& s : g->_gateSlider->_numberPowerSliderSO->NumberPowerSliderDataList)
        highest = std::max(highest, s.ButtonBulletValue - 1);
  // GateRow has the message for a missing row.
  if (!row) return;
  // The reserve sockets are counted for a middle gate alone, matching the `reservesCount` argument
  // that Object passes for the two kinds of gate.
  const size_t sockets = row->Sockets.size() + (go->GetComponent<MiddleAreaGate>() ? row->SecondSocketList.size() : 0);
  const float window = SecondsUntil(levelRoot, closeZ) + stop;
  const float period = ctx_.pressPeriod > 0.0f ? ctx_.pressPeriod : 0.5f;
  // The + 1 is the press at time zero. A window of 10 s with a period of 0.5 s gives 20 + 1 = 21
  // presses a socket; 4 sockets make 84, and buttons of value 5 bring the most to 420.
  const double presses = static_cast<double>(sockets) * (std::floor(window / period) + 1.0);
  const double most = presses * highest;
  double total = 0.0;
  // Stages before the slider's starting index are already behind it and take nothing. A negative
  // index is raised to 0 first, because as a size_t it would become huge and skip the loop.
  for (size_t i = static_cast<size_t>(std::max(0, slider->index)); i < list->NumberPowerSliderDataList.size(); ++i)
    total += list->NumberPowerSliderDataList[i].SliderMaxValue;
  // Equality counts as running out: in the example with 420, a list whose stages add up to 420 is
  // reported and one adding up to 421 passes.
  if (total <= most)
    Err(go, "GateSlider._numberPowerSliderSO",
        "the stage list \"" + list->name + "\" can run out in this level: its stages take " + engine::FormatDouble(total) +
            " in all, but up to " + engine::FormatDouble(most) + " can be pressed into this slider (" +
            Int(static_cast<long long>(sockets)) + " sockets pressed every " + Num(period) + " s for " +
            engine::FormatFixed(window, 1) + " s by buttons of up to " + Int(highest) + ")");
}

// For each lasting wall, gathers the walls close to it in z, widens them by half the runner's
// width so that the runner can be treated as a point, and sweeps the lane from left to right for
// an x that stays free.
void Checker::Corridor(GameObject* root) {
  // Walls that stay (saws, bounce-backs that never go) must leave the runner a way past.
  struct Block {
    ColliderExtent e;
    GameObject* go;
  };
  std::vector<Block> blocks;
  for (Obstacle* ob : AllIn<Obstacle>(root))
    if (ob->ObstacleType == ObstacleType::BackBounceObstacle && !ob->WillItDisappear && ob->gameObject()->activeSelf())
      blocks.push_back({ColliderExtentOf(ob->gameObject()), ob->gameObject()});
  const float lane = ctx_.laneHalfWidth;
  for (const Block& b : blocks) {
    std::vector<std::pair<float, float>> closed;
    // The wall itself passes this test, so the list is not empty. For a wall from z 10 to 11,
    // another starting at 11.5 is close enough (11.5 < 12), while one starting at 12 is not and
    // can be steered around separately.
    for (const Block& o : blocks)
      if (o.e.zMin < b.e.zMax + kRunnerDepth && o.e.zMax > b.e.zMin - kRunnerDepth)
        closed.push_back({o.e.xMin - kRunnerHalfWidth, o.e.xMax + kRunnerHalfWidth});
    // In order of the left edge, a single pass is enough: once an interval starts beyond what is
    // covered so far, no later one can fill that gap.
    std::sort(closed.begin(), closed.end());
    // With a lane of 2, walls over x -2 to 0 and 0.5 to 2 widen to -2.5 to 0.5 and 0 to 2.5.
    // `reach` goes from -2 to 0.5 to 2.5, and the lane is closed. Were the second wall to start at
    // 1.2, it would widen to 0.7, leaving 0.5 to 0.7 open.
    float reach = -lane;  // the runner's x can be anywhere in [-lane, lane]
    bool open = false;
    for (const auto& [lo, hi] : closed) {
      if (lo > reach) {
        open = true;
        break;
      }
      // The maximum matters when a wide wall is followed by a short one that ends earlier; taking
      // the short one's end would uncover ground already closed.
      reach = std::max(reach, hi);
      if (reach >= lane) break;
    }
    // The walls ran out before the right edge, so the strip from `reach` to the edge is free. A
    // single wall over x -2 to 0 ends here with reach 0.5 in a lane of 2.
    if (!open && reach < lane) open = true;
    if (!open) {
      Err(b.go, "position",
          "with the obstacles beside it, this wall closes the whole lane (x from -" + Num(lane) + " to " + Num(lane) +
              "): a runner that only steers bounces back here for ever");
      // The neighbours that close the lane together would each lead to the same finding, so one
      // report is made for the level.
      return;
    }
  }
}

void Checker::Level(GameObject* root) {
  // The end of the run.
  const auto rows = AllIn<Jackpot>(root);
  // A value far beyond any course stands for "no cube found". The camera rule then has nothing to
  // fail against, and the test against 1e29 below skips the rule on the course.
  float firstCubeZ = 1e30f;
  if (rows.empty()) Err(root, "", "the level has no jackpot row (Jackpot): nothing ends the run");
  if (rows.size() > 1)
    Err(root, "",
        "the level has " + Int(static_cast<long long>(rows.size())) +
            " jackpot rows; the run ends at the first, and the high score follows one");
  for (Jackpot* row : rows)
    for (int i = 0; i < row->transform()->childCount(); ++i)
      if (auto* jc = row->transform()->GetChild(i)->gameObject()->GetComponent<JackpotCube>())
        firstCubeZ = std::min(firstCubeZ, jc->transform()->position().z);
  const auto camera = Tagged(root, "JackpotStartCameraChangeTrigger");
  if (camera.empty())
    Err(root, "", "no object tagged \"JackpotStartCameraChangeTrigger\": the camera never turns to the jackpot row");
  for (GameObject* t : camera)
    if (t->transform()->position().z >= firstCubeZ)
      Err(t, "position", "the jackpot camera trigger must stand before the first cube");

  // The course lies before the row: what stands among the cubes is met after the run has ended.
  auto beforeRow = [&](GameObject* go) {
    // One unit is kept free in front of the row: with the first cube at z 100, an object at 99
    // passes and one at 99.5 is reported. The object's position is compared, not its collider's
    // edge.
    if (go->transform()->position().z > firstCubeZ - 1.0f)
      Err(go, "position",
          "stands at z " + Num(go->transform()->position().z) + ", among the jackpot cubes (the first is at z " +
              Num(firstCubeZ) + "): the run ends before the runner gets there");
  };
  if (firstCubeZ < 1e29f) {
    for (Gate* g : AllIn<Gate>(root)) beforeRow(g->gameObject());
    for (Obstacle* o : AllIn<Obstacle>(root)) beforeRow(o->gameObject());
    for (HexagonObstacle* d : AllIn<HexagonObstacle>(root)) beforeRow(d->gameObject());
    for (CollectableParent* c : AllIn<CollectableParent>(root)) beforeRow(c->gameObject());
    for (MiddleAreaGate* m : AllIn<MiddleAreaGate>(root)) beforeRow(m->gameObject());
  }

  // The middle area: one gate, a line before it that stops the shooting, a line after it that
  // closes the gate and starts shooting again.
  const auto middles = AllIn<MiddleAreaGate>(root);
  if (middles.size() > 1)
    Err(root, "",
        "the level has " + Int(static_cast<long long>(middles.size())) +
            " middle area gates; the runner's second row is filled once per level");
  for (MiddleAreaGate* mg : middles) {
    const float z = mg->transform()->position().z;
    bool before = false, after = false;
    // The comparison is strict, so a line at exactly the gate's z counts neither as before nor as
    // after it.
    for (GameObject* o : Tagged(root, "MiddleAreaStarterObj")) before = before || o->transform()->position().z < z;
    for (GameObject* o : Tagged(root, "MiddleAreaEndObj")) after = after || o->transform()->position().z > z;
    if (!before)
      Err(mg->gameObject(), "",
          "no object tagged \"MiddleAreaStarterObj\" before the middle gate: the runner would shoot into its own second row");
    if (!after)
      Err(mg->gameObject(), "",
          "no object tagged \"MiddleAreaEndObj\" after the middle gate: the gate never closes and shooting never restarts");
  }

  // Collectables ride the band to its stop under the middle gate.
  const auto placements = AllIn<CollectableParent>(root);
  // A level without collectables needs no band stop, so the rules on stops are skipped for it
  // altogether.
  if (!placements.empty()) {
    const auto stops = Tagged(root, "BandStopObj");
    for (GameObject* s : stops)
      if (!Above<MiddleAreaGate>(s))
        Err(s, "tag", "a band stop must sit under a MiddleAreaGate: the collectables stopping there unload into it");
    if (stops.empty())
      Err(root, "", "the level has collectables but no band stop (\"BandStopObj\"): they ride the band for ever");
    for (CollectableParent* p : placements) {
      bool reaches = false;
      for (GameObject* s : stops) {
        const ColliderExtent e = ColliderExtentOf(s);
        // A stop is reached when the band's x lies within its collider, edges included, and the
        // start lies before its near face. For a stop over x 1 to 2 and z 40 to 41, a band at x
        // 1.5 from z 10 arrives, and one from z 40 does not.
        reaches = reaches || (p->XPos >= e.xMin && p->XPos <= e.xMax && p->transform()->position().z < e.zMin);
      }
      // When there is no stop at all, the level has been reported once above; repeating it for
      // each placement would add nothing.
      if (!stops.empty() && !reaches)
        Err(p->gameObject(), "CollectableParent.XPos",
            "the band at x " + Num(p->XPos) + " from z " + Num(p->transform()->position().z) + " meets no band stop ahead");
    }
  }

  // Targets must stand where the shots look for them.
  if (ctx_.haveShot)
    Walk(root, [&](GameObject* go) {
      static const std::set<std::string> kSearched{"Gate", "Collectable", "JackpotCube", "HexagonObstacle"};
      // The height rule measures box colliders; a tagged object with another shape, or with none,
      // is left out of it.
      if (!kSearched.count(go->tag) || !go->GetComponent<engine::BoxCollider>()) return;
      const ColliderExtent e = ColliderExtentOf(go);
      // Bands that merely touch count as meeting. With shots searching y 0.9 to 1.1, a target from
      // 1.1 upwards passes and one from 1.2 upwards is reported.
      if (e.yMax < ctx_.shotYMin || e.yMin > ctx_.shotYMax)
        Err(go, "BoxCollider",
            "spans y " + engine::FormatFixed(e.yMin, 2) + " to " + engine::FormatFixed(e.yMax, 2) +
                ", but the shots search at y " + engine::FormatFixed(ctx_.shotYMin, 2) + " to " +
                engine::FormatFixed(ctx_.shotYMax, 2) + ": no shot ever finds this target");
    });

  for (GateSlider* slider : AllIn<GateSlider>(root)) {
    GameObject* go = slider->gameObject();
    auto* gate = go->GetComponent<Gate>();
    // SliderStages reads the socket row off the slider's own object, so a slider is measured only
    // when it sits together with a middle gate or a socket-power gate.
    if (go->GetComponent<MiddleAreaGate>() || (gate && gate->type == GateType::SocketPower)) SliderStages(root, go, slider);
  }
  Corridor(root);
}

// The files behind textures and sounds: a missing or damaged one would only show in play, as a
// white surface or silence and a log line.
void Checker::MediaFile(engine::DataAsset* asset) {
  // An asset without a file name is left alone here; the rule is about names that lead nowhere.
  if (auto* texture = dynamic_cast<engine::Texture2D*>(asset); texture && !texture->file.empty()) {
    const fs::path rel(texture->file);
    // A ".." anywhere in the path is refused, even in "a/../b.png", which would come back inside.
    // This is a test on the text of the path and does not follow links.
    const bool inside = rel.is_relative() && std::none_of(rel.begin(), rel.end(), [](const fs::path& p) { return p == ".."; });
    // Starts as the message for a path outside the folder. In that case the condition below stops
    // before LoadFile, so this text is what gets printed; otherwise LoadFile has the string to put
    // its own reason in.
    std::string error = "the file must lie inside the asset folder";
    // The image is loaded into a texture of its own, so that the check leaves the asset being
    // checked as it was.
    engine::Texture2D probe;
    if (!inside || !probe.LoadFile(engine::Assets::Root() / rel, &error))
      Err("fields.file", texture->file + ": not a usable PNG image (" + error + ")");
  } else if (auto* clip = dynamic_cast<engine::AudioClip*>(asset); clip && !clip->file.empty()) {
    // An empty result is taken to mean a file outside the asset folder. The contents are examined
    // for .wav files alone, where a negative duration means failure; for other extensions it is
    // enough that the file exists.
    const fs::path path = clip->resolvedPath();
    std::error_code ec;
    if (path.empty()) Err("fields.file", clip->file + ": the file must lie inside the asset folder");
    else if (!fs::is_regular_file(path, ec)) Err("fields.file", clip->file + ": no such file");
    else if (path.extension() == ".wav" && engine::WavDuration(path) < 0) Err("fields.file", clip->file + ": not a PCM WAV file");
  }
}

// The first matching type decides the rules; an asset of a type not listed gets the media check
// and no more.
void Checker::Data(engine::DataAsset* asset) {
  MediaFile(asset);
  if (auto* levels = dynamic_cast<LevelData*>(asset)) {
    if (levels->levelTemplates.size() < 2)
      Err("fields.levelTemplates",
          "needs at least two level templates (template 0 is the tutorial, and the cycle skips to template 1), has " +
              Int(static_cast<long long>(levels->levelTemplates.size())));
    for (size_t i = 0; i < levels->levelTemplates.size(); ++i)
      if (!levels->levelTemplates[i])
        Err("fields.levelTemplates[" + Int(static_cast<long long>(i)) + "]",
            "no level template (a template whose root carries a LevelEntity)");
  } else if (auto* pd = dynamic_cast<PlayerData*>(asset)) {
    // Reading count[t] in the loop below creates a 0 for a type that was not seen, so missing and
    // doubled types come out of one test. Types 0, 1, 1 and 3 give two lines: type 1 has 2 entries
    // and type 2 has 0.
    std::map<int, int> count;
    for (size_t i = 0; i < pd->upgradeData.size(); ++i) {
      const auto& e = pd->upgradeData[i];
      const int t = static_cast<int>(e.type);
      // A type out of range is reported and not counted, so the loop from 0 to 3 stays within
      // kUpgradeNames.
      if (t < 0 || t > 3)
        Err("fields.upgradeData[" + Int(static_cast<long long>(i)) + "].type", "not an upgrade type (0 to 3), is " + Int(t));
      else ++count[t];
      if (e.level < 0)
        Err("fields.upgradeData[" + Int(static_cast<long long>(i)) + "].level", "must not be negative, is " + Int(e.level));
    }
    for (int t = 0; t <= 3; ++t)
      if (count[t] != 1)
        Err("fields.upgradeData",
            "needs exactly one entry of type " + kUpgradeNames[t] + " (" + Int(t) + "), has " + Int(count[t]));
  } else if (auto* sv = dynamic_cast<PlayerSocketButtonBulletValueData*>(asset)) {
    // Counted as for the upgrades above: each of the four directions must occur exactly once, and
    // an unknown direction does not count towards any of them.
    std::map<int, int> count;
    const auto& list = sv->playerSocketButtonBulletValueData;
    for (size_t i = 0; i < list.size(); ++i) {
      const int d = static_cast<int>(list[i].SocketDirection);
      if (d < 0 || d > 3)
        Err("fields.playerSocketButtonBulletValueData[" + Int(static_cast<long long>(i)) + "].SocketDirection",
            "not a socket direction (0 to 3), is " + Int(d));
      else ++count[d];
      if (list[i].Value < 1)
        Err("fields.playerSocketButtonBulletValueData[" + Int(static_cast<long long>(i)) + "].Value",
            "a button value must be at least 1, is " + Int(list[i].Value));
    }
    for (int d = 0; d <= 3; ++d)
      if (count[d] != 1)
        Err("fields.playerSocketButtonBulletValueData",
            "needs exactly one entry of direction " + kDirectionNames[d] + " (" + Int(d) + "), has " + Int(count[d]));
  } else if (auto* table = dynamic_cast<UpgradesConfigData*>(asset)) {
    if (table->UpgradeDataList.empty()) Err("fields.UpgradeDataList", "an upgrade table needs at least one row");
    for (size_t i = 0; i < table->UpgradeDataList.size(); ++i) {
      const auto& r = table->UpgradeDataList[i];
      const std::string at = "fields.UpgradeDataList[" + Int(static_cast<long long>(i)) + "]";
      if (r.money < 0) Err(at + ".money", "a price must not be negative, is " + Int(r.money));
      if (!(r.amount >= 0.0f) || !std::isfinite(r.amount)) Err(at + ".amount", "must not be negative, is " + Num(r.amount));
    }
  } else if (auto* stages = dynamic_cast<NumberPowerSO*>(asset)) {
    if (stages->NumberPowerSliderDataList.empty())
      Err("fields.NumberPowerSliderDataList", "a stage list needs at least one stage");
    for (size_t i = 0; i < stages->NumberPowerSliderDataList.size(); ++i) {
      const auto& s = stages->NumberPowerSliderDataList[i];
      const std::string at = "fields.NumberPowerSliderDataList[" + Int(static_cast<long long>(i)) + "]";
      if (!(s.SliderMaxValue > 0.0f) || !std::isfinite(s.SliderMaxValue))
        Err(at + ".SliderMaxValue", "a slider maximum must be positive, is " + Num(s.SliderMaxValue));
      // The slider's number is this value less one, so 2 is the least that still gives a number of
      // 1, the smallest value a button may have.
      if (s.ButtonBulletValue < 2)
        Err(at + ".ButtonBulletValue", "must be at least 2 (the slider's number is one less), is " + Int(s.ButtonBulletValue));
    }
  } else if (auto* gd = dynamic_cast<GameData*>(asset)) {
    if (gd->playerLevel < 0) Err("fields.playerLevel", "must not be negative, is " + Int(gd->playerLevel));
    if (gd->currency < 0) Err("fields.currency", "must not be negative, is " + Int(gd->currency));
    if (gd->jackpotStageIndex < 0) Err("fields.jackpotStageIndex", "must not be negative, is " + Int(gd->jackpotStageIndex));
  }
}

// The asset folder and category of a file: the folder above the nearest scenes, prefabs, data
// or resources folder.
bool Locate(const fs::path& file, fs::path& root, std::string& category, fs::path& inCategory) {
  std::error_code ec;
  // An absolute path with links and dots resolved, so that a relative argument such as
  // "Level_1.json" still has its parent folders to climb through.
  fs::path abs = fs::weakly_canonical(fs::absolute(file, ec), ec);
  // Climbs from the file's own folder, so the nearest category folder wins. For
  // /a/assets/prefabs/levels/Level_1.json, "levels" is no category and "prefabs" is: the root
  // becomes /a/assets and the path within the category levels/Level_1.json.
  for (fs::path p = abs.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
    const std::string n = p.filename().string();
    if (std::find(std::begin(kCategories), std::end(kCategories), n) != std::end(kCategories)) {
      root = p.parent_path();
      category = n;
      inCategory = fs::relative(abs, p, ec);
      return true;
    }
  }
  // The three outputs are left untouched in this case, so the caller must not read them.
  return false;
}

// The label is relative to the folder above the root, so it begins with the asset folder's own
// name, as in assets/prefabs/Gate.json. If no relative path can be made, the full path is used.
std::string LabelOf(const fs::path& root, const fs::path& file) {
  std::error_code ec;
  fs::path rel = fs::relative(file, root.parent_path(), ec);
  return ec || rel.empty() ? file.string() : rel.string();
}

struct Item {
  std::string category;
  fs::path file;        // absolute
  fs::path inCategory;  // e.g. levels/Level_1.json
};

// Returns null with the reason in `out` when the file cannot be read as JSON or has no list of
// objects. The caller has to destroy the result; ValidateRoot does so at its end.
GameObject* BuildScene(const fs::path& file, const std::string& label, Lines& out) {
  std::string err;
  engine::Json doc = engine::Assets::ReadJsonFile(file, &err);
  if (doc.is_discarded()) {
    out.AddRaw(err);
    return nullptr;
  }
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
    out.Add(label, "objects", "expected {\"objects\": [...]}");
    return nullptr;
  }
  // Built as a template, so that nothing in it wakes up and plays.
  engine::Json wrapper = {{"name", file.stem().string()}, {"children", doc["objects"]}};
  // The label passed here stands at the front of the load errors, and ValidateRoot searches for
  // exactly that text when it turns ".children[" back into "objects[".
  return engine::Assets::BuildTemplateJson(wrapper, label);
}

// The steps depend on their order: clear what is left from before, build the scenes, read the
// context from them, check the files, collect the load errors, and only then destroy and unload.
void ValidateRoot(const fs::path& root, const std::vector<Item>& items, bool wholeFolder, Lines& out) {
  engine::Assets::SetRoot(root);
  // Templates and data assets are asked for by name, so one kept from another folder could answer
  // for a file of this one, and errors left over would be reported here.
  engine::Assets::UnloadAll();
  engine::Assets::ClearErrors();

  std::vector<GameObject*> built;  // scenes, destroyed at the end
  std::vector<std::string> sceneLabels;
  Context ctx;
  // The main scene gives the runner's values and, through its sockets, the button.
  auto readContext = [&](GameObject* scene) {
    // With more than one scene, the last runner read sets the speed, the lane, the row size and
    // the press period, while the masks, the shot band and the highest button value are gathered
    // over all of them.
    for (PlayerMovement* pm : AllIn<PlayerMovement>(scene)) {
      ctx.runSpeed = pm->DefaultStartSpeed;
      ctx.laneHalfWidth = pm->DefaultXMin;
    }
    for (PlayerSpawner* sp : AllIn<PlayerSpawner>(scene)) {
      if (sp->MainPlayerSocketParent) {
        ctx.mainRowSockets = static_cast<int>(sp->MainPlayerSocketParent->Sockets.size());
        for (const auto& s : sp->MainPlayerSocketParent->Sockets)
          if (s && s->spawnButtonBullet) {
            ButtonBullet* b = s->spawnButtonBullet;
            bool known = false;
            // Sockets of a row often share one button template, so a name already in the list is
            // not added again; otherwise Tags would go through the same mask several times.
            for (const auto& [n, m] : ctx.raycastMasks) known = known || n == b->gameObject()->name;
            if (!known) ctx.raycastMasks.push_back({b->gameObject()->name, static_cast<int>(b->RaycastLayerMask)});
            if (b->ButtonBulletOnGateSocket) ctx.pressPeriod = b->ButtonBulletOnGateSocket->timer;
            // Pressed, the button sits at its socket's height; the cast box is a quarter of it.
            const float y = s->transform()->position().y;
            // The absolute value keeps the band the right way up for a mirrored scale. A button of
            // scale 0.4 has a half height of 0.1, so sockets at y 1 and 1.5 give a band from 0.9
            // to 1.6.
            const float half = std::abs(b->transform()->localScale().y) * 0.25f;
            // The first button sets the band and later ones widen it. Widening from the initial 0
            // would stretch the band down to the ground and let low targets pass.
            ctx.shotYMin = ctx.haveShot ? std::min(ctx.shotYMin, y - half) : y - half;
            ctx.shotYMax = ctx.haveShot ? std::max(ctx.shotYMax, y + half) : y + half;
            ctx.haveShot = true;
          }
      }
      // The cast drops the fraction, so an amount of 5.9 counts as 5. The value never falls below
      // the 1 it started with.
      if (sp->PowerConfigData)
        for (const auto& r : sp->PowerConfigData->UpgradeDataList)
          ctx.highestButtonValue = std::max(ctx.highestButtonValue, static_cast<int>(r.amount));
      if (sp->PlayerSocketButtonBulletValueData)
        for (const auto& v : sp->PlayerSocketButtonBulletValueData->playerSocketButtonBulletValueData)
          ctx.highestButtonValue = std::max(ctx.highestButtonValue, v.Value);
    }
  };
  std::vector<std::pair<GameObject*, std::string>> scenes;
  for (const Item& it : items)
    if (it.category == "scenes")
      if (GameObject* s = BuildScene(it.file, LabelOf(root, it.file), out)) {
        built.push_back(s);
        scenes.push_back({s, LabelOf(root, it.file)});
        sceneLabels.push_back(LabelOf(root, it.file));
      }
  const fs::path main = engine::Assets::FindFile("scenes", "Main");
  // Reported only when the whole folder is checked; for a few chosen files, a missing main scene
  // just leaves the context at its starting values.
  if (main.empty() && wholeFolder)
    out.Add(LabelOf(root, root / "scenes" / "Main.json"), "", "no such file: the game starts in this scene");
  // No scene among the files could be built, so Main is loaded for its values alone: it goes into
  // `built`, which feeds the context, but not into `scenes`, so its objects are not checked. If
  // Main was itself among the files and failed, the second attempt gives the same line, which
  // Lines drops.
  if (scenes.empty() && !main.empty())
    if (GameObject* s = BuildScene(main, LabelOf(root, main), out)) {
      built.push_back(s);
      sceneLabels.push_back(LabelOf(root, main));
    }
  // Has to be finished for all the scenes before the first Checker runs, since the scenes' own
  // objects are measured against these values too.
  for (GameObject* s : built) readContext(s);

  for (const auto& [scene, label] : scenes) Checker(out, ctx, label).Tree(scene);
  for (const Item& it : items) {
    const std::string label = LabelOf(root, it.file);
    const std::string stem = it.file.stem().string();
    if (it.category == "prefabs") {
      GameObject* t = engine::Assets::LoadTemplate(stem);
      if (!t) continue;  // the load error says why
      Checker check(out, ctx, label);
      check.Tree(t);
      // A LevelEntity on the root is what makes a prefab a level; other prefabs get the rules for
      // single objects alone.
      if (t->GetComponent<LevelEntity>()) check.Level(t);
    } else if (it.category == "data") {
      if (engine::DataAsset* a = engine::Assets::LoadDataAsset(stem)) Checker(out, ctx, label).Data(a);
    } else if (it.category == "resources") {
      // Resources are asked for by their path inside the folder, without extension and with
      // forward slashes: fx/Spark.json becomes "fx/Spark". Prefabs and data assets above go by the
      // bare file name.
      fs::path rel = it.inCategory;
      rel.replace_extension();
      engine::Object* o = engine::Resources::Load(rel.generic_string());
      if (auto* a = dynamic_cast<engine::DataAsset*>(o)) Checker(out, ctx, label).Data(a);
      else if (auto* go = dynamic_cast<GameObject*>(o)) Checker(out, ctx, label).Tree(go);
    }
  }
  // Every load error names its own file and member; a scene's speak of its "objects", not of
  // the children of the template it was built as.
  for (std::string e : engine::Assets::Errors()) {
    for (const std::string& label : sceneLabels) {
      // "assets/scenes/Main.json: .children[2].tag: bad" becomes "assets/scenes/Main.json:
      // objects[2].tag: bad". The replacement drops the leading dot too, so AddRaw has nothing
      // left to strip.
      const std::string prefix = label + ": .children[";
      if (e.rfind(prefix, 0) == 0) e.replace(0, prefix.size(), label + ": objects[");
    }
    out.AddRaw(std::move(e));
  }
  // The scenes were built outside the loader's store, so they are destroyed by hand, and before
  // UnloadAll takes away the templates and data they may point to. The errors were read above
  // because ClearErrors empties them.
  for (GameObject* s : built) engine::SceneManager::DestroyImmediate(s);
  engine::Assets::UnloadAll();
  engine::Assets::ClearErrors();
}

}  // namespace

// With an empty `files`, checks everything under `root`; otherwise checks just the files given and
// does not use `root`, since each file's asset folder is found from its own path.
std::vector<std::string> ContentValidator::Validate(const fs::path& root, const std::vector<fs::path>& files) {
  Lines out;
  const fs::path oldRoot = engine::Assets::Root();
  const fs::path oldData = engine::Application::persistentDataPath();
  // The saved objects load their files when enabled: point them at a folder with none, so that
  // the checks see the assets' first-run values and no save is touched.
  const fs::path scratch = fs::temp_directory_path() / ("zarnick-validate-" + std::to_string(::getpid()));
  // The process id keeps two validators running at the same time out of each other's folder.
  engine::Application::SetPersistentDataPath(scratch);

  // Files from different asset folders may be given together; each folder is checked as a unit,
  // against the runner in its own scenes.
  std::map<fs::path, std::vector<Item>> byRoot;
  if (files.empty()) {
    std::error_code ec;
    const fs::path absRoot = fs::weakly_canonical(fs::absolute(root, ec), ec);
    // The walk goes on after this, but finds no category folder and so adds nothing to the map;
    // this one line is the whole report.
    if (!fs::is_directory(absRoot, ec)) out.Add(root.string(), "", "no asset folder here");
    for (std::string_view cat : kCategories) {
      const fs::path dir = absRoot / cat;
      if (!fs::is_directory(dir, ec)) continue;
      // The forms taking an error code end the walk when a folder cannot be read, instead of
      // throwing out of the function before the root and save path are put back.
      for (auto e = fs::recursive_directory_iterator(dir, ec); !ec && e != fs::recursive_directory_iterator(); e.increment(ec))
        if (e->path().extension() == ".json" && e->is_regular_file(ec))
          byRoot[absRoot].push_back({std::string(cat), e->path(), fs::relative(e->path(), dir, ec)});
    }
  } else {
    for (const fs::path& f : files) {
      std::error_code ec;
      if (!fs::is_regular_file(f, ec)) {
        out.Add(f.string(), "", "no such file");
        continue;
      }
      Item it;
      fs::path r;
      if (!Locate(f, r, it.category, it.inCategory)) {
        out.Add(f.string(), "", "not inside an asset folder (a scenes, prefabs, data or resources folder)");
        continue;
      }
      it.file = fs::weakly_canonical(fs::absolute(f, ec), ec);
      byRoot[r].push_back(it);
    }
  }
  for (auto& [r, items] : byRoot) {
    // Sorted by path, so that the order of checking, and with it the order in which scenes fill
    // the context, does not hang on the file system or on the order of the arguments.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.file < b.file; });
    ValidateRoot(r, items, files.empty(), out);
  }

  engine::Assets::SetRoot(oldRoot);
  engine::Application::SetPersistentDataPath(oldData);
  std::error_code ec;
  // The folder may not exist if nothing was saved; the error code makes that pass quietly.
  fs::remove_all(scratch, ec);
  return out.Take();
}

// World-space bounds of an object's collider, from its position and scale. Rotation is not taken
// into account, so a turned box is measured as if it stood straight.
ColliderExtent ColliderExtentOf(engine::GameObject* go) {
  const glm::vec3 p = go->transform()->position();
  // An object with neither a box nor a sphere is measured as a cube of one unit around its
  // position, before scaling.
  glm::vec3 half(0.5f), centre(0.0f);
  if (auto* box = go->GetComponent<engine::BoxCollider>()) {
    half = box->size * 0.5f;
    centre = box->center;
  } else if (auto* sphere = go->GetComponent<engine::SphereCollider>()) {
    half = glm::vec3(sphere->radius);
    centre = sphere->center;
  }
  const glm::vec3 s = go->transform()->lossyScale();
  // The half size takes the scale without its sign, so the minimum stays below the maximum in a
  // mirrored object, while the centre keeps the sign and moves to the other side. At x 3 with size
  // 2, centre 0.5 and scale 2, the half is 2 and the centre 1, giving x from 2 to 6.
  half *= glm::abs(s);
  centre *= s;
  // The values go in by position: x first, then z, then y.
  return {p.x + centre.x - half.x, p.x + centre.x + half.x, p.z + centre.z - half.z,
          p.z + centre.z + half.z, p.y + centre.y - half.y, p.y + centre.y + half.y};
}

}  // namespace Project::Zarnick
