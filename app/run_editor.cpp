#include "app/run_editor.h"

#include "app/startup.h"
#include "machine/backend.h"

namespace {

// Puts the machine that was in use back when the run ends, however it
// ends.
class MachineInUse {
public:
    MachineInUse(PlatformBackend& machine, const std::string& hostDirectory) : backendBefore(currentBackend()) {
        useBackend(&machine);
        machine.useDirectory(hostDirectory);
    }
    ~MachineInUse() { useBackend(backendBefore); }
    MachineInUse(const MachineInUse&) = delete;
    MachineInUse& operator=(const MachineInUse&) = delete;

private:
    PlatformBackend* backendBefore;
};

}  // namespace

int runEditorOn(PlatformBackend& machine, const std::string& hostDirectory, const std::string& tail) {
    MachineInUse inUse(machine, hostDirectory);
    useCommandTail(tail);
    try {
        runEditor();
    } catch (const ProgramExit& e) {
        return e.status;
    }
}
