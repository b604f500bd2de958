// A small ordered key and value store, read from and written to a line-based "name=items" text file.
#pragma once

#include <cstddef>
#include <cstdint>

// The store keeps up to 256 keys in the order they were first set. A key's value is a list of
// up to 128 items (the value text split at commas). Each key lives in a slot of its own with a
// 4096-byte text area holding the name and then the items, each with its NUL.
//
// File layout, every line ending in CR LF when written:
//   Type=<type text>
//   Version=<major>.<minor>
//   <name>=<item>,<item>,...      one line per key, in key order
// On reading, lines may end in LF, CR LF or CR; lines starting with "'" are comments; lines
// without "=" or starting with "=" are ignored.
//
// Returned texts point into the key's slot and stay valid until that key is set again or
// removed, or the store is reset or reloaded; changing other keys does not move them.
// The object has no lock: one thread at a time.
class CSettings {
public:
    static constexpr int kMaxKeys = 256;
    static constexpr int kMaxItems = 128;
    static constexpr int kTextAreaSize = 4096;
    static constexpr int kMaxPathLength = 511;
    static constexpr int kMaxTypeLength = 63;
    // The longest text SetSetting takes, and the longest value written for one key.
    static constexpr int kMaxValueLength = 4095;
    // The most characters one read of a line takes; the rest of a longer line is the next read.
    // Every line the store writes fits in one read.
    static constexpr int kMaxLineLength = 4095;
    // The longest name a key can have.
    static constexpr int kMaxNameLength = kMaxLineLength - 1;

    // count is accepted for the callers' sake; the store always has kMaxKeys slots.
    CSettings(const char* type, int count, const char* path);
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;
    // The store is over a megabyte: on the heap it takes a block whose pages come in place
    // together (see CLargeBlock), not one by one as the constructor clears them.
    static void* operator new(size_t bytes);
    static void operator delete(void* block) noexcept;

    // Empties every key, then reads the file (null path: the stored one). 0 done, 1 the file
    // cannot be opened, 2 no path. A path is kept for later loads and saves once it was read.
    int LoadSettings(const char* path);
    // Writes the whole file (null path: the stored one). 0 done, 1 the file cannot be created
    // or written, 2 no path.
    int SaveSettings(const char* path);
    // Removes every key; type, version and path stay.
    void ResetSettings();

    // Position of the key in key order, or -1.
    int FindKeyIndex(const char* name) const;
    // First item, or null when the key is absent or has no items.
    const char* GetSetting(const char* name) const;
    // Item index (0-based), or null for an absent key or an index outside its items.
    const char* GetSetting(const char* name, int index) const;
    // First item as a decimal integer (leading digits, clamped to the int range); 0 when absent.
    int GetSettingInt(const char* name) const;
    // First item as a floating-point number (leading number); 0 when absent.
    float GetSettingFloat(const char* name) const;

    // Splits text (at most kMaxValueLength characters) at "," into trimmed items, up to the
    // first empty one, and stores them. Ignored for a null name or text or the name "(null)".
    void SetSetting(const char* name, const char* text);
    void SetSetting(const char* name, int value);
    // items ends with a null pointer; the items before the first null or empty one are stored
    // (at most kMaxItems, and only as many as fit in the slot). A new key takes the next place,
    // an existing key keeps its place. A 257th key, or a name longer than kMaxNameLength, is
    // ignored.
    void SetSettings(const char* name, const char* const* items);

    // Set the key only when it is absent or has no items.
    void DefaultSetting(const char* name, const char* text);
    void DefaultSetting(const char* name, int value);
    // The value as text with 3 decimals, one trailing zero dropped (0.5 gives "0.50").
    void DefaultSetting(const char* name, float value);

    // Removes the key; the keys after it move up one place.
    void RemoveSetting(const char* name);

    const char* GetType() const { return m_szType; }
    // major * 256 + minor.
    int GetVersion() const { return m_nVersion; }
    const char* GetPath() const { return m_szPath; }
    int GetNumberOfKeys() const { return m_nKeys; }

private:
    // One key: the name at offset 0 of the text area, then the items; offsets index the area.
    struct SSettingsSlot {
        int m_nItems;
        uint16_t m_nItemOffsets[kMaxItems];
        char m_szText[kTextAreaSize];
    };

    const SSettingsSlot* FindSlot(const char* name) const;
    void ParseLine(char* line);
    int ChoosePath(const char* path, const char*& chosen) const;
    void StorePath(const char* path);
    void ClearKeys();

    int m_nKeys;
    char m_szPath[kMaxPathLength + 1];
    char m_szType[kMaxTypeLength + 1];
    int m_nVersion;
    // m_nOrder[k] is the slot of the k-th key. Slots never move, so the texts handed out for
    // one key stay where they are while other keys come and go.
    uint16_t m_nOrder[kMaxKeys];
    bool m_bSlotUsed[kMaxKeys];
    SSettingsSlot m_slots[kMaxKeys];
};
