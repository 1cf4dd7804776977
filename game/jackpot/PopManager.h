#pragma once
// Pools of interface elements ("pops") keyed by kind name. Each kind makes its initial copies
// when the manager starts; asking for a pop returns the first idle copy and makes one more when
// every copy is in flight. Copies are never destroyed: a pool only grows.
#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "jackpot/TemplateType.h"

namespace Project::Zarnick {

class PopManager : public engine::MonoBehaviour {
 public:
  // One copy: its transform and the visual component named by its kind's templateType.
  struct Pop {
    engine::Ref<engine::Transform> Transform;
    engine::Ref<engine::Graphic> templateObject;
  };

  struct PopType {
    static constexpr bool engine_is_record_ = true;
    template <class V_>
    void ReflectFields(V_& v_) {
      v_("name", name);
      v_("template", template_);
      v_("InitialPoolSize", InitialPoolSize);
      v_("templateType", templateType);
    }

    std::string name;                              // e.g. "MoneyUI"
    engine::Ref<engine::GameObject> template_;     // "template" in scene files
    int InitialPoolSize = 50;
    std::vector<Pop> pool;                         // every copy ever made, in order
    TemplateType templateType = TemplateType::SpriteImage;
  };

  ENGINE_COMPONENT(PopManager, engine::MonoBehaviour, popTypes)

  static inline engine::Ref<PopManager> instance;

  std::vector<PopType> popTypes;
  std::map<std::string, size_t> popTypeDict;  // name -> index into popTypes

  void Awake() override;
  void Start() override;

  // An inactive pop of the named kind. An unknown name is a configuration fault and throws.
  Pop GetPopFromPool(const std::string& name);

 private:
  Pop MakeCopy(PopType& type);
};

}  // namespace Project::Zarnick
