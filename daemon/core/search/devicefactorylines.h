// Lines the device factory writes of a port whose converter comes back or
// goes away, one form each (%1, %2 filled in where they are written); the
// operator's page quotes them and its docs test reads them here.
#ifndef PORTVANE_DEVICEFACTORYLINES_H
#define PORTVANE_DEVICEFACTORYLINES_H

namespace factoryline {

// The port, and the probes since it went out that did not take its
// converter; the first probe's lines for none.
constexpr char kTakenAgain[] = "The converter on %1 is taken again after %2 further probes";
constexpr char kTakenAtFirst[] = "The converter on %1 is taken again at its first probe";
constexpr char kAnswersAgain[] = "The converter on %1 answers again after %2 further probes; its model has no wrapper";
constexpr char kAnswersAtFirst[] = "The converter on %1 answers again at its first probe; its model has no wrapper";
// The port whose converter went with its node.
constexpr char kUnplugged[] = "The converter on %1 was unplugged; one plugged in there is taken as a new one";

// Every form above: a new line goes in here as well.
constexpr const char* kForms[] = {kTakenAgain, kTakenAtFirst, kAnswersAgain, kAnswersAtFirst, kUnplugged};

} // namespace factoryline

#endif
