// Portvane: puts the process together. One platform object (hot-plug and
// serial ports), one error sink and the model registry serve the device
// factory; the manager owns the slots; freed heap goes back to the system
// after bursts. A stop signal is held from the first line on until its
// handling is in place, so that one at the start stops in order too. At a
// stop signal clients' sets are refused at once (on the signals' own
// thread) and the event loop ends; the manager then stops in order within
// the stop's bound from the signal (stopsequence.h), and everything is
// torn down in reverse. Under the journal its messages carry their level.
#include <QCoreApplication>
#include <QtGlobal>

#include <unistd.h>

#include "commandline.h"
#include "base/daemonclock.h"
#include "devicefactory.h"
#include "heaptrimmer.h"
#include "journalmessagehandler.h"
#include "minimanager.h"
#include "myerrorreportif.h"
#include "platform/linif.h"
#include "registry.h"
#include "stopsequence.h"
#include "stopsignals.h"
#include "stopview.h"

int main(int argc, char* argv[])
{
    // A stop signal while the process starts waits for its handling.
    StopSignals::Hold();
    const int concluded = ConcludeCommandLine(argc, argv);
    if (concluded >= 0)
        return concluded;
    JournalMessageHandler::InstallIfJournal();
    if (::getuid() == 0)
        qWarning("This application will not run properly as root.");

    QCoreApplication app(argc, argv);
    // From the signal on, whatever the main thread is doing: clients' sets
    // are refused, and the converters' commands end within the stop's time.
    StopSignals stopSignals(StopSequence::AtSignal);
    qint64 signalledMs = -1;
    QObject::connect(&stopSignals, &StopSignals::Arrived, &app, [&](qint64 at) {
        if (signalledMs < 0)
            signalledMs = at;
        app.quit();
    });
    HeapTrimmer heapTrimmer;
    LinIF platform;
    MyErrorReportIF errorReport;
    ModelRegistry models;
    StopView stop;
    DeviceFactory factory(&platform, &errorReport, &models, DaemonClock(), stop);
    MiniManager manager(&platform, &factory, &app, DaemonClock(), stop);
    if (!manager.IsServing())
        return 1;
    app.exec();
    manager.Stop(signalledMs >= 0 ? signalledMs : DaemonClock().NowMs());
    return 0;
}
