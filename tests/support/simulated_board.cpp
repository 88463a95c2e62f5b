#include "support/simulated_board.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

#include "opl/chip_facts.h"
#include "opl/opl_emulator.h"

namespace {

// The 3-byte firmware's start marker and its reset command (bank 0,
// register 0xFF, value 0xA5).
constexpr uint8_t kMarker = 0x80;
constexpr uint8_t kResetRegister = 0xFF, kResetValue = 0xA5;
// RetroWave frames.
constexpr uint8_t kFrameStart = 0x00, kFrameEnd = 0x02, kDataMark = 0x01;
// The MCP23S17 (IOCON.BANK = 0): its write opcode, its registers, IOCON's
// bits.
constexpr uint8_t kOpcodeMask = 0xF1, kWriteOpcode = 0x40;
constexpr int kHardwareAddress = 1;
constexpr uint8_t kIoDirA = 0x00, kIoDirB = 0x01, kIoConA = 0x0A, kIoConB = 0x0B;
constexpr uint8_t kGpioA = 0x12, kGpioB = 0x13, kOlatA = 0x14, kOlatB = 0x15;
constexpr uint8_t kHaen = 0x08, kSeqop = 0x20;
// What waitUntilIdle() sends after the program's bytes: no firmware takes
// it for anything (no marker, no frame).
constexpr uint8_t kIdleMark[8] = {0x7F, 'S', 'F', 'X', 'E', 'D', 0x7F, 0x7F};
// Port A's lines.
constexpr uint8_t kIcLine = 0x01, kA0Line = 0x02, kA1Line = 0x04, kStrobeLines = 0x18;

}  // namespace

SimulatedBoard::SimulatedBoard(Firmware kind) : firmware(kind) {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("no pseudo-terminal");
    portPath = name;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // A program started meanwhile must not hold the board's end open: it
    // could not be unplugged.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    // After power-on every pin of the expander is an input.
    expander[kIoDirA] = expander[kIoDirB] = 0xFF;
    reader = std::thread([this] { run(); });
}

SimulatedBoard::~SimulatedBoard() {
    quit = true;
    if (reader.joinable()) reader.join();
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
}

void SimulatedBoard::run() {
    uint8_t buffer[4096];
    while (!quit) {
        if (!readingOn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
        ssize_t n = ::read(master, buffer, sizeof buffer);
        size_t marks = 0;
        for (ssize_t i = 0; i < n; ++i) {
            take(buffer[i]);
            markAt = buffer[i] == kIdleMark[markAt] ? markAt + 1 : (buffer[i] == kIdleMark[0] ? 1 : 0);
            if (markAt == sizeof kIdleMark) {
                ++marks;
                markAt = 0;
            }
        }
        std::lock_guard<std::mutex> g(lock);
        marksSeen += marks;
        changed.notify_all();
    }
}

void SimulatedBoard::take(uint8_t byte) {
    if (firmware == Firmware::serialPassthrough)
        takeSerial(byte);
    else
        takeRetroWave(byte);
}

void SimulatedBoard::takeSerial(uint8_t byte) {
    // Out of step, the firmware waits for a byte with the marker.
    if (triple.empty() && !(byte & kMarker)) return;
    triple.push_back(byte);
    if (triple.size() < 3) return;
    const uint8_t x1 = triple[0], x2 = triple[1], x3 = triple[2];
    triple.clear();
    const int bank = (x1 >> 2) & 0x03;  // bit 1 the chip, bit 0 its bank
    const uint8_t reg = static_cast<uint8_t>(((x1 << 6) & 0xC0) | ((x2 >> 1) & 0x3F));
    const uint8_t value = static_cast<uint8_t>(((x2 << 7) & 0x80) | (x3 & 0x7F));
    if (bank == 0 && reg == kResetRegister && value == kResetValue) return chipReset();
    chipWrite(bank >> 1, static_cast<uint16_t>(((bank & 1) << 8) | reg), value);
}

void SimulatedBoard::takeRetroWave(uint8_t byte) {
    if (byte == kFrameStart) {
        inFrame = true;
        bits = 0;
        heldBits = 0;
        frame.clear();
        return;
    }
    if (!inFrame) return;
    if (byte == kFrameEnd) {
        inFrame = false;
        transfer(frame);
        return;
    }
    if (!(byte & kDataMark)) {  // no data byte: the frame is broken
        inFrame = false;
        return;
    }
    bits = (bits << 7) | (byte >> 1);
    heldBits += 7;
    if (heldBits >= 8) {
        heldBits -= 8;
        frame.push_back(static_cast<uint8_t>(bits >> heldBits));
        bits &= (1u << heldBits) - 1;
    }
}

void SimulatedBoard::transfer(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 2 || (bytes[0] & kOpcodeMask) != kWriteOpcode) return;
    // Without HAEN every expander answers whatever the address.
    const int address = (bytes[0] >> 1) & 0x07;
    if ((expander[kIoConA] & kHaen) && address != kHardwareAddress) return;
    uint8_t pointer = bytes[1];
    for (size_t i = 2; i < bytes.size(); ++i) {
        expanderWrite(pointer, bytes[i]);
        if (expander[kIoConA] & kSeqop)
            pointer ^= 1;  // between the A and B registers of a pair
        else
            pointer = static_cast<uint8_t>((pointer + 1) % expander.size());
    }
}

