/*
 * Keeps the process-wide list of type descriptions and turns JSON values into C++ values for the
 * field codecs. The readers check the kind of the value and, if it does not fit, report through
 * ReadContext::Error and return instead of throwing, so one load can collect several messages.
 * ReadQuat and ReadColor hand arrays on to ReadVecN. Error puts the file and the member path built
 * by Where in front of the message.
 */
#include "engine/Reflection.h"

#include <cmath>
#include <mutex>

#include "engine/Format.h"
#include "engine/Transform.h"

namespace engine {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<const TypeInfo*> types;
};
// A function-local static is built on the first call, so registrations made by static initialisers
// in other source files work in whatever order those files start up.
Registry& R() {
  static Registry r;
  return r;
}

}  // namespace

// Stores the pointer, not a copy, so the info has to stay alive. Only the same pointer counts as a
// duplicate; of two infos with one name, Find gives the one registered first.
void TypeRegistry::Register(const TypeInfo* info) {
  std::lock_guard lock(R().mutex);
  for (const TypeInfo* t : R().types)
    if (t == info) return;
  R().types.push_back(info);
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  std::lock_guard lock(R().mutex);
  for (const TypeInfo* t : R().types)
    if (t->name == name) return t;
  // Accept a namespace-qualified name too ("Project::Zarnick::Gate" or "Project.Zarnick.Gate").
  size_t cut = name.find_last_of(":.");
  // In "Project::Zarnick::Gate" the last separator is the colon just before "Gate", so cut + 1
  // starts the short name. The full name was tried first, so an exact match wins.
  if (cut != std::string_view::npos) {
    std::string_view shortName = name.substr(cut + 1);
    for (const TypeInfo* t : R().types)
      if (t->name == shortName) return t;
  }
  return nullptr;
}

// Returns a copy, so the caller can loop over it without the lock; later registrations do not show
// up in it.
std::vector<const TypeInfo*> TypeRegistry::All() {
  std::lock_guard lock(R().mutex);
  return R().types;
}

// Joins names with dots but attaches indices directly: doors, [2], speed becomes doors[2].speed.
std::string ReadContext::Where() const {
  std::string w;
  for (const auto& p : path) {
    if (!w.empty() && !p.starts_with("[")) w += '.';
    w += p;
  }
  return w;
}

void ReadContext::Error(const std::string& message) {
  std::string line = file.empty() ? std::string() : file + ": ";
  std::string where = Where();
  if (!where.empty()) line += where + ": ";
  line += message;
  if (errors) errors->push_back(std::move(line));
}

std::vector<std::string> SplitEnumNames(const char* list) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = list;; ++p) {
    // The terminator is handled like a comma so that the last name is stored before the loop ends.
    // "Shut, Open" gives Shut at index 0 and Open at index 1; an empty list gives one empty
    // string.
    if (*p == ',' || *p == '\0') {
      size_t a = cur.find_first_not_of(" \t\n");
      size_t b = cur.find_last_not_of(" \t\n");
      out.push_back(a == std::string::npos ? std::string() : cur.substr(a, b - a + 1));
      cur.clear();
      if (*p == '\0') break;
    } else {
      cur += *p;
    }
  }
  return out;
}

void ReadFloat(const Json& j, double& out, ReadContext& ctx) {
  if (j.is_number()) {
    double d = j.get<double>();
    if (!std::isfinite(d)) {
      ctx.Error("expected a finite number");
      return;
    }
    out = d;
  } else {
    ctx.Error("expected a number");
  }
}

void ReadInteger(const Json& j, int64_t& out, int64_t lo, int64_t hi, ReadContext& ctx) {
  if (j.is_number_integer()) {
    // An unsigned value above INT64_MAX is capped before the range test, since a plain conversion
    // would wrap it to a negative number.
    int64_t v = j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : j.get<int64_t>();
    if (v < lo || v > hi) {
      ctx.Error("number out of range");
      return;
    }
    out = v;
  } else if (j.is_number_float()) {
    double d = j.get<double>();
    // A float is accepted if it has no fraction: 3.0 is read as 3, while 3.5 differs from its
    // truncated value and is refused.
    if (!std::isfinite(d) || d != std::trunc(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi)) {
      ctx.Error("expected a whole number");
      return;
    }
    out = static_cast<int64_t>(d);
  } else {
    ctx.Error("expected a whole number");
  }
}

