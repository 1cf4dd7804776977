/*
 * Loads scenes, object templates and data assets from JSON files under the asset root and keeps
 * the templates and data assets in one process-wide store. Files are found through a name index
 * per category and parsed, then a Builder works in two passes: BuildNode creates the hierarchy and
 * records ids, and FinishFields reads component fields and overrides, so a reference may point to
 * an object later in the file. Finished roots are placed in the scene or the template store.
 * Faults become text lines in an error list, and loading goes on with what could be built.
 */
#include "engine/Assets.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/SceneManager.h"

namespace engine {

const TypeInfo& DataAsset::StaticType() { return TypeOf<DataAsset>("DataAsset", nullptr); }

namespace fs = std::filesystem;

namespace {

// State shared by the loaders below. The std::less<> comparators allow lookups by string_view
// without a temporary string. Data assets are owned here; a template entry can outlive its object,
// so a reader tests the Ref before using it.
struct Store {
  fs::path root = "assets";
  std::map<std::string, Ref<GameObject>, std::less<>> templates;  // by name; weak, the store owns them
  std::set<std::string, std::less<>> loadingTemplates;            // cycle guard
  std::map<std::string, std::unique_ptr<DataAsset>, std::less<>> data;
  std::set<std::string, std::less<>> resourceTemplates;           // loaded through Resources
  std::map<std::string, std::map<std::string, fs::path, std::less<>>, std::less<>> index;  // category -> stem -> file
  std::vector<std::string> errors;
};

Store& St() {
  static Store s;
  return s;
}

// The list lets a caller check afterwards whether a load was complete, which return values alone
// do not tell.
void Report(const std::string& line) {
  St().errors.push_back(line);
  Log::Error(line);
}

// Every path passed here was made from the root, so a lexical walk names it; the file-system
// walk (a readlink per folder of both paths) is only for one that leaves the root's parent.
std::string Label(const fs::path& p) {
  const fs::path base = St().root.parent_path();
  // With root /game/assets, the file /game/assets/data/A.json is labelled assets/data/A.json. The
  // default root "assets" has no parent, so a relative path is kept as it stands.
  fs::path rel = base.empty() && p.is_relative() ? p : p.lexically_relative(base);
  if (rel.empty() || *rel.begin() == "..") {
    std::error_code ec;
    rel = fs::relative(p, base, ec);
    if (ec) rel.clear();
  }
  return rel.empty() ? p.string() : rel.string();
}

// Built on the first request for a category and cached until SetRoot or UnloadAll clears it, so
// files added in between are not in it. The key is the file name without folder or extension:
// levels/Level_1.json is found as "Level_1". A category without a folder gets an empty index.
const std::map<std::string, fs::path, std::less<>>& Index(std::string_view category) {
  Store& s = St();
  auto it = s.index.find(category);
  if (it != s.index.end()) return it->second;
  auto& m = s.index[std::string(category)];
  fs::path dir = s.root / category;
  std::error_code ec;
  if (fs::is_directory(dir, ec)) {
    // An error while walking ends the loop; the names found so far stay in the index.
    for (auto e = fs::recursive_directory_iterator(dir, ec); !ec && e != fs::recursive_directory_iterator(); e.increment(ec)) {
      if (e->path().extension() != ".json") continue;
      if (!e->is_regular_file(ec)) {
        // Something sits where an asset file should be: say so, or it would just be missing.
        Report(Label(e->path()) + ": not a file");
        // The check may have set ec, for a dangling link for instance, and the loop condition
        // would then end the walk early.
        ec.clear();
        continue;
      }
      std::string stem = e->path().stem().string();
      // Subfolders share one set of names. The first file met keeps the name, and which one that
      // is depends on the directory order, which is unspecified.
      if (m.count(stem)) {
        Report(Label(e->path()) + ": duplicate asset name \"" + stem + "\" (also " + Label(m[stem]) + ")");
        continue;
      }
      m[stem] = e->path();
    }
  }
  return m;
}

// ---------------------------------------------------------------- the builder
class Builder final : public RefResolver {
 public:
  // The string serves as the label at the start of error lines.
  explicit Builder(std::string file) : file_(std::move(file)) {}

  GameObject* BuildNode(const Json& node, Transform* parent, const std::string& where);
  // To be called once the file's nodes are all built, because the id table is complete only then.
  void FinishFields();
  Object* Resolve(const Json& v, const RefRequest& req, ReadContext& ctx) override;
  std::vector<std::string> errors;

