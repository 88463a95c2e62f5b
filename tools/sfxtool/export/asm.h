// sfxtool asm: the register writes of a bank's 26 effects as a nasm include
// file, with a real-mode routine that plays them, for programs written in
// assembly.
#pragma once

#include <string>
#include <vector>

#include "tools/sfxtool/export/header.h"

// The include for a bank of effects under the label prefix ident: the
// effects' tables, and IDENT_write, IDENT_init (0x01 = 0x20; none with
// asPlayed), IDENT_play, IDENT_stop and IDENT_length.
std::string nasmInclude(const std::string& ident, const std::string& bankName, const std::vector<HeaderEffect>& effects,
                        bool asPlayed);
