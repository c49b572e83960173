#pragma once
// Helpers of the machine-direction map and the crane view that are not
// workspace methods: the harvest time of a stem as the tables show it, and
// the names of the layers the views draw.
#include <string>
#include <string_view>

namespace quorvik {

// The arrows of the machine-direction map: the drive from the previous
// machine point, the stem number, the heading and the boom.
inline constexpr const char* serMachineDir = "serMachineDir";
// The crane chart chartKranPos: its circles (reach, machine, crane tip) and
// its arrows (heading, boom), in its own axes around the machine.
inline constexpr const char* serKranPosCircles = "chartKranPos.circles";
inline constexpr const char* serKranPosArrows = "chartKranPos.arrows";

// Date ("2023-05-04") and time ("10:15:30") of a stem's HarvestDate text.
struct THarvestTime {
  std::string date;
  std::string time;
};

// HarvestDate read as year-month-day hours:minutes:seconds (a "T" counts as
// a blank). When the text ends in a zone offset ("+02:00"), the hour digit
// before its colon is added as hours, as the machines' local time. A text
// without an offset is shown as it is; a text too short or not a date-time
// gives its first ten characters as the date and the rest as the time.
THarvestTime harvestDateTime(std::string_view harvDate);

}  // namespace quorvik
