// Points, sizes and rectangles in screen points.
#pragma once

struct CGPoint {
    double x = 0.0;
    double y = 0.0;
};

struct CGSize {
    double width = 0.0;
    double height = 0.0;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
};

inline CGSize CGSizeMake(double width, double height) { return CGSize{width, height}; }
inline CGRect CGRectMake(double x, double y, double width, double height) {
    return CGRect{CGPoint{x, y}, CGSize{width, height}};
}
