// A view that shows a list of text lines (the multi-line label): the controller reads and
// replaces its lines, as it does for the credits.
#pragma once

#include <string>
#include <vector>

class UILineHolding {
public:
    virtual ~UILineHolding() = default;
    virtual std::vector<std::string> getLines() const = 0;
    // Takes the lines and redraws.
    virtual void setLines(const std::vector<std::string>& lines) = 0;
};
