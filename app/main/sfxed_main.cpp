// sfxed: the sound effect editor on the desktop.
#include "platform/sdl/sdl_main.h"

int main(int argc, char** argv) { return runEditorOnDesktop(argc, argv); }
