// The Jastel wrapper's status pass: its own 40 status bytes into status
// parameters and texts.
#include "engine/ccmdengine.h"
#include "jastel/jastelwrapper.h"
#include "wrappersupport/videoformatnames.h"
#include "tovikconfig/models/jastelparamids.h"

using namespace tovikconfig::jastel;

namespace {

// GetSdiOutFormatName picks one of the two texts by its psf flag; progressive standards repeat
// their plain text in both.
struct StandardText {
    const char* plain;
    const char* psf; // the interlaced standards' segmented-frame form
};

// Standard codes 0 to 7; 8 to 15 name 1080i as 0 does.
const StandardText kStandards[] = {
    {QT_TRANSLATE_NOOP("JastelWrapper", "1080i"), QT_TRANSLATE_NOOP("JastelWrapper", "1080psf")},
    {QT_TRANSLATE_NOOP("JastelWrapper", "720p"), QT_TRANSLATE_NOOP("JastelWrapper", "720p")},
    {QT_TRANSLATE_NOOP("JastelWrapper", "525i"), QT_TRANSLATE_NOOP("JastelWrapper", "525psf")},
    {QT_TRANSLATE_NOOP("JastelWrapper", "625i"), QT_TRANSLATE_NOOP("JastelWrapper", "625psf")},
    {QT_TRANSLATE_NOOP("JastelWrapper", "1080p"), QT_TRANSLATE_NOOP("JastelWrapper", "1080p")},
    {QT_TRANSLATE_NOOP("JastelWrapper", "1556"), QT_TRANSLATE_NOOP("JastelWrapper", "1556")},
    {QT_TRANSLATE_NOOP("JastelWrapper", "2K1080p"), QT_TRANSLATE_NOOP("JastelWrapper", "2K1080p")},
    {QT_TRANSLATE_NOOP("JastelWrapper", "2K1080i"), QT_TRANSLATE_NOOP("JastelWrapper", "2K1080psf")},
};

// The dual-link kinds 0 to 3.
const char* const kDualLinkKinds[] = {"DL", "2xHD", "DS1", "DS2"};

// The status ids of SDI input 1 and 2, in the order they are stored.
struct InputIds {
    // StoreStatus writes each id from the matching member of one input's JastelInputState.
    quint32 lock, is3G, levelB, pid, standard, rate, psf, sd, format;
};
const InputIds kInputIds[2] = {
    {eParamID_Sdi1LockStatus, eParamID_Sdi13GStatus, eParamID_Sdi13GLevelStatus, eParamID_Sdi1PidStatus,
     eParamID_Sdi1VidStdStatus, eParamID_Sdi1VidFpsStatus, eParamID_Sdi1PsFStatus, eParamID_Sdi1SDStatus,
     eParamID_Sdi1Status2},
    {eParamID_Sdi2LockStatus, eParamID_Sdi23GStatus, eParamID_Sdi23GLevelStatus, eParamID_Sdi2PidStatus,
     eParamID_Sdi2VidStdStatus, eParamID_Sdi2VidFpsStatus, eParamID_Sdi2PsFStatus, eParamID_Sdi2SDStatus,
     eParamID_Sdi2Status2},
};

// An input without a valid signal reads "No Video"; otherwise the shared name helper builds the
// text from its standard, rate, PsF, 3G and level B values.
QString InputFormatText(const JastelInputState& in)
{
    if (!in.valid)
        return JastelWrapper::tr("No Video");
    return VideoFormatName(in.standard, in.rate, in.psf, in.is3G, in.levelB);
}

} // namespace

QString JastelWrapper::GetSdiOutFormatName(int standard, int rate, bool psf)
{
    // Standards outside 0 to 7 fall back to entry 0. Example: standard 9 with psf set gives
    // "1080psf".
    const StandardText& text = kStandards[standard >= 0 && standard <= 7 ? standard : 0];
    const QString name = tr(psf ? text.psf : text.plain);
    const char* rateText = rate < 0 ? nullptr : VideoRateText(unsigned(rate));
    if (!rateText)
        return QStringLiteral("?? video");
    return QStringLiteral("%1%2").arg(name, QLatin1String(rateText));
}

QString JastelWrapper::GetDualLinkTag(int input, bool match, bool dualLink, int kind)
{
    // Input 0 is checked before the match, so it always reads "(Invalid Fmt)".
    if (input == 0)
        return QStringLiteral("(Invalid Fmt)");
    if (!match)
        return QStringLiteral("(Mismatch)");
    // Example: a dual link of kind 2 gives "DS1"; a kind outside 0 to 3 gives an empty tag.
    if (dualLink && kind >= 0 && kind <= 3)
        return QLatin1String(kDualLinkKinds[kind]);
    return QString();
}

