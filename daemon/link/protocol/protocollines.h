// Lines the protocol writes of a converter whose answer could not be used,
// one form each (%1, %2, %3 filled in where they are written: the port,
// the command, the bound in ms; %4 how late the answer began, in ms); the
// operator's page quotes them and its docs test reads them here.
#ifndef PORTVANE_PROTOCOLLINES_H
#define PORTVANE_PROTOCOLLINES_H

namespace protocolline {

constexpr char kBusyTooLong[] = "The converter on %1 answered %2 busy for more than %3 ms; taken as not answering";
constexpr char kTrickles[] = "The converter on %1 answered %2 too slowly (its answer trickles in, not whole %3 ms "
                             "after it was due); taken as not answering";
constexpr char kLate[] = "The converter on %1 answered %2 %4 ms late, past the %3 ms bound; taken as not answering";

} // namespace protocolline

#endif
