#include "AutoSaveS.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace fs = std::filesystem;
using engine::Json;
using engine::Log;

namespace Stellkit {

ENGINE_REGISTER_TYPE(AutoSaveS)

namespace {

bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::optional<std::string> ReadWhole(const fs::path& p, std::string& error) {
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    error = "read failed";
    return std::nullopt;
  }
  return ss.str();
}

// The temporary file of one save: "<file>.<pid>-<n>-<random>.tmp", beside the file. A name of
// its own per save, so that two processes saving the same file at once never write into each
// other's temporary file.
fs::path TempName(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  char tail[64];
  std::snprintf(tail, sizeof tail, ".%ld-%u-%08x.tmp", static_cast<long>(::getpid()), counter.fetch_add(1), salt);
  return target.string() + tail;
}

// The process that made a temporary file of a target by that name (`prefix` is the target's
// file name and a dot); 0 when it is not one.
long TempOwner(std::string_view prefix, std::string_view name) {
  if (!name.starts_with(prefix) || !name.ends_with(".tmp")) return 0;
  const std::string middle(name.substr(prefix.size(), name.size() - prefix.size() - 4));
  if (middle.empty() || middle.find_first_not_of("0123456789-abcdef") != std::string::npos) return 0;
  return std::strtol(middle.c_str(), nullptr, 10);
}

// Temporary files left by a crash (of this file, by processes no longer running; and the older
// single "<file>.tmp"): a save cleans them up. Those of a running process may be in use. `dir`
// is the folder, open already for the save's own flush: one listing of it does it all.
void RemoveStaleTemps(const fs::path& target, int dir) {
  const int listing = ::dup(dir);
  DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!d) {
    if (listing >= 0) ::close(listing);
    return;
  }
  const std::string prefix = target.filename().string() + ".", legacy = prefix + "tmp";
  while (const dirent* entry = ::readdir(d)) {
    const char* name = entry->d_name;
    if (legacy == name) {
      ::unlinkat(dir, name, 0);
      continue;
    }
    const long owner = TempOwner(prefix, name);
    if (owner > 0 && owner != ::getpid() && ::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH) ::unlinkat(dir, name, 0);
  }
  ::closedir(d);
}

// Writes `text` to a temporary file beside `target`, flushes it to the disk and renames it over
// `target`, so that a crash or a full disk leaves either the old file or the new one, whole.
// The temporary file is made new (O_EXCL) and never through a link (O_NOFOLLOW): a link planted
// at its name cannot redirect the write, and the rename replaces a link at `target` itself
// rather than what it points to.
bool WriteAtomically(const fs::path& target, const std::string& text, std::string& error) {
  fs::path temp;
  auto fail = [&](const char* step) {
    error = std::string(step) + ": " + std::strerror(errno);
    if (!temp.empty()) ::unlink(temp.c_str());
    return false;
  };
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    temp = TempName(target);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int saved = errno;
    temp.clear();  // not ours: never unlinked
    errno = saved;
    return fail("open");
  }
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      int saved = errno;
      ::close(fd);
      errno = saved;
      return fail("write");
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return fail("flush");
  }
  if (::close(fd) != 0) return fail("close");
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail("rename");
  // Make the rename itself durable; a failure here no longer risks the data.
  if (int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    RemoveStaleTemps(target, dir);
    ::close(dir);
  } else {
    ::unlink((target.string() + ".tmp").c_str());  // a folder that cannot be listed: the older name at least
  }
  return true;
}

std::string TimeStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &utc);
  return buf;
}

fs::path AsideName(const fs::path& source) {
  std::error_code ec;
  fs::path aside = source.string() + "." + TimeStamp() + ".corrupt";
  for (int i = 1; fs::exists(fs::symlink_status(aside, ec)); ++i)
    aside = source.string() + "." + TimeStamp() + "-" + std::to_string(i) + ".corrupt";
  return aside;
}

