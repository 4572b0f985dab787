// The lines the device slots write, one form each (%1, %2 filled in where
// they are written); the operator's page quotes them and its docs test
// reads them here.
#ifndef PORTVANE_SLOTLINES_H
#define PORTVANE_SLOTLINES_H

namespace slotline {

// The lines without reasons, each declared once here: its name and its
// form. kForms below lists them from the same declarations.
//   kCount            the count after a change
//   kOccupied         the 0-based slot a scan passes over
//   kNoneFound        the 0-based slot where a scan ends for want of a
//                     converter, no converter being looked at
//   kAdded, kLeft     the 0-based slot and its config id
//   kFreedUnanswered  the slots a stop freed in one write the box's store
//                     did not answer
#define PORTVANE_SLOT_LINES(LINE)                                                                        \
    LINE(kCountInitialized, "Rozo deviceCount initialized to 0.")                                        \
    LINE(kCount, "Rozo deviceCount %1")                                                                  \
    LINE(kOccupied, "Slot %1 occupied")                                                                  \
    LINE(kNoneFound, "No mini found for pos %1")                                                         \
    LINE(kAdded, "Rozo %1 added with config id %2")                                                      \
    LINE(kLeft, "Rozo %1 (configid %2) left")                                                            \
    LINE(kStrange, "Strange: Handler disappeared that wasn't in the list!")                              \
    LINE(kFreedUnanswered, "Slots %1 freed in config 0 at the stop, but the box's store did not answer: " \
                           "they show their converters until it takes the writes")

#define PORTVANE_SLOT_LINE_DECLARED(name, form) constexpr char name[] = form;
PORTVANE_SLOT_LINES(PORTVANE_SLOT_LINE_DECLARED)
#undef PORTVANE_SLOT_LINE_DECLARED

// Every line declared above.
#define PORTVANE_SLOT_LINE_LISTED(name, form) name,
constexpr const char* kForms[] = {PORTVANE_SLOT_LINES(PORTVANE_SLOT_LINE_LISTED)};
#undef PORTVANE_SLOT_LINE_LISTED
#undef PORTVANE_SLOT_LINES

// The slots a stop could not free (1-based), and why: one of the two
// reasons below. The docs test reads it with its reasons, apart from
// kForms.
constexpr char kNotFreed[] = "Slots %1 not freed in config 0 at the stop (they show their converters until "
                             "Portvane runs again): %2";
constexpr char kNotFreedNoWrites[] = "the box's store takes no writes";
constexpr char kNotFreedUnreachable[] = "the box's store cannot be reached";

// The id names of config 0's values Portvane keeps that another client set
// and Portvane put back (PutBackLine); the lines held before it follow as
// the loss lines' do (kLossLineUnsaid).
constexpr char kPutBack[] = "Config 0: %1 set by another client, but Portvane keeps them: put back to what it holds";

} // namespace slotline

#endif
