// The undo history of the editor: undoable edits as command objects, one parameter gesture as
// one step of old and new values, kept up to a fixed number of steps.
#include "editor/CommandManager.h"

// Collects a gesture's changes and then moves back and forth through the kept gestures. The
// two-argument doCommand only records values; writing happens in undoCommand and the plain
// doCommand, through the writer. _commandCompleted makes those two alternate, and
// _currentCommandIndex marks the last done command, -1 when there is none.
ParameterUpdateCommand::ParameterUpdateCommand(ValueReader reader, ValueWriter writer)
    : BaseCommand("Parameter Update"), _reader(std::move(reader)), _writer(std::move(writer)) {
    _undoAllowed = true;
}

int ParameterUpdateCommand::findIndexOfParameter(int index) const {
    for (size_t i = 0; i < _changes.size(); ++i) {
        if (_changes[i].index == index) return static_cast<int>(i);
    }
    return -1;
}

bool ParameterUpdateCommand::doCommand(int index, float value) {
    const int position = findIndexOfParameter(index);
    if (position >= 0) {
        // The old value stays: a gesture from 0.2 through 0.5 to 0.7 is kept as 0.2 and 0.7.
        _changes[static_cast<size_t>(position)].newValue = value;
    } else {
        // The reader gives the present value, so this call must come before the change reaches the
        // parameter.
        _changes.push_back(SParameterChange{index, _reader ? _reader(index) : value, value});
    }
    _commandCompleted = true;
    return true;
}

bool ParameterUpdateCommand::doCommand() {
    if (_commandCompleted) return false;
    if (_writer) _writer(_changes, true);
    _commandCompleted = true;
    return true;
}

bool ParameterUpdateCommand::undoCommand() {
    if (!_commandCompleted) return false;
    if (_writer) _writer(_changes, false);
    _commandCompleted = false;
    return true;
}

bool CommandManager::keepCommand(std::unique_ptr<BaseCommand> command) {
    if (!command || !command->undoAllowed() || command->isEmpty()) return false;
    // With five commands and index 2, commands 3 and 4 are dropped before the new one is added.
    _commands.erase(_commands.begin() + (_currentCommandIndex + 1), _commands.end());
    _commands.push_back(std::move(command));
    if (_commands.size() > kMaximumCommands) _commands.erase(_commands.begin());
    // Computed after the trim: a 201st command removes the first, and the index stays 199.
    _currentCommandIndex = static_cast<int>(_commands.size()) - 1;
    return true;
}

bool CommandManager::undo() {
    BaseCommand* command = getCurrentCommand();
    // The index moves only once the command reports success, so it keeps matching the commands'
    // own state.
    if (command == nullptr || !command->undoCommand()) return false;
    --_currentCommandIndex;
    return true;
}

bool CommandManager::redo() {
    BaseCommand* command = getNextCommand();
    if (command == nullptr || !command->doCommand()) return false;
    ++_currentCommandIndex;
    return true;
}

void CommandManager::clear() {
    _commands.clear();
    _currentCommandIndex = -1;
}

BaseCommand* CommandManager::getCurrentCommand() const {
    return canUndo() ? _commands[static_cast<size_t>(_currentCommandIndex)].get() : nullptr;
}

BaseCommand* CommandManager::getNextCommand() const {
    return canRedo() ? _commands[static_cast<size_t>(_currentCommandIndex + 1)].get() : nullptr;
}
