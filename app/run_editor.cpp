#include "app/run_editor.h"

#include "app/startup.h"
#include "machine/backend.h"
#include "dos/dosfs.h"

namespace {

// Puts the machine and the directory that were in use back when the run
// ends, however it ends.
class MachineInUse {
public:
    MachineInUse(PlatformBackend& machine, const std::string& hostDirectory)
        : backendBefore(currentBackend()), rootBefore(dosfsRoot()) {
        useBackend(&machine);
        dosfsSetRoot(hostDirectory);
    }
    ~MachineInUse() {
        useBackend(backendBefore);
        dosfsSetRoot(rootBefore);
    }
    MachineInUse(const MachineInUse&) = delete;
    MachineInUse& operator=(const MachineInUse&) = delete;

private:
    PlatformBackend* backendBefore;
    std::string rootBefore;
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
