// The navaid list of a scenery from the world navaid database. The database
// is text: three header lines, then one station a line, "type latitude
// longitude elevation frequency range heading identifier". VOR, ILS and DME
// frequencies are stored in hundredths of a megahertz, NDB frequencies in
// kilohertz as they are shown.
#include "design/navaid_builder.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "scene/scenery_text.h"

namespace {

// Copies the stations of a scenery's area out of the database text into tab-separated rows.
// build_navaids reads the database whole and walks it line by line; parse_station splits a line
// into a station whose identifier still points into that text, so the text has to stay alive and
// unchanged during the walk. Lines that fail to parse, lie outside the bounds or are overlong are
// skipped and the walk goes on. Success is reported after the commit of the output has succeeded.
constexpr const char* database_path = "tools\\earth_nav.dat";
constexpr int database_header_lines = 3;
// Database lines, terminator excluded.
constexpr size_t max_database_line = 2559;
// Record types of stations; only four of them are written.
constexpr int first_station_type = 2, last_station_type = 19;
constexpr int type_ndb = 2, type_vor = 3, type_localizer = 4, type_dme = 12;

struct station {
  int32_t type = 0;
  float latitude = 0, longitude = 0, elevation = 0, frequency = 0, range = 0, heading = 0;
  std::string_view identifier;
};

// Takes the fields in file order, since next_scenery_word moves `rest` on past the word it hands
// out. A blank or short line, or a word that is no number, gives false; the station may then be
// partly filled, so the caller must drop it.
bool parse_station(std::string_view line, station* s) {
  std::string_view rest = line;
  if (!parse_scenery_int(next_scenery_word(&rest), &s->type)) return false;
  for (float* value : {&s->latitude, &s->longitude, &s->elevation, &s->frequency, &s->range, &s->heading})
    if (!parse_scenery_float(next_scenery_word(&rest), value)) return false;
  s->identifier = next_scenery_word(&rest);
  return !s->identifier.empty();
}

}  // namespace

bool build_navaids(const char* scenery, float west, float south, float east, float north) {
  std::string folder, path, text;
  if (!scenery || !join_in_folder("scenery", scenery, folder) || !join_in_folder(folder, "navaids.txt", path))
    return false;
  // Read before the output is opened, so a missing database leaves the scenery's present table
  // alone.
  if (!fs_read_whole_file(database_path, text)) return false;
  fs_atomic_file out;
  if (!out.open(path)) {
    g_app.log_message("Could not write %s", path.c_str());
    return false;
  }
  FILE* f = out.file();
  std::fputs("// Trallis - NavAids File \n// \n// Type\tName\tFreq\tEast\tNorth\tHdg\tRange \n"
             "// ----\t----\t----\t----\t-----\t---\t----- \n\n",
             f);
  scenery_line_cursor lines(text);
  lines.set_limit(max_database_line);
  std::string_view line;
  bool too_long = false;
  while (lines.next(&line, &too_long)) {
    if (lines.number() <= database_header_lines) continue;
    if (too_long) {
      g_app.log_message("Skipped %s line %d: longer than %d characters", database_path, lines.number(),
                        static_cast<int>(max_database_line));
      continue;
    }
    station s;
    // Type 5, for example, passes this test but matches no branch below, so it writes no row.
    if (!parse_station(line, &s) || s.type < first_station_type || s.type > last_station_type) continue;
    if (!(west < s.longitude && s.longitude < east && south < s.latitude && s.latitude < north)) continue;
    if (s.identifier.size() >= navaid_name_size) {
      g_app.log_message("Skipped %s line %d: an identifier longer than %d characters", database_path, lines.number(),
                        navaid_name_size - 1);
      continue;
    }
    // The view has no terminator of its own, which %s needs.
    const std::string id(s.identifier);
    // A VOR stored as 11030 becomes 110.30, while an NDB stored as 350 stays 350.00.
    if (s.type == type_ndb)
      std::fprintf(f, "ADF\t%s\t%5.2f\t%8.6f\t%8.6f\t0\t100000\n", id.c_str(), s.frequency, s.longitude, s.latitude);
    else if (s.type == type_vor)
      std::fprintf(f, "VOR\t%s\t%5.2f\t%8.6f\t%8.6f\t0\t100000\n", id.c_str(), s.frequency * 0.01f, s.longitude,
                   s.latitude);
    else if (s.type == type_localizer || s.type == type_dme)
      std::fprintf(f, "ILS\t%s\t%5.2f\t%8.6f\t%8.6f\t%5.2f\t100000\n", id.c_str(), s.frequency * 0.01f, s.longitude,
                   s.latitude, s.heading);
  }
  if (out.commit()) return true;
  g_app.log_message("Could not write %s", path.c_str());
  return false;
}
