/*
 * Implements the serial port over a Linux tty. The port list comes from the simulated-port
 * configuration when one is set, and otherwise from udev tty devices whose vendor ID matches
 * kConverterVendorID. Open reserves the path process-wide, then retries opening and configuring
 * with pauses chosen by OpenRetry, and releases the reservation if every attempt fails. The
 * descriptor stays non-blocking: reads and writes loop on ::read and ::write and wait in
 * fiber::Ready whenever the line would block. A complete Write sets _answerAwaited so the next
 * read waits before reading, and Close drains, restores the saved termios and releases the
 * reservation.
 */
#include "serial/linserialif.h"

#include "serial/converterusb.h"
#include "serial/lineattributes.h"
#include "serial/openretry.h"
#include "serial/outputdrain.h"
#include "serial/portreservations.h"
#include "serial/readdeadline.h"

#include "base/daemonclock.h"
#include "fiber/wait.h"
#include "serial/simulatedports.h"

#include <QDebug>

#include <libudev.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A write gives up when the line takes no byte for this long...
constexpr int kWriteStallMs = 2000;

// ...or when it has taken a fixed allowance plus about three times the line
// time of the data at 38400 baud.
qint64 WriteBudgetMs(std::int32_t length)
{
    // For 100 bytes the budget is 2000 + 100 = 2100 ms.
    return 2000 + qint64(length);
}

}

LinSerialIF::LinSerialIF()
    : _fd(-1), _savedAttributes(), _haveSavedAttributes(false)
{
}

LinSerialIF::~LinSerialIF()
{
    // Closing here restores the line and releases the reservation, so neither outlives the object.
    Close();
}

void LinSerialIF::EnumeratePorts()
{
    // Cleared first, so a udev scan that finds nothing leaves an empty list and Open refuses every
    // index.
    _portList.clear();
    if (SimulatedPorts::IsConfigured()) {
        // When simulated ports are configured, they replace the udev scan entirely.
        _portList = SimulatedPorts::Existing(SimulatedPorts::Configured());
        return;
    }
    EnumerateUdevPorts();
}

void LinSerialIF::EnumerateUdevPorts()
{
    struct udev* udev = udev_new();
    if (!udev) {
        qCritical("Can't create udev\n");
        // Without a udev context the whole process ends, rather than reporting no ports.
        std::exit(1);
    }
    struct udev_enumerate* enumerate = udev_enumerate_new(udev);
    if (enumerate) {
        udev_enumerate_add_match_subsystem(enumerate, "tty");
        udev_enumerate_scan_devices(enumerate);
        struct udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
            const char* sysPath = udev_list_entry_get_name(entry);
            struct udev_device* device = sysPath ? udev_device_new_from_syspath(udev, sysPath) : nullptr;
            if (!device)
                continue;
            const char* vendor = udev_device_get_property_value(device, "ID_VENDOR_ID");
            const char* node = udev_device_get_devnode(device);
            // A device is listed only when it has both a device node and a vendor ID equal to
            // kConverterVendorID; every device is unreferenced either way.
            if (vendor && node && std::strcmp(vendor, kConverterVendorID) == 0)
                _portList.append(QString::fromUtf8(node));
            udev_device_unref(device);
        }
        udev_enumerate_unref(enumerate);
    }
    udev_unref(udev);
}

QString LinSerialIF::GetPortName(int index) const
{
    // QStringList::value gives an empty string for an index outside the list.
    return _portList.value(index);
}

int LinSerialIF::GetPortCount()
{
    return _portList.size();
}

bool LinSerialIF::IsOpen() const
{
    return _fd >= 0;
}

