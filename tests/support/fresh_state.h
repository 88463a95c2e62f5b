// The one reset point of the tests: every test of every test program starts
// and ends on the global state of a program just loaded, whatever the test
// before it left behind (the test programs' main calls it around each test).
#pragma once

// Every module linked into the test program puts its state back itself
// (machine/module_reset.h): the bank and the current effect (all zero),
// the file name, the notice texts, the channel register map, the mouse
// state, the drawing position, the file chooser's list, no backend in use
// (and so no DOS drive: each machine has its own), what sfxtool has read.
void resetGlobalState();
