/*
 * Defines the shared name buffer, which starts out as "New_Scenery".
 */
#include "design/scenery_design_name.h"

char scenery_design_name[scenery_design_name_size] = "New_Scenery";
