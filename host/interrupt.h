// Ctrl+C for a program that plays until it is stopped (sfxtool play): from
// stopOnInterrupt() on, SIGINT and SIGTERM only set a flag, which the
// program and its audio thread look at, and the program ends in its own
// time, with the sound silenced.
#pragma once

void stopOnInterrupt();
bool interrupted();
