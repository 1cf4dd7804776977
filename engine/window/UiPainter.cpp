#include "engine/window/UiPainter.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/DebugOptions.h"
#include "engine/Time.h"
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
  static ImU32 Col(const Color& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a, 0.0f, 1.0f))); }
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

// What an image shows: its texture's GL name (0 for a plain colour) and the part of the
// texture, normalised with v up like the corners.
struct Source {
  ImTextureID id = nullptr;
  Rect uv{0, 0, 1, 1};
};

Source SourceOf(GlTextureCache* textures, Texture* texture, Rect uv) {
  Source src;
  if (!textures || !texture) return src;
  if (uint32_t name = textures->Get(texture)) {
    src.id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(name));
    src.uv = uv;
  }
  return src;
}

// A convex polygon given as points in the element's unit square (u along the bottom edge,
// v up the left edge), fanned from its first point; textured when the source has a texture.
void Polygon(const Painter& p, const glm::vec2 c[4], const Source& src, const std::vector<glm::vec2>& unit, ImU32 col) {
  if (unit.size() < 3) return;
  ImDrawList* dl = p.dl;
  if (src.id) dl->PushTextureID(src.id);
  const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  const int n = static_cast<int>(unit.size());
  dl->PrimReserve((n - 2) * 3, n);
  const ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  for (const glm::vec2& q : unit) {
    ImVec2 uv = src.id ? ImVec2(src.uv.x + q.x * src.uv.width, src.uv.y + q.y * src.uv.height) : white;
    dl->PrimWriteVtx(p.ToPoints(Lerp4(c, q.x, q.y)), uv, col);
  }
  for (int i = 1; i + 1 < n; ++i) {
    dl->PrimWriteIdx(base);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
  }
  if (src.id) dl->PopTextureID();
}

// The rectangle [u0, u1] x [v0, v1] of the element's unit square.
void UnitRect(const Painter& p, const glm::vec2 c[4], const Source& src, float u0, float v0, float u1, float v1, ImU32 col) {
  Polygon(p, c, src, {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}}, col);
}