 private:
  // Holds a pointer into the parsed document, so the document must stay alive and unchanged until
  // FinishFields has run.
  struct PendingFields {
    Component* comp;
    const Json* fields;
    std::string where;
  };
  // Changes to a template instance, kept back for the same reason as component fields: they may
  // contain references to ids not yet seen. It points into the document too.
  struct PendingOverrides {
    GameObject* root;
    const Json* overrides;
    std::string where;
  };
  // Gives lines such as "assets/scenes/Main.json: objects[2].id: expected a whole number".
  void Err(const std::string& where, const std::string& msg) {
    std::string line = file_ + ": ";
    if (!where.empty()) line += where + ": ";
    errors.push_back(line + msg);
  }
  void ApplyNodeKeys(GameObject* go, const Json& node, const std::string& where, bool isOverride);
  void Register(const Json& node, Object* o, const std::string& where);
  Component* FindComponentByName(GameObject* go, std::string_view typeAndIndex);

  // The file's root node has depth 0. A node at depth 200 is still built, but its children are
  // not. A template loaded for a prefab node has its own Builder and counts from 0 again.
  static constexpr int kMaxDepth = 200;
  std::string file_;
  int depth_ = 0;
  // Objects and components share this one number space, and it covers a single file: ids inside a
  // template's file cannot be reached from the file that uses the template.
  std::unordered_map<int64_t, Object*> ids_;
  std::vector<PendingFields> fields_;
  std::vector<PendingOverrides> overrides_;
};

// An id is optional; a node without one just cannot be the target of a numeric reference.
void Builder::Register(const Json& node, Object* o, const std::string& where) {
  auto it = node.find("id");
  if (it == node.end()) return;
  if (!it->is_number_integer()) {
    Err(where + ".id", "expected a whole number");
    return;
  }
  int64_t id = it->get<int64_t>();
  // On a duplicate, emplace leaves the first holder in place, so references to that id go to the
  // object registered first.
  if (!ids_.emplace(id, o).second) Err(where + ".id", "duplicate id " + std::to_string(id));
}

// Applies the keys that are present and leaves the rest alone, so a template instance keeps the
// template's values for what the file does not mention. New nodes, instances and overrides all
// pass through here.
void Builder::ApplyNodeKeys(GameObject* go, const Json& node, const std::string& where, bool isOverride) {
  ReadContext ctx;
  ctx.file = file_;
  ctx.errors = &errors;
  ctx.resolver = this;
  ctx.path = {where};
  auto str = [&](const char* key, std::string& out) {
    if (auto it = node.find(key); it != node.end()) {
      ReadContext::Scope s(ctx, key);
      ReadValue(*it, out, ctx);
    }
  };
  str("name", go->name);
  str("tag", go->tag);
  if (auto it = node.find("layer"); it != node.end()) {
    ReadContext::Scope s(ctx, "layer");
    // Read into a copy that starts from the current layer, so a number out of range does not reach
    // the object: 32 is reported and the old layer stays.
    int layer = go->layer;
    ReadValue(*it, layer, ctx);
    if (layer < 0 || layer > 31) ctx.Error("layer must be 0..31");
    else go->layer = layer;
  }
  if (auto it = node.find("active"); it != node.end()) {
    ReadContext::Scope s(ctx, "active");
    bool a = go->activeSelf();
    ReadValue(*it, a, ctx);
    go->SetActive(a);  // detached: flag only
  }
  Transform* t = go->transform();
  if (auto it = node.find("position"); it != node.end()) {
    ReadContext::Scope s(ctx, "position");
    glm::vec3 p = t->localPosition();
    ReadValue(*it, p, ctx);
    t->SetLocalPosition(p);
  }
  if (auto it = node.find("rotation"); it != node.end()) {
    ReadContext::Scope s(ctx, "rotation");
    glm::quat q = t->localRotation();
    ReadValue(*it, q, ctx);
    t->SetLocalRotation(q);
  }
  if (auto it = node.find("scale"); it != node.end()) {
    ReadContext::Scope s(ctx, "scale");
    glm::vec3 sc = t->localScale();
    // A single number scales evenly: 2 becomes (2, 2, 2).
    if (it->is_number()) sc = glm::vec3(it->get<float>());
    else ReadValue(*it, sc, ctx);
    t->SetLocalScale(sc);
  }
  (void)isOverride;
}

// Accepts "Type" or "Type#n", with n counted from 0 among the matching components in their order
// on the object. "Type#1" is thus the second match and plain "Type" the first. Derived types match
// too and take part in the count. A suffix that is not a number reads as 0.
Component* Builder::FindComponentByName(GameObject* go, std::string_view typeAndIndex) {
  size_t hash = typeAndIndex.find('#');
  std::string_view typeName = typeAndIndex.substr(0, hash);
  int index = 0;
  if (hash != std::string_view::npos) index = std::atoi(std::string(typeAndIndex.substr(hash + 1)).c_str());
  const TypeInfo* type = TypeRegistry::Find(typeName);
  if (!type) return nullptr;
  int seen = 0;
  for (const auto& c : go->components())
    if (c->GetType().IsA(*type) && seen++ == index) return c.get();
  return nullptr;
}

// Creates one node and, recursively, its children, all still detached from the scene. Component
// fields and overrides are only queued here. Returns null when the node is not an object or its
// prefab key is not a string; a child that fails this way is left out while its siblings are still
// built.
GameObject* Builder::BuildNode(const Json& node, Transform* parent, const std::string& where) {
  if (!node.is_object()) {
    Err(where, "expected an object node");
    return nullptr;
  }
  GameObject* go = nullptr;
  if (auto p = node.find("prefab"); p != node.end()) {
    if (!p->is_string()) {
      Err(where + ".prefab", "expected a template name");
      return nullptr;
    }
    std::string name = p->get<std::string>();
    // May read and build another file, with a Builder of its own, before this node continues.
    GameObject* tmpl = Assets::LoadTemplate(name);
    if (!tmpl) {
      Err(where + ".prefab", "template \"" + name + "\" not found");
      // An empty object stands in for the missing template, so the node's id, children and
      // position still work and one missing file does not cause further errors for references to
      // this node.
      go = SceneManager::CreateDetached(name);
    } else {
      go = SceneManager::InstantiateDetached(tmpl);
      go->name = tmpl->name;  // an instance in a file is named after its template, no "(Clone)"
    }
    // Runs on the copy, so the template itself keeps its values. A "components" key is not read on
    // a prefab node; changes to its components go under "overrides".
    ApplyNodeKeys(go, node, where, false);
    if (auto o = node.find("overrides"); o != node.end()) {
      if (!o->is_object()) Err(where + ".overrides", "expected an object");
      else overrides_.push_back({go, &*o, where + ".overrides"});
    }
  } else {
    std::string name = "GameObject";
    if (auto n = node.find("name"); n != node.end() && n->is_string()) name = n->get<std::string>();
    go = SceneManager::CreateDetached(name);
    ApplyNodeKeys(go, node, where, false);
    if (auto cs = node.find("components"); cs != node.end()) {
      if (!cs->is_array()) Err(where + ".components", "expected an array");
      else
        for (size_t i = 0; i < cs->size(); ++i) {
          const Json& cj = (*cs)[i];
          std::string cw = where + ".components[" + std::to_string(i) + "]";
          if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            Err(cw, "expected {\"type\": \"ComponentName\", ...}");
            continue;
          }
          std::string typeName = cj["type"].get<std::string>();
          const TypeInfo* type = TypeRegistry::Find(typeName);
          if (!type || !type->isComponent) {
            Err(cw + ".type", "unknown component type \"" + typeName + "\"");
            continue;
          }
          Component* c = nullptr;
          // The object already has its Transform, so an entry of this type addresses that one
          // instead of adding another.
          if (type == &Transform::StaticType()) c = go->transform();
          else c = go->AddComponentByType(*type);
          if (!c) {
            Err(cw + ".type", "component type \"" + typeName + "\" cannot be created");
            continue;
          }
          // Recorded before the fields are read, so components can refer to each other in either
          // direction.
          Register(cj, c, cw);
          if (auto en = cj.find("enabled"); en != cj.end()) {
            // The flag has an effect on Behaviours; other components have none to set, and a valid
            // value is ignored for them.
            if (!en->is_boolean()) Err(cw + ".enabled", "expected true or false");
            else if (auto* b = dynamic_cast<Behaviour*>(c)) b->SetEnabled(en->get<bool>());
          }
          if (auto f = cj.find("fields"); f != cj.end()) fields_.push_back({c, &*f, cw + ".fields"});
        }
    }
  }
  // Comes after the components, so if a node and one of its components carry the same id, the
  // component keeps it.
  Register(node, go, where);
  if (parent) go->transform()->SetParent(parent, false);
  if (auto ch = node.find("children"); ch != node.end()) {
    if (!ch->is_array()) {
      Err(where + ".children", "expected an array");
    } else if (depth_ >= kMaxDepth && !ch->empty()) {
      // Building, copying and destroying all walk the hierarchy recursively.
      Err(where + ".children", "nested deeper than " + std::to_string(kMaxDepth) + " levels; the deeper objects are left out");
    } else {
      // Raised around the recursion and lowered after it, so siblings are measured from the same
      // depth.
      ++depth_;
      for (size_t i = 0; i < ch->size(); ++i)
        BuildNode((*ch)[i], go->transform(), where + ".children[" + std::to_string(i) + "]");
      --depth_;
    }
  }
  return go;
}

// The second pass. Component fields are read first, then the overrides in the order their
// instances were built, so an override that refers to an object of this file finds it already
// registered.
void Builder::FinishFields() {
  for (auto& p : fields_) {
    ReadContext ctx;
    ctx.file = file_;
    ctx.errors = &errors;
    ctx.resolver = this;
    ctx.path = {p.where};
    p.comp->ReadFields(*p.fields, ctx);
  }
  for (auto& o : overrides_) {
    for (auto it = o.overrides->begin(); it != o.overrides->end(); ++it) {
      std::string where = o.where + "[\"" + it.key() + "\"]";
      // An empty key names the instance's own root; another key is looked up below it with Find.
      Transform* target = it.key().empty() ? o.root->transform() : o.root->transform()->Find(it.key());
      if (!target) {
        Err(where, "no child \"" + it.key() + "\" in the template");
        continue;
      }
      if (!it.value().is_object()) {
        Err(where, "expected an object");
        continue;
      }
      ApplyNodeKeys(target->gameObject(), it.value(), where, true);
      // What is left after the node keys names components, each with an object of fields as its
      // value. For example, {"active": false, "Type#1": {...}} switches the object off and then
      // writes fields of its second Type component.
      for (auto m = it.value().begin(); m != it.value().end(); ++m) {
        static const std::set<std::string> nodeKeys{"name", "tag", "layer", "active", "position", "rotation", "scale"};
        // ApplyNodeKeys has handled these; without the skip they would be reported as unknown
        // components.
        if (nodeKeys.count(m.key())) continue;
        Component* c = FindComponentByName(target->gameObject(), m.key());
        if (!c) {
          Err(where + "." + m.key(), "no component \"" + m.key() + "\" on that object");
          continue;
        }
        ReadContext ctx;
        ctx.file = file_;
        ctx.errors = &errors;
        ctx.resolver = this;
        ctx.path = {where + "." + m.key()};
        c->ReadFields(m.value(), ctx);
      }
    }
  }
}

// Turns a reference in the JSON into a live object while fields are being read. A string is an
// asset or template name, a whole number is an id in this file, and an object names its start with
// "ref", "prefab" or "asset". "path" and "component" can then narrow that start. Each failure
// reports an error and returns null.
Object* Builder::Resolve(const Json& v, const RefRequest& req, ReadContext& ctx) {
  Object* target = nullptr;
  if (v.is_string()) {
    std::string name = v.get<std::string>();
    // A bare string does not say what it names, so the field's request decides between data asset
    // and template.
    if (req.wantsAsset) target = Assets::LoadDataAsset(name);
    else target = Assets::LoadTemplate(name);
    if (!target) {
      ctx.Error("asset \"" + name + "\" not found");
      return nullptr;
    }
  } else if (v.is_number_integer()) {
    auto it = ids_.find(v.get<int64_t>());
    if (it == ids_.end()) {
      ctx.Error("no object with id " + std::to_string(v.get<int64_t>()) + " in this file");
      return nullptr;
    }
    target = it->second;
  } else if (v.is_object()) {
    if (auto r = v.find("ref"); r != v.end()) {
      if (!r->is_number_integer()) {
        ctx.Error("\"ref\" must be a whole number");
        return nullptr;
      }
      auto it = ids_.find(r->get<int64_t>());
      if (it == ids_.end()) {
        ctx.Error("no object with id " + std::to_string(r->get<int64_t>()) + " in this file");
        return nullptr;
      }
      target = it->second;
    } else if (auto p = v.find("prefab"); p != v.end() && p->is_string()) {
      target = Assets::LoadTemplate(p->get<std::string>());
      if (!target) {
        ctx.Error("template \"" + p->get<std::string>() + "\" not found");
        return nullptr;
      }
    } else if (auto a = v.find("asset"); a != v.end() && a->is_string()) {
      target = Assets::LoadDataAsset(a->get<std::string>());
      if (!target) {
        ctx.Error("asset \"" + a->get<std::string>() + "\" not found");
        return nullptr;
      }
    } else {
      ctx.Error("expected a reference: an id, {\"ref\": id}, {\"prefab\": name} or {\"asset\": name}");
      return nullptr;
    }
    GameObject* go = dynamic_cast<GameObject*>(target);
    // A reference to a component continues from the object that carries it. A data asset has no
    // such object, so go stays null and a "path" or "component" key is reported as not found.
    if (!go)
      if (auto* c = dynamic_cast<Component*>(target)) go = c->gameObject();
    if (auto path = v.find("path"); path != v.end() && path->is_string()) {
      Transform* t = go ? go->transform()->Find(path->get<std::string>()) : nullptr;
      if (!t) {
        ctx.Error("no child \"" + path->get<std::string>() + "\" under the referenced object");
        return nullptr;
      }
      go = t->gameObject();
      target = go;
    }
    // Applied after "path", so {"ref": 5, "path": "Body", "component": "Type#1"} means the second
    // Type on the child Body of object 5.
    if (auto comp = v.find("component"); comp != v.end() && comp->is_string()) {
      Component* c = go ? FindComponentByName(go, comp->get<std::string>()) : nullptr;
      if (!c) {
        ctx.Error("no component \"" + comp->get<std::string>() + "\" on the referenced object");
        return nullptr;
      }
      target = c;
    }
  } else {
    ctx.Error("expected a reference");
    return nullptr;
  }
  // The adapter fits the target to the field's type; null from it means the object was found but
  // is of the wrong kind.
  Object* adapted = req.adapt ? req.adapt(target) : target;
  // NOLINTNEXTLINE(clang-analyzer-core.NonNullParamChecker): every way here has a target (ids_ holds no null)
  if (!adapted) ctx.Error("the reference to \"" + target->name + "\" does not point to an object of the field's type");
  return adapted;
}

void ReportAll(const std::vector<std::string>& errors) {
  for (const auto& e : errors) Report(e);
}

}  // namespace

