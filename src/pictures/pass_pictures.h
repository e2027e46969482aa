// The pictures of a pass list: one sky chart per pass and one map of the
// period, drawn from the very passes the list shows, sampled through the
// same satellite tracks (and so the same orbit model) that found them.
#pragma once

#include <string>
#include <vector>

#include "horizon/horizon_mask.h"
#include "passes/pass_search.h"
#include "passes/plan.h"
#include "pictures/pictures.h"

namespace vistrak {

// One pass of the list with the track that found it (not owned; it must
// outlive the call) and the name the list shows.
struct ListedPass {
    std::string satellite;
    const SkyTrack* track = nullptr;
    Pass pass;
};

struct PicturePlan {
    std::string folder;         // --svg DIR
    std::string station;        // the station's ID
    GroundPoint station_point;  // its latitude and EAST longitude, degrees
    PassWindow window;          // the period searched and its horizon
    bool local = false;         // times in the station's local time, as the list shows them
    double chart_step_s = 5.0;  // sky track: one point this often
    double map_step_s = 30.0;   // ground track: one point this often (at least)
    std::string model;          // the orbit model's name, said in every picture
    HorizonMask mask;           // the terrain's horizon of the list; empty: none
};

// What was written: the file names in the order written, and one line per
// failure (a file that could not be written, or a model failure while
// sampling a track; the picture is then drawn from the points before it).
struct PicturesWritten {
    std::vector<std::string> files;     // written, in the order made
    std::vector<std::string> problems;  // each once
    std::size_t charts_wanted = 0;      // sky charts the passes asked for
    std::size_t charts_written = 0;
    bool map_written = false;
};

// write_pass_pictures
//   Given:    plan     where and how; passes in the order the list shows
//   Returned: one sky chart per pass, named after the satellite and the
//             rise (sky_chart_file_name), and the map ground_map_file_name of
//             the window's start, written into plan.folder; a pass whose
//             chart name another pass already took gets "-2", "-3" before
//             ".svg". Nothing else in the folder is touched.
PicturesWritten write_pass_pictures(const PicturePlan& plan, const std::vector<ListedPass>& passes);

// write_list_pictures
//   Given:    folder   --svg DIR
//             plan     the passes the list has just shown, its station and period
//             local    times in the station's local time (as a text list
//                      with --local shows them; a JSON list's are UTC)
//   Returned: the pictures of write_pass_pictures() for plan.listed
PicturesWritten write_list_pictures(const std::string& folder, const PassPlan& plan, bool local);

// The scale the list shows its times in, at the moment utc_s: UTC, or with
// local the station's local time (its whole-hour correction, or the
// computer's time zone when the correction is auto, whose offset may
// differ from pass to pass across a change of summer time).
TimeScale station_time_scale(bool local, double utc_s);

// The sky chart record of one pass, its track sampled from rise to set every
// step_s seconds (and at the rise, the culmination and the set).
SkyPass sky_pass_of(const ListedPass& listed, const PicturePlan& plan, std::string& problem);

// The map record of one pass: one orbit of ground track from the rise, the
// part from rise to set, and the ground that sees the satellite at its
// culmination above the window's horizon.
MapPass map_pass_of(const ListedPass& listed, const PicturePlan& plan, std::string& problem);

}  // namespace vistrak
