// Lines the device factory writes of a port whose converter comes back or
// goes away, one form each (%1, %2 filled in where they are written); the
// operator's page quotes them and its docs test reads them here.
#ifndef PORTVANE_DEVICEFACTORYLINES_H
#define PORTVANE_DEVICEFACTORYLINES_H

namespace factoryline {

// Each line declared once here: its name and its form. kForms below lists
// them from the same declarations.
//   kTakenAgain, kAnswersAgain      the port, and the probes since it went
//                                   out that did not take its converter
//   kTakenAtFirst, kAnswersAtFirst  the port, the first probe taking it
//   kUnplugged                      the port whose converter went with its
//                                   node
//   kWaitsForSlot                   the port, and the number of slots, all
//                                   taken
//   kLeftOutAnswering               the port, why (busy or slow), and the
//                                   pause in s
//   kSlotCameFree                   the port that waited for a slot
#define PORTVANE_FACTORY_LINES(LINE)                                                                       \
    LINE(kTakenAgain, "The converter on %1 is taken again after %2 further probes")                       \
    LINE(kTakenAtFirst, "The converter on %1 is taken again at its first probe")                          \
    LINE(kAnswersAgain, "The converter on %1 answers again after %2 further probes; its model has no wrapper") \
    LINE(kAnswersAtFirst, "The converter on %1 answers again at its first probe; its model has no wrapper") \
    LINE(kUnplugged, "The converter on %1 was unplugged; one plugged in there is taken as a new one")        \
    LINE(kLeftOutAnswering, "The converter on %1 is left out (%2); probing it again every %3 s until it answers in time") \
    LINE(kWaitsForSlot, "The converter on %1 waits for a slot: all %2 are taken; it is probed when one is free") \
    LINE(kSlotCameFree, "The converter on %1, which waited for a slot, is taken in one that came free")

// Why a converter that answers, but not in time, is left out (%1 the
// bound in ms; for kWhyLate %1 how late its answer began, %2 the bound).
constexpr char kWhyBusy[] = "it answers busy for more than %1 ms";
constexpr char kWhySlow[] = "its answers trickle in too slowly to be used";
constexpr char kWhyLate[] = "it answers %1 ms late, past the %2 ms bound";

#define PORTVANE_FACTORY_LINE_DECLARED(name, form) constexpr char name[] = form;
PORTVANE_FACTORY_LINES(PORTVANE_FACTORY_LINE_DECLARED)
#undef PORTVANE_FACTORY_LINE_DECLARED

// Every line declared above.
#define PORTVANE_FACTORY_LINE_LISTED(name, form) name,
constexpr const char* kForms[] = {PORTVANE_FACTORY_LINES(PORTVANE_FACTORY_LINE_LISTED)};
#undef PORTVANE_FACTORY_LINE_LISTED
#undef PORTVANE_FACTORY_LINES

} // namespace factoryline

#endif
