#pragma once
// A weapon emplacement standing in a scenery: a frame that owns one weapon
// hung under it, picks its own targets among the vehicles and fires at
// them. The scene's hit tests add damage and break it.
#include <cstdint>

#include "platform/result.h"
#include "scene_graph/frame.h"

struct weapon;
// Inside the class the member is called `weapon`.
using weapon_record = weapon;

class ground_weapon : public frame {
 public:
  // Clock (ms) before which a guided site neither searches nor fires, and
  // of the next allowed shot.
  int32_t next_search_ms = 0;
  int32_t next_shot_ms = 0;
  // Null when its allocation or its loading failed.
  weapon_record* weapon = nullptr;

  ground_weapon();
  ~ground_weapon() override;
  // Builds the weapon named by the object name cut at ".wpn"; a scenery's
  // own weapons folder comes first. A failed load leaves an empty frame.
  void load(const char* object_name);
  // Destroyed: the weapon stops for good and the broken model (when the
  // weapon's folder has one) replaces the intact ones.
  void set_broken();
  void release() override;
  void render() override;
  void update() override;
};

hresult create_ground_weapon(frame* parent, ground_weapon** out);
