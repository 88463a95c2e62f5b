#include "opl/serial_board_sink.h"

namespace {

constexpr uint8_t kStartMarker = 0x80;
constexpr uint16_t kSecondBank = 0x100;
// The OPL3's registers of the second bank that switch its modes.
constexpr uint16_t kFourOperatorChannels = 0x104, kOpl3Mode = 0x105;
// The composite-sine and note-select register.
constexpr uint16_t kNoteSelect = 0x08;
constexpr uint8_t kFirstVoiceRegister = 0x20, kLastVoiceRegister = 0xF5;
constexpr uint8_t kFirstLevel = 0x40, kLastLevel = 0x55, kSilentLevel = 0x3F;

std::vector<uint8_t> serialBoardStart() {
    std::vector<uint8_t> bytes;
    for (const BoardWrite& w : serialBoardStartWrites()) {
        const auto b = nukeYktBytes(w);
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    return bytes;
}

void encodeSerialBoardWrites(const OplWrite* writes, size_t count, std::vector<uint8_t>* bytes) {
    for (size_t i = 0; i < count; ++i) {
        const auto b = nukeYktBytes({writes[i].reg, writes[i].value});
        bytes->insert(bytes->end(), b.begin(), b.end());
    }
}

}  // namespace

std::array<uint8_t, 3> nukeYktBytes(BoardWrite w) {
    return {static_cast<uint8_t>(kStartMarker | ((w.reg >> 6) & 0x0F)),
            static_cast<uint8_t>(((w.reg & 0x3F) << 1) | (w.value >> 7)), static_cast<uint8_t>(w.value & 0x7F)};
}

std::vector<BoardWrite> serialBoardStartWrites() {
    std::vector<BoardWrite> writes;
    const auto clearBank = [&](uint16_t bank) {
        for (int reg = kFirstVoiceRegister; reg <= kLastVoiceRegister; ++reg) {
            const bool level = reg >= kFirstLevel && reg <= kLastLevel;
            writes.push_back({static_cast<uint16_t>(bank | reg), level ? kSilentLevel : uint8_t{0}});
        }
    };
    writes.push_back({kOpl3Mode, 0x01});
    writes.push_back({kFourOperatorChannels, 0x00});
    clearBank(kSecondBank);
    // The first bank in the OPL2 mode, where a channel's 0xC0 sends it to
    // both outputs, as after a reset.
    writes.push_back({kOpl3Mode, 0x00});
    clearBank(0);
    writes.push_back({kNoteSelect, 0x00});
    return writes;
}

const BoardProtocol kSerialBoardProtocol = {
    "the OPL board", "the 3-byte serial protocol", 115200, serialBoardStart, encodeSerialBoardWrites, 256, 3,
};

std::unique_ptr<OplSink> makeSerialBoardSink(const std::string& path, std::string* error) {
    if (path.empty()) {
        *error = "serial: needs the path of the board's port (serial:/dev/ttyUSB0)";
        return nullptr;
    }
    return BoardSink::open(path, kSerialBoardProtocol, error);
}