// ---------------------------------------------------------------- Assets
void Assets::SetRoot(fs::path root) {
  St().root = std::move(root);
  // The index holds paths under the old root. Assets and templates already loaded stay in the
  // store; UnloadAll is what drops them.
  St().index.clear();
}
const fs::path& Assets::Root() { return St().root; }

// Looks for the bare name anywhere in the category first, then for a path relative to it. Returns
// an empty path when neither exists and reports nothing, since some callers go on to look
// elsewhere.
fs::path Assets::FindFile(std::string_view category, std::string_view name) {
  const auto& m = Index(category);
  auto it = m.find(name);
  if (it != m.end()) return it->second;
  // A path inside the category ("levels/Level_1") works too.
  fs::path direct = St().root / category / (std::string(name) + ".json");
  std::error_code ec;
  if (fs::is_regular_file(direct, ec)) return direct;
  return {};
}

// Sorted by file name without extension, because the index is an ordered map. A file rejected as a
// duplicate does not appear.
std::vector<fs::path> Assets::ListFiles(std::string_view category) {
  std::vector<fs::path> out;
  for (const auto& [k, v] : Index(category)) out.push_back(v);
  return out;
}

// Signals failure with a discarded value, which differs from a file that holds a valid JSON null.
// The message goes to error if one was passed and is not added to the error list; that is left to
// the caller.
Json Assets::ReadJsonFile(const fs::path& file, std::string* error) {
  std::string label = Label(file);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    std::string msg = label + ": file not found";
    if (error) *error = msg;
    return Json(Json::value_t::discarded);
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::string msg = label + ": cannot read (" + std::strerror(errno) + ")";
    if (error) *error = msg;
    return Json(Json::value_t::discarded);
  }
  std::stringstream ss;
  // An empty file yields an empty string, which is not valid JSON and is reported below.
  ss << in.rdbuf();
  // The last argument turns exceptions off; a fault gives a discarded value instead.
  Json j = Json::parse(ss.str(), nullptr, false);
  if (j.is_discarded()) {
    // Parse again with exceptions on to get the position of the fault.
    std::string msg = label + ": not valid JSON";
    try {
      Json probe = Json::parse(ss.str());
      (void)probe;
    } catch (const std::exception& e) {
      msg += std::string(" (") + e.what() + ")";
    }
    if (error) *error = msg;
  }
  return j;
}

