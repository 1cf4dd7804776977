#include "engine/window/UiPainter.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/DebugOptions.h"
#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::window {
namespace {

struct Painter {
  ImDrawList* dl;
  float height;  // pixels
  float ppp;

  ImVec2 ToPoints(glm::vec2 px) const { return {px.x / ppp, (height - px.y) / ppp}; }
  static ImU32 Col(const Color& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a, 0.0f, 1.0f)));
  }
};

// Screen pixels of the item's corners; false when a world-space element is behind its camera.
bool ScreenCorners(const UiDrawItem& item, glm::vec2 out[4]) {
  if (!item.worldSpace) {
    for (int i = 0; i < 4; ++i) out[i] = glm::vec2(item.corners[i]);
    return true;
  }
  const Camera* cam = item.canvas ? item.canvas->eventCamera() : Camera::main();
  if (!cam) return false;
  for (int i = 0; i < 4; ++i) {
    glm::vec3 s = cam->WorldToScreenPoint(item.corners[i]);
    if (s.z <= cam->nearClipPlane) return false;
    out[i] = glm::vec2(s);
  }
  return true;
}

glm::vec2 Lerp4(const glm::vec2 c[4], float u, float v) {  // u along bottom edge, v up the left edge
  glm::vec2 bottom = glm::mix(c[0], c[3], u), top = glm::mix(c[1], c[2], u);
  return glm::mix(bottom, top, v);
}

void PaintImage(const Painter& p, const engine::Image& img, const glm::vec2 c[4], const Color& color) {
  ImU32 col = Painter::Col(color);
  const RectTransform* rt = img.rectTransform();
  Rect full = rt ? rt->rect() : Rect{};
  if (img.type == ImageType::Filled && (img.fillMethod == FillMethod::Radial90 || img.fillMethod == FillMethod::Radial180 ||
                                        img.fillMethod == FillMethod::Radial360)) {
    float f = img.clampedFillAmount();
    if (f <= 0.0f) return;
    // A fan from the centre, starting at the top and going the chosen way round.
    const int steps = std::max(2, static_cast<int>(48 * f));
    float span = (img.fillMethod == FillMethod::Radial360 ? 6.2831853f : img.fillMethod == FillMethod::Radial180 ? 3.14159265f : 1.5707963f) * f;
    float dir = img.fillClockwise ? -1.0f : 1.0f;
    std::vector<ImVec2> pts{p.ToPoints(Lerp4(c, 0.5f, 0.5f))};
    for (int i = 0; i <= steps; ++i) {
      float a = 1.5707963f + dir * span * static_cast<float>(i) / static_cast<float>(steps);
      // Square mapping so the fill reaches the rectangle's corners.
      float x = std::cos(a), y = std::sin(a);
      float m = std::max(std::abs(x), std::abs(y));
      pts.push_back(p.ToPoints(Lerp4(c, 0.5f + 0.5f * x / m, 0.5f + 0.5f * y / m)));
    }
    for (size_t i = 1; i + 1 < pts.size(); ++i) p.dl->AddTriangleFilled(pts[0], pts[i], pts[i + 1], col);
    return;
  }
  Rect shown = img.FilledLocalRect();
  if (shown.width <= 0 || shown.height <= 0 || full.width <= 0 || full.height <= 0) return;
  float u0 = (shown.x - full.x) / full.width, u1 = (shown.xMax() - full.x) / full.width;
  float v0 = (shown.y - full.y) / full.height, v1 = (shown.yMax() - full.y) / full.height;
  p.dl->AddQuadFilled(p.ToPoints(Lerp4(c, u0, v0)), p.ToPoints(Lerp4(c, u0, v1)), p.ToPoints(Lerp4(c, u1, v1)),
                      p.ToPoints(Lerp4(c, u1, v0)), col);
}