bool LinSerialIF::Open(int index)
{
    // The index refers to the last EnumeratePorts, which must run first.
    if (index < 0 || index >= _portList.size()) {
        qDebug("Opened serial port %d only %d ports available", index, int(_portList.size()));
        return false;
    }
    // Closing first releases the old reservation before the new key is acquired.
    if (IsOpen())
        Close();
    _hungUp = false;

    const QByteArray path = _portList.at(index).toUtf8();
    const QString key = PortReservations::KeyFor(_portList.at(index));
    // A port this process holds already: refused without a word, as every
    // scan meets it again.
    if (!PortReservations::Acquire(key))
        return false;
    _reservedKey = key;
    _openName = _portList.at(index);

    int error = 0;
    // The first attempt logs its failures and later ones stay quiet. PauseBefore gets the next
    // attempt number and the last errno, and a negative pause ends the retries.
    for (int attempt = 1;; ++attempt) {
        if (OpenOnce(path, attempt > 1, error)) {
            _openName = _portList.at(index);
            if (attempt > 1)
                qDebug("Opened %s at attempt %d.", path.constData(), attempt);
            return true;
        }
        const int pause = OpenRetry::PauseBefore(attempt + 1, error);
        if (pause < 0) {
            if (attempt > 1)
                qDebug("Giving up on %s after %d attempts - %s(%d).", path.constData(), attempt,
                       std::strerror(error), error);
            break;
        }
        if (attempt == 1)
            qDebug("Opening %s failed - %s(%d); trying again for up to %d ms.", path.constData(),
                   std::strerror(error), error, OpenRetry::TotalPauseMs());
        fiber::Pause(pause);
    }
    // Reached only after the last attempt failed; releasing the key lets a later scan try again.
    PortReservations::Release(_reservedKey);
    _reservedKey.clear();
    return false;
}

bool LinSerialIF::OpenOnce(const QByteArray& path, bool quiet, int& error)
{
    // O_NOCTTY keeps the tty from becoming the controlling terminal, and O_NONBLOCK keeps open
    // from waiting on the line.
    _fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (_fd == -1) {
        error = errno;
        return false;
    }
    if (Configure(path, quiet, error))
        return true;
    CloseDescriptor();
    return false;
}

bool LinSerialIF::Configure(const QByteArray& path, bool quiet, int& error)
{
    const char* p = path.constData();
    // errno is taken before qDebug can change it.
    auto fail = [&](const char* format) {
        error = errno;
        if (!quiet)
            qDebug(format, p, std::strerror(error), error);
        return false;
    };
    // The descriptor stays non-blocking: a read or write that would block
    // waits for the line in fiber::Ready instead.
    if (::ioctl(_fd, TIOCEXCL) == -1)
        return fail("Error setting TIOCEXCL on %s - %s(%d).");
    if (::tcgetattr(_fd, &_savedAttributes) == -1)
        return fail("Error getting tty attributes %s - %s(%d).");
    // Set only once tcgetattr succeeded, so CloseDescriptor never writes back attributes it did
    // not read.
    _haveSavedAttributes = true;

    // Of what the port held before, only stop bits and flow control stay.
    const struct termios neutral = NeutralLineAttributes(_savedAttributes);
    const struct termios line = ConverterLineAttributes(_savedAttributes);
    if (::tcsetattr(_fd, TCSANOW, &neutral) == -1 || ::tcsetattr(_fd, TCSANOW, &line) == -1)
        return fail("Error setting tty attributes %s - %s(%d).");

    int handshake = 0;
    // The handshake lines are only read: a failure is logged and the open still succeeds.
    if (::ioctl(_fd, TIOCMGET, &handshake) == -1 && !quiet) {
        const int err = errno;
        qDebug("Error getting handshake lines %s - %s(%d).", p, std::strerror(err), err);
    }
    return true;
}

void LinSerialIF::Close()
{
    // On a closed port nothing happens, not even a release of the reservation.
    if (!IsOpen())
        return;
    CloseDescriptor();
    PortReservations::Release(_reservedKey);
    _reservedKey.clear();
}

void LinSerialIF::CloseDescriptor()
{
    // Drain and restore only what this open configured.
    if (_haveSavedAttributes) {
        // Queued output goes out before the old attributes return, since those could change the
        // line under it.
        if (!OutputDrain::Wait(_fd)) {
            const int err = errno;
            qDebug("Error waiting for drain - %s(%d).", std::strerror(err), err);
            // What a held line did not take is dropped, so that closing does
            // not wait for it either.
            ::tcflush(_fd, TCOFLUSH);
        }
        if (::tcsetattr(_fd, TCSANOW, &_savedAttributes) == -1) {
            const int err = errno;
            qDebug("Error resetting tty attributes - %s(%d).", std::strerror(err), err);
        }
    }
    // fiber::Closing is called while the descriptor is still valid, before ::close.
    fiber::Closing(_fd);
    ::close(_fd);
    _fd = -1;
    _haveSavedAttributes = false;
    // A later open must not inherit an answer awaited on this one.
    _answerAwaited = false;
}

