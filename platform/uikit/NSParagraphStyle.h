// Paragraph settings of drawn text: horizontal alignment and what happens at the right edge.
#pragma once

#include <memory>

enum NSTextAlignment {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentCenter = 1,
    NSTextAlignmentRight = 2,
};

enum NSLineBreakMode {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping = 1,
    NSLineBreakByClipping = 2,
    NSLineBreakByTruncatingHead = 3,
    NSLineBreakByTruncatingTail = 4,
    NSLineBreakByTruncatingMiddle = 5,
};

struct NSParagraphStyle {
    NSTextAlignment alignment = NSTextAlignmentLeft;
    NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping;
};
using NSParagraphStylePtr = std::shared_ptr<NSParagraphStyle>;
using NSMutableParagraphStyle = NSParagraphStyle;
