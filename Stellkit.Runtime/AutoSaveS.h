#pragma once
// Data assets whose marked fields persist between runs, one JSON file per object.
//
// A subclass lists its asset fields with ENGINE_DATA_ASSET as usual and marks the fields that
// persist with STELLKIT_RUNTIME_DATA, in declaration order:
//
//   class GameData : public Stellkit::AutoSaveS {
//     ENGINE_DATA_ASSET(GameData, Stellkit::AutoSaveS, useTutorial, playerLevel, levels)
//     STELLKIT_RUNTIME_DATA(useTutorial, playerLevel)
//     bool useTutorial = true;
//     int playerLevel = 0;
//     std::vector<std::string> levels;   // authored only, never saved
//   };
//
// The file is <data folder>/QuorSave/<savePath>.json: an indented JSON object with one member
// per marked field, in field order (enumerations as integers, lists of records as arrays of
// objects). A load overwrites exactly the members present in the file.
//
// Saves never leave a half-written file behind: the text goes to a temporary file next to the
// save, is flushed to disk and then renamed over the old one. A file that fails to load is
// copied aside (<file>.<time stamp>.corrupt) before anything can overwrite it; one that cannot
// be read at all (no rights, a folder in its place) is moved aside under that name. Either way
// the load writes one error line naming the file and where its content went.
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/DataAsset.h"
#include "engine/Reflection.h"

namespace Stellkit {

// One persisted field of an AutoSaveS: its name and typed access, without allocation.
class RuntimeData {
 public:
  template <class T>
  RuntimeData(const char* name, T& field)
      : name_(name), field_(&field), isEnum_(std::is_enum_v<T>), write_(&WriteImpl<T>), read_(&ReadImpl<T>) {}

  const char* name() const { return name_; }
  bool isEnum() const { return isEnum_; }
  engine::Json Write(engine::WriteContext& ctx) const { return write_(field_, ctx); }
  // Converts `value` to the field's type; assigns only when the whole conversion succeeded.
  void Read(const engine::Json& value, engine::ReadContext& ctx) const { read_(field_, value, ctx); }

 private:
  template <class T>
  static engine::Json WriteImpl(void* field, engine::WriteContext& ctx) {
    return engine::WriteValue(*static_cast<T*>(field), ctx);
  }
  template <class T>
  static void ReadImpl(void* field, const engine::Json& value, engine::ReadContext& ctx) {
    T converted{};
    const size_t before = ctx.errors ? ctx.errors->size() : 0;
    engine::ReadValue(value, converted, ctx);
    if (!ctx.errors || ctx.errors->size() == before) *static_cast<T*>(field) = std::move(converted);
  }

  const char* name_;
  void* field_;
  bool isEnum_;
  engine::Json (*write_)(void*, engine::WriteContext&);
  void (*read_)(void*, const engine::Json&, engine::ReadContext&);
};

class RuntimeDataVisitor {
 public:
  virtual ~RuntimeDataVisitor() = default;
  virtual void Visit(const RuntimeData& field) = 0;
  bool stopped = false;  // set by Visit to end the walk
};

class AutoSaveS : public engine::DataAsset {
  ENGINE_DATA_ASSET(AutoSaveS, engine::DataAsset, autoLoad, savePath)

  bool isLoaded = false;  // state of this process only; never part of the asset
  bool autoLoad = true;
  std::string savePath;

  ~AutoSaveS() override;

  virtual std::string fullSavePath() const;
  void OnEnable() override;
  void OnDisable() override;
  void OnValidate() override;
  virtual void Save();
  // Many changes in one frame (every coin of a payoff) cost one write: the save happens at the
  // end of the current frame, or at once outside a frame. A crash loses at most the changes of
  // the frame it happens in. A pause, a focus loss, a quit and disabling the asset write it
  // earlier; a Save in between takes the pending one along.
  void SaveAtFrameEnd();
  bool savePending() const { return savePending_; }
  // Writes every pending save now (the frame's end and the stop paths call it).
  static void SavePending();
  virtual void Load();
  virtual void OpenSaveFile();
  virtual void ClearSave();

  // The legacy location: the data folder itself, the bare base name.
  std::string legacySavePath() const;
  // Creates <data folder>/QuorSave (and missing parents); the library's start-up calls it.
  static void CreateSaveFolder();
  static std::filesystem::path SaveFolder();
  // Writes a file of the game's own beside the saves with the same all-or-nothing rule as
  // Save (a purchase's journal). False with `error` set when nothing was replaced.
  static bool WriteFileAtomically(const std::filesystem::path& target, const std::string& text, std::string& error);

  // The marked fields, in declaration order (STELLKIT_RUNTIME_DATA overrides it).
  virtual void VisitRuntimeData(RuntimeDataVisitor& visitor);

  // Saves that failed in this process (a read-only or full data folder), so that the program
  // can tell the player and report the run. Only the first failure of a run of them is logged;
  // a save that works again ends the run.
  static int failedSaves() { return failedSaves_; }

 private:
  bool savePending_ = false;
  static inline std::vector<AutoSaveS*> pending_;
  static inline int failedSaves_ = 0;
  static inline bool savesFailing_ = false;
};

}  // namespace Stellkit

#define STELLKIT_PP_RUNTIME_DATA(f) \
  if (v_.stopped) return;             \
  v_.Visit(::Stellkit::RuntimeData(#f, f));

// Marks the fields of an AutoSaveS subclass that are saved and loaded, in declaration order.
#define STELLKIT_RUNTIME_DATA(...)                                            \
  void VisitRuntimeData(::Stellkit::RuntimeDataVisitor& v_) override {       \
    Super::VisitRuntimeData(v_);                                              \
    ENGINE_PP_FOR_EACH(STELLKIT_PP_RUNTIME_DATA, __VA_ARGS__)                 \
  }                                                                           \
                                                                              \
 public:
