/*
 * Forwards the platform's device-added and device-removed signals as the scanner's own; with no
 * platform nothing is connected.
 */
#include "miniscanner.h"

#include "platform/cappif.h"

MiniScanner::MiniScanner(CAppIF* platform, QObject* parent) : QObject(parent)
{
    if (!platform)
        return;
    connect(platform, &CAppIF::DeviceAddedSignal, this, &MiniScanner::DeviceAddedSignal);
    connect(platform, &CAppIF::DeviceRemovedSignal, this, &MiniScanner::DeviceRemovedSignal);
}