void ReadVecN(const Json& j, float* out, int n, ReadContext& ctx) {
  static const char* names[] = {"x", "y", "z", "w"};
  // Works on a copy so that a bad component leaves out untouched. The copy starts from the current
  // values because the object form may name only some of them: {"y": 5} read over 1, 2, 3 gives 1,
  // 5, 3. The fixed arrays limit n to 4.
  float tmp[4] = {out[0], n > 1 ? out[1] : 0, n > 2 ? out[2] : 0, n > 3 ? out[3] : 0};
  if (j.is_array()) {
    if (static_cast<int>(j.size()) != n) {
      ctx.Error("expected " + std::to_string(n) + " numbers");
      return;
    }
    for (int i = 0; i < n; ++i) {
      if (!j[static_cast<size_t>(i)].is_number()) {
        ctx.Error("expected " + std::to_string(n) + " numbers");
        return;
      }
      tmp[i] = j[static_cast<size_t>(i)].get<float>();
    }
  } else if (j.is_object()) {
    for (int i = 0; i < n; ++i) {
      auto it = j.find(names[i]);
      if (it == j.end()) continue;
      if (!it->is_number()) {
        ctx.Error(std::string("member ") + names[i] + " must be a number");
        return;
      }
      tmp[i] = it->get<float>();
    }
  } else {
    ctx.Error("expected an array of " + std::to_string(n) + " numbers");
    return;
  }
  for (int i = 0; i < n; ++i) out[i] = tmp[i];
}

void ReadQuat(const Json& j, glm::quat& out, ReadContext& ctx) {
  // Three numbers are Euler angles in degrees; four are x, y, z, w.
  if (j.is_array() && j.size() == 3) {
    glm::vec3 e(0.0f);
    ReadVecN(j, &e.x, 3, ctx);
    out = QuatFromEuler(e);
  } else if (j.is_array() && j.size() == 4) {
    float v[4] = {0, 0, 0, 1};
    ReadVecN(j, v, 4, ctx);
    // The glm constructor takes w first, while the JSON order has it last.
    out = glm::quat(v[3], v[0], v[1], v[2]);
  } else {
    ctx.Error("expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
  }
}

void ReadColor(const Json& j, Color& out, ReadContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 6 && s.size() != 8) {
      ctx.Error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
      return;
    }
    unsigned v = 0;
    for (char c : s) {
      int d = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) {
        ctx.Error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        return;
      }
      // Each digit moves the earlier ones up four bits, so eight digits just fill 32 bits:
      // "FF800040" ends with red FF in the top byte and alpha 40 in the lowest.
      v = v * 16 + static_cast<unsigned>(d);
    }
    if (s.size() == 6) out = Color::FromHex(v);
    else out = Color(((v >> 24) & 0xff) / 255.0f, ((v >> 16) & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f, (v & 0xff) / 255.0f);
    return;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float v[4] = {out.r, out.g, out.b, 1.0f};
    ReadVecN(j, v, static_cast<int>(j.size()), ctx);
    out = Color(v[0], v[1], v[2], j.size() == 4 ? v[3] : 1.0f);
    return;
  }
  ctx.Error("expected a colour \"#RRGGBB\" or [r, g, b, a]");
}

void ReadEnumValue(const Json& j, int64_t& out, const std::vector<std::string>* names, ReadContext& ctx) {
  if (j.is_number_integer()) {
    out = j.get<int64_t>();
    return;
  }
  if (j.is_string() && names) {
    const std::string s = j.get<std::string>();
    for (size_t i = 0; i < names->size(); ++i)
      if ((*names)[i] == s) {
        // The position in the list is the value, so the names must stand in enumerator order,
        // counting from 0 without gaps.
        out = static_cast<int64_t>(i);
        return;
      }
    ctx.Error("unknown value \"" + s + "\"");
    return;
  }
  ctx.Error(names ? "expected a whole number or a value name" : "expected a whole number");
}

}  // namespace engine
