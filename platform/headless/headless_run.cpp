#include "platform/headless/headless_run.h"

#include "app/startup.h"
#include "platform/dosfs.h"

HeadlessRunResult runEditorHeadless(HeadlessBackend& machine, const std::string& hostDirectory) {
    PlatformBackend* before = currentBackend();
    std::string rootBefore = dosfsRoot();
    useBackend(&machine);
    dosfsSetRoot(hostDirectory);
    HeadlessRunResult result{0, true};
    try {
        runEditor();
    } catch (const ProgramExit& e) {
        result.status = e.status;
    } catch (const PowerOff&) {
        result.ended = false;
    }
    useBackend(before);
    dosfsSetRoot(rootBefore);
    return result;
}