void PaintText(const Painter& p, const UiFonts& fonts, const Text& text, const glm::vec2 c[4], const Color& color) {
  if (text.text.empty()) return;
  const RectTransform* rt = text.rectTransform();
  float unitsHigh = rt ? rt->rect().height : 0.0f;
  float pxPerUnit = unitsHigh > 0 ? glm::distance(c[0], c[1]) / unitsHigh : 1.0f;
  float sizePt = static_cast<float>(text.fontSize) * pxPerUnit / p.ppp;
  if (sizePt < 2.0f) return;
  ImVec2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
  for (int i = 0; i < 4; ++i) {
    ImVec2 q = p.ToPoints(c[i]);
    lo = ImVec2(std::min(lo.x, q.x), std::min(lo.y, q.y));
    hi = ImVec2(std::max(hi.x, q.x), std::max(hi.y, q.y));
  }
  ImFont* font = fonts.ForSize(sizePt * p.ppp);
  if (!font) return;
  const char* s = text.text.c_str();
  ImVec2 size = font->CalcTextSizeA(sizePt, 1e9f, 0.0f, s);
  if (text.bestFit && size.x > hi.x - lo.x && size.x > 0) {
    sizePt *= (hi.x - lo.x) / size.x;
    size = font->CalcTextSizeA(sizePt, 1e9f, 0.0f, s);
  }
  int a = static_cast<int>(text.alignment);
  float fx = (a % 3) * 0.5f, fy = (a / 3) * 0.5f;  // 0 left/upper, 0.5 centre, 1 right/lower
  ImVec2 pos(lo.x + (hi.x - lo.x - size.x) * fx, lo.y + (hi.y - lo.y - size.y) * fy);
  pos = ImVec2(std::round(pos.x), std::round(pos.y));
  // A soft drop shadow keeps white numbers readable on bright gates.
  Color shadow(0, 0, 0, 0.35f * color.a);
  float off = std::max(1.0f, sizePt * 0.05f);
  p.dl->AddText(font, sizePt, ImVec2(pos.x + off, pos.y + off), Painter::Col(shadow), s);
  p.dl->AddText(font, sizePt, pos, Painter::Col(color), s);
}

}  // namespace

void PaintInterface(const UiFonts& fonts, int pixelHeight, float pixelsPerPoint) {
  Painter p{ImGui::GetBackgroundDrawList(), static_cast<float>(pixelHeight), pixelsPerPoint > 0 ? pixelsPerPoint : 1.0f};
  for (const UiDrawItem& item : engine::DrawList()) {
    if (!item.graphic || item.color.a <= 0.001f) continue;
    glm::vec2 c[4];
    if (!ScreenCorners(item, c)) continue;
    if (const auto* img = dynamic_cast<const engine::Image*>(item.graphic)) PaintImage(p, *img, c, item.color);
    else if (const auto* raw = dynamic_cast<const RawImage*>(item.graphic)) {
      (void)raw;
      p.dl->AddQuadFilled(p.ToPoints(c[0]), p.ToPoints(c[1]), p.ToPoints(c[2]), p.ToPoints(c[3]), Painter::Col(item.color));
    } else if (const auto* text = dynamic_cast<const Text*>(item.graphic)) PaintText(p, fonts, *text, c, item.color);
  }
}

void CollectParticles(DrawList& list) {
  for (const ParticleSystem* ps : ParticleSystem::Enabled()) {
    if (!ps->isActiveAndEnabled()) continue;
    bool local = ps->simulationSpace == ParticleSystemSimulationSpace::Local;
    const glm::mat4& m = ps->transform()->localToWorldMatrix();
    for (const Particle& pt : ps->particles()) {
      glm::vec3 pos = local ? glm::vec3(m * glm::vec4(pt.position, 1.0f)) : pt.position;
      list.billboards.push_back({pos, pt.size, pt.color.vec()});
    }
  }
}

void DebugConsole::Handle(const SDL_Event& e) {
  if (e.type == SDL_KEYDOWN && !e.key.repeat && (e.key.keysym.scancode == SDL_SCANCODE_F1 || e.key.keysym.scancode == SDL_SCANCODE_GRAVE))
    visible = !visible;
}

void DebugConsole::Draw() {
  if (!visible) return;
  ImGui::SetNextWindowPos(ImVec2(12, 12), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(320, 360), ImGuiCond_FirstUseEver);
  if (!ImGui::Begin("Debug console", &visible)) {
    ImGui::End();
    return;
  }
  auto pages = DebugOptions::All();
  if (pages.empty()) ImGui::TextDisabled("No options registered.");
  std::string category;
  bool open = false;
  for (const auto& page : pages) {
    if (page.category != category) {
      category = page.category;
      open = ImGui::CollapsingHeader(category.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
    }
    if (!open) continue;
    ImGui::PushID(static_cast<int>(page.id));
    ImGui::TextUnformatted(page.name.c_str());
    for (const auto& action : page.actions) {
      // Run a copy: the operation may register its page again and replace this list.
      if (ImGui::Button(action.label.c_str()) && action.run) DebugOptions::Invoke(page.category, page.name, action.label);
    }
    ImGui::PopID();
  }
  ImGui::End();
}

}  // namespace engine::window