void PaintImage(const Painter& p, GlTextureCache* textures, const engine::Image& img, const glm::vec2 c[4], const Color& color) {
  ImU32 col = Painter::Col(color);
  const RectTransform* rt = img.rectTransform();
  Rect full = rt ? rt->rect() : Rect{};
  const Sprite* sprite = img.sprite.get();
  Source src = sprite ? SourceOf(textures, sprite->texture.get(), sprite->uvRect()) : Source{};
  if (img.type == ImageType::Filled && (img.fillMethod == FillMethod::Radial90 || img.fillMethod == FillMethod::Radial180 ||
                                        img.fillMethod == FillMethod::Radial360)) {
    float f = img.clampedFillAmount();
    if (f <= 0.0f) return;
    // A fan from the centre, starting at the top and going the chosen way round.
    const int steps = std::max(2, static_cast<int>(48 * f));
    float span = (img.fillMethod == FillMethod::Radial360   ? 6.2831853f
                  : img.fillMethod == FillMethod::Radial180 ? 3.14159265f
                                                            : 1.5707963f) *
                 f;
    float dir = img.fillClockwise ? -1.0f : 1.0f;
    std::vector<glm::vec2> pts{{0.5f, 0.5f}};
    for (int i = 0; i <= steps; ++i) {
      float a = 1.5707963f + dir * span * static_cast<float>(i) / static_cast<float>(steps);
      // Square mapping so the fill reaches the rectangle's corners.
      float x = std::cos(a), y = std::sin(a);
      float m = std::max(std::abs(x), std::abs(y));
      pts.push_back({0.5f + 0.5f * x / m, 0.5f + 0.5f * y / m});
    }
    Polygon(p, c, src, pts, col);
    return;
  }
  Rect shown = img.FilledLocalRect();
  if (shown.width <= 0 || shown.height <= 0 || full.width <= 0 || full.height <= 0) return;
  float u0 = (shown.x - full.x) / full.width, u1 = (shown.xMax() - full.x) / full.width;
  float v0 = (shown.y - full.y) / full.height, v1 = (shown.yMax() - full.y) / full.height;
  if (img.preserveAspect && sprite && img.type == ImageType::Simple) {
    // Fit the sprite's shape inside the rectangle, centred, instead of stretching it.
    Rect r = sprite->rect();
    if (r.width > 0 && r.height > 0) {
      float want = r.width / r.height, have = full.width / full.height;
      if (want < have) {
        float w = want / have;
        u0 = 0.5f - 0.5f * w;
        u1 = 0.5f + 0.5f * w;
      } else {
        float h = have / want;
        v0 = 0.5f - 0.5f * h;
        v1 = 0.5f + 0.5f * h;
      }
      // The texture spans the fitted rectangle, not the element's.
      glm::vec2 fitted[4] = {Lerp4(c, u0, v0), Lerp4(c, u0, v1), Lerp4(c, u1, v1), Lerp4(c, u1, v0)};
      UnitRect(p, fitted, src, 0, 0, 1, 1, col);
      return;
    }
  }
  // A straight fill crops the texture along with the rectangle, it does not squeeze it.
  UnitRect(p, c, src, u0, v0, u1, v1, col);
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
  const int a = static_cast<int>(text.alignment);
  const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre, 2 right/lower
  float fx = static_cast<float>(column) * 0.5f, fy = static_cast<float>(row) * 0.5f;
  ImVec2 pos(lo.x + (hi.x - lo.x - size.x) * fx, lo.y + (hi.y - lo.y - size.y) * fy);
  pos = ImVec2(std::round(pos.x), std::round(pos.y));
  // A soft drop shadow keeps white numbers readable on bright gates.
  Color shadow(0, 0, 0, 0.35f * color.a);
  float off = std::max(1.0f, sizePt * 0.05f);
  p.dl->AddText(font, sizePt, ImVec2(pos.x + off, pos.y + off), Painter::Col(shadow), s);
  p.dl->AddText(font, sizePt, pos, Painter::Col(color), s);
}

void PaintItem(const Painter& p, const UiFonts& fonts, GlTextureCache* textures, const UiDrawItem& item, const glm::vec2 c[4]) {
  if (const auto* img = dynamic_cast<const engine::Image*>(item.graphic)) PaintImage(p, textures, *img, c, item.color);
  else if (const auto* raw = dynamic_cast<const RawImage*>(item.graphic)) {
    // Named texture asset; a name that finds none draws the plain colour.
    Texture* texture = raw->texture.empty() ? nullptr : Assets::Get<Texture>(raw->texture);
    UnitRect(p, c, SourceOf(textures, texture, Rect(0, 0, 1, 1)), 0, 0, 1, 1, Painter::Col(item.color));
  } else if (const auto* text = dynamic_cast<const Text*>(item.graphic)) PaintText(p, fonts, *text, c, item.color);
}

glm::vec3 Lerp4(const glm::vec3 c[4], float u, float v) {
  glm::vec3 bottom = glm::mix(c[0], c[3], u), top = glm::mix(c[1], c[2], u);
  return glm::mix(bottom, top, v);
}

}  // namespace

void PaintInterface(const UiFonts& fonts, int pixelHeight, float pixelsPerPoint, GlTextureCache* textures) {
  Painter p{ImGui::GetBackgroundDrawList(), static_cast<float>(pixelHeight), pixelsPerPoint > 0 ? pixelsPerPoint : 1.0f};
  for (const UiDrawItem& item : engine::DrawList()) {
    if (!item.graphic || item.worldSpace || item.color.a <= 0.001f) continue;
    glm::vec2 c[4];
    if (!ScreenCorners(item, c)) continue;
    PaintItem(p, fonts, textures, item, c);
  }
}

