// What the unit asks of its editor about view sizes: which skin fits a size, and to show it.
#pragma once

class CSkinFitter {
public:
    virtual ~CSkinFitter() = default;

    // The skin a view of this size shows, or -1 when none may.
    virtual int findSkinIndexForWidth(int width, int height) const = 0;
    // The view now has this size: show the skin that fits it.
    virtual void selectSkinForSize(int width, int height) = 0;
};
