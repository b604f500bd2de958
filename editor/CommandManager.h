// The undo history of the editor: undoable edits as command objects, one parameter gesture as
// one step of old and new values, kept up to a fixed number of steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One undoable edit.
class BaseCommand {
public:
    explicit BaseCommand(std::string name) : _name(std::move(name)) {}
    virtual ~BaseCommand() = default;
    BaseCommand(const BaseCommand&) = delete;
    BaseCommand& operator=(const BaseCommand&) = delete;

    // Does (or redoes) the edit: YES when done.
    virtual bool doCommand() { return false; }
    // Takes the edit back: YES when undone.
    virtual bool undoCommand() { return false; }
    // A command with nothing to take back need not be kept.
    virtual bool isEmpty() const { return false; }

    const std::string& name() const { return _name; }
    bool undoAllowed() const { return _undoAllowed; }
    bool commandCompleted() const { return _commandCompleted; }

protected:
    std::string _name;
    bool _undoAllowed = false;
    bool _commandCompleted = false;
};

// One parameter of a gesture: its value before the gesture first changed it and the last value
// the gesture gave it.
struct SParameterChange {
    int32_t index;
    float oldValue;
    float newValue;
};

// One gesture's parameter changes, in the order of their first change.
class ParameterUpdateCommand : public BaseCommand {
public:
    // Reads the value a parameter has now (before a change is applied).
    using ValueReader = std::function<float(int index)>;
    // Writes a set of values back as one restore: old values for undo, new ones for redo.
    using ValueWriter = std::function<void(const std::vector<SParameterChange>& changes, bool useNewValues)>;

    ParameterUpdateCommand(ValueReader reader, ValueWriter writer);

    // Records a change of the gesture: a parameter seen first keeps the value it has now as
    // its old value; one seen again only takes the new value.
    bool doCommand(int index, float value);
    // -1 when the gesture has not changed the parameter.
    int findIndexOfParameter(int index) const;

    bool doCommand() override;
    bool undoCommand() override;
    bool isEmpty() const override { return _changes.empty(); }
    const std::vector<SParameterChange>& changes() const { return _changes; }

private:
    ValueReader _reader;
    ValueWriter _writer;
    std::vector<SParameterChange> _changes;
};

// The history, oldest first; the commands up to the current index are done, those after it
// undone and ready to be redone.
class CommandManager {
public:
    // The last 200 steps are kept: older ones drop off the front.
    static constexpr size_t kMaximumCommands = 200;

    // Keeps a command whose edit has already been made. An empty command, or one that does not
    // allow undo, is not kept; a kept command ends the redo tail.
    bool keepCommand(std::unique_ptr<BaseCommand> command);
    bool undo();
    bool redo();
    bool canUndo() const { return _currentCommandIndex >= 0; }
    bool canRedo() const { return _currentCommandIndex + 1 < static_cast<int>(_commands.size()); }
    void clear();
    // Null when there is none.
    BaseCommand* getCurrentCommand() const;
    BaseCommand* getNextCommand() const;
    size_t size() const { return _commands.size(); }

private:
    std::vector<std::unique_ptr<BaseCommand>> _commands;
    int _currentCommandIndex = -1;
};
