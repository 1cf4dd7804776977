/*
 * Builds a lookup from kind name to index, then serves pops by scanning that kind's pool. Being
 * inactive in the hierarchy is the only mark of an idle copy, so a borrower claims a pop by
 * activating it and gives it back by deactivating it. The lookup is filled in Start, and a request
 * made before that throws.
 */
#include "jackpot/PopManager.h"

#include <stdexcept>

#include "engine/SceneManager.h"
#include "engine/ui/Graphic.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(PopManager)

void PopManager::Awake() { instance = this; }

void PopManager::Start() {
  popTypeDict.clear();
  for (size_t i = 0; i < popTypes.size(); ++i) {
    PopType& type = popTypes[i];
    if (!popTypeDict.emplace(type.name, i).second)
      throw std::invalid_argument("PopManager: pop kind \"" + type.name + "\" is configured twice");
    for (int n = 0; n < type.InitialPoolSize; ++n) MakeCopy(type);
  }
}

PopManager::Pop PopManager::MakeCopy(PopType& type) {
  Pop pop;
  if (!type.template_) return pop;  // nothing to copy: the caller gets an empty pop
  engine::GameObject* copy = engine::SceneManager::Instantiate(type.template_.get(), transform(), false);
  copy->SetActive(false);
  pop.Transform = copy->transform();
  switch (type.templateType) {
    case TemplateType::TextLabel: pop.templateObject = copy->GetComponent<engine::Text>(); break;
    case TemplateType::SpriteImage: pop.templateObject = copy->GetComponent<engine::Image>(); break;
    case TemplateType::TextureImage: pop.templateObject = copy->GetComponent<engine::RawImage>(); break;
  }
  // The copy joins the pool while still inactive, so one made on demand is reused just like the
  // initial ones.
  type.pool.push_back(pop);
  return pop;
}

PopManager::Pop PopManager::GetPopFromPool(const std::string& name) {
  auto it = popTypeDict.find(name);
  if (it == popTypeDict.end()) throw std::out_of_range("PopManager: no pop kind named \"" + name + "\"");
  PopType& type = popTypes[it->second];
  for (const Pop& pop : type.pool)
    if (pop.Transform && !pop.Transform->gameObject()->activeInHierarchy()) return pop;
  return MakeCopy(type);
}

}  // namespace Project::Zarnick