QString JastelWrapper::GetInputSelectText(int input, int videoSource, bool valid, const QString& a,
                                          const QString& b)
{
    // A match needs the other input valid and both format texts equal.
    const bool match = valid && a == b;
    // Source 0 selects input 1 alone; with dualLink false the tag is empty or "(Mismatch)", so a
    // match leaves "Select SDI1 " with a trailing space.
    if (videoSource == 0) {
        if (input != 1)
            return QStringLiteral("Disabled");
        return QStringLiteral("Select SDI%1 %2").arg(1).arg(GetDualLinkTag(1, match, false, 0));
    }
    // Source 1 uses both inputs as one dual link; any other source value gives an empty text.
    if (videoSource == 1) {
        if (input != 1 && input != 2)
            return QStringLiteral("Disabled");
        return QStringLiteral("Select HD-DL %1").arg(match ? QString() : QStringLiteral("(Mismatch)"));
    }
    return QString();
}

// A pass is skipped while not connected or busy; a failed read leaves the previous status values
// in place.
void JastelWrapper::UpdateDeviceStatus()
{
    if (!_connected || _busy || !EngineConnected())
        return;
    // One read of kBytes bytes starting at kFirstRegister, decoded as a whole.
    UByte bytes[JastelStatus::kBytes];
    if (_engine->ReadDeviceDataImmediate(kInterface, kDevice, JastelStatus::kFirstRegister, bytes,
                                         UByte(JastelStatus::kBytes)) != 0)
        return;
    StoreStatus(DecodeJastelStatus(bytes));
}

void JastelWrapper::StoreStatus(const JastelStatus& s)
{
    const JastelInputState& in1 = s.input[0];
    const JastelInputState& in2 = s.input[1];
    for (int n = 0; n < 2; ++n) {
        const JastelInputState& in = s.input[n];
        const InputIds& ids = kInputIds[n];
        _state.insert(ids.lock, QVariant(in.locked));
        _state.insert(ids.is3G, QVariant(in.is3G));
        _state.insert(ids.levelB, QVariant(in.levelB));
        _state.insert(ids.pid, QVariant(in.pid));
        _state.insert(ids.standard, QVariant(uint(in.standard)));
        _state.insert(ids.rate, QVariant(uint(in.rate)));
        _state.insert(ids.psf, QVariant(in.psf));
        _state.insert(ids.sd, QVariant(in.sd));
        _state.insert(ids.format, QVariant(InputFormatText(in)));
    }

    // Reading an absent pending value leaves an empty entry, as the pending
    // state's index operation does.
    if (in1.valid) {
        // The video source setting and the two format texts the loop above has just stored.
        const int videoSource = _state[eParamID_InVidSrc].toInt();
        const QString t1 = _state[eParamID_Sdi1Status2].toString();
        const QString t2 = _state[eParamID_Sdi2Status2].toString();
        // Input 1 is compared with itself and marked valid, so its text never shows "(Mismatch)".
        _state.insert(eParamID_Sdi1Status1, QVariant(GetInputSelectText(1, videoSource, true, t1, t1)));
        // Input 2 mismatches when it is invalid or its format text differs from input 1's.
        _state.insert(eParamID_Sdi2Status1, QVariant(GetInputSelectText(2, videoSource, in2.valid, t1, t2)));
    } else {
        // With input 1 invalid, no selection text is built for either input.
        _state.insert(eParamID_Sdi1Status1, QVariant(QStringLiteral("Invalid Signal")));
        _state.insert(eParamID_Sdi2Status1, QVariant(QStringLiteral("SDI1 Required")));
    }

    _state.insert(eParamID_LedStatus, QVariant(uint(s.led)));
    _state.insert(eParamID_SdiOutVidStdStatus, QVariant(uint(s.outStandard)));
    _state.insert(eParamID_SdiOutVidFpsStatus, QVariant(uint(s.outRate)));
    _state.insert(eParamID_SdiOutPsFStatus, QVariant(s.outPsF));
    // The output format text is built only while input 1 has a valid signal.
    _state.insert(eParamID_SdiOutStatus,
                  QVariant(in1.valid ? GetSdiOutFormatName(int(s.outStandard), int(s.outRate), s.outPsF)
                                     : tr("No Video")));
    _state.insert(eParamID_HdmiOutConnectionStatus, QVariant(s.hdmiConnected));
    _state.insert(eParamID_HdmiOutProtocolStatus, QVariant(uint(s.hdmiProtocol)));
    // Copies the HDMI RGB range setting from the pending state; the status bytes are not used for
    // it.
    const QVariant rgbRange = _state[eParamID_HdmiRgbRange];
    _state.insert(eParamID_HdmiOutRgbRangeStatus, rgbRange);
    // The status bytes carry no colour space: the connection bit again.
    _state.insert(eParamID_HdmiOutColorSpaceStatus, QVariant(s.hdmiConnected));
    _state.insert(eParamID_HdmiOutBitDepthStatus, QVariant(uint(s.hdmiDepth)));
    // The HDMI video text pairs the HDMI standard with the SDI output's rate.
    _state.insert(eParamID_HdmiOutVideoStatus,
                  QVariant(in1.valid ? VideoFormat4kName(s.hdmiStandard, s.outRate) : tr("No Video")));
}
