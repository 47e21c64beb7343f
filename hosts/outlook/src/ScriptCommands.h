// The script's commands (Script.h), grouped by what they act on.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HostState.h"

namespace kt::outlookhost {

using Args = std::vector<std::string>;
// Runs a command; answers the reason it failed, or empty (its output goes to *out).
using Command = std::function<std::string(HostState&, const Args&, std::string*)>;
using CommandMap = std::map<std::string, Command, std::less<>>;

// Items and the dump (Script.cpp).
const CommandMap& ItemCommands();
// Explorers, inspectors and their items' events (ScriptWindows.cpp).
const CommandMap& WindowCommands();
// Command bars, message boxes, dialogs and add-ins (ScriptInteraction.cpp).
const CommandMap& InteractionCommands();

// Sets the fields given as Name=Value (args from `first`) on a new item; a
// folder=NAME argument picks its folder. Answers the reason it cannot.
std::string FillItem(HostState& state, const Args& args, std::size_t first, ItemRecord* item);

// A window number argument: args[i] when given (false when it is not a
// number), else `fallback`.
bool WindowArgument(const Args& args, std::size_t i, int fallback, int* id);

}  // namespace kt::outlookhost
