#include "tools/sfxtool/cli/commands.h"

#include <map>

namespace {
std::map<CLI::App*, CommandAction>& actions() {
    static std::map<CLI::App*, CommandAction> a;
    return a;
}
}  // namespace

void registerCommand(CLI::App* command, CommandAction action) { actions()[command] = std::move(action); }

CommandAction actionOf(CLI::App& app) {
    for (CLI::App* sub : app.get_subcommands()) {
        CLI::App* leaf = sub;
        while (!leaf->get_subcommands().empty()) leaf = leaf->get_subcommands().front();
        auto it = actions().find(leaf);
        if (it != actions().end()) return it->second;
    }
    return {};
}