// Returns null only when the root node cannot be built. Other faults are reported and the template
// is still returned with what could be read. The name lookup is not updated here; LoadTemplate and
// BuildResource do that under their own keys.
GameObject* Assets::BuildTemplateJson(const Json& node, const std::string& fileLabel) {
  Builder b(fileLabel);
  GameObject* root = b.BuildNode(node, nullptr, "");
  b.FinishFields();
  ReportAll(b.errors);
  if (!root) return nullptr;
  // Templates keep their own active flag in the store; they never play, so nothing wakes.
  SceneManager::Place(root, nullptr, &SceneManager::TemplateStore());
  return root;
}

GameObject* Assets::LoadTemplate(std::string_view name) {
  Store& s = St();
  if (auto it = s.templates.find(name); it != s.templates.end()) {
    if (it->second) return it->second.get();
    // The object behind the entry has been destroyed, so the entry is dropped and the file is
    // loaded again.
    s.templates.erase(it);
  }
  if (s.loadingTemplates.count(name)) {
    Report("template \"" + std::string(name) + "\" contains itself");
    return nullptr;
  }
  fs::path file = FindFile("prefabs", name);
  // An unknown name is not reported here; the Builder adds its own error with the place in the
  // file.
  if (file.empty()) return nullptr;
  std::string err;
  Json j = ReadJsonFile(file, &err);
  if (j.is_discarded()) {
    Report(err);
    return nullptr;
  }
  // Marks the name while its file is being built. If A contains B and B contains A, loading A
  // reaches A again, finds the mark, reports it and gets null, and the inner node becomes an empty
  // object named A. Without the mark the two would load each other without end.
  s.loadingTemplates.emplace(name);
  GameObject* root = BuildTemplateJson(j, Label(file));
  s.loadingTemplates.erase(s.loadingTemplates.find(name));
  if (root) s.templates.emplace(std::string(name), root);
  return root;
}

