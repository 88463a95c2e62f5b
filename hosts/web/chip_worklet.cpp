// The chip of the web page: the desktop's renderer and emulators compiled on
// their own into a WebAssembly module with no imports, which the page's
// audio worklet runs (hosts/web/page/chip-worklet.js). The worklet hands
// over the register writes the program made, in order, and pulls one render
// quantum after another.
#include <cstdint>
#include <memory>

#include "opl/opl_renderer.h"

namespace {
constexpr int kMaxFrames = 1024;
constexpr int kMaxWrites = 4096;
constexpr const char* kEmulators[] = {"nuked", "mame", "woody"};

std::unique_ptr<OplRenderer> renderer;
uint8_t writes[2 * kMaxWrites];
int16_t stereo[2 * kMaxFrames];
float planes[2 * kMaxFrames];
}  // namespace

extern "C" {

// Starts emulator 0 (nuked), 1 (mame) or 2 (woody) at the rate; false for
// another number.
__attribute__((export_name("chipStart"))) bool chipStart(int emulator, int rateHz) {
    if (emulator < 0 || emulator > 2) return false;
    renderer = std::make_unique<OplRenderer>(createOplEmulator(kEmulators[emulator], rateHz), rateHz);
    return true;
}

// Where the worklet puts (register, value) pairs before chipWrite.
__attribute__((export_name("chipWriteArea"))) uint8_t* chipWriteArea() { return writes; }
__attribute__((export_name("chipWriteAreaPairs"))) int chipWriteAreaPairs() { return kMaxWrites; }

__attribute__((export_name("chipWrite"))) void chipWrite(int pairs) {
    if (!renderer) return;
    for (int i = 0; i < pairs && i < kMaxWrites; ++i) renderer->writeRegister(writes[2 * i], writes[2 * i + 1]);
}

__attribute__((export_name("chipGains"))) void chipGains(float left, float right) {
    if (renderer) renderer->setGains(left, right);
}

// Renders frames (at most 1024): the left samples, then the right ones, as
// floats from -1 to 1. The writes so far reach the chip first, as at the
// start of a buffer of the desktop's audio device.
__attribute__((export_name("chipRender"))) float* chipRender(int frames) {
    if (frames > kMaxFrames) frames = kMaxFrames;
    if (!renderer) return nullptr;
    renderer->render(stereo, frames, 2);
    for (int i = 0; i < frames; ++i) {
        planes[i] = static_cast<float>(stereo[2 * i]) / 32768.0f;
        planes[frames + i] = static_cast<float>(stereo[2 * i + 1]) / 32768.0f;
    }
    return planes;
}

// Whether the chip runs (it rests once a note has died away, as on the
// desktop).
__attribute__((export_name("chipRunning"))) bool chipRunning() { return renderer && renderer->chipRunning(); }
}