void CollectWorldInterface(DrawList& list, const UiFonts& fonts, GlTextureCache* textures) {
  // The font atlas and ImGui's shared drawing data exist once the first ImGui frame has begun.
  if (!ImGui::GetCurrentContext() || ImGui::GetFrameCount() == 0) return;
  ImTextureID fontTexture = ImGui::GetIO().Fonts->TexID;
  if (!fontTexture) return;

  std::vector<UiDrawItem> items;
  for (UiDrawItem& item : engine::DrawList())
    if (item.graphic && item.worldSpace && item.color.a > 0.001f) items.push_back(item);
  if (items.empty()) return;
  // Texts do not write depth, so canvases go back to front; within a canvas the model's order.
  if (const Camera* cam = Camera::main()) {
    const glm::vec3 eye = cam->transform()->position();
    auto distance = [&](const UiDrawItem& i) { return i.canvas ? glm::distance(i.canvas->transform()->position(), eye) : 0.0f; };
    std::stable_sort(items.begin(), items.end(), [&](const UiDrawItem& a, const UiDrawItem& b) {
      float da = distance(a), db = distance(b);
      return da != db ? da > db : a.canvas < b.canvas;
    });
  }

  // Each element is drawn by the overlay's own code into a private draw list, in a flat space
  // the size it has on screen (so text is set from the font size that suits it); its vertices
  // are then carried onto the element's world rectangle.
  ImDrawList dl(ImGui::GetDrawListSharedData());
  dl._ResetForNewFrame();
  dl.PushTextureID(fontTexture);
  dl.PushClipRect(ImVec2(-1e7f, -1e7f), ImVec2(1e7f, 1e7f));
  std::vector<glm::vec3> world;
  for (const UiDrawItem& item : items) {
    glm::vec2 s[4];
    if (!ScreenCorners(item, s)) continue;
    const float w = glm::distance(s[0], s[3]), h = glm::distance(s[0], s[1]);
    if (w < 0.5f || h < 0.5f) continue;
    const glm::vec2 flat[4] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
    Painter p{&dl, h, 1.0f};
    const int first = dl.VtxBuffer.Size;
    PaintItem(p, fonts, textures, item, flat);
    for (int i = first; i < dl.VtxBuffer.Size; ++i) {
      const ImVec2 q = dl.VtxBuffer[i].pos;
      world.push_back(Lerp4(item.corners, q.x / w, (h - q.y) / h));
    }
  }

  WorldUi& out = list.worldUi;
  const uint32_t base = static_cast<uint32_t>(out.vertices.size());
  for (int i = 0; i < dl.VtxBuffer.Size; ++i) {
    const ImDrawVert& v = dl.VtxBuffer[i];
    out.vertices.push_back({world[static_cast<size_t>(i)], v.uv.x, v.uv.y, v.col});
  }
  for (const ImDrawCmd& cmd : dl.CmdBuffer) {
    if (cmd.ElemCount == 0 || cmd.UserCallback) continue;
    const uint32_t texture = static_cast<uint32_t>(reinterpret_cast<intptr_t>(cmd.GetTexID()));
    const uint32_t firstIndex = static_cast<uint32_t>(out.indices.size());
    for (unsigned int k = 0; k < cmd.ElemCount; ++k)
      out.indices.push_back(base + cmd.VtxOffset + dl.IdxBuffer[static_cast<int>(cmd.IdxOffset + k)]);
    if (!out.batches.empty() && out.batches.back().texture == texture &&
        out.batches.back().firstIndex + out.batches.back().indexCount == firstIndex)
      out.batches.back().indexCount += cmd.ElemCount;
    else out.batches.push_back({texture, firstIndex, cmd.ElemCount});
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

namespace {

std::string ActionKey(const std::string& category, const std::string& page, const std::string& label) {
  return category + '\x1f' + page + '\x1f' + label;
}

}  // namespace

bool DebugConsole::Covers(float x, float y) const { return OnToggle(x, y) || (visible && window_.Contains(x, y)); }

PointRect DebugConsole::ActionRect(const std::string& category, const std::string& page, const std::string& label) const {
  auto it = actions_.find(ActionKey(category, page, label));
  return it == actions_.end() ? PointRect{} : it->second;
}

void DebugConsole::Handle(const SDL_Event& e) {
  // A tap toggles when it both starts and ends on the button, like any button.
  auto press = [&](float x, float y) { pressOnToggle_ = OnToggle(x, y); };
  auto release = [&](float x, float y) {
    if (pressOnToggle_ && OnToggle(x, y)) visible = !visible;
    pressOnToggle_ = false;
  };
  switch (e.type) {
    case SDL_KEYDOWN:
      if (!e.key.repeat && (e.key.keysym.scancode == SDL_SCANCODE_F1 || e.key.keysym.scancode == SDL_SCANCODE_GRAVE))
        visible = !visible;
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        press(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        release(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      break;
    case SDL_FINGERDOWN: press(e.tfinger.x * displayW_, e.tfinger.y * displayH_); break;
    case SDL_FINGERUP: release(e.tfinger.x * displayW_, e.tfinger.y * displayH_); break;
    default: break;
  }
}

void DebugConsole::Draw() {
  const ImGuiIO& io = ImGui::GetIO();
  frames_.Add(Time::unscaledDeltaTime);
  displayW_ = io.DisplaySize.x;
  displayH_ = io.DisplaySize.y;
  // The corner button: small and faint, in the bottom-left corner of the safe area, where the
  // game's interface leaves room; brighter under the mouse or while open.
  {
    const float size = 30.0f, margin = 8.0f;
    const float ppp = Screen::width > 0 && displayW_ > 0 ? static_cast<float>(Screen::width) / displayW_ : 1.0f;
    const Rect safe = Screen::safeArea;
    float left = margin + (safe.width > 0 ? safe.x / ppp : 0.0f);
    float bottom = displayH_ - margin - (safe.height > 0 ? safe.y / ppp : 0.0f);
    toggle_ = {left, bottom - size, left + size, bottom};
    bool hot = visible || OnToggle(io.MousePos.x, io.MousePos.y);
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    dl->AddRectFilled(ImVec2(toggle_.x0, toggle_.y0), ImVec2(toggle_.x1, toggle_.y1), IM_COL32(20, 30, 50, hot ? 150 : 60), 7.0f);
    const ImU32 line = IM_COL32(255, 255, 255, hot ? 230 : 130);
    for (int i = 0; i < 3; ++i) {
      float y = toggle_.y0 + 9.0f + 6.0f * static_cast<float>(i);
      dl->AddLine(ImVec2(toggle_.x0 + 8.0f, y), ImVec2(toggle_.x1 - 8.0f, y), line, 2.0f);
    }
  }
  actions_.clear();
  window_ = {};
  if (!visible) return;
  ImGui::SetNextWindowPos(ImVec2(12, 12), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(320, 360), ImGuiCond_FirstUseEver);
  if (!ImGui::Begin("Debug console", &visible)) {
    ImGui::End();
    return;
  }
  ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  window_ = {pos.x, pos.y, pos.x + size.x, pos.y + size.y};
  ImGui::Text("frame %.1f ms, %.0f fps (slowest %.1f ms)", frames_.MeanMs(), frames_.Fps(), frames_.WorstMs());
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
      // Invoke by name: the operation may register its page again and replace this list.
      bool clicked = ImGui::Button(action.label.c_str());
      ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
      actions_[ActionKey(page.category, page.name, action.label)] = {lo.x, lo.y, hi.x, hi.y};
      if (clicked && action.run) DebugOptions::Invoke(page.category, page.name, action.label);
    }
    ImGui::PopID();
  }
  ImGui::End();
}

}  // namespace engine::window