// Takes ownership of the asset and files it under its name, which must be set beforehand. If the
// name is taken, the earlier asset is disabled and destroyed, and pointers to it are no longer
// valid.
void Assets::Register(DataAsset* asset) {
  std::unique_ptr<DataAsset> owned(asset);
  std::string key = asset->name;
  auto& slot = St().data[key];
  if (slot) slot->OnDisable();
  slot = std::move(owned);
  // The asset is already in the store, so OnEnable can look it up by name. If OnEnable throws, the
  // exception is logged and the asset stays registered.
  try {
    asset->OnEnable();
  } catch (const std::exception& e) {
    Log::Exception(e, asset);
  }
}

// Returns null when the document has no usable type. Faults in single fields are reported and
// still give an asset. Registration comes last, so OnEnable sees the values from the file.
DataAsset* Assets::BuildDataAssetJson(const Json& doc, const std::string& name, const std::string& fileLabel) {
  std::vector<std::string> errors;
  auto fail = [&](const std::string& m) {
    Report(fileLabel + ": " + m);
    return nullptr;
  };
  if (!doc.is_object()) return fail("expected {\"type\": ..., \"fields\": {...}}");
  auto t = doc.find("type");
  if (t == doc.end() || !t->is_string()) return fail("type: missing the asset type");
  const TypeInfo* type = TypeRegistry::Find(t->get<std::string>());
  if (!type || !type->isDataAsset || !type->create)
    return fail("type: unknown data asset type \"" + t->get<std::string>() + "\"");
  auto* asset = static_cast<DataAsset*>(type->create());
  asset->name = name;
  if (auto f = doc.find("fields"); f != doc.end()) {
    // Serves just to resolve references. It builds no nodes and so knows no ids: names of assets
    // and templates resolve, while a numeric reference is reported as an error.
    Builder resolver(fileLabel);
    ReadContext ctx;
    ctx.file = fileLabel;
    ctx.errors = &errors;
    ctx.resolver = &resolver;
    ctx.path = {"fields"};
    asset->ReadFields(*f, ctx);
  }
  ReportAll(errors);
  Register(asset);
  return asset;
}

