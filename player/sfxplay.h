/* sfxplay: plays the sound effects of an sfxed bank (.SFX) on the OPL2 of
 * an AdLib or Sound Blaster card (ports 0x388 and 0x389), from a DOS game.
 *
 * C89 that 16-bit compilers take: no floating point, no malloc, nothing of
 * stdio but the one function that reads a bank from a file
 * (sfxLoadBankFile, left out with SFX_NO_FILE). int may be 16 bits.
 *
 *     static SfxBank bank;
 *     if (sfxLoadBankFile(&bank, "GAME.SFX") < 0) ...;   (or sfxReadBank from memory)
 *     sfxInit();                       (once: writes 0x01 = 0x20)
 *     sfxPlay(&bank, 3, 7);            (effect 3 on channel 7; SFX_OWN_CHANNEL: its own)
 *     ... sfxLengthTicks(bank.effect[3].lengthMs, SFX_BIOS_TICK_MHZ) ticks later ...
 *     sfxStop(7);                      (key-off)
 *
 * A play writes the 15 registers of one channel as the editor does: 0xB0
 * (key off), 0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xA0, 0xBD,
 * 0xC0, 0xE0, 0xE3 and 0xB0 again with the key on, each as the address to
 * port 0x388, 6 reads of port 0x388, the value to port 0x389 and 35 reads
 * of port 0x388 (the pause the chip needs). The other eight channels are
 * not touched, so music on them plays on.
 *
 * Register 0x01 = 0x20 (sfxInit) lets an OPL2 play the wave forms 1 to 3 an
 * effect may use; without it an AdLib plays them as sines. A YM3812 takes
 * the wave form only from a write made while the bit is set. Music that
 * uses wave forms needs it too; a music driver that writes 0x01 = 0 turns
 * them off for every later play.
 *
 * Register 0xBD is one for all channels: deep tremolo (bit 7), deep vibrato
 * (bit 6), rhythm mode (bit 5) and the drums' keys. Every effect made with
 * sfxed writes 0xC0 there (deep tremolo and vibrato on, rhythm mode off),
 * which silences the drums of music in rhythm mode and changes the depth of
 * its tremolo and vibrato. sfxSetRhythm(value) makes every play write the
 * music's own value instead (the effect then sounds with that depth), and
 * sfxWriteRhythm(value) writes a value at once, to give the music its 0xBD
 * back after an effect. In rhythm mode channels 6 to 8 are the drums: play
 * effects on 0 to 5 there.
 *
 * Music driven from the timer interrupt writes the chip in the middle of
 * whatever the game is doing. A write is two port writes (address, then
 * value): a music write that comes between them sends the effect's value
 * to the music's register. sfxSetQueued(1) therefore keeps the chip to the
 * interrupt: a play or stop only puts its writes into a queue, and
 * sfxFlush(), which the game calls from its timer handler (after its own
 * music writes), sends them. This was chosen over turning interrupts off
 * around each pair because it needs nothing of the compiler (no
 * disable/enable or inline assembly), keeps interrupts on, and sends the 15
 * writes of a play together, never split by a music tick. A play starts at
 * the next tick: within 55 ms at the BIOS's 18.2 Hz, sooner at the faster
 * rates music uses. The queue holds SFX_QUEUE_PAIRS pairs; a play or stop
 * that does not fit is refused whole (SFX_QUEUE_FULL).
 *
 * Port I/O goes through SFX_OUT(port, value) and SFX_IN(port). Defined
 * here for Borland/Turbo C (outportb, inportb), Microsoft C and Open Watcom
 * (outp, inp), DJGPP (outportb, inportb) and bcc (sfxBccOut and sfxBccIn in
 * sfxbccio.s, to assemble and link with the program); define both macros
 * before including this header for any other compiler. SFX_HOST makes them
 * calls of sfxHostOut and sfxHostIn, which the program defines (tests).
 */
#ifndef SFXPLAY_H
#define SFXPLAY_H

/* bcc has no const; an sfxtool header uses the same macro. */
#ifndef SFX_CONST
#if defined(__BCC__)
#define SFX_CONST
#else
#define SFX_CONST const
#endif
#endif

#ifndef SFX_VOLATILE
#if defined(__BCC__)
#define SFX_VOLATILE
#else
#define SFX_VOLATILE volatile
#endif
#endif

#if !defined(SFX_OUT) || !defined(SFX_IN)
#if defined(SFX_HOST)
#ifdef __cplusplus
extern "C" {
#endif
void sfxHostOut(unsigned int port, unsigned int value);
unsigned int sfxHostIn(unsigned int port);
#ifdef __cplusplus
}
#endif
#define SFX_OUT(port, value) sfxHostOut((port), (value))
#define SFX_IN(port) sfxHostIn(port)
#elif defined(__BCC__)
void sfxBccOut();
unsigned int sfxBccIn();
#define SFX_OUT(port, value) sfxBccOut((port), (value))
#define SFX_IN(port) sfxBccIn(port)
#elif defined(__TURBOC__) || defined(__BORLANDC__) || defined(__DJGPP__)
#if defined(__DJGPP__)
#include <pc.h>
#else
#include <dos.h>
#endif
#define SFX_OUT(port, value) outportb((port), (unsigned char)(value))
#define SFX_IN(port) inportb(port)
#elif defined(__WATCOMC__) || defined(_MSC_VER)
#include <conio.h>
#define SFX_OUT(port, value) outp((port), (value))
#define SFX_IN(port) inp(port)
#else
#error "define SFX_OUT(port, value) and SFX_IN(port) for this compiler before including sfxplay.h"
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define SFX_EFFECTS 26
/* An effect whose channel is not one of the chip's 0 to 8. */
#define SFX_NO_CHANNEL 255
/* sfxPlay's channel: the effect's own. */
#define SFX_OWN_CHANNEL (-1)
/* An effect's length when it never ends by itself (key it off). */
#define SFX_FOREVER 65535u
/* The BIOS timer's rate, 1193182 / 65536 Hz, in thousandths of a hertz. */
#define SFX_BIOS_TICK_MHZ 18207L
/* sfxSetRhythm: every play writes the effect's own 0xBD value (0xC0). */
#define SFX_RHYTHM_EFFECT (-1)
#define SFX_QUEUE_PAIRS 64