void SimulatedBoard::expanderWrite(uint8_t reg, uint8_t value) {
    if (reg >= expander.size()) return;
    switch (reg) {
    case kIoConA:
    case kIoConB: expander[kIoConA] = expander[kIoConB] = value; return;
    case kGpioA:
    case kOlatA: expander[kOlatA] = value; break;
    case kGpioB:
    case kOlatB: expander[kOlatB] = value; break;
    default: expander[reg] = value; break;
    }
    pinsChanged();
}

void SimulatedBoard::pinsChanged() {
    // A pin that is no output floats high.
    const uint8_t control = static_cast<uint8_t>(expander[kOlatA] | expander[kIoDirA]);
    const uint8_t data = static_cast<uint8_t>(expander[kOlatB] | expander[kIoDirB]);
    if (control == controlPins && data == dataPins) return;
    const auto strobing = [](uint8_t pins) { return (pins & kIcLine) && !(pins & kStrobeLines); };
    if (strobing(controlPins) && (!strobing(control) || ((controlPins ^ control) & (kA0Line | kA1Line)))) {
        if (controlPins & kA0Line)
            chipWrite(0, latchedAddress, dataPins);
        else
            latchedAddress = static_cast<uint16_t>(((controlPins & kA1Line) ? 0x100 : 0) | dataPins);
    }
    const bool resetEnds = !(controlPins & kIcLine) && (control & kIcLine);
    controlPins = control;
    dataPins = data;
    if (resetEnds) chipReset();
}

void SimulatedBoard::chipWrite(int chip, uint16_t reg, uint8_t value) {
    std::lock_guard<std::mutex> g(lock);
    decoded.push_back({false, chip, reg, value});
    if (chip == 0) chipRegisters[reg & 0x1FF] = value;
    ++writes;
    changed.notify_all();
}

void SimulatedBoard::chipReset() {
    std::lock_guard<std::mutex> g(lock);
    decoded.push_back({true, 0, 0, 0});
    chipRegisters.fill(0);
    changed.notify_all();
}

termios SimulatedBoard::portSettings() const {
    termios tio{};
    tcgetattr(slave, &tio);
    return tio;
}

std::vector<SimulatedBoard::Event> SimulatedBoard::events() const {
    std::lock_guard<std::mutex> g(lock);
    return decoded;
}

size_t SimulatedBoard::writeCount() const {
    std::lock_guard<std::mutex> g(lock);
    return writes;
}