namespace {
// Kept apart from the store: UnloadAll forgets the assets, not how to make the built-in ones.
std::map<std::string, std::function<DataAsset*()>, std::less<>>& Builtins() {
  static std::map<std::string, std::function<DataAsset*()>, std::less<>> makers;
  return makers;
}
}  // namespace

void Assets::RegisterBuiltin(std::string name, std::function<DataAsset*()> make) {
  // Registering a name again replaces its maker; an asset already made is not touched.
  Builtins()[std::move(name)] = std::move(make);
}

// Tries the loaded assets, then the data folder, then resources, and last the built-in makers, so
// a file takes precedence over a built-in asset of the same name. A name found nowhere gives null
// without a report.
DataAsset* Assets::LoadDataAsset(std::string_view name) {
  Store& s = St();
  if (auto it = s.data.find(name); it != s.data.end()) return it->second.get();
  fs::path file = FindFile("data", name);
  if (file.empty()) file = FindFile("resources", name);
  if (file.empty()) {
    auto b = Builtins().find(name);
    if (b == Builtins().end()) return nullptr;
    // The store takes ownership of the result, so a maker has to return a new object on each call.
    DataAsset* made = b->second();
    if (!made) return nullptr;
    made->name = std::string(name);
    Register(made);
    return made;
  }
  std::string err;
  Json j = ReadJsonFile(file, &err);
  // A file that exists but cannot be parsed is an error; the built-in maker is not tried in its
  // place.
  if (j.is_discarded()) {
    Report(err);
    return nullptr;
  }
  return BuildDataAssetJson(j, std::string(name), Label(file));
}

