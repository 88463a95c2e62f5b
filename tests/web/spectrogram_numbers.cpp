// The numbers of the spectrogram sfxtool plot draws of effect N of BANK
// (FFTW's), for the web test to hold the page's (KISS FFT's) against:
//   spectrogram_numbers BANK N [--linear]
// prints "columns rows binHz", then the dB of each cell, column by column,
// one a line: the rows of plot's logarithmic frequency axis, or with
// --linear those of plot --linear.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "bank/bank.h"
#include "opl/opl_emulator.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/picture/plot_numbers.h"

int main(int argc, char** argv) {
    const bool linear = argc == 4 && std::string(argv[3]) == "--linear";
    if (argc != 3 && !linear) {
        std::fprintf(stderr, "usage: spectrogram_numbers BANK N [--linear]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const BankTextRead read = readBankText(bytes);
    const int n = std::atoi(argv[2]);
    if (!file || !read.ok || n < 0 || n >= kEffectCount) {
        std::fprintf(stderr, "spectrogram_numbers: cannot read effect %s of %s\n", argv[2], argv[1]);
        return 1;
    }
    EffectSound rendered;
    renderRecord(read.bank[n], kDefaultEmulator, kOplNativeRateHz, 0, &rendered);
    const MonoSound sound = monoOf(rendered);
    const SpectrogramDb s = linear ? spectrogramDb(sound) : logFrequencySpectrogramDb(sound);
    std::printf("%d %d %.9g\n", s.columns, s.rows, static_cast<double>(sound.rateHz) / kSpectrogramWindow);
    for (double db : s.db) std::printf("%.9g\n", db);
    return 0;
}
