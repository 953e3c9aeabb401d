#pragma once
// The scenery designer's working scenery name: the folder of the scenery
// being created, which the new-scenery area map looks up in the scenery
// index. The "Scenery Design" page copies the loaded scenery's name here
// when it opens that map.
constexpr int scenery_design_name_size = 40;  // 39 characters and the terminator
extern char scenery_design_name[scenery_design_name_size];
