// The RetroWave OPL3 (SudoMaker's RetroWave OPL3 Express, and the boards
// built like it): SFXED_OPL=retrowave:PATH.
//
// The board is a USB serial port in front of an SPI bus. Its firmware reads
// frames, each one SPI transfer; the OPL3 (YMF262) hangs on a port expander
// (an MCP23S17 at address 0x21) whose port A drives the chip's control
// lines and port B its data bus. What is sent is what SudoMaker's
// RetroWaveLib sends (Protocol/Serial.c, RetroWave.c, Board/OPL3.c), and
// DOSBox-X, 86Box, ScummVM and the OPL3 Bank Editor with it:
//
// - A frame is 0x00, then the transfer's bytes as one stream of bits, most
//   significant first, seven of them in the top of each byte with the
//   lowest bit set, then 0x02.
// - At the start the expanders are set up: a transfer of one 0x00 byte
//   (the chip select in step), then for each address 0x20 to 0x27 the
//   configuration 0x28 (hardware addresses, and the pointer toggling
//   between ports A and B), both ports as outputs, both all high.
// - The reset: port A 0xFE (/IC low), then 0xFF.
// - A write of value V to register R: [0x42 (the expander's write), 0x12
//   (port A), 0xE1, R, 0xE3, V, 0xFB, V]: ports A and B in turn, the
//   address with A0 low, the value with A0 high, then the write strobe let
//   go. The second bank's registers take 0xE5 and 0xE7 (A1 high). Writes in
//   a row share one transfer, at most as many as the library's buffer of
//   8192 bytes holds.
//
// After the reset the OPL3 is in its OPL2 mode; 0x105 = 0 says so once
// more, as ScummVM does after the reset. 0x01 is left as it is: the program
// never writes it. The library sets the port to 2,000,000 baud.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "opl/board_sink.h"

// A transfer as the frame that carries it.
std::vector<uint8_t> retroWaveFrame(const std::vector<uint8_t>& transfer);
// The transfers of the start, in their order: the expanders, the reset,
// the OPL2 mode.
std::vector<std::vector<uint8_t>> retroWaveStartTransfers();
// The transfer of writes to the first bank (bank 1 for the second).
std::vector<uint8_t> retroWaveWriteTransfer(const OplWrite* writes, size_t count, int bank = 0);

extern const BoardProtocol kRetroWaveProtocol;

// The maker of sink_list.inc.
std::unique_ptr<OplSink> makeRetroWaveSink(const std::string& path, std::string* error);
