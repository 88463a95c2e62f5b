// The editor's only event loop.
#pragma once

[[noreturn]] void mainLoop();