// Copies a file that failed to load next to itself, unless an identical copy is already there
// (the same bad file is loaded more than once per run, and again on the next start). Returns
// the note for the load's error line.
std::string KeepAside(const fs::path& source, const std::string& text) {
  const std::string prefix = source.filename().string() + ".";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(source.parent_path(), ec)) {
    const std::string n = entry.path().filename().string();
    if (!n.starts_with(prefix) || !n.ends_with(".corrupt")) continue;
    std::string ignored;
    if (auto other = ReadWhole(entry.path(), ignored); other && *other == text) return " (kept as " + entry.path().string() + ")";
  }
  const fs::path copy = AsideName(source);
  std::string error;
  if (WriteAtomically(copy, text, error)) return " (kept as " + copy.string() + ")";
  return " (could not keep it aside: " + error + ")";
}

// What cannot be read (no rights, a folder in the file's place) is moved aside whole, so that
// the next save neither replaces it nor fails on it.
std::string MoveAside(const fs::path& source) {
  const fs::path aside = AsideName(source);
  std::error_code ec;
  fs::rename(source, aside, ec);
  if (ec) return " (could not move it aside: " + ec.message() + ")";
  return " (moved to " + aside.string() + ")";
}

class Collect final : public RuntimeDataVisitor {
 public:
  void Visit(const RuntimeData& field) override { out[field.name()] = field.Write(ctx); }
  Json out = Json::object();
  engine::WriteContext ctx;
};

class Merge final : public RuntimeDataVisitor {
 public:
  Merge(const Json& doc, const fs::path& source, const AutoSaveS* owner) : doc_(doc), owner_(owner) {
    ctx_.file = source.string();
    ctx_.errors = &errors;
    ctx_.reportUnknownMembers = false;  // records keep what they know, as the object does
  }
  void Visit(const RuntimeData& field) override {
    auto it = doc_.find(field.name());
    if (it == doc_.end()) return;
    const std::string name = field.name();
    if (it->is_structured()) Log::Info("jToken:" + name, owner_);
    else if (field.isEnum()) Log::Info("IsEnum:" + name, owner_);
    else Log::Info("other:" + name, owner_);
    engine::ReadContext::Scope scope(ctx_, name);
    field.Read(*it, ctx_);
    if (!errors.empty()) stopped = true;
  }
  std::vector<std::string> errors;

 private:
  const Json& doc_;
  const AutoSaveS* owner_;
  engine::ReadContext ctx_;
};

}  // namespace

bool AutoSaveS::WriteFileAtomically(const fs::path& target, const std::string& text, std::string& error) {
  return WriteAtomically(target, text, error);
}

fs::path AutoSaveS::SaveFolder() { return fs::path(engine::Application::persistentDataPath().string() + "/QuorSave"); }

void AutoSaveS::CreateSaveFolder() {
  std::error_code ec;
  fs::create_directories(SaveFolder(), ec);
  if (ec) Log::Error("Could not create the save folder " + SaveFolder().string() + ": " + ec.message());
}

std::string AutoSaveS::fullSavePath() const {
  return engine::Application::persistentDataPath().string() + "/QuorSave/" + savePath + ".json";
}

std::string AutoSaveS::legacySavePath() const { return engine::Application::persistentDataPath().string() + "/" + savePath; }

void AutoSaveS::OnEnable() {
  if (autoLoad && !isLoaded) Load();
}

void AutoSaveS::OnDisable() {
  if (savePending_) Save();
}

AutoSaveS::~AutoSaveS() {
  // Written by OnDisable when the asset was unloaded; only the entry is left to drop here.
  std::erase(pending_, this);
}

void AutoSaveS::SaveAtFrameEnd() {
  if (!engine::Engine::InFrame()) {
    Save();
    return;
  }
  static const bool hooked [[maybe_unused]] = [] {
    // First at the frame's end, before a host's pacing sleep.
    engine::Engine::AddStageHook(engine::FrameStage::EndOfFrame, &AutoSaveS::SavePending, -1000);
    engine::Application::pauseChanged().AddListener(nullptr, [](void*, bool paused) {
      if (paused) SavePending();
    });
    engine::Application::focusChanged().AddListener(nullptr, [](void*, bool focused) {
      if (!focused) SavePending();
    });
    engine::Application::quitting().AddListener(nullptr, [](void*) { SavePending(); });
    return true;
  }();
  if (savePending_) return;
  savePending_ = true;
  pending_.push_back(this);
}

