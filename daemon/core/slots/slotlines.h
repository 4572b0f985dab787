// The lines the device slots write, one form each (%1, %2 filled in where
// they are written); the operator's page quotes them and its docs test
// reads them here.
#ifndef PORTVANE_SLOTLINES_H
#define PORTVANE_SLOTLINES_H

namespace slotline {

constexpr char kCountInitialized[] = "Rozo deviceCount initialized to 0.";
// The count after a change.
constexpr char kCount[] = "Rozo deviceCount %1";
// The 0-based slot a scan passes over, or where it ends for want of a
// converter.
constexpr char kOccupied[] = "Slot %1 occupied";
constexpr char kNoneFound[] = "No mini found for pos %1";
// The 0-based slot and its config id.
constexpr char kAdded[] = "Rozo %1 added with config id %2";
constexpr char kLeft[] = "Rozo %1 (configid %2) left";
constexpr char kStrange[] = "Strange: Handler disappeared that wasn't in the list!";
// The slots a stop could not free (1-based), and why: one of the two
// below.
constexpr char kNotFreed[] = "Slots %1 not freed in config 0 at the stop (they show their converters until "
                             "Portvane runs again): %2";
constexpr char kNotFreedNoWrites[] = "the box's store takes no writes";
constexpr char kNotFreedUnreachable[] = "the box's store cannot be reached";
// The slots a stop freed in one write the box's store did not answer.
constexpr char kFreedUnanswered[] = "Slots %1 freed in config 0 at the stop, but the box's store did not answer: "
                                    "they show their converters until it takes the writes";

// Every form above but kNotFreed, which gives reasons: a new line goes in
// here as well.
constexpr const char* kForms[] = {kCountInitialized, kCount, kOccupied, kNoneFound, kAdded, kLeft, kStrange,
                                  kFreedUnanswered};

} // namespace slotline

#endif