std::vector<GameObject*> Assets::BuildSceneJson(const Json& doc, const std::string& fileLabel) {
  std::vector<GameObject*> roots;
  // One Builder serves all roots, so objects under different roots can refer to each other by id.
  Builder b(fileLabel);
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
    Report(fileLabel + ": objects: expected {\"objects\": [...]}");
    return roots;
  }
  const Json& objs = doc["objects"];
  for (size_t i = 0; i < objs.size(); ++i)
    if (GameObject* go = b.BuildNode(objs[i], nullptr, "objects[" + std::to_string(i) + "]")) roots.push_back(go);
  b.FinishFields();
  ReportAll(b.errors);
  // Placed after the fields are read, so the scene receives the objects with their values and
  // references filled in.
  for (GameObject* r : roots) SceneManager::Place(r, nullptr);
  return roots;
}

// The active scene is reset only once the file has parsed, so an unreadable file leaves it as it
// was. True means that the JSON was valid; faults found inside it are in Errors().
bool Assets::LoadSceneFile(const fs::path& file) {
  std::string err;
  Json j = ReadJsonFile(file, &err);
  if (j.is_discarded()) {
    Report(err);
    return false;
  }
  SceneManager::ResetActiveScene(file.stem().string());
  BuildSceneJson(j, Label(file));
  // Sent after the roots are placed, so listeners find the complete scene.
  SceneManager::sceneBuilt().Dispatch(SceneManager::Active());
  return true;
}

bool Assets::LoadScene(std::string_view name) {
  fs::path file = FindFile("scenes", name);
  if (file.empty()) {
    Report("scene \"" + std::string(name) + "\" not found under " + (St().root / "scenes").string());
    return false;
  }
  return LoadSceneFile(file);
}

std::string Assets::FileLabel(const fs::path& file) { return Label(file); }

const std::vector<std::string>& Assets::Errors() { return St().errors; }
void Assets::ReportError(const std::string& line) { Report(line); }
void Assets::ClearErrors() { St().errors.clear(); }

// Pointers handed out earlier become invalid. The root, the error list and the built-in makers
// stay, so the same names can be loaded again.
void Assets::UnloadAll() {
  Store& s = St();
  // The assets are all disabled before the first is destroyed, so OnDisable can still use another
  // asset.
  for (auto& [n, a] : s.data)
    if (a) a->OnDisable();
  s.data.clear();
  for (auto& [n, t] : s.templates)
    if (t) SceneManager::DestroyImmediate(t.get());
  s.templates.clear();
  s.resourceTemplates.clear();
  s.index.clear();
}

// In name order. The store keeps ownership, and the pointers hold until the asset is replaced or
// UnloadAll runs.
std::vector<DataAsset*> Assets::LoadedDataAssets() {
  std::vector<DataAsset*> out;
  for (auto& [n, a] : St().data) out.push_back(a.get());
  return out;
}

