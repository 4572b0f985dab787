// Video rates, video state texts, time codes, subtitle fades and LUTs.
#include <gtest/gtest.h>

#include "qtprint.h"

#include <climits>
#include <random>

#include <QTime>

#include "lumo/lumoimagelut.h"
#include "lumo/lumosubtitle.h"
#include "lumo/lumotimecode.h"
#include "lumo/lumovideorate.h"
#include "lumo/lumovideostate.h"

namespace {

// Descriptions print their type by name.
const bool kTypeNames = (LumoId::registerBuiltins(), true);

// --- rates ---------------------------------------------------------------------------

TEST(LumoVideoRate, StandardRateTable)
{
    // Row i holds the num/den expected for StdRate i; rows 0 and 11 expect 0/0, so both the first
    // value and the one after 120 fps give no rate.
    const int forms[][2] = {{0, 0},      {24000, 1001},  {24000, 1000}, {25000, 1000},  {30000, 1001}, {30000, 1000},
                            {50000, 1000}, {60000, 1001}, {60000, 1000}, {120000, 1001}, {120000, 1000}, {0, 0}};
    // The loop runs to 11 inclusive, one past the last row with a real rate, so the value past the
    // table is checked too.
    for (int rate = 0; rate <= 11; ++rate) {
        const LumoVideoRate r{LumoVideoRate::StdRate(rate)};
        EXPECT_EQ(r.num, forms[rate][0]) << rate;
        EXPECT_EQ(r.den, forms[rate][1]) << rate;
    }
}

TEST(LumoVideoRate, FindingAndMakingStandardRates)
{
    struct Find {
        double rate;
        LumoVideoRate::StdRate expected;
    };
    // 25.009 maps to Rate25 but 25.01 maps to nothing, so a double is matched only when it lies
    // within less than 0.01 of a standard rate; 23.98 matches 24000/1001 (about 23.976) under that
    // rule.
    const Find finds[] = {
        {29.97, LumoVideoRate::Rate29_97}, {24.0, LumoVideoRate::Rate24},   {23.5, LumoVideoRate::RateNone},
        {23.98, LumoVideoRate::Rate23_98}, {59.94, LumoVideoRate::Rate59_94}, {120.0, LumoVideoRate::Rate120},
        {119.88, LumoVideoRate::Rate119_88}, {25.009, LumoVideoRate::Rate25}, {25.01, LumoVideoRate::RateNone},
        {0.0, LumoVideoRate::RateNone},
    };
    for (Find const& f : finds)
        EXPECT_EQ(LumoVideoRate::findStdRate(f.rate), f.expected) << f.rate;
    EXPECT_EQ(LumoVideoRate::findStdRate(LumoRational(50, 1)), LumoVideoRate::Rate50);
    // A zero denominator is expected to give RateNone.
    EXPECT_EQ(LumoVideoRate::findStdRate(LumoRational(50, 0)), LumoVideoRate::RateNone);

    struct Standard {
        int num, den;
        LumoVideoRate::StdRate exact;
    };
    // standard() is checked on raw num/den pairs: 48000/2000 is expected to match nothing here,
    // even though makeStdRate below turns the same pair into 24000/1000.
    const Standard standards[] = {
        {24, 1, LumoVideoRate::Rate24},   {48000, 2000, LumoVideoRate::RateNone},
        {60, 1, LumoVideoRate::RateNone}, {120000, 1001, LumoVideoRate::Rate119_88},
    };
    for (Standard const& s : standards)
        EXPECT_EQ(LumoVideoRate(s.num, s.den).standard(), s.exact) << s.num << "/" << s.den;

    // makeStdRate rewrites num and den in place to the table form of the matched rate and returns
    // true; 47/2 (23.5) matches nothing, so it returns false and both fields stay as they were.
    LumoVideoRate rate(48000, 2000);
    EXPECT_TRUE(rate.makeStdRate());
    EXPECT_EQ(rate.num, 24000);
    EXPECT_EQ(rate.den, 1000);
    LumoVideoRate odd(47, 2);
    EXPECT_FALSE(odd.makeStdRate());
    EXPECT_EQ(odd.num, 47);
    EXPECT_EQ(odd.den, 2);
}

// --- video state ---------------------------------------------------------------------

TEST(LumoVideoState, Texts)
{
    LumoVideoState state;
    // A default state prints size -1x-1, aspect 0:0 and rate 0/0, followed by the present and
    // valid words.
    const QString none = QStringLiteral("Invalid Size: -1x-1p, Aspect 0:0, Frame Rate: 0/0");
    EXPECT_EQ(state->toString(), none + QStringLiteral(" ABSENT INVALID"));

    // Equal but distinct records give the short form.
    state->present = true;
    state->valid = true;
    state->firstDesc->width = 1920;
    state->secondDesc->width = 1920;
    // Writing through both handles must have left two separate records; otherwise equal values
    // would come from shared storage rather than from a value comparison.
    ASSERT_FALSE(state->firstDesc.isSharedWith(state->secondDesc));
    EXPECT_EQ(state->toString(), QStringLiteral("Invalid Size: 1920x-1p, Aspect 0:0, Frame Rate: 0/0 PRESENT VALID"));

    // Once the second record differs, both records are printed, joined by " -> ", and the second
    // shows its own type name and scan suffix.
    state->secondDesc->type = 252;
    state->secondDesc->scanMode = 2;
    EXPECT_EQ(state->toString(), QStringLiteral("Invalid Size: 1920x-1p, Aspect 0:0, Frame Rate: 0/0 -> "
                                                "RGB Size: 1920x-1psf, Aspect 0:0, Frame Rate: 0/0 PRESENT VALID"));
    // Only the trailing word follows the valid flag; the rest of the text is unchanged.
    state->valid = false;
    EXPECT_TRUE(state->toString().endsWith(QStringLiteral(" PRESENT INVALID")));
}

// --- time codes ----------------------------------------------------------------------

struct Label {
    int h, m, s, f;
};

// Compares all four label fields; what names the check in failure output.
void expectLabel(LumoTimecodeData const& tc, Label const& l, char const* what)
{
    EXPECT_EQ(tc.hours, l.h) << what;
    EXPECT_EQ(tc.minutes, l.m) << what;
    EXPECT_EQ(tc.seconds, l.s) << what;
    EXPECT_EQ(tc.frames, l.f) << what;
}

TEST(LumoTimecode, FromFrameNumbers)
{
    struct Case {
        int frame, fps;
        bool drop;
        bool ok;
        Label label;
        bool dropFlag;
    };
    // In drop frame at 30 fps, each minute except every tenth skips labels 0 and 1. The first
    // minute therefore holds 1800 frames, and frame 1800 reads 00:01:00;02. Ten minutes hold
    // 10*1800 - 9*2 = 17982 frames, so frame 17982 is 00:10:00;00. At 60 fps, four labels are
    // skipped, so frame 3600 reads ;04. Hours may reach 127, and more than 128 frames per second
    // is refused.
    const Case cases[] = {
        {1800, 30, true, true, {0, 1, 0, 2}, true},
        {17982, 30, true, true, {0, 10, 0, 0}, true},
        {1799, 30, true, true, {0, 0, 59, 29}, true},
        {1800, 30, false, true, {0, 1, 0, 0}, false},
        {3600, 60, true, true, {0, 1, 0, 4}, true},
        {3601, 60, true, true, {0, 1, 0, 5}, true},
        {90, 25, true, true, {0, 0, 3, 15}, false}, // 25 fps counts without drop frame
        {0, 30, false, true, {0, 0, 0, 0}, false},
        {2160000, 25, false, true, {24, 0, 0, 0}, false}, // not wrapped at 24 hours
        {13823999, 30, false, true, {127, 59, 59, 29}, false},
        {13824000, 30, false, false, {0, 0, 0, 0}, false}, // 128 hours do not fit
        {INT_MAX, 30, true, false, {0, 0, 0, 0}, false},
        {127, 128, false, true, {0, 0, 0, 127}, false},
        {0, 129, false, false, {0, 0, 0, 0}, false}, // frames would not fit
        {-1, 30, false, false, {0, 0, 0, 0}, false},
        {100, 0, false, false, {0, 0, 0, 0}, false},
        {100, -30, false, false, {0, 0, 0, 0}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << "@" << c.fps << (c.drop ? " drop" : ""));
        const LumoTimecodeData tc(c.frame, c.fps, c.drop);
        expectLabel(tc, c.label, "label");
        EXPECT_EQ(tc.isValid(), c.ok);
        EXPECT_EQ(tc.isDropFrame(), c.dropFlag);
        // A refused input leaves fps at 0 and the label at zero; an accepted one keeps the rate it
        // was given.
        EXPECT_EQ(tc.fps, c.ok ? c.fps : 0);
        // Building from a frame number never sets user bits.
        EXPECT_EQ(tc.userBits, 0u);

        // A refused frame number leaves a set time code as it was.
        LumoTimecodeData kept(5, 24, false);
        // setFromFrameNumber returns the same verdict as the constructor for every case.
        EXPECT_EQ(kept.setFromFrameNumber(c.frame, c.fps, c.drop), c.ok);
        if (!c.ok) {
            EXPECT_TRUE(kept == LumoTimecodeData(5, 24, false));
        }
    }
}

TEST(LumoTimecode, PackedForms)
{
    LumoTimecodeData tc;
    tc.hours = 1;
    tc.minutes = 2;
    tc.seconds = 3;
    tc.frames = 4;
    tc.fps = 30;
    tc.flags = LumoTimecodeData::Valid | LumoTimecodeData::DropFrame;
    tc.userBits = 0x87654321;
    // Type 1 stores the label in wordA, one byte per field from hours down. The frames byte 0x44
    // is BCD 04 plus the drop flag in bit 6, and wordB carries the user bits unchanged.
    const LumoTimecodePacked p1 = tc.toPackedType1();
    EXPECT_EQ(p1.type, 1u);
    EXPECT_EQ(p1.fps, 30);
    EXPECT_EQ(p1.wordA, 0x01020344u);
    EXPECT_EQ(p1.wordB, 0x87654321u);
    const LumoTimecodePacked p2 = tc.toPackedType2();
    EXPECT_EQ(p2.type, 2u);
    EXPECT_EQ(p2.fps, 30);
    EXPECT_EQ(p2.wordA, 0x40332414u); // time and user nibbles alternate, time first
    // Reading from the low end of wordA: frame units 4, user nibble 1, frame tens with the drop
    // bit 4, user nibble 2, seconds 3 and 0 with user nibbles 3 and 4. wordB continues with
    // minutes and hours, interleaved with user nibbles 5 to 8.
    EXPECT_EQ(p2.wordB, 0x80716052u);
    // Unpacking type 2 restores every field, user bits included.
    EXPECT_TRUE(LumoTimecodeData(p2) == tc);

    // Odd frames above 30 fps: bit 31 at 50, bit 15 at 48 and 60; all three
    // unpack to the frame packed.
    struct Odd {
        int fps;
        quint32 marker;
    };
    for (Odd const& o : {Odd{60, 1u << 15}, Odd{50, 1u << 31}, Odd{48, 1u << 15}}) {
        LumoTimecodeData odd(45, o.fps, false);
        const LumoTimecodePacked p = odd.toPackedType1();
        // Above 30 fps the frames field holds half the frame number: 45 / 2 = 22 is stored as BCD
        // 0x22, and the marker bit carries the odd remainder.
        EXPECT_EQ(p.wordA & 0x3F, 0x22u) << o.fps;
        EXPECT_EQ(p.wordA & ((1u << 31) | (1u << 15)), o.marker) << o.fps;
        EXPECT_EQ(LumoTimecodeData(p).frames, 45) << o.fps;
    }

    // Only the rates used in the round-trip test pack; 0, 29, 23, 120 and -30 give type 0 in both
    // forms.
    for (int fps : {0, 29, 23, 120, -30}) {
        LumoTimecodeData other(0, 30, false);
        other.fps = qint16(fps);
        EXPECT_EQ(other.toPackedType1().type, 0u) << fps;
        EXPECT_EQ(other.toPackedType2().type, 0u) << fps;
    }

    LumoTimecodePacked unknown;
    unknown.type = 3;
    unknown.fps = 30;
    unknown.wordA = 0x01020304;
    // An unknown type unpacks to a default, invalid record, and its words are ignored.
    EXPECT_TRUE(LumoTimecodeData(unknown) == LumoTimecodeData());

    // Drop frame is read from bit 6 at 0, 30 and 60 fps only; the
    // validity of the digits is not checked.
    LumoTimecodePacked raw;
    raw.type = 1;
    raw.fps = 25;
    // Each byte is read as tens*10 + units with no range check. The hours byte 0x3F gives 3*10+15
    // = 45, minutes and seconds 0x7F give 85, and the frames byte loses bit 6, so 0x7F reads as
    // 0x3F, which is 45.
    raw.wordA = 0x3F7F7F7F;
    const LumoTimecodeData wild(raw);
    EXPECT_FALSE(wild.isDropFrame());
    expectLabel(wild, {45, 85, 85, 45}, "digits as they are");
    raw.fps = 0;
    EXPECT_TRUE(LumoTimecodeData(raw).isDropFrame());
}

TEST(LumoTimecode, RoundTripProperty)
{
    // Frame number -> label -> packed forms and text -> label -> frame
    // number gives back what went in, for every packable rate.
    std::mt19937 random(20240611);
    struct Rate {
        int fps;
        bool drop;
    };
    const Rate rates[] = {{24, false}, {25, false}, {30, false}, {30, true},
                          {48, false}, {50, false}, {60, false}, {60, true}};
    for (Rate const& rate : rates) {
        // The upper bound is one day of frames less the skipped drop labels: 24*6 ten-minute
        // blocks each skip 18 labels at 30 fps, scaled by fps/30. At 30 drop that is 2592000 -
        // 2592 - 1, so hours never pass 23.
        std::uniform_int_distribution<int> frames(0, 24 * 3600 * rate.fps - 1
                                                         - (rate.drop ? 24 * 6 * 18 * rate.fps / 30 : 0));
        for (int i = 0; i < 2000; ++i) {
            // The first 40 numbers are i*1797, at most 70083, which lies below every rate's limit;
            // the remaining numbers are random.
            const int n = i < 40 ? i * 1797 % (24 * 3600 * 24) : frames(random);
            SCOPED_TRACE(testing::Message() << n << "@" << rate.fps << (rate.drop ? " drop" : ""));
            LumoTimecodeData tc(n, rate.fps, rate.drop);
            ASSERT_TRUE(tc.isValid());
            ASSERT_LE(tc.hours, 23);
            ASSERT_EQ(tc.frameNumber(), n);
            // Random user bits check that both packed forms carry all 32 bits through.
            tc.userBits = random();

            const LumoTimecodeData type1(tc.toPackedType1());
            ASSERT_TRUE(type1 == tc);
            const LumoTimecodeData type2(tc.toPackedType2());
            ASSERT_TRUE(type2 == tc);

            // A ';' before the frames marks drop frame, which setFromString reads back as the
            // flag.
            const QString text = QString::asprintf("%02d:%02d:%02d%c%02d", tc.hours, tc.minutes, tc.seconds,
                                                   rate.drop ? ';' : ':', tc.frames);
            LumoTimecodeData parsed;
            // The rate is set before parsing because setFromString folds the label by fps.
            parsed.fps = qint16(rate.fps);
            ASSERT_TRUE(parsed.setFromString(text));
            // The text holds no user bits, so they are copied across before the comparison.
            parsed.userBits = tc.userBits;
            ASSERT_TRUE(parsed == tc) << text.toStdString();
        }
    }
}

TEST(LumoTimecode, FromTextWithNormalisation)
{
    struct Case {
        char const* text;
        int fps;
        bool ok;
        Label label;
        bool drop;
    };
    // A ';' in any separator position sets drop frame, '.' also separates, and text after the
    // label is ignored. Each field needs two digits. Without a rate, digits stay as written; with
    // one, labels that cannot exist are moved. Frames 30 at 30 fps becomes 29, and a skipped drop
    // label such as 00:01:00;00 steps back to 00:00:59;29. At 60 fps, 00:02:00;03 steps back to
    // 00:01:59;59.
    const Case cases[] = {
        {"01:02:03:04", 0, true, {1, 2, 3, 4}, false},
        {"01:02:03;04", 0, true, {1, 2, 3, 4}, true},
        {"01;02:03:04", 0, true, {1, 2, 3, 4}, true},
        {"01.02.03.04 and more", 0, true, {1, 2, 3, 4}, false},
        {"99:99:99:99", 0, true, {99, 99, 99, 99}, false}, // not folded without a rate
        {"00:00:00:30", 30, true, {0, 0, 0, 29}, false},
        {"00:00:75:10", 30, true, {0, 1, 0, 10}, false},
        {"00:01:00;00", 30, true, {0, 0, 59, 29}, true},
        {"00:01:00;01", 30, true, {0, 0, 59, 29}, true},
        {"00:01:00;02", 30, true, {0, 1, 0, 2}, true},
        {"23:59:59:29", 30, true, {23, 59, 59, 29}, false},
        {"00:02:00;03", 60, true, {0, 1, 59, 59}, true},
        {"1:02:03:04", 0, false, {0, 0, 0, 0}, false},
        {"01:02:03:0", 0, false, {0, 0, 0, 0}, false},
        {"01:02:0x:04", 0, false, {0, 0, 0, 0}, false},
        {"", 0, false, {0, 0, 0, 0}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        LumoTimecodeData tc;
        tc.fps = qint16(c.fps);
        EXPECT_EQ(tc.setFromString(QString::fromLatin1(c.text)), c.ok);
        expectLabel(tc, c.label, "label");
        EXPECT_EQ(tc.isValid(), c.ok);
        EXPECT_EQ(tc.isDropFrame(), c.drop);
        // At rate 0 the string constructor must give the same record as setFromString on a default
        // record.
        if (c.fps == 0) {
            const LumoTimecodeData constructed(QString::fromLatin1(c.text));
            EXPECT_TRUE(constructed == tc);
        }
    }
}

TEST(LumoTimecode, RateChangesAndDropFrameSwitch)
{
    LumoTimecodeData tc(60 + 45, 60, false); // 00:00:01 frame 45
    // setFPS returns false when the frame does not fit the new rate and moves the label to the
    // start of the next second.
    EXPECT_FALSE(tc.setFPS(30));               // frame 45 no longer fits: next second
    expectLabel(tc, {0, 0, 2, 0}, "moved on");
    EXPECT_EQ(tc.fps, 30);
    EXPECT_TRUE(tc.setFPS(25)); // frame 0 fits
    EXPECT_EQ(tc.fps, 25);

    LumoTimecodeData last(24 * 3600 * 60 - 1, 60, false); // 23:59:59 frame 59
    // Moving past 23:59:59 wraps the label to all zeros.
    EXPECT_FALSE(last.setFPS(50));
    expectLabel(last, {0, 0, 0, 0}, "hour wrap");

    LumoTimecodeData zero(10, 30, false);
    // Rate 0 is stored and refused in the same step, and the label is left unadvanced.
    EXPECT_FALSE(zero.setFPS(0));
    EXPECT_EQ(zero.fps, 0);
    expectLabel(zero, {0, 0, 0, 10}, "not advanced at rate 0");

    LumoTimecodeData invalid;
    // An invalid record takes any positive rate and reports success.
    EXPECT_TRUE(invalid.setFPS(10));
    EXPECT_EQ(invalid.fps, 10);

    struct Drop {
        int fps;
        Label before;
        int framesAfter;
    };
    // Turning drop frame on at a skipped label moves frames to the first existing one: 2 at 30 and
    // 25 fps, 4 at 60. The tenth minute, non-zero seconds, rate 0 and a frame already past the
    // skipped ones keep their frames.
    const Drop drops[] = {
        {30, {0, 1, 0, 0}, 2}, {60, {0, 1, 0, 1}, 4}, {25, {0, 1, 0, 0}, 2}, // the rate need not be a multiple of 30
        {30, {0, 10, 0, 0}, 0}, {30, {0, 1, 1, 0}, 0}, {0, {0, 1, 0, 0}, 0},  {30, {0, 1, 0, 5}, 5},
    };
    for (Drop const& d : drops) {
        LumoTimecodeData t;
        t.fps = qint16(d.fps);
        t.hours = qint8(d.before.h);
        t.minutes = qint8(d.before.m);
        t.seconds = qint8(d.before.s);
        t.frames = qint8(d.before.f);
        t.setDropFrame(true);
        EXPECT_TRUE(t.isDropFrame());
        EXPECT_EQ(t.frames, d.framesAfter) << d.fps << " " << d.before.m << ":" << d.before.s;
        t.setDropFrame(false);
        EXPECT_FALSE(t.isDropFrame());
    }
}

TEST(LumoTimecode, FromTimeOfDay)
{
    // Rates of zero or below still yield a valid code, with frames 0.
    for (int fps : {0, -5, INT_MIN}) {
        const LumoTimecode tc = LumoTimecode::fromTimeOfDay(fps, false);
        EXPECT_EQ(tc->frames, 0) << fps;
        EXPECT_TRUE(tc->isValid());
    }
    // The clock is read before the call, so the code's second cannot be earlier unless the day
    // rolled over to 0.
    const QTime before = QTime::currentTime();
    const LumoTimecode tc = LumoTimecode::fromTimeOfDay(30, true);
    EXPECT_TRUE(tc->isValid());
    EXPECT_TRUE(tc->isDropFrame());
    EXPECT_EQ(tc->fps, 30);
    EXPECT_GE(tc->frames, 0);
    EXPECT_LT(tc->frames, 30);
    EXPECT_EQ(tc->userBits, 0u);
    const int second = tc->hours * 3600 + tc->minutes * 60 + tc->seconds;
    const int expected = before.msecsSinceStartOfDay() / 1000;
    EXPECT_TRUE(second >= expected || second == 0) << "read once from the clock";
}

TEST(LumoTimecode, HandlesCopyOnWrite)
{
    LumoTimecode a(1800, 30, true);
    LumoTimecode b = a;
    // A copied handle shares the record until a write through one handle detaches it.
    EXPECT_TRUE(b.isSharedWith(a));
    b->userBits = 1;
    EXPECT_FALSE(b.isSharedWith(a));
    EXPECT_EQ(a->userBits, 0u);
    const LumoTimecode fresh;
    // A default handle holds an invalid record with rate 0.
    EXPECT_FALSE(fresh->isValid());
    EXPECT_EQ(fresh->fps, 0);
}

// --- subtitles and LUTs -------------------------------------------------------------

TEST(LumoSubtitle, FadeTable)
{
    struct Case {
        int duration, fadeIn, fadeOut, t, from, to, expected;
    };
    // The table expects from + (to-from)*t/fadeIn during the fade-in, truncated toward zero: t=5
    // gives 255*5/10 = 127. During the last fadeOut units it expects to - (to-from)*(t-80)/20:
    // t=90 gives 255-127 = 128, and t=99 gives 255-242 = 13. Between the fades the value is to,
    // and t < 0 or t >= duration gives from. The INT_MIN to INT_MAX row needs arithmetic wider
    // than int: INT_MIN + 4294967295*25/50 = -1.
    const Case cases[] = {
        {100, 10, 20, 5, 0, 255, 127},   {100, 10, 20, 50, 0, 255, 255}, {100, 10, 20, 90, 0, 255, 128},
        {100, 10, 20, 100, 0, 255, 0},   {100, 10, 20, -1, 0, 255, 0},   {100, 10, 20, 0, 0, 255, 0},
        {100, 10, 20, 80, 0, 255, 255},  {100, 10, 20, 99, 0, 255, 13},  {100, 0, 20, 0, 0, 255, 255},
        {100, 10, 0, 99, 0, 255, 255},   {100, 0, 0, 50, 7, 9, 9},       {0, 10, 20, 5, 3, 255, 3},
        {100, 10, 20, 5, 255, 0, 128},   {100, 50, 50, 25, INT_MIN, INT_MAX, -1},
    };
    for (Case const& c : cases) {
        LumoSubtitleData sub;
        sub.duration = c.duration;
        sub.fadeIn = c.fadeIn;
        sub.fadeOut = c.fadeOut;
        EXPECT_EQ(sub.fadeValue(c.t, c.from, c.to), c.expected)
            << c.duration << "/" << c.fadeIn << "/" << c.fadeOut << " t " << c.t;
    }
}

TEST(LumoImageLut, InitLayout)
{
    LumoImageLut lut;
    EXPECT_EQ(lut->entries, 0);
    EXPECT_TRUE(lut->name.isEmpty());
    lut->type = 1100;
    lut->entries = 4096;
    // With 4096 entries this layout takes 3 components of 2 bytes each, 4096*3*2 = 24576 bytes,
    // all zero.
    lut->init();
    EXPECT_EQ(lut->components, 3);
    EXPECT_EQ(lut->bytesPerComponent, 2);
    ASSERT_EQ(lut->data.size(), 24576);
    EXPECT_EQ(lut->data.count('\0'), 24576);

    lut->type = 1101;
    // This type gets no components, so the data is empty even though entries is still 4096.
    lut->init();
    EXPECT_EQ(lut->components, 0);
    EXPECT_EQ(lut->bytesPerComponent, 0);
    EXPECT_TRUE(lut->data.isEmpty());

    // Negative entries, and an entry count whose byte size would overflow int, leave the data
    // empty.
    for (int entries : {-1, INT_MAX}) {
        lut->type = 1100;
        lut->entries = entries;
        lut->init();
        EXPECT_TRUE(lut->data.isEmpty()) << entries;
    }
}

} // namespace
