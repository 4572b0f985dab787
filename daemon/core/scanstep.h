// One port's turn in a search for a free slot, step by step: what is known
// of the port so far decides, from one table, the next thing the search
// does with it (pass it over, open it, identify its converter, take it)
// and what its schedule notes. The search does only the I/O a step names.
//
// A fatal answer ends the search, whether its port was due or tried by a
// hot-plug scan before its pause ended; a port still in its pause is passed
// over in any other scan, so the ports after it get their turn then.
#ifndef PORTVANE_SCANSTEP_H
#define PORTVANE_SCANSTEP_H

namespace ScanStep {

enum class Opened { NotYet, No, Yes };
enum class Answer { NotYet, Fatal, Usable };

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
    TriedEarly, // probed before its pause ended, not taken
    Identified, // its model has no wrapper
    WaitsForBox, // cannot run until the description files change
};

struct Step {
    Action action = Action::Pass;
    Note note = Note::None;
    // Give the opened link up before passing on.
    bool closeLink = false;
    // No port after this one is tried in this scan.
    bool endsSearch = false;
};

Step Next(const Facts& facts);

}

#endif
