// Which settings a write of a ROI scaler's setting moves, found by running
// the model's decisions: each write (every item of a choice, a few values
// of a number or a text) on a converter held in memory, from a new
// converter, from the free selection, from the free selection with the
// variable fit and, on the models that choose them by parameters of their
// own, from the fixed aspect and the fixed size, each left to settle; the
// other settings whose published values it changed.
#ifndef PORTVANE_PANELDOC_MOVES_H
#define PORTVANE_PANELDOC_MOVES_H

#include <string>
#include <vector>

#include "roiscaler/model/models.h"
#include "tovikconfig/paramtypes.h"

class DescriptorTable;

struct MovedSetting {
    std::string idName;
    // The item it takes, as "0 (Auto)", when it is a choice that takes the
    // same item wherever the write moves it; empty otherwise (a number
    // follows the region, the raster or what the converter stored).
    std::string to;

    bool operator==(const MovedSetting& o) const { return idName == o.idName && to == o.to; }
};

struct MoveRow {
    eParam_t param;
    // The write: "`eParamID_CfgOutMode` 0 (Auto)" for an item of a choice
    // ("5 to 15" for items next to each other that move the same), the
    // parameter alone for a number or a text.
    std::string write;
    std::vector<MovedSetting> moves;
};

// The model's writes that move another setting, in the table's order (a
// choice's items in theirs). The region texts follow the region they show
// and are not listed as moved.
std::vector<MoveRow> RoiMoves(const roiscaler::RoiModel& model, const DescriptorTable& table);

#endif
