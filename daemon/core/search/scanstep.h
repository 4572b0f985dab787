// One port's turn in a search for a free slot, step by step: what is known
// of the port so far decides, from one table, the next thing the search
// does with it (pass it over, open it, identify its converter, take it)
// and what its schedule notes. The search does only the I/O a step names.
//
// The rule the table holds: a port a wrapper holds is passed over, and each
// port is tried once a scan. A search that follows a pause tries the ports
// that are due; a hot-plug scan every port no wrapper holds, and one whose
// pause still runs is taken only when the probe verdict on its history says
// so. No failure ends the search: a port whose converter gives no usable
// answer, or whose module type cannot be read, is closed and passed over
// (its pause runs from then on), and the ports after it get their turn in
// the same search. A converter whose hardware description on the box is
// missing or does not load waits, without a slot, until the description
// files change.
#ifndef PORTVANE_SCANSTEP_H
#define PORTVANE_SCANSTEP_H

namespace ScanStep {

enum class Opened { NotYet, No, Yes };
// Usable: the converter's module type was read (it may be one without a
// wrapper). NoModuleType: a usable answer that could not read it.
enum class Answer { NotYet, Fatal, NoModuleType, Usable };

struct Facts {
    // A wrapper holds the port.
    bool bound = false;
    // This scan tried the port already.
    bool tried = false;
    bool hotPlug = false;
    // The port's pause is over, or it is new.
    bool due = false;
    Opened opened = Opened::NotYet;
    Answer answer = Answer::NotYet;
    // A hardware description on the box is missing or did not load.
    bool boxFault = false;
    // The identified model has a wrapper.
    bool hasWrapper = false;
    // The probe verdict on the port's history takes the converter.
    bool take = false;
};

enum class Action {
    Pass,     // on to the next port
    Open,     // open the port
    Identify, // let the engine identify the converter
    Take,     // build the model's wrapper
};

// What the port's schedule notes.
enum class Note {
    None,
    NotOpened,  // a failure: the port did not open
    NoAnswer,   // a failure: no usable answer
    NoModuleType, // a failure: the module type could not be read
    TriedEarly, // probed before its pause ended, not taken
    Identified, // its model has no wrapper
    WaitsForBox, // cannot run until the description files change
};

struct Step {
    Action action = Action::Pass;
    Note note = Note::None;
    // Give the opened link up before passing on.
    bool closeLink = false;
};

Step Next(const Facts& facts);

}

#endif