int LinSerialIF::Read(unsigned char* buffer, std::uint32_t length)
{
    return ReadBy(buffer, length, -1);
}

int LinSerialIF::ReadBy(unsigned char* buffer, std::uint32_t length, long long byMs, int firstByteMs)
{
    // A closed port or zero length returns 0, the same as a time-out.
    if (!IsOpen() || length == 0)
        return 0;
    if (!buffer)
        return -1;
    // Clamped so that the count fits the int result: a request of 3 GB reads at most INT_MAX
    // bytes.
    const std::size_t wanted = length > std::uint32_t(INT_MAX) ? std::size_t(INT_MAX) : length;
    std::size_t received = 0;
    // The line has nothing yet: the answer to a command just written, or
    // more after a read that took all there was. Waiting first spares a
    // read that would find nothing.
    bool empty = _answerAwaited;
    _answerAwaited = false;
    while (received < wanted) {
        if (!empty) {
            const std::size_t asked = wanted - received;
            const ssize_t n = ::read(_fd, buffer + received, asked);
            if (n > 0) {
                received += std::size_t(n);
                // A short read means the driver had no more, so the next pass waits instead of
                // reading; asking 64 and getting 10 sets empty.
                empty = std::size_t(n) < asked;
                continue;
            }
            // End of file on a terminal: the other end hung up.
            if (n == 0) {
                // The loop ends with what was received, possibly 0, and HungUp reports it.
                _hungUp = true;
                break;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // EIO marks a hang-up too, since an unplugged device can report it.
                _hungUp = _hungUp || errno == EIO;
                return -1;
            }
        }
        empty = false;
        // Before the first byte, firstByteMs applies when given; after it, each gap between bytes
        // gets kReadIdleMs.
        int wait = serial::ReadWaitMs(received == 0 && firstByteMs >= 0 ? firstByteMs : kReadIdleMs);
        if (byMs >= 0)
            wait = int(std::max(0LL, std::min<long long>(wait, byMs - DaemonClock::MonotonicMs())));
        const int r = fiber::Ready(_fd, POLLIN, wait, true);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // A time-out ends the read with what came, 0 when nothing did.
        if (r == 0)
            break;
    }
    return int(received);
}

bool LinSerialIF::Write(const unsigned char* buffer, std::int32_t length)
{
    if (!IsOpen())
        return false;
    // Zero length with a null buffer is accepted and writes nothing.
    if (length < 0 || (length > 0 && !buffer)) {
        qDebug("Could not send all data to serial device %d %d", -1, length);
        return false;
    }
    // A stalled line holds the caller no longer than the budget.
    const qint64 start = DaemonClock::MonotonicMs();
    const qint64 budget = WriteBudgetMs(length);
    std::int32_t sent = 0;
    bool failed = false;
    while (sent < length) {
        const ssize_t n = ::write(_fd, buffer + sent, std::size_t(length - sent));
        if (n > 0) {
            sent += std::int32_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            failed = true;
            break;
        }
        // Each wait is capped by the rest of the budget and by the stall limit. With length 100
        // and 1500 ms gone, left = min(600, 2000) = 600.
        const qint64 left = qMin<qint64>(budget - (DaemonClock::MonotonicMs() - start), kWriteStallMs);
        if (left <= 0)
            break;
        const int r = fiber::Ready(_fd, POLLOUT, int(left));
        // No room on the line within left counts as a stall and ends the write.
        if (r == 0)
            break;
        if (r < 0 && errno != EINTR) {
            failed = true;
            break;
        }
    }

    if (sent == length) {
        // Only a complete, non-empty write makes the next read wait before its first read.
        _answerAwaited = length > 0;
        return true;
    }
    qDebug("Could not send all data to serial device %d %d", failed ? -1 : int(sent), int(length));
    return false;
}

int LinSerialIF::Flush()
{
    // Discards input that was received but not yet read; the result is that of tcflush, 0 or -1.
    return ::tcflush(_fd, TCIFLUSH);
}
