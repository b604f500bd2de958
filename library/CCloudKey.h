// Which bucket keys may become paths on the device: the one check for every reader of bucket listings.
#pragma once

class CCloudKey {
public:
    // The longest key, in bytes of its UTF-8, that the bucket takes.
    static constexpr int kMaxKeyLength = 1024;

    // True when key is prefix + "/" + parts, each part non-empty and neither "." nor "..",
    // optionally ending in one "/" (a folder marker), with no "\" and no control character
    // anywhere, and at most kMaxKeyLength bytes. A key that names a sibling of the prefix
    // ("MirovelX" for "Mirovel"), the prefix itself or anything shorter is refused.
    static bool IsUsableKey(const char* prefix, const char* key);
};