/* Results. Negative: nothing happened. */
#define SFX_OK 0
#define SFX_NOT_REGISTER_TEXT 1   /* loaded, but no line reads as register text */
#define SFX_SHORT_FILE (-1)       /* fewer than 26 lines */
#define SFX_LINE_TOO_LONG (-2)    /* a line of more than 65536 bytes */
#define SFX_UTF16_TEXT (-3)       /* UTF-16 text: no bank, byte by byte */
#define SFX_CANNOT_OPEN (-4)
#define SFX_READ_ERROR (-5)
#define SFX_NO_SUCH_EFFECT (-6)   /* an effect number outside 0 to 25 */
#define SFX_NO_SUCH_CHANNEL (-7)  /* a channel outside 0 to 8 */
#define SFX_QUEUE_FULL (-8)

/* One effect: what a play writes, the channel, the length. value[] holds,
 * in the order of writing, the values of 0x20, 0x23, 0x40, 0x43, 0x60,
 * 0x63, 0x80, 0x83, 0xA0, 0xC0, 0xE0, 0xE3 and 0xB0 (key on); the key-off
 * write is 0 and 0xBD gets 0xC0 or the value of sfxSetRhythm. */
typedef struct SfxEffect {
    unsigned char value[13];
    unsigned char channel;  /* 0 to 8, or SFX_NO_CHANNEL: a play writes nothing */
    unsigned int lengthMs;  /* until every operator heard is silent; SFX_FOREVER */
} SfxEffect;

typedef struct SfxBank {
    SfxEffect effect[SFX_EFFECTS];
} SfxBank;

/* Reads a bank as the editor reads a .SFX file: the first 26 lines (CR LF,
 * LF, CR or CR CR LF end a line; a last line without an end counts), the
 * first 64 characters of each, the tokens read at their fixed places. The
 * bank changes only when the text holds 26 lines. */
int sfxReadBank(SfxBank *bank, SFX_CONST unsigned char *text, unsigned int size);

/* The same in pieces, for a file read a block at a time: sfxReadMore
 * returns 1 while it wants more bytes, 0 when it has read the 26 lines or
 * found the text unreadable; sfxReadEnd then returns the result and, on
 * success, fills the bank. */
typedef struct SfxReader {
    SfxEffect effect[SFX_EFFECTS];
    unsigned char line[67];
    unsigned int kept;       /* bytes kept of the line being read */
    unsigned long scanned;   /* its bytes so far */
    int any;                 /* the line being read has begun */
    int lines;               /* lines read */
    int afterCr;             /* 1 after a line ended by CR, 2 after CR CR */
    int registerLines;       /* lines that start with "&H" and a digit */
    int result;
} SfxReader;
void sfxReadBegin(SfxReader *reader);
int sfxReadMore(SfxReader *reader, SFX_CONST unsigned char *bytes, unsigned int count);
int sfxReadEnd(SfxReader *reader, SfxBank *bank);

#ifndef SFX_NO_FILE
/* Reads a bank from a file (stdio); SFX_CANNOT_OPEN when it cannot be
 * opened. */
int sfxLoadBankFile(SfxBank *bank, SFX_CONST char *path);
#endif

/* Resets the player (direct writes, 0xBD as the effect has it) and writes
 * 0x01 = 0x20. */
void sfxInit(void);

/* Plays effect n of the bank on channel (0 to 8) or, with SFX_OWN_CHANNEL,
 * on its own; an effect without a channel of its own then plays nothing
 * (SFX_NO_SUCH_CHANNEL), as in the editor. */
int sfxPlay(SFX_CONST SfxBank *bank, int n, int channel);
int sfxPlayEffect(SFX_CONST SfxEffect *effect, int channel);

/* An effect from the 15 (address, value) pairs of an sfxtool header, as
 * pairs[0], pairs[1], ... (&table[n].writes[0][0]); count 0 gives an effect
 * without a channel. */
void sfxEffectFromPairs(SfxEffect *effect, SFX_CONST unsigned char *pairs, int count, unsigned int lengthMs);

/* Key-off of the channel: its note fades at its release rate. */
int sfxStop(int channel);

/* What a play writes to 0xBD: SFX_RHYTHM_EFFECT, or a value 0 to 255. */
void sfxSetRhythm(int value);
/* Writes value to 0xBD now. */
int sfxWriteRhythm(int value);

/* 1: plays and stops are queued for sfxFlush; 0: they write at once. */
void sfxSetQueued(int queued);
/* Sends the queued writes; from the timer interrupt. */
void sfxFlush(void);

/* The length of an effect by the chip's envelope rates, in ms (rounded
 * up): until every operator heard has reached the end of its envelope;
 * SFX_FOREVER when one holds its level for ever, 0 when none sounds. */
unsigned int sfxLengthMs(SFX_CONST SfxEffect *effect);
/* A length in ms as ticks of a timer at rateMilliHz (rounded up; at most
 * 65534); SFX_FOREVER stays SFX_FOREVER. */
unsigned int sfxLengthTicks(unsigned int lengthMs, unsigned long rateMilliHz);

#ifdef __cplusplus
}
#endif

#endif