bool SimulatedBoard::waitForWrites(size_t count, std::chrono::seconds limit) const {
    std::unique_lock<std::mutex> g(lock);
    return changed.wait_for(g, limit, [&] { return writes >= count; });
}

std::array<uint8_t, 512> SimulatedBoard::registers() const {
    std::lock_guard<std::mutex> g(lock);
    return chipRegisters;
}

std::vector<int> SimulatedBoard::keyedOnChannels() const {
    const auto regs = registers();
    std::vector<int> on;
    for (int c = 0; c < kOplChannels; ++c)
        if (regs[oplChannelRegister(kOplKeyBlock, c)] & kOplKeyOn) on.push_back(c);
    return on;
}

// As XOFF does, or a board that holds its side of the flow control: the
// terminal stops taking what is written to it (a writer that does not wait
// gets EAGAIN at once), whatever room it has.
void SimulatedBoard::stopReading() {
    tcflow(slave, TCOOFF);
    readingOn = false;
}

void SimulatedBoard::startReading() {
    readingOn = true;
    tcflow(slave, TCOON);
}

void SimulatedBoard::unplug() {
    quit = true;
    if (reader.joinable()) reader.join();
    unplugged = true;
    ::close(master);
    master = -1;
}

bool SimulatedBoard::waitUntilIdle(std::chrono::seconds limit) const {
    if (unplugged) return true;
    // A mark sent after everything else, on the same terminal, comes out
    // of it after everything else: once the reader has seen it, it has
    // read and decoded all that came before. (How much a pseudo-terminal
    // still holds cannot be asked: it passes its bytes on in the
    // background.)
    std::unique_lock<std::mutex> g(lock);
    const size_t seen = marksSeen;
    g.unlock();
    if (::write(slave, kIdleMark, sizeof kIdleMark) != static_cast<ssize_t>(sizeof kIdleMark)) return false;
    g.lock();
    return changed.wait_for(g, limit, [&] { return marksSeen > seen; });
}

size_t pseudoTerminalCapacity() {
    int m = -1, s = -1;
    if (openpty(&m, &s, nullptr, nullptr, nullptr) != 0) return 0;
    termios tio{};
    tcgetattr(s, &tio);
    cfmakeraw(&tio);
    tcsetattr(s, TCSANOW, &tio);
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    const std::vector<uint8_t> block(512, 0x80);
    size_t held = 0;
    for (ssize_t n; (n = ::write(s, block.data(), block.size())) > 0;) held += static_cast<size_t>(n);
    ::close(s);
    ::close(m);
    return held;
}

std::vector<int16_t> renderBoardChip(const std::vector<SimulatedBoard::Event>& events, size_t from, int prerollFrames,
                                     int frames) {
    auto chip = createOplEmulator("nuked", kOplNativeRateHz);
    auto apply = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const auto& e = events[i];
            if (e.reset)
                chip->reset();
            else if (e.chip == 0)
                chip->write(e.reg, e.value);
        }
    };
    apply(0, std::min(from, events.size()));
    std::vector<int16_t> out(static_cast<size_t>(std::max(prerollFrames, frames)));
    chip->generate(out.data(), prerollFrames);
    apply(std::min(from, events.size()), events.size());
    out.resize(static_cast<size_t>(frames));
    chip->generate(out.data(), frames);
    return out;
}

std::vector<int16_t> renderEmulated(const std::vector<OplWrite>& writes, int prerollFrames, int frames) {
    std::vector<SimulatedBoard::Event> events;
    for (const OplWrite& w : writes) events.push_back({false, 0, w.reg, w.value});
    return renderBoardChip(events, 0, prerollFrames, frames);
}

std::vector<OplWrite> firstBankWrites(const std::vector<SimulatedBoard::Event>& events, size_t from) {
    std::vector<OplWrite> writes;
    for (size_t i = from; i < events.size(); ++i)
        if (!events[i].reset && events[i].chip == 0 && events[i].reg < 0x100)
            writes.push_back({static_cast<uint8_t>(events[i].reg), events[i].value});
    return writes;
}
