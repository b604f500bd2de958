// What a view shows of itself to tests and the probe beyond its geometry: its value and the
// frame of its image strip it drew last.
#pragma once

#include <optional>

class UIInspectable {
public:
    virtual ~UIInspectable() = default;
    virtual std::optional<double> inspectedValue() const { return std::nullopt; }
    virtual std::optional<int> inspectedImageFrame() const { return std::nullopt; }
};
