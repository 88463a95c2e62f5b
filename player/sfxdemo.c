/* SFXPLAY: plays one effect of an sfxed bank on the OPL2, with sfxplay.
 *
 *     SFXPLAY [/A] BANK.SFX N [CHANNEL]
 *
 * Loads the bank, writes 0x01 = 0x20 (not with /A: then the chip is left as
 * it is, as the editor leaves it), plays effect N (0 to 25) on its own
 * channel or on CHANNEL (0 to 8), waits the effect's length (at most 10 s),
 * keys it off and exits with status 0. A bank that cannot be read, a wrong
 * N or CHANNEL, or an effect without a channel prints one line and exits
 * with status 1; wrong usage with status 2. Built by `make dos` with bcc;
 * any DOS compiler with int86 builds it too.
 */
#include <stdio.h>
#include <dos.h>

#include "sfxplay.h"

#if defined(__BCC__)
int int86();
#endif

#define LONGEST_WAIT_MS 10000

/* The BIOS's count of timer ticks since midnight. */
static unsigned long biosTicks(void)
{
    union REGS r;
    r.x.ax = 0;
    int86(0x1A, &r, &r);
    return ((unsigned long)r.x.cx << 16) | r.x.dx;
}

/* A whole number of at most two digits, from low to high; -1 otherwise. */
static int number(SFX_CONST char *text, int low, int high)
{
    int v = 0, i;
    for (i = 0; text[i] != 0; i++) {
        if (text[i] < '0' || text[i] > '9' || i >= 2) return -1;
        v = v * 10 + (text[i] - '0');
    }
    return i == 0 || v < low || v > high ? -1 : v;
}

static SfxBank bank;

int main(int argc, char **argv)
{
    int first = 1, n, channel = SFX_OWN_CHANNEL, result, init = 1;
    unsigned int ms, ticks;
    unsigned long start, now;
    if (argc > 1 && (argv[1][0] == '/' || argv[1][0] == '-') && (argv[1][1] == 'A' || argv[1][1] == 'a') &&
        argv[1][2] == 0) {
        init = 0;
        first = 2;
    }
    if (argc - first < 2 || argc - first > 3) {
        printf("usage: SFXPLAY [/A] BANK.SFX N [CHANNEL]\n");
        return 2;
    }
    result = sfxLoadBankFile(&bank, argv[first]);
    if (result < 0) {
        if (result == SFX_CANNOT_OPEN)
            printf("SFXPLAY: cannot open %s\n", argv[first]);
        else if (result == SFX_SHORT_FILE)
            printf("SFXPLAY: %s is no bank: it has fewer than 26 lines\n", argv[first]);
        else if (result == SFX_UTF16_TEXT)
            printf("SFXPLAY: %s is no bank: it is UTF-16 text\n", argv[first]);
        else if (result == SFX_LINE_TOO_LONG)
            printf("SFXPLAY: %s is no bank: a line is far too long\n", argv[first]);
        else
            printf("SFXPLAY: cannot read %s\n", argv[first]);
        return 1;
    }
    n = number(argv[first + 1], 0, SFX_EFFECTS - 1);
    if (n < 0) {
        printf("SFXPLAY: the effect number %s is not 0 to 25\n", argv[first + 1]);
        return 1;
    }
    if (argc - first == 3) {
        channel = number(argv[first + 2], 0, 8);
        if (channel < 0) {
            printf("SFXPLAY: the channel %s is not 0 to 8\n", argv[first + 2]);
            return 1;
        }
    }
    if (channel == SFX_OWN_CHANNEL) channel = bank.effect[n].channel;
    if (channel == SFX_NO_CHANNEL) {
        printf("SFXPLAY: effect %d has no channel of the chip (0 to 8): give one\n", n);
        return 1;
    }
    if (init) sfxInit();
    ms = bank.effect[n].lengthMs;
    if (ms > LONGEST_WAIT_MS) ms = LONGEST_WAIT_MS;
    ticks = sfxLengthTicks(ms, SFX_BIOS_TICK_MHZ);
    sfxPlay(&bank, n, channel);
    start = biosTicks();
    do {
        now = biosTicks();
        /* The count starts again at midnight, after 0x1800B0 ticks. */
        if (now < start) now += 0x1800B0L;
    } while (now - start <= ticks);
    sfxStop(channel);
    return 0;
}
