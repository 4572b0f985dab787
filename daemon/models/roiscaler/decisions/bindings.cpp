/*
 * Maps every ROI scaler parameter to a row of kBindings, built with the Row helpers. Each row says
 * how the value converts, which setter a client's change runs, and which getter derives the
 * published value from the block image, the status bits and the published values. Dispatch finds
 * the row of a changed id, runs its setter through Adapt, and adds either a publish or a config
 * reread effect. The readback and status passes walk the rows in table order and write each
 * getter's value under the row's rule, for every row or for some groups only. PutDefaults and
 * ChangeKinds read the same table for start-up values and write kinds.
 */
#include "roiscaler/decisions/bindings.h"

#include <algorithm>

#include "roiscaler/decisions/blockvalues.h"
#include "roiscaler/decisions/geometry.h"
#include "roiscaler/decisions/settings.h"
#include "roiscaler/table/firstgeometry.h"
#include "roiscaler/values/colorspace.h"
#include "roiscaler/values/regiontext.h"
#include "roiscaler/values/statusbits.h"
#include "roiscaler/values/tables.h"

namespace roiscaler {

namespace {

using F = RoiField;
using V = BindingView;

// Label colours.
enum : quint32 { kRed = 0, kBlue = 1, kBlack = 2 };

// The degree sign as UTF-8, one byte per character, as the store sends
// texts on.
const char kDegreeSign[] = "\xC2\xB0";
// Indexed by RotationValue in RotationStatus, or by 0 while the processing limit is set; each
// angle is passed through Text before the degree sign is appended.
const char* const kAngles[] = {"0", "90", "180", "270"};

// Short form for the model that the getters consult for ids, texts and per-model switches.
const RoiModel& M(const V& v)
{
    return v.context.model;
}

QString Text(const V& v, const char* text)
{
    return Tr(M(v), text);
}

bool ProcLimit(const V& v)
{
    // Any nonzero _procLimit counts as the limit being reached; it turns the rotation, frame delay
    // and flip labels red, and forces the rotation text to 0 and the frame delay text to Off.
    return v.block[F::_procLimit] != 0;
}

// The genlock state of the model's status byte.
int GenlockState(const V& v)
{
    // Models flagged genlockStateInByte20 keep the state in another status field; the getters
    // below compare the value read against 0 to 3.
    return M(v).genlockStateInByte20 ? Read(v.context.status, status::kGenlockStateMardex)
                                     : Read(v.context.status, status::kGenlockState);
}

int GenlockSource(const BlockImage& block)
{
    // Bits 1 and 2 of _genLockCtrl: for example 0x04 gives source 2 and 0x06 gives source 3.
    return (block[F::_genLockCtrl] >> 1) & 0x03;
}

// The delays are blocked by the lock state (to the input, free run) or by
// the source (the input, free run).
bool SourceBlocksDelays(const BlockImage& block)
{
    // Bit 1 is also the low bit of GenlockSource, so sources 1 and 3 block the delays and sources
    // 0 and 2 do not: 0x02 gives source 1 and blocks, 0x04 gives source 2 and does not.
    return (block[F::_genLockCtrl] & 0x02) != 0;
}

bool DelaysBlocked(const V& v)
{
    // Reads kGenlockState on every model, whatever genlockStateInByte20 says; states 1 and 3
    // block, as does a blocking source.
    const int lock = Read(v.context.status, status::kGenlockState);
    return lock == 1 || lock == 3 || SourceBlocksDelays(v.block);
}

// ---- getters

QVariant OutScreenW(const V& v) { return quint32(OutRaster(v.block).width()); }
QVariant OutScreenH(const V& v) { return quint32(OutRaster(v.block).height()); }
// The last argument picks the proxy: 0 the input region, 1 the output region, each taken from the
// published values.
QVariant InRegionText(const V& v) { return ScreenProxyText(v.values, M(v).idBase, 0); }
QVariant OutRegionText(const V& v) { return ScreenProxyText(v.values, M(v).idBase, 1); }
// Published inverted: a zero _sharpBlanking means edge filtering is on.
QVariant EdgeFiltering(const V& v) { return !v.block[F::_sharpBlanking]; }
QVariant FlickerFiltering(const V& v) { return v.block[F::_flickerFiltering] != 0; }
QVariant Genlock(const V& v) { return quint32(GenlockSource(v.block)); }
QVariant HDelay(const V& v) { return quint32(v.block[F::_horizontalDelay]); }
QVariant VDelay(const V& v) { return quint32(v.block[F::_verticalDelay]); }
// A nonzero _isSmpte publishes 1, otherwise 0.
QVariant RgbRange(const V& v) { return v.block[F::_isSmpte] ? 1u : 0u; }
QVariant AudioInput(const V& v) { return quint32(AudioSelection(v.block, v.context.connected)); }
// Bits 3 and 4 of _audioControl, a value from 0 to 3; AudioConversion below is bit 1 alone.
QVariant AnalogMap(const V& v) { return quint32((v.block[F::_audioControl] >> 3) & 0x03); }
QVariant AudioConversion(const V& v) { return quint32((v.block[F::_audioControl] >> 1) & 0x01); }
// Any nonzero _edidSwitch publishes 1.
QVariant EdidSource(const V& v) { return quint32(v.block[F::_edidSwitch] != 0); }

// "Disabled" while the input is in sync mode or over the rate (models that
// report both), else the name of the published output format.
QVariant SdiOutFormat(const V& v)
{
    // Only models with rateAlarms check the rate and sync bits; on the others the format name is
    // published whatever those bits hold.
    if (M(v).rateAlarms
        && (IsSet(v.context.status, status::kRateExceeds) || IsSet(v.context.status, status::kSyncMode)))
        return Text(v, "Disabled");
    // The format comes from the published OutRoiFormat value, not from the block; an index with no
    // table row gives an invalid QVariant, which Publish does not write, so the previous text
    // stays.
    const RasterFormat* row = RasterFormatAt(int(ValueU(v.values, M(v).Id(Param::OutRoiFormat))));
    return row ? QVariant(QString::fromLatin1(row->name)) : QVariant();
}

QVariant SdiOutGenLock(const V& v)
{
    // States 2 and 3 name the reference and free run. State 1 is named only where the state comes
    // from kGenlockState. Every other state, including 1 on byte-20 models, shows Locking.
    switch (GenlockState(v)) {
    case 2:
        return Text(v, "Lock RefIn");
    case 3:
        return Text(v, "Free Run");
    case 1:
        if (!M(v).genlockStateInByte20)
            return Text(v, "Lock HDMI");
        break;
    default:
        break;
    }
    return Text(v, "Locking");
}

QVariant GenlockStatus(const V& v)
{
    // The same cases as SdiOutGenLock, with the shorter texts of the genlock status string.
    switch (GenlockState(v)) {
    case 2:
        return Text(v, "RefIn");
    case 3:
        return Text(v, "Free Run");
    case 1:
        if (!M(v).genlockStateInByte20)
            return Text(v, "HDMI");
        break;
    default:
        break;
    }
    return Text(v, "Locking");
}

// Red while not locked to the chosen source, blue for the automatic source.
QVariant GenlockLabelColor(const V& v)
{
    const int g = GenlockState(v);
    const int s = GenlockSource(v.block);
    // Trace: state 0 is always red; source 2 is red unless the state is 2; source 1 is red unless
    // the state is 1, except on byte-20 models. Otherwise source 0 is blue and the others are
    // black. For example, source 2 with state 3 gives red, and source 0 with state 3 gives blue.
    if (g == 0 || (s == 2 && g != 2) || (!M(v).genlockStateInByte20 && s == 1 && g != 1))
        return quint32(kRed);
    return quint32(s == 0 ? kBlue : kBlack);
}

QVariant SdiOutAudio(const V& v)
{
    // The audio selection's low two bits pick one of the model's audioTexts, so only the first
    // four entries are ever read.
    return Text(v, M(v).audioTexts[AudioSelection(v.block, v.context.connected) & 0x03]);
}

QVariant RefInput(const V& v)
{
    return RefInFormatText(v.context.status, IsSet(v.context.status, status::kReferencePresent));
}

QVariant RefValid(const V& v) { return IsSet(v.context.status, status::kReferencePresent); }
QVariant InConnected(const V& v) { return IsSet(v.context.status, status::kInputPresent); }
// Inverted: true unless the disconnected bit is set.
QVariant OutConnected(const V& v) { return !IsSet(v.context.status, status::kOutputDisconnected); }

QVariant OutEnabled(const V& v)
{
    // The connected text is the model's own outConnectedText, translated like the fixed
    // Disconnected text.
    return IsSet(v.context.status, status::kOutputDisconnected) ? Text(v, "Disconnected")
                                                                 : Text(v, M(v).outConnectedText);
}

QVariant DelayShow(const V& v)
{
    // Without a link the getter yields an invalid QVariant, so the pass leaves the published value
    // as it was; DelayEnable and RefAlarm do the same.
    if (!v.context.connected)
        return QVariant();
    // Show hides only for a blocking source, while DelayEnable below also counts the lock state
    // through DelaysBlocked.
    return !SourceBlocksDelays(v.block);
}

QVariant DelayEnable(const V& v)
{
    if (!v.context.connected)
        return QVariant();
    return !DelaysBlocked(v);
}

QVariant RefAlarm(const V& v)
{
    if (!v.context.connected)
        return QVariant();
    // A missing reference takes precedence over the incompatibility text; when neither applies, an
    // empty but valid QString is published, which clears the alarm.
    if (!IsSet(v.context.status, status::kReferencePresent))
        return Text(v, "No reference present");
    return DelaysBlocked(v) ? Text(v, "Reference is incompatible with the Output Format") : QString();
}

QVariant HDelayMax(const V& v)
{
    // DelayMax computes both limits; each getter keeps its own, and yields an invalid QVariant,
    // which no pass writes, when DelayMax returns false.
    int hMax = -1, vMax = -1;
    return DelayMax(v.block, hMax, vMax) ? QVariant(quint32(hMax)) : QVariant();
}

QVariant VDelayMax(const V& v)
{
    int hMax = -1, vMax = -1;
    return DelayMax(v.block, hMax, vMax) ? QVariant(quint32(vMax)) : QVariant();
}

QVariant BackgroundColor(const V& v)
{
    QString text;
    // The HD flag from IsHdOutput goes along with the Y, Cb and Cr fields; an empty text becomes
    // an invalid QVariant, so nothing is published for it.
    YCbCrToColorText(text, unsigned(v.block[F::_backColorY]), unsigned(v.block[F::_backColorCb]),
                     unsigned(v.block[F::_backColorCr]), IsHdOutput(v.block));
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant Rotation(const V& v) { return RotationValue(v.block); }

QVariant RotationStatus(const V& v)
{
    // Under the processing limit the text shows 0 whatever the block's rotation is, while Rotation
    // above still publishes the block's value.
    return Text(v, kAngles[ProcLimit(v) ? 0 : RotationValue(v.block)]) + QString::fromLatin1(kDegreeSign);
}

QVariant RotationColor(const V& v)
{
    // Red only when the limit is set and a nonzero rotation is being held back.
    return quint32(ProcLimit(v) && RotationValue(v.block) != 0 ? kRed : kBlack);
}

// The client's choice, read from the kFrameDelayChoice bit; FrameDelay below publishes whether the
// delay is in effect, as FrameDelayInEffect decides.
QVariant FrameDelayChoice(const V& v) { return (v.block[F::_swStateSelect2] & kFrameDelayChoice) != 0; }

QVariant FrameDelayText(const V& v)
{
    // Off under the processing limit even when FrameDelayInEffect holds.
    return !ProcLimit(v) && FrameDelayInEffect(v.block) ? Text(v, "Frame Delay: On") : Text(v, "Frame Delay: Off");
}

// Under the processing limit a label turns red where the choice is held
// back.
QVariant FrameDelayColor(const V& v)
{
    return quint32(ProcLimit(v) && (v.block[F::_swStateSelect2] & kFrameDelayChoice) ? kRed : kBlack);
}

// ShownFlip reads the given field; the colour getters below call it again to turn the label red
// under the limit.
QVariant HFlip(const V& v) { return ShownFlip(v.block, F::_horizontalFlip); }
QVariant VFlip(const V& v) { return ShownFlip(v.block, F::_verticalFlip); }

QVariant HFlipColor(const V& v)
{
    return quint32(ProcLimit(v) && ShownFlip(v.block, F::_horizontalFlip) ? kRed : kBlack);
}

QVariant VFlipColor(const V& v)
{
    return quint32(ProcLimit(v) && ShownFlip(v.block, F::_verticalFlip) ? kRed : kBlack);
}

// 1 or 0 as an unsigned number, matching the NumberRow it feeds.
QVariant ProcLimitDisplay(const V& v) { return ProcLimit(v) ? 1u : 0u; }
QVariant FrameDelay(const V& v) { return FrameDelayInEffect(v.block); }

// ---- setters

typedef const RoiContext& C;

// The region actions: select all of the input, centre the input, centre
// the output.
RoiOutcome Act(C c, RoiScene s, int action)
{
    // Codes 1 to 3 map to the three region steps; any other code, including RoiAction's default of
    // 0, returns the scene unchanged.
    switch (action) {
    case 1:
        return SelectAllIn(c, std::move(s));
    case 2:
        return CenterIn(c, std::move(s));
    case 3:
        return CenterOut(c, std::move(s));
    default:
        return RoiOutcome(std::move(s));
    }
}

// A client's fit applies the saved preferences.
RoiOutcome SelectClientFit(C c, RoiScene s, int fit)
{
    // Wraps SelectFit with true as its last argument, giving the three-parameter shape that
    // SetterOf and Adapt accept.
    return SelectFit(c, std::move(s), fit, true);
}

// The value as a setter takes it, by the type it takes: numbers come
// unsigned.
template <typename T>
struct ValueAs;

template <>
struct ValueAs<int> {
    // Numbers are read with toUInt and then cast, so the setter sees the client's unsigned value
    // as an int.
    static int From(const QVariant& v) { return int(v.toUInt()); }
};

template <>
struct ValueAs<bool> {
    static bool From(const QVariant& v) { return v.toBool(); }
};

template <>
struct ValueAs<const QString&> {
    // Setters taking const QString& get a temporary QString, which lives until the setter call in
    // Adapt returns.
    static QString From(const QVariant& v) { return v.toString(); }
};

// Pulls the value type T out of a setter's function pointer type. Setters may return RoiOutcome or
// RoiStep; any other signature leaves SetterOf undefined, so Sets<> does not compile for it.
template <typename Function>
struct SetterOf;

template <typename T>
struct SetterOf<RoiOutcome (*)(const RoiContext&, RoiScene, T)> {
    typedef T Value;
};

template <typename T>
struct SetterOf<RoiStep (*)(const RoiContext&, RoiScene, T)> {
    typedef T Value;
};

// A typed setter as a row's setter.
template <auto S>
RoiOutcome Adapt(const RoiContext& context, RoiScene scene, const QVariant& value)
{
    // decltype(S) picks the SetterOf specialization, whose value type in turn picks ValueAs; where
    // S returns RoiStep, the result is converted to RoiOutcome on return.
    return S(context, std::move(scene), ValueAs<typename SetterOf<decltype(S)>::Value>::From(value));
}

// ---- rows

// A row under construction: its parameter and kind, then named parts; a
// part left out is none (no setter, no getter, never published, no
// default, reread after a change, writes that fold).
struct Row {
    // The Binding being built; members not set here keep the defaults declared in Binding.
    Binding b;

    template <auto S>
    constexpr Row Sets() const
    {
        // Each builder copies the row and changes one member, so calls chain in constant
        // expressions and a later call on the same member overrides an earlier one, as Acts after
        // NeverFolds would.
        Row r = *this;
        r.b.set = Adapt<S>;
        return r;
    }
    constexpr Row Gets(Getter get) const
    {
        Row r = *this;
        r.b.get = get;
        return r;
    }
    constexpr Row Readback(Rule rule) const
    {
        Row r = *this;
        r.b.readback = rule;
        return r;
    }
    constexpr Row Status(Rule rule) const
    {
        Row r = *this;
        r.b.status = rule;
        return r;
    }
    // A change is published at once, without a reread.
    constexpr Row PublishesAtOnce() const
    {
        Row r = *this;
        r.b.after = After::Publish;
        return r;
    }
    // Each write is a one-shot request, carried out on its own.
    constexpr Row Acts() const
    {
        Row r = *this;
        r.b.writes = ChangeKind::Acts;
        return r;
    }
    // A setting whose writes each leave their mark, never folded.
    constexpr Row NeverFolds() const
    {
        Row r = *this;
        r.b.writes = ChangeKind::NeverFolds;
        return r;
    }
    // The setter keeps the value from low to upTo's value less less's.
    constexpr Row Reaches(int low, Param upTo, Param less = Param::kCount) const
    {
        Row r = *this;
        r.b.reach = Reach{low, upTo, less};
        return r;
    }
    constexpr Row In(Group group) const
    {
        Row r = *this;
        r.b.group = group;
        return r;
    }
    constexpr Row Default(quint32 value) const
    {
        Row r = *this;
        r.b.hasDefault = true;
        r.b.defaultValue = value;
        return r;
    }
    // Lets a Row stand directly in the kBindings initializer.
    constexpr operator Binding() const { return b; }
};

constexpr Row NumberRow(Param p)
{
    // Only param and kind are given; every other Binding member takes its declared default.
    return Row{Binding{p, Kind::U}};
}

constexpr Row FlagRow(Param p)
{
    return Row{Binding{p, Kind::B}};
}

constexpr Row TextRow(Param p)
{
    return Row{Binding{p, Kind::S}};
}

// Short names for the rules used in the table below.
constexpr Rule Always = Rule::Always;
constexpr Rule Changed = Rule::Changed;
constexpr Rule ChangedOrForced = Rule::ChangedOrForced;

// Rows with neither setter nor getter are published by logic of their own,
// or not at all.
// clang-format off
constexpr Binding kBindings[] = {
    TextRow(Param::FpgaVersion),
    TextRow(Param::DuviRuravodIvoduri),
    TextRow(Param::VoruZevezoZerazi),
    NumberRow(Param::CfgInMode).Sets<SelectConstraint>().NeverFolds().Default(0),
    NumberRow(Param::CfgInX).Sets<SetInX>().NeverFolds().Default(first::kIn.x)
        .Reaches(0, Param::CfgInScreenW, Param::CfgInW),
    NumberRow(Param::CfgInY).Sets<SetInY>().NeverFolds().Default(first::kIn.y)
        .Reaches(0, Param::CfgInScreenH, Param::CfgInH),
    NumberRow(Param::CfgInW).Sets<SetInWidth>().NeverFolds().Default(first::kIn.w)
        .Reaches(4, Param::CfgInScreenW, Param::CfgInX),
    NumberRow(Param::CfgInH).Sets<SetInHeight>().NeverFolds().Default(first::kIn.h)
        .Reaches(4, Param::CfgInScreenH, Param::CfgInY),
    NumberRow(Param::CfgInScreenW).Default(first::kScreenW),
    NumberRow(Param::CfgInScreenH).Default(first::kScreenH),
    NumberRow(Param::CfgOutMode).Sets<SelectClientFit>().NeverFolds().Default(0),
    NumberRow(Param::CfgOutX).Sets<SetOutX>().NeverFolds().Default(first::kOut.x)
        .Reaches(0, Param::CfgOutScreenW, Param::CfgOutW),
    NumberRow(Param::CfgOutY).Sets<SetOutY>().NeverFolds().Default(first::kOut.y)
        .Reaches(0, Param::CfgOutScreenH, Param::CfgOutH),
    NumberRow(Param::CfgOutW).Sets<SetOutWidth>().NeverFolds().Default(first::kOut.w)
        .Reaches(4, Param::CfgOutScreenW, Param::CfgOutX),
    NumberRow(Param::CfgOutH).Sets<SetOutHeight>().NeverFolds().Default(first::kOut.h)
        .Reaches(4, Param::CfgOutScreenH, Param::CfgOutY),
    NumberRow(Param::CfgOutScreenW).Gets(OutScreenW).Readback(Always).Default(first::kScreenW),
    NumberRow(Param::CfgOutScreenH).Gets(OutScreenH).Readback(Always).Default(first::kScreenH),
    TextRow(Param::InScreenProxy).Sets<SetInRegionText>().Gets(InRegionText).Status(Always).PublishesAtOnce()
        .NeverFolds(),
    TextRow(Param::OutScreenProxy).Sets<SetOutRegionText>().Gets(OutRegionText).Status(Always).PublishesAtOnce()
        .NeverFolds(),
    NumberRow(Param::OutRoiFormat).Sets<SetOutputFormat>().NeverFolds().Default(0),
    FlagRow(Param::OutEdgeFiltering).Sets<SetEdgeFiltering>().Gets(EdgeFiltering).Readback(ChangedOrForced)
        .In(Group::Genlock).Default(true),
    FlagRow(Param::OutFlickerFiltering).Sets<SetFlickerFiltering>().Gets(FlickerFiltering).Readback(ChangedOrForced)
        .In(Group::Genlock).Default(false),
    NumberRow(Param::Genlock).Sets<SetGenlockSource>().Gets(Genlock).Readback(ChangedOrForced)
        .In(Group::Genlock).Default(0),
    NumberRow(Param::GenHDelay).Sets<SetHorizontalDelay>().Gets(HDelay).Readback(ChangedOrForced)
        .In(Group::Genlock).Reaches(0, Param::GenHDelayMax),
    NumberRow(Param::GenVDelay).Sets<SetVerticalDelay>().Gets(VDelay).Readback(ChangedOrForced)
        .In(Group::Genlock).Reaches(0, Param::GenVDelayMax),
    NumberRow(Param::InRgbRange).Sets<SetSmpteRange>().Gets(RgbRange).Readback(ChangedOrForced).Default(0),
    NumberRow(Param::AudInSelect).Sets<SetAudio>().Gets(AudioInput).Readback(ChangedOrForced)
        .In(Group::Audio).NeverFolds().Default(0),
    NumberRow(Param::AudAnalogOutMap).Sets<SetAnalogMap>().Gets(AnalogMap).Readback(ChangedOrForced)
        .In(Group::Audio).Default(0),
    TextRow(Param::ImageSdiOutFormat).Gets(SdiOutFormat).Readback(Always),
    TextRow(Param::ImageSdiOutGenLock).Gets(SdiOutGenLock).Status(Always),
    TextRow(Param::ImageSdiOutFit),
    TextRow(Param::ImageSdiOutAudio).Gets(SdiOutAudio).Status(Always),
    NumberRow(Param::RoiAction).Sets<Act>().Acts().Default(0),
    TextRow(Param::RefImageInputStatus).Gets(RefInput).Status(Always),
    FlagRow(Param::RefInValidColorState).Gets(RefValid).Status(Always),
    TextRow(Param::GenlockStatusStr).Gets(GenlockStatus).Status(Always),
    NumberRow(Param::GenlockLabelColor).Gets(GenlockLabelColor).Status(Always),
    FlagRow(Param::GenDelayShow).Gets(DelayShow).Readback(Always).Status(Always).In(Group::DelayAvailability),
    TextRow(Param::GenlockRefAlarmStr).Gets(RefAlarm).Readback(Changed).Status(Changed).In(Group::DelayAvailability),
    NumberRow(Param::OutScalingLabelColor),
    TextRow(Param::ModuleName).Sets<SetModuleName>(),
    TextRow(Param::ModuleType),
    TextRow(Param::ModuleAssemblyBd),
    NumberRow(Param::GenHDelayMax).Gets(HDelayMax).Readback(ChangedOrForced).In(Group::Genlock),
    NumberRow(Param::GenVDelayMax).Gets(VDelayMax).Readback(ChangedOrForced).In(Group::Genlock),
    TextRow(Param::BackgroundColor).Sets<SetBackgroundColor>().Gets(BackgroundColor).Readback(Always)
        .Status(Changed).In(Group::Background).NeverFolds(),
    FlagRow(Param::GenDelayEnable).Gets(DelayEnable).Readback(Always).Status(Always).In(Group::DelayAvailability),
    NumberRow(Param::AudConversion).Sets<SetAudioConversion>().Gets(AudioConversion).Readback(ChangedOrForced)
        .In(Group::Audio).Default(0),
    TextRow(Param::ImageInEnabled),
    TextRow(Param::ImageInSize),
    TextRow(Param::ImageInRoi),
    TextRow(Param::ImageInAudio),
    TextRow(Param::ImageOutEnabled).Gets(OutEnabled).Status(Always),
    FlagRow(Param::InConnected).Gets(InConnected).Status(Always),
    FlagRow(Param::OutConnected).Gets(OutConnected).Status(Always),
    NumberRow(Param::EDIDFlowThru).Sets<SetEdid>().Gets(EdidSource).Readback(ChangedOrForced),
    TextRow(Param::EDIDNameStr),
    NumberRow(Param::CfgInFixedAspectMode).Sets<SelectFixedAspect>().NeverFolds().Default(0),
    NumberRow(Param::CfgInFixedSizeMode).Sets<SelectFixedSize>().NeverFolds().Default(0),
    NumberRow(Param::CfgOutRotation).Sets<SetRotation>().Gets(Rotation).Readback(ChangedOrForced).Status(Always)
        .NeverFolds().Default(0),
    TextRow(Param::RotationStatusStr).Gets(RotationStatus).Status(Always),
    NumberRow(Param::RotationStatusColor).Gets(RotationColor).Status(Always),
    FlagRow(Param::OutFrameDelayCk).Sets<SetFrameDelay>().Gets(FrameDelayChoice).Readback(Changed).Default(false),
    TextRow(Param::ImageOutFrameDelay).Gets(FrameDelayText).Status(Always),
    NumberRow(Param::FrameDelayLabelColor).Gets(FrameDelayColor).Status(Always),
    FlagRow(Param::OutHorizFlipCk).Sets<SetHorizFlip>().Gets(HFlip).Readback(ChangedOrForced).NeverFolds()
        .Default(false),
    NumberRow(Param::HorizFlipLabelColor).Gets(HFlipColor).Status(Always),
    FlagRow(Param::OutVertFlipCk).Sets<SetVertFlip>().Gets(VFlip).Readback(ChangedOrForced).NeverFolds()
        .Default(false),
    NumberRow(Param::VertFlipLabelColor).Gets(VFlipColor).Status(Always),
    NumberRow(Param::ProcLimitDisplay).Gets(ProcLimitDisplay).Status(Always),
    FlagRow(Param::OutFrameDelay).Gets(FrameDelay).Readback(Changed).Status(Changed).Default(false),
};
// clang-format on

static_assert(sizeof kBindings / sizeof kBindings[0] == kParamCount, "a row per parameter");

// A text kind, or any kind outside the switch, compares as text. An absent stored value is an
// invalid QVariant, which reads as 0, false or an empty text, so a getter value of 0 counts as
// unchanged against it.
bool Differs(Kind kind, const QVariant& stored, const QVariant& value)
{
    switch (kind) {
    case Kind::U:
        return stored.toUInt() != value.toUInt();
    case Kind::B:
        return stored.toBool() != value.toBool();
    case Kind::S:
        break;
    }
    return stored.toString() != value.toString();
}

void Put(Kind kind, ParamValues& values, quint32 id, const QVariant& value)
{
    switch (kind) {
    case Kind::U:
        PutU(values, id, value.toUInt());
        break;
    case Kind::B:
        PutB(values, id, value.toBool());
        break;
    case Kind::S:
        PutS(values, id, value.toString());
        break;
    }
}

// The type a kind's value is stored as (PutU, PutB, PutS).
int StoredType(Kind kind)
{
    // Must stay in step with Put: Publish compares this against the stored value's userType, to
    // tell a value that Put stored from one with the same content but another type.
    switch (kind) {
    case Kind::U:
        return QMetaType::UInt;
    case Kind::B:
        return QMetaType::Bool;
    case Kind::S:
        break;
    }
    return QMetaType::QString;
}

// Writes the row's value under the rule. An Always row whose value stands
// already, equal and of its kind's type, is left as it is: the values come
// out the same.
void Publish(const Binding& row, Rule rule, const BindingView& view, ParamValues& values, bool force)
{
    // An id of 0 is skipped, as are rows without a getter and passes whose rule for the row is
    // Never.
    const quint32 id = view.context.model.Id(row.param);
    if (id == 0 || !row.get || rule == Rule::Never)
        return;
    const QVariant value = row.get(view);
    // An invalid getter value writes nothing and leaves any stored value in place.
    if (!value.isValid())
        return;
    const auto stored = values.constFind(id);
    const bool present = stored != values.constEnd();
    const bool changed = Differs(row.kind, present ? *stored : QVariant(), value);
    // Example: with the id absent and the getter giving 0u, changed is false because the absent
    // value reads as 0, and stands is false because nothing is present; a Changed row writes
    // nothing, while an Always row writes the 0.
    const bool stands = present && !changed && stored->userType() == StoredType(row.kind);
    // ChangedOrForced rows also write unchanged values when force is set; Always rows write
    // whenever the value does not yet stand with the right type.
    if (changed || (rule == Rule::ChangedOrForced && force) || (rule == Rule::Always && !stands))
        Put(row.kind, values, id, value);
}

// One pass over the rows by their rule for it: every row, or (with groups)
// those of the groups only.
void PublishRows(const RoiContext& context, const BlockImage& block, ParamValues& values, Rule Binding::*rule,
                 bool force, const std::initializer_list<Group>* groups)
{
    for (const Binding& row : kBindings) {
        // Without groups every row takes part; with groups, a row of Group::None never does.
        if (groups && std::find(groups->begin(), groups->end(), row.group) == groups->end())
            continue;
        // The view refers to the same values being written, so a getter that reads values sees
        // what earlier rows of this pass have published.
        const BindingView view{context, block, values};
        // row.*rule picks readback or status for this pass, through the member pointer passed in.
        Publish(row, row.*rule, view, values, force);
    }
}

} // namespace

RowList<Binding> Bindings()
{
    // The whole table, including rows with neither setter nor getter.
    return RowsOf(kBindings);
}

const Binding* FindBinding(Param p)
{
    // A linear search in table order that returns the first row for the parameter.
    for (const Binding& row : kBindings)
        if (row.param == p)
            return &row;
    return nullptr;
}

RoiOutcome Dispatch(const RoiContext& context, RoiScene scene, quint32 id, const QVariant& value)
{
    // The setter runs first; the effect added after it depends on the row's after member, and an
    // id without a row gets the reread.
    RoiOutcome outcome = ApplyChange(context, std::move(scene), id, value);
    if (AfterChange(context.model, id) == After::Publish)
        outcome.Add(effect::Publish{});
    else
        outcome.Add(effect::ReadConfig{});
    return outcome;
}

RoiOutcome ApplyChange(const RoiContext& context, RoiScene scene, quint32 id, const QVariant& value)
{
    // Set before the lookup, so even an id without a row or setter marks the change.
    scene.memory.paramChanged = true;
    const Binding* row = FindBinding(context.model.ParamOf(id));
    // Without a row or setter, the scene comes back unchanged inside an outcome.
    return row && row->set ? row->set(context, std::move(scene), value) : RoiOutcome(std::move(scene));
}

After AfterChange(const RoiModel& model, quint32 id)
{
    const Binding* row = FindBinding(model.ParamOf(id));
    // Ids without a row default to a reread, matching Binding's default for after.
    return row ? row->after : After::Reread;
}

void PublishReadback(const RoiContext& context, const BlockImage& block, ParamValues& values, bool force)
{
    PublishRows(context, block, values, &Binding::readback, force, nullptr);
}

void PublishStatus(const RoiContext& context, const BlockImage& block, ParamValues& values)
{
    // The status pass is never forced; every status rule in the table is Always or Changed.
    PublishRows(context, block, values, &Binding::status, false, nullptr);
}

void PublishReadback(const RoiContext& context, const BlockImage& block, ParamValues& values, bool force,
                     std::initializer_list<Group> groups)
{
    // The same walk, limited to rows whose group is listed; the list is used only during this
    // call.
    PublishRows(context, block, values, &Binding::readback, force, &groups);
}

void PublishStatus(const RoiContext& context, const BlockImage& block, ParamValues& values,
                   std::initializer_list<Group> groups)
{
    PublishRows(context, block, values, &Binding::status, false, &groups);
}

QHash<quint32, ChangeKind> ChangeKinds(const RoiModel& model)
{
    QHash<quint32, ChangeKind> kinds;
    // Folds rows are left out, as are parameters the model lacks; each remaining id maps to its
    // row's write kind.
    for (const Binding& row : kBindings)
        if (row.writes != ChangeKind::Folds && model.Has(row.param))
            kinds.insert(model.Id(row.param), row.writes);
    return kinds;
}

void PutDefaults(const RoiModel& model, ParamValues& values)
{
    for (const Binding& row : kBindings) {
        // Rows without a default, or whose parameter the model lacks, are skipped.
        if (!row.hasDefault || !model.Has(row.param))
            continue;
        // Flag rows store defaultValue != 0 as a bool, so Default(true), held as 1, is put as
        // true; number rows get the value as it is.
        Put(row.kind, values, model.Id(row.param), row.kind == Kind::B ? QVariant(row.defaultValue != 0)
                                                                      : QVariant(row.defaultValue));
    }
}

void PutDelayAvailability(const RoiContext& context, const BlockImage& block, ParamValues& values)
{
    // Runs the unforced readback for the DelayAvailability rows: GenDelayShow and GenDelayEnable
    // under Always, and the reference alarm under Changed.
    PublishReadback(context, block, values, false, {Group::DelayAvailability});
}

} // namespace roiscaler