void AutoSaveS::SavePending() {
  if (pending_.empty()) return;
  // Swapped out first: a save's log line may reach code that asks for another one.
  std::vector<AutoSaveS*> due;
  due.swap(pending_);
  for (AutoSaveS* s : due)
    if (s->savePending_) s->Save();
  if (pending_.empty()) {
    due.clear();
    pending_.swap(due);  // keeps the storage: a steady payoff allocates nothing here
  }
}

void AutoSaveS::OnValidate() {
  if (savePath.find_first_not_of(" \t\r\n\f\v") == std::string::npos) Log::Warning("Please set savepath!:" + name, this);
}

void AutoSaveS::VisitRuntimeData(RuntimeDataVisitor&) {}

void AutoSaveS::Save() {
  savePending_ = false;  // this write takes every change made so far
  Collect collect;
  VisitRuntimeData(collect);
  const std::string text = collect.out.dump(2, ' ', false, Json::error_handler_t::replace);
  const fs::path file = fullSavePath();
  std::string error;
  if (!WriteAtomically(file, text, error)) {
    // The values stay in memory and go out with the next save.
    ++failedSaves_;
    if (!savesFailing_) Log::Error(name + ":Save:" + file.string() + ": " + error, this);
    savesFailing_ = true;
    return;
  }
  savesFailing_ = false;
  // Only now is the legacy file redundant.
  const fs::path legacy = legacySavePath();
  if (IsFile(legacy)) {
    std::error_code ec;
    fs::remove(legacy, ec);
  }
}

void AutoSaveS::Load() {
  isLoaded = true;
  std::string text;
  fs::path source;
  bool reported = false;  // a damaged file has had its one line already
  const fs::path file = fullSavePath();
  for (const fs::path& candidate : {file, fs::path(legacySavePath())}) {
    std::error_code ec;
    const auto status = fs::status(candidate, ec);
    if (!text.empty() || !fs::exists(status)) continue;
    if (!fs::is_regular_file(status)) {
      // The legacy name is a bare name in the data folder and may well be someone's folder.
      if (candidate == file) {
        Log::Error(name + ":Load:" + candidate.string() + ": not a file" + MoveAside(candidate), this);
        reported = true;
      }
      continue;
    }
    std::string error;
    auto content = ReadWhole(candidate, error);
    if (!content) {
      Log::Error(name + ":Load:" + candidate.string() + ": " + error + MoveAside(candidate), this);
      return;
    }
    text = std::move(*content);
    source = candidate;
  }
  if (text.empty()) {
    if (!reported) Log::Warning("Can Not Found Save:" + savePath, this);
    return;
  }

  std::string_view body = text;
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  Json doc;
  std::string parseError;
  try {
    doc = Json::parse(body);
    if (!doc.is_object()) parseError = "expected a JSON object";
  } catch (const Json::exception& e) {
    parseError = e.what();
  }
  if (!parseError.empty()) {
    Log::Error(name + ":Load:" + source.string() + ": " + parseError + KeepAside(source, text), this);
    return;
  }

  Merge merge(doc, source, this);
  VisitRuntimeData(merge);
  if (!merge.errors.empty()) {
    std::string line = name + ":Load:" + merge.errors.front();
    for (size_t i = 1; i < merge.errors.size(); ++i) line += "; " + merge.errors[i];
    Log::Error(line + KeepAside(source, text), this);
  }
}

void AutoSaveS::ClearSave() {
  const fs::path file = fullSavePath();
  if (IsFile(file)) {
    std::error_code ec;
    fs::remove(file, ec);
  }
}

void AutoSaveS::OpenSaveFile() {
  const std::string file = fullSavePath();
  if (IsFile(file)) engine::Application::OpenURL(file);
  else Log::Warning(name + ":file not exist:" + file, this);
}

}  // namespace Stellkit
