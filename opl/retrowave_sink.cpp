#include "opl/retrowave_sink.h"

namespace {

constexpr uint8_t kFrameStart = 0x00, kFrameEnd = 0x02, kDataMark = 0x01;
// The MCP23S17: the write opcode of the one at an address, its registers.
constexpr uint8_t expanderWrite(uint8_t address) { return static_cast<uint8_t>(address << 1); }
constexpr uint8_t kOplExpander = 0x21;
constexpr uint8_t kFirstExpander = 0x20, kLastExpander = 0x27;
constexpr uint8_t kIoDirectionA = 0x00, kConfiguration = 0x0A, kPortA = 0x12;
constexpr uint8_t kAddressesAndToggle = 0x28;  // HAEN and SEQOP
// Port A's patterns: the address cycle and the value cycle of each bank,
// the strobe let go, and the reset line low and high again.
constexpr uint8_t kAddressCycle[2] = {0xE1, 0xE5}, kValueCycle[2] = {0xE3, 0xE7};
constexpr uint8_t kIdle = 0xFB, kResetLow = 0xFE, kResetHigh = 0xFF;
constexpr size_t kLibraryBuffer = 8192;
constexpr size_t kBytesPerWrite = 6, kTransferHeader = 2;
constexpr uint8_t kOpl3Mode = 0x05;  // of the second bank

std::vector<uint8_t> retroWaveStart() {
    std::vector<uint8_t> bytes;
    for (const auto& transfer : retroWaveStartTransfers()) {
        const auto frame = retroWaveFrame(transfer);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

void encodeRetroWaveWrites(const OplWrite* writes, size_t count, std::vector<uint8_t>* bytes) {
    const auto frame = retroWaveFrame(retroWaveWriteTransfer(writes, count));
    bytes->insert(bytes->end(), frame.begin(), frame.end());
}

}  // namespace

std::vector<uint8_t> retroWaveFrame(const std::vector<uint8_t>& transfer) {
    std::vector<uint8_t> frame;
    frame.reserve(transfer.size() * 8 / 7 + 3);
    frame.push_back(kFrameStart);
    unsigned bits = 0;  // waiting to be sent, in the low end
    int held = 0;       // how many
    for (uint8_t b : transfer) {
        bits = (bits << 8) | b;
        held += 8;
        while (held >= 7) {
            held -= 7;
            frame.push_back(static_cast<uint8_t>(((bits >> held) & 0x7F) << 1 | kDataMark));
        }
        bits &= (1u << held) - 1;
    }
    if (held > 0) frame.push_back(static_cast<uint8_t>(((bits << (7 - held)) & 0x7F) << 1 | kDataMark));
    frame.push_back(kFrameEnd);
    return frame;
}

std::vector<std::vector<uint8_t>> retroWaveStartTransfers() {
    std::vector<std::vector<uint8_t>> transfers = {{0x00}};
    for (uint8_t address = kFirstExpander; address <= kLastExpander; ++address) {
        const uint8_t op = expanderWrite(address);
        transfers.push_back({op, kConfiguration, kAddressesAndToggle});
        transfers.push_back({op, kIoDirectionA, 0x00, 0x00});
        transfers.push_back({op, kPortA, 0xFF, 0xFF});
    }
    transfers.push_back({expanderWrite(kOplExpander), kPortA, kResetLow, 0x00});
    transfers.push_back({expanderWrite(kOplExpander), kPortA, kResetHigh, 0x00});
    const OplWrite opl2Mode{kOpl3Mode, 0x00};
    transfers.push_back(retroWaveWriteTransfer(&opl2Mode, 1, 1));
    return transfers;
}

std::vector<uint8_t> retroWaveWriteTransfer(const OplWrite* writes, size_t count, int bank) {
    std::vector<uint8_t> transfer = {expanderWrite(kOplExpander), kPortA};
    transfer.reserve(kTransferHeader + count * kBytesPerWrite);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t cycle[kBytesPerWrite] = {kAddressCycle[bank], writes[i].reg, kValueCycle[bank],
                                               writes[i].value,     kIdle,         writes[i].value};
        transfer.insert(transfer.end(), cycle, cycle + kBytesPerWrite);
    }
    return transfer;
}

const BoardProtocol kRetroWaveProtocol = {
    "the RetroWave OPL3",
    "its USB serial protocol",
    2000000,
    retroWaveStart,
    encodeRetroWaveWrites,
    (kLibraryBuffer - kTransferHeader) / kBytesPerWrite,
    7,
};

std::unique_ptr<OplSink> makeRetroWaveSink(const std::string& path, std::string* error) {
    if (path.empty()) {
        *error = "retrowave: needs the path of the board's port (retrowave:/dev/ttyACM0)";
        return nullptr;
    }
    return BoardSink::open(path, kRetroWaveProtocol, error);
}
