/* sfxplay: reading banks, playing effects; see sfxplay.h. */
#include "sfxplay.h"

#ifndef SFX_NO_FILE
#include <stdio.h>
#endif

#define SFX_ADDRESS_PORT 0x388
#define SFX_DATA_PORT 0x389
#define SFX_READS_AFTER_ADDRESS 6
#define SFX_READS_AFTER_DATA 35

/* The text of a line the editor keeps, and what it scans of a line before
 * it gives up on the file. */
#define SFX_LINE_KEEP 64
#define SFX_LINE_SCAN 65536L

/* The modulator's operator offset on each channel; the carrier is 3 above. */
static SFX_CONST unsigned char operatorOffset[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};

/* ------------------------------------------------------------ reading */

static int hexDigit(unsigned int c)
{
    if (c >= '0' && c <= '9') return (int)(c - '0');
    if (c >= 'A' && c <= 'F') return (int)(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return (int)(c - 'a' + 10);
    return -1;
}

/* The number the window of up to 4 characters at position (from 1) of a
 * line stands for, as the 16-bit pattern of a signed value: "&H" (or "&h")
 * and hexadecimal digits, or a decimal number with a sign and a fraction,
 * rounded half to even, after leading blanks, tabs and line feeds; 0 for
 * anything else. */
static unsigned int windowValue(SFX_CONST unsigned char *line, unsigned int length, unsigned int position)
{
    unsigned int i, end, whole, fraction, scale;
    int d, negative, digits;
    i = position - 1;
    if (i >= length) return 0;
    end = length - i < 4 ? length : i + 4;
    while (i < end && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n')) i++;
    if (i + 1 < end && line[i] == '&' && (line[i + 1] == 'H' || line[i + 1] == 'h')) {
        whole = 0;
        for (i += 2; i < end && (d = hexDigit(line[i])) >= 0; i++) whole = ((whole << 4) | (unsigned int)d) & 0xFFFFu;
        return whole;
    }
    negative = 0;
    if (i < end && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    whole = 0;
    digits = 0;
    for (; i < end && line[i] >= '0' && line[i] <= '9'; i++) {
        whole = whole * 10 + (line[i] - '0');
        digits = 1;
    }
    /* A window holds at most three digits of a fraction. */
    fraction = 0;
    scale = 1;
    if (i < end && line[i] == '.')
        for (i++; i < end && line[i] >= '0' && line[i] <= '9'; i++) {
            fraction = fraction * 10 + (line[i] - '0');
            scale *= 10;
            digits = 1;
        }
    if (!digits) return 0;
    if (2 * fraction > scale || (2 * fraction == scale && (whole & 1))) whole++;
    return negative ? (0u - whole) & 0xFFFFu : whole;
}

/* A line as the editor decodes it into its 23 fields, and what a play of
 * those fields writes: the fields encode again into a register string of
 * 4-character tokens, so each value is the decoded bits, whatever the line
 * held besides. */
static void decodeLine(SfxEffect *e, SFX_CONST unsigned char *line, unsigned int n)
{
    unsigned int v, frequency, channel;
    e->value[0] = (unsigned char)(windowValue(line, n, 5) & 0xCF);
    e->value[1] = (unsigned char)(windowValue(line, n, 9) & 0xCF);
    e->value[2] = (unsigned char)(windowValue(line, n, 13) & 0xFF);
    e->value[3] = (unsigned char)(windowValue(line, n, 17) & 0xFF);
    e->value[4] = (unsigned char)(windowValue(line, n, 21) & 0xFF);
    e->value[5] = (unsigned char)(windowValue(line, n, 25) & 0xFF);
    e->value[6] = (unsigned char)(windowValue(line, n, 29) & 0xFF);
    e->value[7] = (unsigned char)(windowValue(line, n, 33) & 0xFF);
    v = windowValue(line, n, 57);
    /* The F-number is the window at 37 plus bits 1-0 of the key-on token
     * times 256, kept as 16 bits: a decimal window such as "999" brings
     * bits 9-8 of its own. */
    frequency = (windowValue(line, n, 37) + (v & 3) * 256) & 0xFFFFu;
    e->value[8] = (unsigned char)(frequency & 0xFF);
    e->value[9] = (unsigned char)(windowValue(line, n, 45) & 0x0F);
    e->value[10] = (unsigned char)(windowValue(line, n, 49) & 0xFF);
    e->value[11] = (unsigned char)(windowValue(line, n, 53) & 0xFF);
    e->value[12] = (unsigned char)(0x20 | (v & 0x1C) | ((frequency >> 8) & 3));
    /* Any channel outside 0 to 8, negative ones included, plays nothing. */
    channel = windowValue(line, n, 61);
    e->channel = (unsigned char)(channel <= 8 ? channel : SFX_NO_CHANNEL);
    e->lengthMs = sfxLengthMs(e);
}

static int readsAsRegisterText(SFX_CONST unsigned char *line, unsigned int n)
{
    return n >= 3 && line[0] == '&' && (line[1] == 'H' || line[1] == 'h') && hexDigit(line[2]) >= 0;
}

/* UTF-16 text, with its byte-order mark or without: the first line starts
 * with a mark, or with "&H" every other byte. */
static int isUtf16(SFX_CONST unsigned char *line, unsigned int n)
{
    if (n >= 2 && ((line[0] == 0xFF && line[1] == 0xFE) || (line[0] == 0xFE && line[1] == 0xFF))) return 1;
    if (n < 4) return 0;
    return (line[0] == '&' && line[1] == 0 && (line[2] == 'H' || line[2] == 'h') && line[3] == 0) ||
           (line[0] == 0 && line[1] == '&' && line[2] == 0 && (line[3] == 'H' || line[3] == 'h'));
}

static void endLine(SfxReader *r)
{
    SFX_CONST unsigned char *text = r->line;
    unsigned int n = r->kept;
    if (r->lines == 0) {
        if (isUtf16(text, n)) {
            r->result = SFX_UTF16_TEXT;
            return;
        }
        if (n >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) {
            text += 3;
            n -= 3;
        }
    }
    if (n > SFX_LINE_KEEP) n = SFX_LINE_KEEP;
    if (readsAsRegisterText(text, n)) r->registerLines++;
    decodeLine(&r->effect[r->lines], text, n);
    r->lines++;
    r->kept = 0;
    r->scanned = 0;
    r->any = 0;
}

void sfxReadBegin(SfxReader *r)
{
    r->kept = 0;
    r->scanned = 0;
    r->any = 0;
    r->lines = 0;
    r->afterCr = 0;
    r->registerLines = 0;
    r->result = SFX_OK;
}

int sfxReadMore(SfxReader *r, SFX_CONST unsigned char *bytes, unsigned int count)
{
    unsigned int i;
    unsigned char c;
    for (i = 0; i < count && r->result == SFX_OK && r->lines < SFX_EFFECTS; i++) {
        c = bytes[i];
        /* After a line that a CR ended, an LF or a CR LF belongs to that
         * end; a CR not followed by LF ends an empty line of its own. */
        if (r->afterCr == 1) {
            r->afterCr = c == '\r' ? 2 : 0;
            if (c == '\n' || c == '\r') continue;
        } else if (r->afterCr == 2) {
            r->afterCr = 0;
            if (c == '\n') continue;
            r->any = 1;
            endLine(r);
            if (r->result != SFX_OK || r->lines == SFX_EFFECTS) break;
            /* That CR in turn may be followed by an LF, or by CR LF. */
            r->afterCr = c == '\r' ? 2 : 0;
            if (c == '\r') continue;
        }
        if (c == '\n' || c == '\r') {
            r->any = 1;
            endLine(r);
            r->afterCr = c == '\r';
            continue;
        }
        r->any = 1;
        if (r->kept < sizeof r->line) r->line[r->kept++] = c;
        if (++r->scanned > SFX_LINE_SCAN) r->result = SFX_LINE_TOO_LONG;
    }
    return r->result == SFX_OK && r->lines < SFX_EFFECTS;
}

int sfxReadEnd(SfxReader *r, SfxBank *bank)
{
    int n;
    if (r->result == SFX_OK && r->lines < SFX_EFFECTS) {
        /* The CR of a CR CR that ended the text is a line of its own; a
         * last line without an end counts. */
        if (r->afterCr == 2) r->any = 1;
        if (r->any) endLine(r);
    }
    if (r->result == SFX_OK && r->lines < SFX_EFFECTS) r->result = SFX_SHORT_FILE;
    if (r->result != SFX_OK) return r->result;
    for (n = 0; n < SFX_EFFECTS; n++) bank->effect[n] = r->effect[n];
    return r->registerLines > 0 ? SFX_OK : SFX_NOT_REGISTER_TEXT;
}

int sfxReadBank(SfxBank *bank, SFX_CONST unsigned char *text, unsigned int size)
{
    SfxReader reader;
    sfxReadBegin(&reader);
    sfxReadMore(&reader, text, size);
    return sfxReadEnd(&reader, bank);
}

#ifndef SFX_NO_FILE
int sfxLoadBankFile(SfxBank *bank, SFX_CONST char *path)
{
    static SfxReader reader;
    unsigned char block[128];
    unsigned int got;
    int more = 1;
    FILE *f = fopen(path, "rb");
    if (f == 0) return SFX_CANNOT_OPEN;
    sfxReadBegin(&reader);
    while (more && (got = (unsigned int)fread(block, 1, sizeof block, f)) > 0) more = sfxReadMore(&reader, block, got);
    if (more && ferror(f)) {
        fclose(f);
        return SFX_READ_ERROR;
    }
    fclose(f);
    return sfxReadEnd(&reader, bank);
}
#endif

/* ------------------------------------------------------------ length */

/* The envelope rate tables of the YM3812: the time of an attack from
 * silence to full level, and of a decay over the whole range of 96 dB, at
 * the effective rates 4 to 7, in hundredths of a ms; each step of four
 * rates halves them. */
static SFX_CONST unsigned long attackAtRate4[4] = {282624L, 225280L, 188416L, 159744L};
static SFX_CONST unsigned long decayAtRate4[4] = {3928064L, 3141608L, 2617344L, 2244608L};

/* A time as whole hundredths of a ms and a fraction of 2^19. */
typedef struct SfxTime {
    unsigned long whole, fraction;
} SfxTime;

/* Adds time * parts / 32 / 2^shift to *t. */
static void addTime(SfxTime *t, unsigned long time, unsigned int parts, unsigned int shift)
{
    unsigned long product = time * parts;
    shift += 5;
    t->whole += product >> shift;
    t->fraction += (product & ((1L << shift) - 1)) << (19 - shift);
    t->whole += t->fraction >> 19;
    t->fraction &= (1L << 19) - 1;
}

/* The rate an operator's envelope runs at for a rate of 1 to 15: 4 times
 * it plus the note's key-scale offset (block * 2 + bit 9 of the F-number,
 * divided by 4: an effect never sets KSR). */
static unsigned int effectiveRate(unsigned int rate, unsigned int keyOn)
{
    unsigned int offset = (((keyOn >> 2) & 7) << 1 | ((keyOn >> 1) & 1)) >> 2;
    return 4 * rate + offset;
}

/* The time from key-on to the end of one operator's envelope, into *t;
 * 0 when it holds for ever. */
static int operatorTime(SfxTime *t, unsigned int attackDecay, unsigned int sustainRelease, unsigned int keyOn)
{
    unsigned int attack = effectiveRate(attackDecay >> 4, keyOn);
    unsigned int decay = effectiveRate(attackDecay & 15, keyOn);
    unsigned int release = effectiveRate(sustainRelease & 15, keyOn);
    unsigned int sustain = sustainRelease >> 4;
    /* The sustain level in 3 dB steps of the 96 dB: 31 of 32 for 15. */
    unsigned int parts = sustain == 15 ? 31 : sustain;
    t->whole = 0;
    t->fraction = 0;
    if (attack < 60) addTime(t, attackAtRate4[attack & 3] * 32, 1, (attack >> 2) - 1);
    if (parts > 0) {
        if ((attackDecay & 15) == 0) return 0;
        if (decay > 60) decay = 60;
        addTime(t, decayAtRate4[decay & 3], parts, (decay >> 2) - 1);
    }
    /* At 93 dB an operator is silent, held there or not. */
    if (sustain == 15 && (sustainRelease & 15) == 0) return 1;
    if ((sustainRelease & 15) == 0) return 0;
    if (release > 60) release = 60;
    addTime(t, decayAtRate4[release & 3], 32 - parts, (release >> 2) - 1);
    return 1;
}

unsigned int sfxLengthMs(SFX_CONST SfxEffect *e)
{
    SfxTime t, longest;
    unsigned long ms;
    int op, sounds = 0;
    longest.whole = 0;
    longest.fraction = 0;
    if (e->channel == SFX_NO_CHANNEL) return 0;
    /* The carrier is heard; the modulator too when the connection is
     * additive. An operator whose attack rate is 0 never starts. */
    for (op = 0; op < 2; op++) {
        if (op == 0 && (e->value[9] & 1) == 0) continue;
        if ((e->value[4 + op] >> 4) == 0) continue;
        sounds = 1;
        if (!operatorTime(&t, e->value[4 + op], e->value[6 + op], e->value[12])) return SFX_FOREVER;
        if (t.whole > longest.whole || (t.whole == longest.whole && t.fraction > longest.fraction)) longest = t;
    }
    if (!sounds) return 0;
    ms = longest.whole / 100 + (longest.whole % 100 != 0 || longest.fraction != 0 ? 1 : 0);
    return ms >= SFX_FOREVER ? SFX_FOREVER - 1 : (unsigned int)ms;
}

unsigned int sfxLengthTicks(unsigned int lengthMs, unsigned long rateMilliHz)
{
    /* lengthMs * rateMilliHz / 10^6, rounded up, without 32-bit overflow. */
    unsigned long hz = rateMilliHz / 1000, milli = rateMilliHz % 1000;
    unsigned long a = (unsigned long)lengthMs * hz, b = (unsigned long)lengthMs * milli;
    unsigned long ticks = a / 1000, rest = (a % 1000) * 1000 + b;
    if (lengthMs == SFX_FOREVER) return SFX_FOREVER;
    ticks += rest / 1000000L + (rest % 1000000L != 0 ? 1 : 0);
    return ticks >= SFX_FOREVER ? SFX_FOREVER - 1 : (unsigned int)ticks;
}

/* ------------------------------------------------------------ playing */

static int rhythmValue = SFX_RHYTHM_EFFECT;
static int queued = 0;
/* The last key-on value written to each channel, for its key-off. */
static unsigned char keyOnValue[9];
/* The queue: the main program adds at its tail, sfxFlush takes from its
 * head; each index is written by one side only, and the tail moves only
 * once a play's writes are all in place. */
static unsigned char queue[SFX_QUEUE_PAIRS][2];
static SFX_VOLATILE unsigned char queueHead = 0, queueTail = 0;

static void writeRegister(unsigned int address, unsigned int value)
{
    int i;
    SFX_OUT(SFX_ADDRESS_PORT, address);
    for (i = 0; i < SFX_READS_AFTER_ADDRESS; i++) (void)SFX_IN(SFX_ADDRESS_PORT);
    SFX_OUT(SFX_DATA_PORT, value);
    for (i = 0; i < SFX_READS_AFTER_DATA; i++) (void)SFX_IN(SFX_ADDRESS_PORT);
}

/* Sends count pairs at once, or queues them all, or none when they do not
 * fit. */
static int send(unsigned char pairs[][2], int count)
{
    int i;
    unsigned int tail, used;
    if (!queued) {
        for (i = 0; i < count; i++) writeRegister(pairs[i][0], pairs[i][1]);
        return SFX_OK;
    }
    tail = queueTail;
    used = (tail + SFX_QUEUE_PAIRS - queueHead) % SFX_QUEUE_PAIRS;
    if (used + (unsigned int)count >= SFX_QUEUE_PAIRS) return SFX_QUEUE_FULL;
    for (i = 0; i < count; i++) {
        queue[tail][0] = pairs[i][0];
        queue[tail][1] = pairs[i][1];
        tail = (tail + 1) % SFX_QUEUE_PAIRS;
    }
    queueTail = (unsigned char)tail;
    return SFX_OK;
}

void sfxFlush(void)
{
    unsigned int head = queueHead;
    while (head != queueTail) {
        writeRegister(queue[head][0], queue[head][1]);
        head = (head + 1) % SFX_QUEUE_PAIRS;
        queueHead = (unsigned char)head;
    }
}

void sfxSetQueued(int on) { queued = on != 0; }

void sfxSetRhythm(int value) { rhythmValue = value < 0 ? SFX_RHYTHM_EFFECT : (value & 0xFF); }

int sfxWriteRhythm(int value)
{
    unsigned char pair[1][2];
    pair[0][0] = 0xBD;
    pair[0][1] = (unsigned char)(value & 0xFF);
    return send(pair, 1);
}

void sfxInit(void)
{
    int c;
    queued = 0;
    queueHead = 0;
    queueTail = 0;
    rhythmValue = SFX_RHYTHM_EFFECT;
    for (c = 0; c < 9; c++) keyOnValue[c] = 0;
    writeRegister(0x01, 0x20);
}

int sfxPlayEffect(SFX_CONST SfxEffect *e, int channel)
{
    unsigned char pairs[15][2];
    unsigned int m;
    int i, result;
    /* The registers of the 15 writes, as channel and operator offsets. */
    static SFX_CONST unsigned char base[15] = {0xB0, 0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80,
                                               0x83, 0xA0, 0xBD, 0xC0, 0xE0, 0xE3, 0xB0};
    if (channel == SFX_OWN_CHANNEL) channel = e->channel;
    if (channel < 0 || channel > 8) return SFX_NO_SUCH_CHANNEL;
    m = operatorOffset[channel];
    for (i = 0; i < 15; i++) {
        unsigned int reg = base[i];
        if (reg == 0xBD)
            pairs[i][0] = 0xBD;
        else if (reg >= 0xA0 && reg <= 0xC0)
            pairs[i][0] = (unsigned char)(reg + channel);
        else
            pairs[i][0] = (unsigned char)(reg + m);
    }
    pairs[0][1] = 0;
    for (i = 0; i < 9; i++) pairs[1 + i][1] = e->value[i];
    pairs[10][1] = (unsigned char)(rhythmValue == SFX_RHYTHM_EFFECT ? 0xC0 : rhythmValue);
    for (i = 9; i < 13; i++) pairs[2 + i][1] = e->value[i];
    result = send(pairs, 15);
    if (result == SFX_OK) keyOnValue[channel] = e->value[12];
    return result;
}

int sfxPlay(SFX_CONST SfxBank *bank, int n, int channel)
{
    if (n < 0 || n >= SFX_EFFECTS) return SFX_NO_SUCH_EFFECT;
    return sfxPlayEffect(&bank->effect[n], channel);
}

void sfxEffectFromPairs(SfxEffect *e, SFX_CONST unsigned char *pairs, int count, unsigned int lengthMs)
{
    int i;
    for (i = 0; i < 13; i++) e->value[i] = 0;
    e->value[12] = 0x20;
    e->channel = SFX_NO_CHANNEL;
    e->lengthMs = lengthMs;
    if (count < 15 || pairs[0] < 0xB0 || pairs[0] > 0xB8) return;
    e->channel = (unsigned char)(pairs[0] - 0xB0);
    for (i = 0; i < 9; i++) e->value[i] = pairs[2 * (1 + i) + 1];
    for (i = 9; i < 13; i++) e->value[i] = pairs[2 * (2 + i) + 1];
}

int sfxStop(int channel)
{
    unsigned char pair[1][2];
    if (channel < 0 || channel > 8) return SFX_NO_SUCH_CHANNEL;
    /* The key bit off, the block and F-number kept: the note fades at its
     * own pitch. */
    pair[0][0] = (unsigned char)(0xB0 + channel);
    pair[0][1] = (unsigned char)(keyOnValue[channel] & 0x1F);
    return send(pair, 1);
}
