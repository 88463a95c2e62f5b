// The OPL2 Audio Board and the OPL3 Duo! (Cheerful Electronic, with the
// serial pass-through firmware of DhrBaksteen's ArduinoOPL2 library), and
// the boards that run the same firmware: SFXED_OPL=serial:PATH.
//
// Each register write is three bytes, as Nuke.YKT's protocol lays them out
// (the ArduinoOPL2 wiki, "Nuke.YKT's OPL3 protocol"; the OPL3 Bank Editor's
// "Serial port OPL interface" and DOSBox-X's opl2board and opl3duoboard
// send it so), at 115200 baud, 8N1:
//
//   byte 0   1  0  0  0  A9 A8 A7 A6   the start marker, the chip (A9, the
//                                      OPL3 Duo's second), the bank (A8)
//   byte 1   0  A5 A4 A3 A2 A1 A0 D7   and the register's top bits
//   byte 2   0  D6 D5 D4 D3 D2 D1 D0
//
// The firmware waits for a byte with the top bit set and takes the two
// after it; the marker brings it back in step after a lost byte.
//
// Its reset is the registers cleared, as DOSBox-X resets these boards (the
// firmware's own reset command, 0xA5 to register 0xFF, is not read in this
// protocol): the OPL3's mode on (0x105 = 1) and its four-operator channels
// off (0x104 = 0), registers 0x20 to 0xF5 of the second bank cleared, the
// OPL2 mode (0x105 = 0), the first bank cleared, and 0x08; every operator's
// attenuation at its highest (0x40 to 0x55 = 0x3F), so that nothing a
// program left sounding goes on. On the OPL2 Audio Board, whose YM3812 has
// one bank, the second bank's writes land on the first, and 0x104 and
// 0x105 are registers it does not have. 0x01 is left as it is: the program
// never writes it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "opl/board_sink.h"

// A write to a register of either bank (bit 8) or chip (bit 9).
struct BoardWrite {
    uint16_t reg;
    uint8_t value;
};

std::array<uint8_t, 3> nukeYktBytes(BoardWrite w);
// The writes of the reset, in their order.
std::vector<BoardWrite> serialBoardStartWrites();

extern const BoardProtocol kSerialBoardProtocol;

// The maker of sink_list.inc.
std::unique_ptr<OplSink> makeSerialBoardSink(const std::string& path, std::string* error);