// ---------------------------------------------------------------- Resources
namespace {

// Decides by shape: a "type" without "components" or "prefab" is a data asset, anything else a
// template. A data asset is stored under its file name and a template under its whole path, so
// "ui/Panel" is kept as "Panel" in the first case and as "ui/Panel" in the second.
Object* BuildResource(const Json& j, const std::string& path, const fs::path& file) {
  std::string label = Label(file);
  if (j.is_object() && j.contains("type") && !j.contains("components") && !j.contains("prefab")) {
    std::string name = fs::path(path).filename().string();
    if (auto it = St().data.find(name); it != St().data.end()) return it->second.get();
    return Assets::BuildDataAssetJson(j, name, label);
  }
  // LoadAsync does not look up templates itself, so this makes two overlapping loads of one path
  // end with the same template.
  if (auto it = St().templates.find(path); it != St().templates.end() && it->second) return it->second.get();
  GameObject* root = Assets::BuildTemplateJson(j, label);
  if (root) {
    St().templates[path] = root;
    // Makes the template a candidate for UnloadUnusedAssets; templates that come through
    // LoadTemplate are not entered here.
    St().resourceTemplates.insert(path);
  }
  return root;
}

fs::path ResourceFile(std::string_view path) { return St().root / "resources" / (std::string(path) + ".json"); }

bool SafeResourcePath(std::string_view path) {
  // Resource paths name files inside the resources folder; nothing may climb out of it.
  if (path.empty() || path.front() == '/') return false;
  fs::path p(path);
  // Compares whole path parts: "a/../b" is refused, while "a..b" is an ordinary name.
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

}  // namespace

// The path is relative to the resources folder and has no extension. Already loaded objects are
// returned without touching the disk. A refused path or a missing file gives null quietly; a file
// that cannot be parsed is also reported.
Object* Resources::Load(std::string_view path) {
  if (!SafeResourcePath(path)) return nullptr;
  {
    std::string name = fs::path(path).filename().string();
    if (auto it = St().data.find(name); it != St().data.end()) return it->second.get();
    if (auto it = St().templates.find(path); it != St().templates.end() && it->second) return it->second.get();
  }
  fs::path file = ResourceFile(path);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return nullptr;
  std::string err;
  Json j = Assets::ReadJsonFile(file, &err);
  if (j.is_discarded()) {
    Report(err);
    return nullptr;
  }
  return BuildResource(j, std::string(path), file);
}

// Reads and parses the file on a worker thread, then posts a task that builds the objects and
// calls done, since the scene and the store are changed on the main thread. On failure done
// receives null.
void Resources::LoadAsync(std::string path, std::function<void(Object*)> done) {
  if (!SafeResourcePath(path)) {
    MainThread::Post([done] {
      if (done) done(nullptr);
    });
    return;
  }
  fs::path file = ResourceFile(path);
  std::thread([path = std::move(path), file, done = std::move(done)]() mutable {
    std::string err;
    // Shared, so that copying the posted task does not copy the whole document.
    auto parsed = std::make_shared<Json>(Assets::ReadJsonFile(file, &err));
    MainThread::Post([path, file, parsed, err, done] {
      Object* result = nullptr;
      std::string name = fs::path(path).filename().string();
      // Looked up when the task runs, because the asset may have been loaded while the file was
      // being read; a loaded asset is returned even if the read failed.
      if (auto it = St().data.find(name); it != St().data.end()) result = it->second.get();
      else if (!parsed->is_discarded()) result = BuildResource(*parsed, path, file);
      else if (!err.empty() && err.find("file not found") == std::string::npos) Report(err);
      if (done) done(result);
    });
  }).detach();
}

// Destroys templates loaded through Resources that no visited component refers to, and returns how
// many entries were dropped. Data assets are not considered.
size_t Resources::UnloadUnusedAssets() {
  std::set<const Object*> used;
  WriteContext ctx;
  // Each component writes its fields and passes its references through this function, which notes
  // the pointers. The JSON itself is thrown away, so null will do as the written value.
  ctx.writeRef = [&](const Object* o) {
    used.insert(o);
    return Json(nullptr);
  };
  SceneManager::ForEachObject([&](GameObject* go) {
    for (const auto& c : go->components()) {
      Json j;
      c->WriteFields(j, ctx);
    }
  });
  size_t freed = 0;
  Store& s = St();
  for (auto it = s.resourceTemplates.begin(); it != s.resourceTemplates.end();) {
    auto t = s.templates.find(*it);
    // Kept when a noted reference points to the template's root object.
    bool keep = t != s.templates.end() && t->second && used.count(t->second.get());
    if (!keep) {
      if (t != s.templates.end()) {
        if (t->second) SceneManager::DestroyImmediate(t->second.get());
        s.templates.erase(t);
      }
      // erase returns the next position, so the loop advances here without using the removed
      // iterator. An entry whose template was already gone is counted as well.
      it = s.resourceTemplates.erase(it);
      ++freed;
    } else {
      ++it;
    }
  }
  return freed;
}

}  // namespace engine
